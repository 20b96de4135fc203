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

namespace form1 {

// Full redraw of Picture1: ymax, Label6, scale, spectrum, overlays, markers.
// y1 is the counts array (channels 0..30000).
void rajzpic1(Session& s, double yysc, const std::int32_t* y1, double x11, double x22);
// Redraw with the current state: rajzpic1(yZoom, spectrumCounts, xmin, xmax).
void rajzolfgv(Session& s);
// Double-click on the window background: toggle the marker lines.
void Form_DblClick(Session& s);

}  // namespace form1
}  // namespace spk
