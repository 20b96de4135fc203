#pragma once
// What the last spectrum file said about itself beyond its counts: the format
// it was recognised as, the energy calibration it carries (already in the
// program's channel numbering, where the first count is channel 1), and its
// measuring times.
#include <optional>
#include <string>

#include "core/session/calibration.h"

namespace spk {

// E(ch) = bb + aa*ch + cc*ch^2 in program channels, keV.
struct FileCalibration {
  double aa = 0, bb = 0, cc = 0;
  double energyOf(double ch) const { return Calibration{aa, bb, cc}.energyOf(ch); }
};

struct SpectrumFileInfo {
  // "amptek", "spm", "xds", "spe", "chn", "n42", "iec61455" or "csv"; empty
  // before the first read.
  std::string format;
  std::optional<FileCalibration> fileCalibration;  // offered, not applied
  std::optional<double> liveTime, realTime;        // seconds
  std::string startTime;                           // ISO 8601, empty when unknown
  std::string detector;                            // as the file names it, empty when it does not
};

}  // namespace spk
