#pragma once
// A spectrum as the activity chain takes it: counts by channel, the energy
// calibration and width function it is evaluated with, and its live time.
#include <cstdint>
#include <vector>

#include "core/activity/line_peak.h"

namespace spk {

struct MeasuredSpectrum {
  std::vector<std::int32_t> counts;  // counts[ch], ch = 1..channels; counts[0] unused
  Calibration cal;                   // energy calibration and width function
  double liveTime = 0;               // s
  ChannelCounts view() const { return {counts.data(), counts.size()}; }
};

// The rate of a line's peak in a background spectrum: the fitted area over
// the live time (a fit that found no peak gives its fixed-shape estimate,
// which may be zero or negative: subtracting it is unbiased).
struct BackgroundRate {
  bool ok = false;
  std::string why;
  double rate = 0, rateUnc = 0;  // 1/s
  LinePeak peak;
};
BackgroundRate backgroundRateAt(const MeasuredSpectrum& bg, double energyKeV,
                                const std::vector<double>& neighbours);

}  // namespace spk
