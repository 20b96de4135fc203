#pragma once
// Captions of the peak search: its item in the "Fit1" menu, which is also the
// title of the peak table window, and the table's column headers, one set per
// language of the main window (1 Hungarian .. 7 Arabic, as the caption
// tables; the last two in Latin letters).
#include <string>

namespace spk {

struct PeakSearchCaptions {
  std::string menuItem;      // "Csúcskeresés"
  std::string energy;        // column of the peak's energy, with its unit (keV)
  std::string area;          // net area and its standard uncertainty (counts)
  std::string fwhm;          // full width at half maximum, keV
  std::string significance;  // the area over its decision threshold
  std::string nuclide;       // the nuclide the peak is identified with
};

// The captions in language lang (1..7); Hungarian for any other number.
const PeakSearchCaptions& peakSearchCaptionsOf(int lang);

// Object name of the menu item.
inline constexpr const char* kPeakSearchItem = "csucskereses";

}  // namespace spk
