#include "core/text/zoned.h"

#include <cmath>

#include "core/text/format.h"

namespace spk {

namespace {
constexpr std::size_t kZone = 14;

// Columns are counted in characters, not bytes: the Hungarian texts of the
// files hold two-byte letters that take one column each.
std::size_t columns(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

ZonedLine& ZonedLine::text(std::string_view s) {
  line_ += s;
  return *this;
}

ZonedLine& ZonedLine::number(double v) {
  line_ += std::signbit(v) && v != 0 ? '-' : ' ';
  line_ += generalFormat(std::fabs(v));
  line_ += ' ';
  return *this;
}

ZonedLine& ZonedLine::number(float v) {
  line_ += std::signbit(v) && v != 0 ? '-' : ' ';
  line_ += generalFormat(std::fabs(v));
  line_ += ' ';
  return *this;
}

ZonedLine& ZonedLine::numberInteger(long long v) {
  line_ += v < 0 ? '-' : ' ';
  line_ += v < 0 ? generalFormatUnsigned(0ULL - static_cast<unsigned long long>(v))
                 : generalFormatInteger(v);
  line_ += ' ';
  return *this;
}

ZonedLine& ZonedLine::zone() {
  // The next column is columns()+1; continue at the first 14k+1 beyond it.
  const std::size_t col = columns(line_) + 1;
  const std::size_t next = ((col - 1) / kZone + 1) * kZone + 1;
  line_.append(next - col, ' ');
  return *this;
}

}  // namespace spk
