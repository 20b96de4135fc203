#pragma once
// The main window's plot: shown range, vertical scale, markers, the drawing.
// A part of the shared state (see session.h).
#include <cstdint>

#include "core/draw/display_list.h"
#include "core/draw/plot_axes.h"
#include "core/session/found_peaks.h"

namespace spk {

// The main window's plot: shown range, vertical scale, markers, the drawing.
struct MainPlot {
  float ymax = 0;  // the largest count shown by the latest drawing (main plot or fit window)
  double xmin = 0, xmax = 0;
  double yZoom = 1;
  double marker1 = 10, marker2 = 4000;
  std::int16_t mouseChannel = 0;
  double line1X = 10, line2X = 4000;  // positions of the marker line objects
  bool logScale = false;              // counts on a logarithmic scale ("log")
  DisplayList picture1;               // main plot
  PlotAxes picture1Axes;              // axes around the main plot
  FoundPeaks foundPeaks;              // marked on the plot when not empty
};

}  // namespace spk
