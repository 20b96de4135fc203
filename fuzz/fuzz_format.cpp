// Number patterns and the general format. The input holds a value (8 bytes,
// as a double) and the pattern (the rest); the value is also read back from
// the general format, which must give the same number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text/format.h"
#include "core/text/val.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double v;
  std::memcpy(&v, data, sizeof v);
  const unsigned flags = data[8];
  std::string_view pattern(reinterpret_cast<const char*>(data + 9), size - 9);
  if (pattern.size() > 64) pattern = pattern.substr(0, 64);  // patterns are short in practice

  spk::NumberMarks marks;
  if (flags & 1) marks = {",", ".", "\3"};
  if (flags & 2) marks = {",", "\u202f", "\3\2"};
  (void)spk::Format(v, pattern, marks);
  (void)spk::Format(v, pattern);

  const std::string g = spk::generalFormat(v);
  if (g.empty()) std::abort();
  // The shortest form reads back to the same double.
  if (std::isfinite(v) && spk::Val(g) != v) std::abort();
  (void)spk::generalFormat(static_cast<float>(v));
  long long i;
  std::memcpy(&i, data, sizeof i);
  (void)spk::generalFormat(i);
  (void)spk::generalFormat(static_cast<unsigned long long>(i));
  return 0;
}
