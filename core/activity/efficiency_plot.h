#pragma once
// The picture of an efficiency curve, drawn as the main plot is drawn: a
// display list (painted by the windows, written as SVG by svg.h). The upper
// panel shows the points with their error bars over the fitted curve and its
// band of one standard uncertainty on log-log axes; the lower panel the
// points' residuals in standard uncertainties on the same energy axis.
//
// The list is in pixels of the frame (x right, y down), so the labels keep
// their size and place whatever the size of the window.
#include <string>
#include <vector>

#include "core/activity/efficiency_file.h"
#include "core/draw/display_list.h"
#include "core/draw/plot_axes.h"

namespace spk {

// The captions of the axes, in the window's language.
struct EfficiencyPlotWords {
  std::string energy = "E (keV)";
  std::string efficiency = "ε";
  std::string residual = "(ln ε − görbe) / u";
  // The legend's rows; an empty text leaves its row out.
  std::string used = "illesztett pont", unused = "kihagyott pont", curve = "görbe ±1σ";
};

// The colours, so the windows can explain them and tests tell them apart.
inline constexpr Rgb kEffUsedColour{0, 70, 200};      // points the curve was fitted through
inline constexpr Rgb kEffUnusedColour{200, 60, 0};    // points left out (with their reason)
inline constexpr Rgb kEffCurveColour{0, 110, 40};     // the fitted curve
inline constexpr Rgb kEffBandColour{185, 225, 190};   // its ±1σ band
inline constexpr Rgb kEffBandEdgeColour{120, 185, 130};
inline constexpr Rgb kEffGridColour{200, 200, 200};

// A drawn point: where it is, and why it was left out (empty when used).
struct EfficiencyPlotPoint {
  double energyKeV = 0, efficiency = 0;
  bool used = false;
  std::string reason;
  double x = 0, y = 0;  // its centre in the upper panel
};

struct EfficiencyPlot {
  DisplayList list;
  AxesFrame frame;
  PixelRect upper, lower;               // the two panels
  double logEMin = 1, logEMax = 4;      // log10 of the energy axis' ends (keV)
  double logEffMin = -3, logEffMax = -1;  // log10 of the efficiency axis' ends
  double resMin = -3, resMax = 3;       // the residual axis' ends
  std::vector<EfficiencyPlotPoint> points;
  bool empty = true;                    // no curve nor point to draw: the frame alone
  // Pixel positions of values on the axes.
  double xOf(double energyKeV) const;
  double yOf(double efficiency) const;
  double residualYOf(double residual) const;
};

// Draws f into a frame of the given size; words caption the axes.
EfficiencyPlot drawEfficiencyPlot(const EfficiencyFile& f, const AxesFrame& frame,
                                  const EfficiencyPlotWords& words = {});

// The ticks of a log10 axis between lo and hi (log10 values): every decade,
// with 2 and 5 times a decade labelled as well when fewer than three decades
// are shown, and 3 times when less than one; minor ticks at the other multiples.
struct LogTick {
  double value = 0;  // the value, not its log
  bool labelled = false;
  bool decade = false;
};
std::vector<LogTick> logTicks(double lo, double hi);

}  // namespace spk
