// The chn reader on any bytes, held to what every format reader promises; it
// must take as many counts as the header's channel field says.
#include "fuzz/format_reader_check.h"

namespace {

std::optional<std::size_t> headerChannels(std::string_view d) {
  if (d.size() < 32) return std::nullopt;
  return static_cast<std::size_t>(static_cast<unsigned char>(d[30]) |
                                  (static_cast<unsigned char>(d[31]) << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return checkFormatReader(spk::parseChn, data, size, headerChannels);
}
