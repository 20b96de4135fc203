#pragma once
// What a found peak is in the units of a calibration, and the nuclide line it
// is identified with: one rule for the command line's JSON and the windows'
// marks and table.
#include <optional>
#include <string>
#include <vector>

#include "core/peaksearch/peak_search.h"
#include "core/session/calibration.h"

namespace spk {

// The name of the nuclide of the built-in library whose line lies nearest to
// energy, within the identification tolerance of the job report for the
// energy's uncertainty and the peak's sigma (both keV; no calibration
// uncertainty is known to a search). Of lines equally near, the one met last
// in the library. A NaN uncertainty counts as 0.
std::optional<std::string> identifyNuclide(double energy, double energyUnc, double sigmaKeV);

// The other nuclides with a line within the same tolerance, nearest first:
// the peak may be theirs too (the activity chain splits such a peak, see
// core/activity/interference.h). `identified` is left out.
std::vector<std::string> nuclidesSharing(double energy, double energyUnc, double sigmaKeV,
                                         const std::string& identified);

// A found peak in keV (or channels when nothing calibrates the spectrum).
struct PeakInUnits {
  double energy = 0, energyUnc = 0;    // NaN uncertainty when the fit did not converge
  double sigma = 0;                    // sigma in the energy unit
  double fwhm = 0;                     // 2 sqrt(2 ln 2) sigma
  std::optional<std::string> nuclide;  // only when calibrated
  std::vector<std::string> sharedWith;  // other nuclides with a line within the tolerance
  std::optional<std::string> sumOf;     // a sum peak: the photons summed, "1173.2+1332.5"
};
PeakInUnits peakInUnits(const FoundPeak& p, const Calibration& cal, bool calibrated);

// Every peak of a search in units, and a peak at a sum of two photons of a
// nuclide that a significant peak of the list already names is that
// nuclide's sum peak ("Co-60 (sum)", core/peaksearch/sum_peaks.h): the line
// another nuclide has there stays in sharedWith, never the name.
std::vector<PeakInUnits> peaksInUnits(const std::vector<FoundPeak>& peaks, const Calibration& cal,
                                      bool calibrated);

}  // namespace spk
