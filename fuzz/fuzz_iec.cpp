// The iec reader on any bytes, held to what every format reader promises; it
// must take as many counts as the third word of the second record says.
#include <charconv>

#include "fuzz/format_reader_check.h"

namespace {

std::optional<std::size_t> declaredChannels(std::string_view d) {
  std::size_t records = 0;
  for (std::string_view line : fuzzcheck::rawLines(d)) {
    if (fuzzcheck::trimmed(line).empty()) continue;
    if (++records < 2) continue;
    // "A004", then live time, real time and the number of channels.
    std::string_view rest = line.substr(std::min<std::size_t>(4, line.size()));
    for (int w = 0; w < 2; ++w) {
      rest = fuzzcheck::trimmed(rest);
      const std::size_t e = rest.find_first_of(" \t");
      rest = e == std::string_view::npos ? std::string_view() : rest.substr(e);
    }
    rest = fuzzcheck::trimmed(rest);
    rest = rest.substr(0, rest.find_first_of(" \t"));
    double n = 0;
    const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (r.ec != std::errc() || n < 0 || n > 1e6) return std::nullopt;
    return static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return checkFormatReader(spk::parseIec61455, data, size, declaredChannels);
}
