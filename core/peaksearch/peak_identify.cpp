#include "core/peaksearch/peak_identify.h"

#include <cmath>

#include "core/nuclide/nuclide_library.h"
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

PeakInUnits peakInUnits(const FoundPeak& p, const Calibration& cal, bool calibrated) {
  PeakInUnits u;
  const double slope = std::fabs(cal.slopeAt(p.centroid));
  u.energy = cal.energyOf(p.centroid);
  u.energyUnc = p.centroidUnc * slope;
  u.sigma = std::fabs(cal.widthKeV(p.centroid, p.sigma));
  u.fwhm = 2 * std::sqrt(2 * std::log(2.0)) * u.sigma;
  if (calibrated) u.nuclide = identifyNuclide(u.energy, u.energyUnc, u.sigma);
  return u;
}

}  // namespace spk
