#pragma once
// The words of the efficiency calibration window and of its menu item in the
// seven languages of the main window (numbered as the caption tables: 1
// Hungarian .. 7 Arabic; Russian and Arabic in Latin letters, as their tables).
#include <string>

namespace spk {

struct EfficiencyCaptions {
  std::string menuItem, title;
  std::string spectrum, certificate, background, browse;
  std::string calibration, backgroundCalibration, width, degree, zone, recalibrate;
  std::string compute, save, savePicture, close;
  // The table's columns and its yes/no.
  std::string nuclide, energy, efficiency, uncertainty, residual, used, reason, yes, no;
  // The summary line: "χ²/ν", the degree and the energy range.
  std::string degreeWord, rangeWord;
  // The plot's axes and legend.
  std::string residualAxis, usedPoint, unusedPoint, curveBand;
  // The file filters of the choosers.
  std::string spectrumFiles, certificateFiles, efficiencyFiles, allFiles;
};

// The words of language lang (1..7); anything else gives Hungarian.
const EfficiencyCaptions& efficiencyCaptionsOf(int lang);

// Object name of the menu item in "Ecal" that opens the window.
inline constexpr const char* kEfficiencyItem = "efficiencyCalibration";

}  // namespace spk
