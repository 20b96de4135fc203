#pragma once
// The caption tables of the seven languages of the main window (1 Hungarian,
// 2 English, 3 Portuguese, 4 Swahili, 5 Spanish, 6 Russian, 7 Arabic; the last
// two in Latin letters) and the file chooser's file-extension labels.
#include <array>
#include <string>

namespace spk {

constexpr int kLanguages = 7;
constexpr int kCaptionEntries = 32;

// Entries 0..31 of language lang (1..7). Entry 30 is the "Vége" question.
const std::array<std::string, kCaptionEntries>& captionsOf(int lang);
// File-extension label of language lang (1..7), ending with ": ".
const std::string& extensionsLabelOf(int lang);

}  // namespace spk
