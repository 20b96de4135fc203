#pragma once
// A calibrated spectrum for the peak search's windows: 0.5 keV a channel,
// lines of Pb-214, Bi-214, Cs-137 (with a line 3.8 keV beside it, a doublet)
// and K-40 on a falling continuum, Poisson counts, and the width function
// sigma = 0.0004 E + 0.6 keV they were made with given to the session.
#include <cmath>
#include <random>
#include <vector>

#include "core/session/session.h"

namespace spk::test {

struct PeakLine {
  double energy, area;
};

inline const std::vector<PeakLine>& peakLines() {
  static const std::vector<PeakLine> lines = {
      {351.93, 20000}, {609.31, 30000}, {661.66, 12000}, {665.45, 4000}, {1460.82, 8000}};
  return lines;
}

constexpr int kPeakLineChannels = 4096;

inline void fillPeakLines(Session& s, unsigned seed) {
  std::mt19937 rng(seed);
  s.aa = 0.5;
  s.bb = 0;
  s.cc = 0;
  s.widthSlope = 0.0004f;
  s.widthConst = 0.6f;
  for (int ch = 1; ch <= kPeakLineChannels; ++ch) {
    const double e = 0.5 * ch;
    double m = 40 * std::exp(-e / 1500) + 2;
    for (const PeakLine& l : peakLines()) {
      const double sg = (0.0004 * l.energy + 0.6) / 0.5;  // channels
      const double t = (e - l.energy) / 0.5 / sg;
      m += l.area * std::exp(-0.5 * t * t) / (2.5066282746 * sg);
    }
    s.spectrumCounts[static_cast<std::size_t>(ch)] = std::poisson_distribution<int>(m)(rng);
  }
  s.channelCount = kPeakLineChannels;
  s.channelCountShort = kPeakLineChannels;
  s.spectrumLoaded = 1;
}

}  // namespace spk::test
