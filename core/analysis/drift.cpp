#include "core/analysis/drift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/fit/minimiser.h"
#include "core/fit/uncertainty.h"

namespace spk {

namespace {

// Window half-width in expected sigmas: the peak (three sigmas) and as much
// again of background each side for the straight line under it.
constexpr double kWindowSigmas = 6;
// Fewest channels each side of the centre: the fit needs more than five points.
constexpr int kMinHalfWidth = 4;

std::string format(const char* pattern, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

// Expected sigma in channels at channel c, from the width function; NaN when
// the width function gives nothing a detector could have (not set: wider
// than a twentieth of the position, or under a third of a channel).
double expectedSigma(const Calibration& cal, double E, double c) {
  const double slope = std::fabs(cal.slopeAt(c));
  if (!(slope > 0)) return NAN;
  const double s = static_cast<double>(cal.sigmaAt(E)) / slope;
  if (!(s >= 0.3) || s > 0.05 * c) return NAN;
  return s;
}

NaturalLine measureOne(std::span<const std::int32_t> counts, int channelCount,
                       const Calibration& cal, double E, FitWorkspace& ws) {
  NaturalLine l;
  l.energy = E;
  const int last = std::min<int>(channelCount, static_cast<int>(counts.size()) - 1);
  const double c0 = cal.channelOf(E);
  if (!std::isfinite(c0) || c0 < 1 || c0 > last) {
    l.why = "the calibration puts it outside the spectrum";
    return l;
  }
  double sigma0 = expectedSigma(cal, E, c0);
  // Without a usable width function the window is 3 % of the position each
  // side, wide enough for a scintillator's peak, and the start width a fifth of it.
  const double half = std::isnan(sigma0) ? std::max(0.03 * c0, 4.0 * kMinHalfWidth)
                                         : std::max(kWindowSigmas * sigma0, double{kMinHalfWidth});
  if (std::isnan(sigma0)) sigma0 = half / 5;
  l.lo = std::max(1, static_cast<int>(std::floor(c0 - half)));
  l.hi = std::min(last, static_cast<int>(std::ceil(c0 + half)));
  const int n = l.hi - l.lo + 1;
  if (n <= 2 * kMinHalfWidth || n > kMaxFitPoints) {
    l.why = "no window to fit";
    return l;
  }
  const std::span<const std::int32_t> win = counts.subspan(static_cast<std::size_t>(l.lo),
                                                           static_cast<std::size_t>(n));

  // Start values: the background line through the means of three channels at
  // each end of the window, the peak as what stands above it.
  auto meanOf = [&](int from) {
    double s = 0;
    for (int k = 0; k < 3; ++k) s += win[static_cast<std::size_t>(from + k)];
    return s / 3;
  };
  const double yLo = meanOf(0), yHi = meanOf(n - 3);
  const double xLo = l.lo + 1, xHi = l.hi - 1;
  const double slope = (yHi - yLo) / (xHi - xLo);
  const double constant = yLo - slope * xLo;
  double net = 0;
  for (int i = 0; i < n; ++i)
    net += win[static_cast<std::size_t>(i)] - (constant + slope * (l.lo + i));
  FitParams start{};
  start[1] = std::max(net, 1.0);
  start[2] = sigma0;
  start[3] = c0;
  start[4] = slope;
  start[5] = constant;

  const FitSummary f = fitCounts(win, l.lo, start, FitOptions{}, ws);
  const FitParams& p = f.params;
  if (!isConverged(f.status)) {
    l.why = "the fit did not converge";
    return l;
  }
  const double sigma = std::fabs(p[2]);
  if (!std::isfinite(p[1]) || !std::isfinite(p[3]) || !(p[1] > 0) || !(sigma >= 0.3) ||
      sigma > n / 2.0 || p[3] < l.lo || p[3] > l.hi) {
    l.why = "no peak in the window";
    return l;
  }
  std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    x[static_cast<std::size_t>(i)] = l.lo + i;
    y[static_cast<std::size_t>(i)] = win[static_cast<std::size_t>(i)];
  }
  FitParams par = p;
  par[2] = sigma;
  const std::array<bool, 6> isFree{false, true, true, true, true, true};
  const PeakUncertainty u = peakUncertainty(par, isFree, x.data(), y.data(), n);
  if (!u.valid) {
    l.why = "no uncertainty of the position";
    return l;
  }
  // A peak not three standard uncertainties above nothing is no line to
  // measure a position by.
  if (!(p[1] > 3 * u.area)) {
    l.why = "the peak is not significant";
    return l;
  }
  l.found = true;
  l.centroid = p[3];
  l.centroidUnc = u.centroid;
  l.sigma = sigma;
  l.sigmaUnc = u.sigma;
  l.widthKeV = std::fabs(cal.widthKeV(p[3], sigma));
  l.area = p[1];
  l.areaUnc = u.area;
  l.fittedEnergy = cal.energyOf(p[3]);
  return l;
}

}  // namespace

std::vector<NaturalLine> measureNaturalLines(std::span<const std::int32_t> counts,
                                             int channelCount, const Calibration& cal) {
  // One workspace per thread: it is sized for the largest window once, and a
  // job measures every spectrum.
  thread_local FitWorkspace ws;
  std::vector<NaturalLine> out;
  for (double E : kDriftLineEnergies) out.push_back(measureOne(counts, channelCount, cal, E, ws));
  return out;
}

bool SpectrumDrift::drifted() const {
  return std::any_of(lines.begin(), lines.end(), [](const DriftComparison& c) {
    return c.state == DriftComparison::State::Drifted;
  });
}

std::vector<SpectrumDrift> compareDrift(const std::vector<DriftInput>& spectra) {
  std::vector<SpectrumDrift> out;
  if (spectra.size() < 2) return out;
  const DriftInput& first = spectra.front();
  for (std::size_t k = 1; k < spectra.size(); ++k) {
    SpectrumDrift d;
    d.file = spectra[k].file;
    d.index = static_cast<int>(k + 1);
    for (std::size_t i = 0; i < kDriftLineEnergies.size(); ++i) {
      DriftComparison c;
      c.energy = kDriftLineEnergies[i];
      const NaturalLine* a = i < first.lines.size() ? &first.lines[i] : nullptr;
      const NaturalLine* b = i < spectra[k].lines.size() ? &spectra[k].lines[i] : nullptr;
      if (!a || !a->found) {
        c.why = "not found in the first spectrum";
      } else if (!b || !b->found) {
        c.why = "not found in this spectrum";
      } else {
        c.shift = b->centroid - a->centroid;
        c.combinedUnc = std::hypot(a->centroidUnc, b->centroidUnc);
        c.shiftFlagged = std::fabs(c.shift) > kDriftShiftLimit * c.combinedUnc;
        c.widthChange = a->widthKeV > 0 ? b->widthKeV / a->widthKeV - 1 : 0;
        c.widthFlagged = std::fabs(c.widthChange) > kDriftWidthLimit;
        c.state = c.shiftFlagged || c.widthFlagged ? DriftComparison::State::Drifted
                                                   : DriftComparison::State::Steady;
      }
      d.lines.push_back(c);
    }
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<std::string> driftMessages(const SpectrumDrift& d, const std::string& firstFile) {
  std::vector<std::string> out;
  for (const DriftComparison& c : d.lines) {
    const std::string head =
        "kalibráció elcsúszása: " + d.file + ", " + format("%.1f", c.energy) + " keV: ";
    if (c.shiftFlagged)
      out.push_back(head + "a csúcs helye " + format("%+.3f", c.shift) +
                    " csatornával eltolódott a(z) " + firstFile + " spektrumhoz képest (3 × " +
                    format("%.3f", c.combinedUnc) + " csatorna felett)");
    if (c.widthFlagged)
      out.push_back(head + "a csúcs szélessége " + format("%+.1f", 100 * c.widthChange) +
                    " %-kal változott a(z) " + firstFile + " spektrumhoz képest (30 % felett)");
  }
  return out;
}

}  // namespace spk
