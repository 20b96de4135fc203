#pragma once
// The main window's plot: scaling, the full redraw, and the marker toggle.
#include <cstdint>

#include "core/draw/display_list.h"
#include "core/session/session.h"

namespace spk {

// Coordinate system for a shown maximum ym and channel range x11..x22, clear,
// zero line in orange. Shared by the main plot and the fit inspection window.
// A zero-width range is widened to one channel so nothing divides by zero.
void pic1scale(DisplayList& area, double ym, double x11, double x22);

// The logarithmic count scale: y is log10 of the counts; counts at or below
// half a count (0 and the empty channels) sit on the floor, below a count of 1.
constexpr double kLogFloorCount = 0.5;
inline constexpr double kLogFloor = -0.30102999566398120;  // log10(0.5)
double logCount(double v);
// As pic1scale, on that scale: from the floor up to ym, zero line on the floor.
void pic1scaleLog(DisplayList& area, double ym, double x11, double x22);

namespace form1 {

// Full redraw of Picture1: ymax, Label6, scale, spectrum, overlays, markers.
// y1 is the counts array (channels 0..30000).
void rajzpic1(Session& s, double yysc, const std::int32_t* y1, double x11, double x22);
// The axes around Picture1 for its current coordinate system, the log
// switch, the calibration and the language of the captions, into
// picture1Axes (for its frame); nothing is drawn again when none of these
// changed. Views call it when they are shown, so that a new calibration or
// language shows on the axes at once.
void drawAxes(Session& s);
// The "log" check item: counts on a log scale or not; redraws on a change.
void setLogScale(Session& s, bool on);
// Redraw with the current state: rajzpic1(yZoom, spectrumCounts, xmin, xmax).
void rajzolfgv(Session& s);
// Double-click on the window background: toggle the marker lines.
void Form_DblClick(Session& s);

}  // namespace form1
}  // namespace spk
