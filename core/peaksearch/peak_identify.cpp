#include "core/peaksearch/peak_identify.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/nuclide/nuclide_library.h"
#include "core/peaksearch/sum_peaks.h"
#include "core/report/report.h"

namespace spk {

std::optional<std::string> identifyNuclide(double energy, double energyUnc, double sigmaKeV) {
  const double unc = std::isfinite(energyUnc) ? energyUnc : 0;
  const double tol = identificationTolerance(0, unc, sigmaKeV);
  const Nuclide* best = nullptr;
  double bestDist = tol;
  for (const Nuclide& n : builtinNuclideLibrary().nuclides)
    for (const EmissionLine& l : n.lines) {
      const double d = std::fabs(l.energyKeV - energy);
      if (d <= bestDist) {
        bestDist = d;
        best = &n;
      }
    }
  if (!best) return std::nullopt;
  return best->name;
}

std::vector<std::string> nuclidesSharing(double energy, double energyUnc, double sigmaKeV,
                                         const std::string& identified) {
  const double unc = std::isfinite(energyUnc) ? energyUnc : 0;
  const double tol = identificationTolerance(0, unc, sigmaKeV);
  std::vector<std::pair<double, const Nuclide*>> within;
  for (const Nuclide& n : builtinNuclideLibrary().nuclides)
    for (const EmissionLine& l : n.lines) {
      const double d = std::fabs(l.energyKeV - energy);
      if (d <= tol && n.name != identified) within.emplace_back(d, &n);
    }
  std::stable_sort(within.begin(), within.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& [d, n] : within)
    if (std::find(names.begin(), names.end(), n->name) == names.end()) names.push_back(n->name);
  return names;
}

PeakInUnits peakInUnits(const FoundPeak& p, const Calibration& cal, bool calibrated) {
  PeakInUnits u;
  const double slope = std::fabs(cal.slopeAt(p.centroid));
  u.energy = cal.energyOf(p.centroid);
  u.energyUnc = p.centroidUnc * slope;
  u.sigma = std::fabs(cal.widthKeV(p.centroid, p.sigma));
  u.fwhm = 2 * std::sqrt(2 * std::log(2.0)) * u.sigma;
  if (calibrated) u.nuclide = identifyNuclide(u.energy, u.energyUnc, u.sigma);
  if (u.nuclide) u.sharedWith = nuclidesSharing(u.energy, u.energyUnc, u.sigma, *u.nuclide);
  return u;
}

std::vector<PeakInUnits> peaksInUnits(const std::vector<FoundPeak>& peaks, const Calibration& cal,
                                      bool calibrated) {
  std::vector<PeakInUnits> units;
  std::vector<std::string> identified;
  for (const FoundPeak& p : peaks) {
    units.push_back(peakInUnits(p, cal, calibrated));
    const PeakInUnits& u = units.back();
    if (p.significant && u.nuclide && std::find(identified.begin(), identified.end(), *u.nuclide) == identified.end())
      identified.push_back(*u.nuclide);
  }
  if (!calibrated) return units;
  for (PeakInUnits& u : units) {
    const double tol = identificationTolerance(0, std::isfinite(u.energyUnc) ? u.energyUnc : 0, u.sigma);
    const std::optional<SumPeakMatch> sum = sumPeakAt(builtinNuclideLibrary(), identified, u.energy, tol);
    if (!sum) continue;
    if (u.nuclide && *u.nuclide != sum->nuclide) u.sharedWith.insert(u.sharedWith.begin(), *u.nuclide);
    std::erase(u.sharedWith, sum->nuclide);
    u.nuclide = sumPeakName(sum->nuclide);
    u.sumOf = sum->sum.parts;
  }
  return units;
}

}  // namespace spk
