#pragma once
// Qt's own Hungarian texts for the standard buttons of message and input
// boxes ("Igen", "Nem", "OK", "Mégse"): the program's messages are Hungarian,
// so their buttons should be too, whatever the desktop's language.
#include <QString>

class QCoreApplication;

namespace spk::gui {

// Installs Qt's Hungarian translation of its base module (qtbase_hu) on the
// application. False when the translation is not on this machine (Debian:
// qt6-translations-l10n); the buttons then keep Qt's English texts.
bool installBaseTranslation(QCoreApplication* app);

// Where the translation was looked for and found; empty when not found.
QString baseTranslationFile();

}  // namespace spk::gui
