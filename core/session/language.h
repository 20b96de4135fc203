#pragma once
// Switching the main window's captions between the seven languages, from the
// language menu ("Nyelv") or from the flag buttons.
#include <array>

#include "core/session/session_fwd.h"

namespace spk {

// The menu item and the flag button that pick each language.
struct LanguageChoice {
  int lang;               // 1..7, numbered as the caption tables
  const char* menuItem;   // under "nyelvek"; its caption stays Hungarian
  const char* flagButton; // Command12..Command18
};
extern const std::array<LanguageChoice, 7> kLanguageChoices;

namespace form1 {
// langIndex = lang, then the captions of the menus, the title, Command1,
// Command2, Command6..Command11, Label3 and the language menu from its table.
// Also when lang is the current language. lang outside 1..7 changes nothing.
void applyLanguage(Session& s, int lang);
}  // namespace form1

}  // namespace spk
