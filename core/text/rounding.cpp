#include "core/text/rounding.h"

#include <cmath>
#include <limits>

namespace spk {

double Int(double v) { return std::floor(v); }

namespace {
// nearbyint follows the current rounding mode, which the program never
// changes from round-to-nearest-even. Out-of-range values are clamped here
// because the cast itself would be undefined.
template <typename T>
T roundSaturate(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(r);
}
}  // namespace

std::int16_t toInt16(double v) { return roundSaturate<std::int16_t>(v); }
std::int32_t toInt32(double v) { return roundSaturate<std::int32_t>(v); }

}  // namespace spk
