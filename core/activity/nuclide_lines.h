#pragma once
// A nuclide's lines as the spectrum sees them: lines of one nuclide closer
// than a FWHM make one peak (the K-alpha pair of an X-ray, Th-234's 92.4 and
// 92.8 keV), so they are measured together, at the probability-weighted
// energy with the summed emission probability.
#include <string>
#include <vector>

#include "core/nuclide/nuclide_library.h"
#include "core/session/calibration.h"

namespace spk {

struct PeakLine {
  double energyKeV = 0;
  double emission = 0, emissionUnc = 0;  // photons per decay (not %)
  bool cascade = false;
  std::vector<std::string> near;
  int merged = 1;  // library lines in the peak
};

// The peaks of a nuclide's lines under the width function of cal, in energy
// order.
std::vector<PeakLine> peakLinesOf(const Nuclide& n, const Calibration& cal);

// The energies of every library line: what a line's fit window keeps clear
// of (the fit passes over those within half a FWHM of its own line: its peak).
std::vector<double> libraryLineEnergies(const NuclideLibrary& lib);

// Energies of the library's lines of at least `minPercent` photons per 100
// decays: the lines a width estimate or a recalibration may look for.
std::vector<double> strongLineEnergies(const NuclideLibrary& lib, double minPercent);

// The text of a line's reason for not being used, or being used with a
// caveat. interferingWith: the near nuclides that matter here.
std::string interferenceReason(const std::vector<std::string>& interferingWith);
inline constexpr const char* kCascadeReason = "koincidencia-összegződés (nincs korrigálva)";

}  // namespace spk
