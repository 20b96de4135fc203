#pragma once
// Captions of the menu item that saves the last job's report, one per
// language of the main window (1 Hungarian .. 7 Arabic, as the caption
// tables; the last two in Latin letters).
#include <string>

namespace spk {

// The caption in language lang (1..7); Hungarian for any other number.
const std::string& reportItemCaption(int lang);

// Object name of the menu item.
inline constexpr const char* kReportItem = "jelentes";

}  // namespace spk
