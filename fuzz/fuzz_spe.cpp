// The spe reader on any bytes, held to what every format reader promises; the
// counts it takes must be the words of the $DATA: section after its range line.
#include "fuzz/format_reader_check.h"

namespace {

bool sectionLine(std::string_view line) {
  line = fuzzcheck::trimmed(line);
  return line.size() >= 2 && line.front() == '$' && line.back() == ':';
}

std::optional<std::size_t> dataWords(std::string_view d) {
  const auto ls = fuzzcheck::rawLines(d);
  std::size_t k = 0;
  while (k < ls.size() && fuzzcheck::trimmed(ls[k]) != "$DATA:") ++k;
  if (k == ls.size()) return std::nullopt;
  ++k;
  // The range line: the first one with something on it.
  while (k < ls.size() && fuzzcheck::trimmed(ls[k]).empty()) ++k;
  if (k == ls.size()) return std::nullopt;
  std::size_t n = 0;
  for (++k; k < ls.size() && !sectionLine(ls[k]); ++k) n += fuzzcheck::wordCount(ls[k]);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return checkFormatReader(spk::parseSpe, data, size, dataWords);
}
