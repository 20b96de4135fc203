#pragma once
// The quality-control window "Minőségellenőrzés…": the history file, a
// detector and a period typed in, the control charts of what they select
// drawn (qc.h) and the points that break a rule listed. The model holds what
// the window shows; the Qt view copies it onto the widgets of the same object
// names and paints each chart's display list.
#include <string>
#include <vector>

#include "core/history/qc.h"
#include "core/i18n/qc_caption.h"
#include "core/session/form.h"
#include "core/session/session_fwd.h"

namespace spk::qcwin {

// The window's name in the change marks, and its menu item.
inline constexpr const char* kWindowName = "qcWindow";
inline constexpr const char* kMenuItem = kQcItem;

// Object names of the controls.
inline constexpr const char* kHistory = "qcHistory";    // the history file
inline constexpr const char* kDetector = "qcDetector";  // empty: every detector
inline constexpr const char* kFrom = "qcFrom";
inline constexpr const char* kTo = "qcTo";
inline constexpr const char* kShow = "qcShow";
inline constexpr const char* kClose = "qcClose";
inline constexpr const char* kMessage = "qcMessage";  // why nothing is charted
inline constexpr const char* kCharts = "qcCharts";    // the charts' area
inline constexpr const char* kFlagged = "qcFlagged";  // the table of flagged points
inline constexpr const char* kBoxes[] = {kHistory, kDetector, kFrom, kTo};
// The caption beside a text box: its name with "Label".
std::string labelOf(const std::string& box);

struct Window {
  FormModel form;
  int lang = 0;  // the language of the captions; 0 before the first
  QcOutcome qc;  // the charts shown
  int generation = 0;  // counts the times qc was made, so a view knows to draw anew
  std::vector<std::string> headers;            // the flagged table's columns
  std::vector<std::vector<std::string>> rows;  // one per flagged point
};

// Shows the window with the session's language; the history box starts with
// the user's history file.
void open(Session& s, Window& w);
void close(Session& s, Window& w);
void followLanguage(Session& s, Window& w);
void setText(Session& s, Window& w, const std::string& box, const std::string& text);
// "Mutasd": the charts of the boxes' history, detector and period; a box
// that cannot be used, or a history that cannot be read, is said in the
// message line and clears the charts.
void show(Session& s, Window& w);

}  // namespace spk::qcwin
