#pragma once
// The windows' own texts (core/i18n/window_texts.h) on their controls: a
// control remembers which text of the table it shows, so a change of language
// re-captions every window from one walk over the main window's children.
#include "core/i18n/window_texts.h"

class QObject;

namespace spk::gui {

// The control's text (an action's or a button's text, a menu's title, a
// label's text) is the table's text t, now in language lang.
void setTableText(QObject* o, WindowText t, int lang);
// The control's tool tip is the table's text t, now in language lang.
void setTableTip(QObject* o, WindowText t, int lang);
// Every text and tool tip so marked, in root and its children, in language lang.
void retranslateTableTexts(QObject* root, int lang);

}  // namespace spk::gui
