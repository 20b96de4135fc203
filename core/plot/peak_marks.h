#pragma once
// The marks of the found peaks on the main plot: a small triangle pointing
// down at each peak's top and its energy (with the nuclide, when one is
// identified) above it, in sizes of pixels of the plot's present frame.
#include <cstdint>

#include "core/draw/display_list.h"
#include "core/session/session_fwd.h"

namespace spk {

// The colour of the marks and their labels.
Colour peakMarkColour();

namespace form1 {

// Adds the marks of s.foundPeaks whose centroids lie in x11..x22 to the main
// plot's list (already scaled by rajzpic1), heights from the counts y1 on the
// plot's linear or log scale. Nothing when no peaks were found.
void drawPeakMarks(Session& s, const std::int32_t* y1, double x11, double x22);

}  // namespace form1
}  // namespace spk
