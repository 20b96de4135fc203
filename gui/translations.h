#pragma once
// Qt's own texts of the standard buttons of message and input boxes ("Igen",
// "Nem", "OK", "Mégse") in the window's language: Qt's translation of its
// base module (qtbase_XX), for the languages Qt ships one for.
#include <QString>

class QCoreApplication;

namespace spk::gui {

// The base translation's file for language lang (1..7, numbered as the
// caption tables), looked for in Qt's translation folder; empty when there is
// none: English needs none, Qt ships none for Swahili, or the machine lacks
// it (Debian: qt6-translations-l10n).
QString baseTranslationFile(int lang);

// Replaces the base translation installed before with that of language lang;
// with no file for it the buttons take Qt's English texts. True when a
// translation of lang is installed now. The layout stays left to right in
// every language: the captions are all written in Latin letters.
bool useBaseTranslation(int lang);

// The Hungarian one, the window's language at start, on the application.
bool installBaseTranslation(QCoreApplication* app);

// Where the Hungarian translation was found; empty when not found.
QString baseTranslationFile();

}  // namespace spk::gui
