#pragma once
// The mouse on the main plot beyond the read-out and the markers: the wheel
// zooms the channel range around the channel under the mouse, a drag with
// the middle button pans it. Both change xmin and xmax within
// 0..channelCount, as the zoom and scroll buttons do, and redraw.
#include "core/session/session_fwd.h"

namespace spk::form1 {

// The narrowest range the wheel zooms in to (or the whole spectrum, if shorter).
constexpr double kNarrowestRange = 10;
// Each notch of the wheel shows this share of the range (1/share zooming out).
constexpr double kWheelShare = 0.8;

// notches > 0 zooms in around channel x, < 0 zooms out; the channel under
// the mouse stays where it is as far as the spectrum's ends allow.
void Picture1_Wheel(Session& s, double x, int notches);
// Middle-button drag: the range moves by whole channels so that the channel
// grabbed at the press comes back under the mouse at x; it stops at the
// spectrum's ends.
void Picture1_Pan(Session& s, double grabbed, double x);

}  // namespace spk::form1
