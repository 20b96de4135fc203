#pragma once
// Noise-free spectra of certified sources and samples for the efficiency and
// activity tests: peaks of each nuclide's lines with the counts a known
// efficiency curve gives, on a flat floor, under a known calibration and
// width function.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/nuclide/decay.h"
#include "core/nuclide/nuclide_library.h"
#include "core/nuclide/time_point.h"

namespace spk::test {

struct SyntheticDetector {
  int channels = 4096;
  double aa = 0.5, bb = 1.0;               // E = bb + aa * c, c the program channel
  double widthSlope = 0.0003, widthConst = 0.45;  // sigma(E) keV
  double floor = 40;                       // counts per channel
  // The true efficiency: ln eps = -3.2 - 0.7 x - 0.2 x^2, x = ln(E / 300 keV).
  double efficiency(double e) const {
    const double x = std::log(e / 300);
    return std::exp(-3.2 - 0.7 * x - 0.2 * x * x);
  }
  double channelOf(double e) const { return (e - bb) / aa; }
};

// Counts of program channels 0..channels (index 0 unused) of a measurement
// of live = real time `t` seconds starting `elapsed` seconds after the
// activities' reference time: activities in Bq at the reference; the
// efficiency `eff(E)`, and only the lines `keep(nuclide, E)` lets through.
inline std::vector<std::int32_t> syntheticCountsWith(
    const SyntheticDetector& d, const std::vector<std::pair<std::string, double>>& activities, double t,
    double elapsed, const std::function<double(double)>& eff,
    const std::function<bool(const std::string&, double)>& keep) {
  std::vector<double> c(static_cast<std::size_t>(d.channels) + 1, d.floor);
  const NuclideLibrary& lib = builtinNuclideLibrary();
  for (const auto& [name, activity] : activities) {
    const Nuclide* n = lib.find(name);
    const DecayCorrection f = decayCorrection(n->halfLife, n->halfLifeUnc, elapsed, t);
    for (const EmissionLine& l : n->lines) {
      if (!keep(n->name, l.energyKeV)) continue;
      const double mid = d.channelOf(l.energyKeV);
      if (mid < 20 || mid > d.channels - 20) continue;
      const double area = activity * f.combined * l.percent / 100 * eff(l.energyKeV) * t;
      const double s = (d.widthSlope * l.energyKeV + d.widthConst) / d.aa;
      for (int ch = static_cast<int>(mid - 10 * s); ch <= static_cast<int>(mid + 10 * s); ++ch) {
        // The channel's share of the Gaussian: the difference of its
        // distribution function at the channel's edges.
        const double lo = (ch - 0.5 - mid) / s, hi = (ch + 0.5 - mid) / s;
        c[static_cast<std::size_t>(ch)] += area * 0.5 * (std::erf(hi / std::sqrt(2.0)) - std::erf(lo / std::sqrt(2.0)));
      }
    }
  }
  std::vector<std::int32_t> out(c.size());
  for (std::size_t i = 1; i < c.size(); ++i) out[i] = static_cast<std::int32_t>(std::lround(c[i]));
  return out;
}

// Every line, with the detector's own efficiency.
inline std::vector<std::int32_t> syntheticCounts(const SyntheticDetector& d,
                                                 const std::vector<std::pair<std::string, double>>& activities,
                                                 double t, double elapsed) {
  return syntheticCountsWith(
      d, activities, t, elapsed, [&d](double e) { return d.efficiency(e); },
      [](const std::string&, double) { return true; });
}

// The counts as an SPE text; date "MM/DD/YYYY HH:MM:SS" (empty: no
// $DATE_MEA), times (negative live: no $MEAS_TIM), and the detector's
// calibration as the file's own when withCalibration.
inline std::string speText(const std::vector<std::int32_t>& counts, const std::string& date, double live, double real,
                           const SyntheticDetector& d, bool withCalibration) {
  std::string s = "$SPEC_ID:\nsynthetic\n";
  if (!date.empty()) s += "$DATE_MEA:\n" + date + "\n";
  char buf[96];
  if (live >= 0) {
    std::snprintf(buf, sizeof buf, "$MEAS_TIM:\n%.0f %.0f\n", live, real);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "$DATA:\n0 %zu\n", counts.size() - 2);
  s += buf;
  for (std::size_t i = 1; i < counts.size(); ++i) s += std::to_string(counts[i]) + "\n";
  if (withCalibration) {
    // The file counts its channels from 0: its channel k is program channel k + 1.
    std::snprintf(buf, sizeof buf, "$MCA_CAL:\n2\n%.9g %.9g keV\n", d.bb + d.aa, d.aa);
    s += buf;
  }
  return s;
}

// A calibration source of seven nuclides measured 20000 s on 2024-03-01 at
// 10:00 (+01:00) as "source.spe", a background of the same time as "bg.spe",
// and the source's certificate (reference 2024-01-01 12:00 +01:00, 1.5 %) as
// "source.cert", in the folder dir.
inline void writeCalibrationSource(const std::string& dir) {
  const SyntheticDetector d;
  const double elapsed = utcSeconds({2024, 3, 1, 10, 0, 0}, 60) - utcSeconds({2024, 1, 1, 12, 0, 0}, 60);
  const std::vector<std::pair<std::string, double>> source = {
      {"Am-241", 4000}, {"Co-57", 3000}, {"Ce-139", 2500}, {"Hg-203", 5000},
      {"Cs-137", 2000}, {"Mn-54", 2000}, {"Zn-65", 4000}};
  const std::string at = dir + "/";
  std::ofstream(at + "source.spe") << speText(syntheticCounts(d, source, 20000, elapsed), "03/01/2024 10:00:00",
                                              20000, 20000, d, true);
  std::ofstream(at + "bg.spe") << speText(syntheticCounts(d, {}, 20000, 0), "03/01/2024 10:00:00", 20000, 20000,
                                          d, true);
  std::string cert = "reference 2024-01-01T12:00:00+01:00\n";
  for (const auto& [n, a] : source) cert += n + " " + std::to_string(a) + " 1.5\n";
  std::ofstream(at + "source.cert") << cert;
}

}  // namespace spk::test
