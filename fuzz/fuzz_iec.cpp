// The iec reader on any bytes, held to what every format reader promises.
#include "fuzz/format_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return checkFormatReader(spk::parseIec61455, data, size);
}
