#pragma once
// Sum peaks in a peak list: a peak at the sum of two photons of one decay
// (two gamma rays in cascade, a gamma ray and an annihilation photon) of a
// nuclide the list already shows is that nuclide's sum peak, not a line of
// another nuclide (core/efficiency/coincidence.h gives the sums).
#include <optional>
#include <string>
#include <vector>

#include "core/efficiency/coincidence.h"
#include "core/nuclide/nuclide_library.h"

namespace spk {

// Sums of at least this many pairs per 100 decays are looked for.
inline constexpr double kSumPeakMinStrength = 1.0;

struct SumPeakMatch {
  std::string nuclide;
  SumPeak sum;
};

// The sum peak of one of the `identified` nuclides (names in the library)
// nearest to energyKeV within toleranceKeV; none when there is none.
std::optional<SumPeakMatch> sumPeakAt(const NuclideLibrary& lib, const std::vector<std::string>& identified,
                                      double energyKeV, double toleranceKeV);

// How a sum peak is named in a peak list: "Co-60 (sum)".
std::string sumPeakName(const std::string& nuclide);

}  // namespace spk
