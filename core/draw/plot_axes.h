#pragma once
// The frame around a plot: the size of the area it is drawn for, where the
// plot itself goes inside it, and the drawing of the axes (in pixels of the
// area, y growing downwards). The plot's own list keeps its user coordinates
// and is painted into `plot`.
#include <string>

#include "core/draw/display_list.h"

namespace spk {

// The area in pixels and the size of its tick-label font. A view sets it to
// its own size and font; pictures written without a view use these values.
struct AxesFrame {
  double width = 1600, height = 900;
  double charWidth = 8.5;   // advance of a digit
  double lineHeight = 16;   // height of a line of text
  bool operator==(const AxesFrame&) const = default;
};

struct PixelRect {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool operator==(const PixelRect&) const = default;
};

// What a list of axes was drawn for: unchanged, it need not be drawn again.
struct AxesKey {
  AxesFrame frame;
  UserScale scale;
  bool logY = false;
  double aa = 1, bb = 0, cc = 0;
  std::string decimalMark = ".";
  std::string channelCaption, energyCaption, countsCaption;  // the language's words
  bool operator==(const AxesKey&) const = default;
};

struct PlotAxes {
  AxesFrame frame;
  PixelRect plot{0, 0, 1600, 900};  // where the plot's list is painted
  DisplayList list;                 // frame line, ticks and labels
  bool drawn = false;
  AxesKey drawnFor;
};

}  // namespace spk
