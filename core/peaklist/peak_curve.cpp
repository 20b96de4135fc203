#include "core/peaklist/peak_curve.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <limits>

#include "core/session/spectrum_store.h"
#include "core/text/rounding.h"

namespace spk::cslist {

namespace {
// A double as a 32-bit float; beyond the float range it becomes infinity
// (the plain conversion is undefined there).
float toSingle(double v) {
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}
}  // namespace

PeakCurveResult peakCurve(const std::vector<CurvePeak>& peaks, int lastChannel) {
  PeakCurveResult r;
  const int top = std::clamp(lastChannel, 0, kMaxChannel);
  r.values.assign(static_cast<std::size_t>(top) + 1, 0.0f);
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    const CurvePeak& p = peaks[k];
    const double s = p.sigma;
    if (s == 0) {
      r.zeroWidth.push_back(static_cast<int>(k));
      continue;
    }
    if (!std::isfinite(s)) {
      r.noWidth.push_back(static_cast<int>(k));
      continue;
    }
    if (!std::isfinite(p.height) || !std::isfinite(p.channel)) continue;
    const double ch = p.channel;
    // The first sample keeps its fraction and is held as a 32-bit value, like
    // the channel: 1322 - 5 * 0.3 is exactly 1320.5 there.
    float lo = toSingle(ch - 5 * s);
    if (!(lo >= 1.0f)) lo = 1.0f;
    const std::int32_t hi = toInt32(ch + 5 * s);
    const std::int32_t last = std::min<std::int32_t>(hi, top);
    // At most `top` samples: lo is at least 1 and x never passes `last`.
    for (double x = lo; x <= last; x += 1.0) {
      const std::int32_t at = toInt32(x);
      const double z = (x - ch) / s;
      float& v = r.values[static_cast<std::size_t>(at)];
      v = toSingle(v + p.height * std::exp(-0.5 * z * z));
    }
  }
  return r;
}

}  // namespace spk::cslist
