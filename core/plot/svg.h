#pragma once
// A recorded drawing written as SVG: the command line's picture of a plot,
// and a way for tests to look at a whole drawing at once.
#include <string>
#include <vector>

#include "core/draw/display_list.h"
#include "core/draw/plot_axes.h"
#include "core/session/session_fwd.h"

namespace spk {

struct SvgOptions {
  int width = 1600;  // pixels of the viewBox
  int height = 900;
  Rgb background{255, 255, 255};  // the window colour
  Rgb foreground{0, 0, 0};        // the window-text colour, used by Colour::fore()
  std::vector<double> markers;    // x of vertical marker lines, drawn red over everything
  // Id of the plot's clipping path: several pictures in one HTML page need
  // ids of their own.
  std::string clipId = "plot";
};

// The user coordinate system of the list is mapped onto the viewBox; runs of
// connected segments of one colour become one polyline.
// Text for XML or HTML content and attribute values: & < > " escaped.
std::string xmlText(const std::string& s);

std::string toSvg(const DisplayList& list, const SvgOptions& options = {});

// The main window's plot with its marker lines where they are visible.
std::string picture1Svg(const Session& s, SvgOptions options = {});

// A plot inside its axes, the size of the axes' frame (options.width and
// height are not used): the axes list fills the picture, the plot's list is
// mapped into axes.plot and clipped to it, markers span the plot.
std::string framedSvg(const DisplayList& plot, const PlotAxes& axes, const SvgOptions& options);
// What the main window shows: Picture1 in its axes, with the visible markers.
std::string picture1FramedSvg(const Session& s, SvgOptions options = {});
// What the fit inspection window shows: its plot in its axes.
std::string dialog1Svg(const Session& s, const SvgOptions& options = {});

}  // namespace spk
