#pragma once
// The caption of the menu item that opens the quality-control window
// ("Minőségellenőrzés…"), one per language of the main window (1 Hungarian ..
// 7 Arabic, as the caption tables; the last two in Latin letters).
#include <string>

namespace spk {

// The caption in language lang (1..7); Hungarian for any other number.
const std::string& qcItemCaption(int lang);

// Object name of the menu item.
inline constexpr const char* kQcItem = "minoseg";

}  // namespace spk
