#include "core/peaksearch/sum_peaks.h"

#include <cmath>

namespace spk {

std::optional<SumPeakMatch> sumPeakAt(const NuclideLibrary& lib, const std::vector<std::string>& identified,
                                      double energyKeV, double toleranceKeV) {
  std::optional<SumPeakMatch> best;
  for (const std::string& name : identified) {
    const Nuclide* n = lib.find(name);
    if (!n) continue;
    for (const SumPeak& s : sumPeaksOf(*n, kSumPeakMinStrength)) {
      const double d = std::fabs(s.energyKeV - energyKeV);
      if (d <= toleranceKeV && (!best || d < std::fabs(best->sum.energyKeV - energyKeV))) best = SumPeakMatch{n->name, s};
    }
  }
  return best;
}

std::string sumPeakName(const std::string& nuclide) { return nuclide + " (sum)"; }

}  // namespace spk
