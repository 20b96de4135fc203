#pragma once
// Noise-free spectra for the calibration and evaluation tests: Gaussian peaks
// of the fit model's own shape on a flat floor, rounded to whole counts.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/session/session.h"

namespace spk::test {

inline void clearSpectrum(Session& s, int channels) {
  for (int ch = 0; ch <= kMaxChannel; ++ch) s.spectrumCounts[ch] = 0;
  s.channelCount = channels;
  s.channelCountShort = static_cast<std::int16_t>(channels);
  s.spectrumLoaded = 1;
}

inline void addFloor(Session& s, double level) {
  for (int ch = 1; ch < s.channelCount; ++ch)
    s.spectrumCounts[ch] += static_cast<std::int32_t>(std::lround(level));
}

inline void addPeak(Session& s, double area, double sigma, double centroid) {
  const int from = std::max(0, static_cast<int>(centroid - 12 * sigma));
  const int to = std::min(s.channelCount, static_cast<int>(centroid + 12 * sigma));
  for (int ch = from; ch <= to; ++ch) {
    const double t = (ch - centroid) / sigma;
    s.spectrumCounts[ch] += static_cast<std::int32_t>(
        std::lround(area * std::exp(-0.5 * t * t) / (2.50662827 * sigma)));
  }
}

}  // namespace spk::test
