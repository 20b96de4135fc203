#pragma once
// Whether a spectrum's energy calibration puts known lines where their peaks
// are, and a calibration refitted from the peaks found. A file's own
// calibration is often a little off in gain; a peak half a FWHM away from
// where the calibration puts it is fitted on its flank, or not at all.
#include <string>
#include <vector>

#include "core/activity/line_peak.h"

namespace spk {

struct FoundLine {
  double energyKeV = 0;   // nominal
  double centroid = 0, centroidUnc = 0;  // channels
  double offsetKeV = 0;   // where the calibration puts the peak minus the nominal energy
  double fwhmKeV = 0;
};

struct CalibrationCheck {
  std::vector<FoundLine> found;  // strong peaks found near the lines searched for
  // |median offset| > half the median FWHM.
  bool off = false;
  double medianOffsetKeV = 0, medianFwhmKeV = 0;
};

// Searches each energy within 1.5 % of it plus three FWHM and keeps the peaks
// whose area is known to 5 %.
CalibrationCheck checkCalibration(ChannelCounts counts, const Calibration& cal,
                                  const std::vector<double>& energiesKeV);

// A calibration through the found peaks (line_peak.h recalibrate), dropping
// the peak worst off the refitted calibration while it lies more than half a
// FWHM off (a peak of another line found in the search), as long as three
// peaks remain.
Recalibration recalibrateFrom(const CalibrationCheck& check);

}  // namespace spk
