// The csv reader on any bytes, held to what every format reader promises; it
// must take one count from every line with something on it, but for a header:
// a first line whose first cell does not start like a number.
#include <cctype>

#include "fuzz/format_reader_check.h"

namespace {

std::optional<std::size_t> dataRows(std::string_view d) {
  std::size_t rows = 0;
  std::string_view first;
  for (std::string_view line : fuzzcheck::rawLines(d)) {
    if (fuzzcheck::trimmed(line).empty()) continue;
    if (rows++ == 0) first = line;
  }
  if (rows == 0) return std::nullopt;
  const char sep = first.find('\t') != std::string_view::npos   ? '\t'
                   : first.find(';') != std::string_view::npos ? ';'
                                                                : ',';
  std::string_view cell = fuzzcheck::trimmed(first.substr(0, first.find(sep)));
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
    cell = fuzzcheck::trimmed(cell.substr(1, cell.size() - 2));
  const bool number = !cell.empty() && (std::isdigit(static_cast<unsigned char>(cell[0])) ||
                                        cell[0] == '+' || cell[0] == '-' || cell[0] == '.');
  return number ? rows : rows - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return checkFormatReader(spk::parseCsv, data, size, dataRows);
}
