#pragma once
// The main window's navigation buttons, cursor read-out, marker setting,
// double-click fit and the uranium-series overlay.
#include <array>

#include "core/session/session_fwd.h"

namespace spk {

struct UranLine {
  double energy;     // keV
  double intensity;  // relative emission probability
};
// 20 lines of the uranium series; entry 1 is the 609.3 keV line of Bi-214.
// Index 0 is unused.
extern const std::array<UranLine, 21> uranLines;

namespace form1 {

// Shows the marked channels (marker 1 to marker 2) at the automatic count
// scale.
void Command1_Click(Session& s);  // "X Nagyítás"
// Shows the whole spectrum at the automatic count scale.
void Command2_Click(Session& s);  // "Teljes spektrum"
// Halves the top of the count axis (the peaks stand twice as tall).
void Command3_Click(Session& s);  // "ymax/2"
// Back to the automatic count scale.
void Command4_Click(Session& s);  // "Auto"
// Doubles the top of the count axis.
void Command5_Click(Session& s);  // "ymax*2"
// Moves the shown range right by the marked width.
void Command6_Click(Session& s);  // "köv->"
// Moves the shown range left by the marked width.
void Command7_Click(Session& s);  // "<- köv"
// Widens the shown range to the right by the marked width.
void Command8_Click(Session& s);  // "köv++>"
// Widens the shown range to the left by the marked width.
void Command9_Click(Session& s);  // "<++köv"
// Overlays the uranium series' lines, scaled to the counts at 609 keV, on a
// calibrated spectrum.
void Command10_Click(Session& s);  // "uránsor"

// Mouse on Picture1, x and y in plot units (channels, counts); button 1 left, 2 right.
void Picture1_MouseMove(Session& s, int button, double x, double y);
void Picture1_MouseDown(Session& s, int button, double x, double y);
void Picture1_DblClick(Session& s);

}  // namespace form1
}  // namespace spk
