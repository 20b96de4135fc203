#pragma once
// The fit inspection window "Dialog1" as the fit drivers see it: its window
// model (created on first use), the drawing of a fitted window into its plot
// area and the result labels. What its buttons do lives in core/fitview.
#include <cstdint>
#include <string>

#include "core/session/session_fwd.h"

namespace spk {
class DisplayList;
}

namespace spk::dialog1 {

// Creates the window model the first time: title, buttons, plot area and
// labels with their design captions, and the line "fitres <langIndex>" in the
// main window's list. Later calls change nothing.
void ensureCreated(Session& s);

// Draws channels x11..x22 of the counts y1 (indexed by channel 0..30000;
// channels outside the store count 0) with the vertical divisor yysc: the
// counts as red circles, the fitted model of s.fitPar as a line and the
// background under the net-area region as an outline. Sets the shared ymax
// and the labels Label6, Label1, Label2.
void rajzpic1(Session& s, int x11, int x22, double yysc, const std::int32_t* y1);

// The frame of a drawing of channels x11..x22 in the window's plot area: the
// shared ymax from the tallest count `top` (whole counts, at least 1), the
// labels Label6, Label1 and Label2, and the area cleared to that scale, which
// is returned for the curves.
DisplayList& startPicture(Session& s, double top, int x11, int x22);

// The axes around the window's plot (channels, energy when calibrated,
// counts) for its current coordinate system, captioned in the window's
// language, into dialog1Axes.
void drawAxes(Session& s);

// What the result labels show for one fit.
struct ResultTexts {
  double area = 0, areaErr = 0;
  double sigma = 0;
  double centroid = 0;
  int status = 0;
  std::string name;
  double redChi2 = 0;
  int iterations = 0;
  double netArea = 0, netAreaErr = 0;
};

// The status label's mark of a fit that did not converge (stop codes other
// than 2 and 4), before the stop text; its energy, uncertainties and net area
// show "—".
inline constexpr const char* kFitFailedMark = "sikertelen illesztés";

// Writes the result labels (Label3..Label5, Label7..Label14) and tells the view.
void setResultLabels(Session& s, const ResultTexts& r);
// Label15: the name of the spectrum a fit on show was made on (the one the
// store holds), so a fit is never shown under another spectrum's name.
void nameSpectrum(Session& s);
// A window the driver refused: the picture and the results of the fit shown
// before are taken away and "Listába" is disabled, so nothing but the name of
// the refused window is on show and no earlier peak can be listed again.
void showRefused(Session& s, const std::string& name);

}  // namespace spk::dialog1
