#pragma once
// The calibration dialog "ecalbox" (title "Form2"): the energy and channel of
// one, two or three peaks typed into a grid, "O.K." computing aa, bb, cc and
// showing the formula; and the typed linear parameters of "linpar". Neither
// touches the width function, the plot or the fit tables.
#include <array>
#include <cstdint>
#include <string>

#include "core/session/form.h"
#include "core/session/session_fwd.h"
#include "core/text/format.h"

namespace spk::ecalbox {

// The dialog's own state. It is created on first use and then only shown and
// hidden, so the typed values and peakCount last for the whole run.
struct Window {
  FormModel form;
  bool created = false;
  std::int16_t peakCount = 1;
  std::array<bool, 3> option{};  // Option1(0..2): which one is selected
};

// Object names of the option buttons, Option1(0) .. Option1(2).
std::string optionName(int index);

// Load: title, grid, option buttons, reference list, Label6 with the current
// calibration, peakCount 1, and "ecal <langIndex>" in the main window's list.
// Later calls change nothing.
void ensureCreated(Session& s, Window& w);

// Menu "általános 1-2-3 csúcsra": show and enable the dialog.
void alt2_Click(Session& s, Window& w);

// A typed text in one of Text1 .. Text6.
void setText(Session& s, Window& w, const std::string& box, const std::string& text);

// Option1(index) selected: peakCount from the first selected button, and the
// rows in use enabled.
void Option1_Click(Session& s, Window& w, int index);

// "O.K.": the calibration from the rows in use; Label6 shows the formula.
void Command1_Click(Session& s, Window& w);
// "Bezár": hide and disable the dialog.
void Command2_Click(Session& s, Window& w);

// Label6 after "O.K.": the slope, constant and quadratic parts, with the
// decimal mark of the marks given (the window's: the session's).
std::string formulaText(double aa, double bb, double cc, const NumberMarks& marks = {});
// Label6 when the dialog loads: all three terms in general format.
std::string loadFormulaText(double aa, double bb, double cc, const NumberMarks& marks = {});

}  // namespace spk::ecalbox

namespace spk::form1 {

// "lineáris paraméterek megadása ": slope and constant in two input boxes.
void linpar_Click(Session& s);

}  // namespace spk::form1
