#pragma once
// "Kép mentése…": what a plot shows, axes and markers included, written as
// PNG or SVG, chosen by the file's extension.
#include <QString>
#include <functional>
#include <string>

#include "core/plot/svg.h"

class QWidget;

namespace spk {
class Session;
}

namespace spk::gui {

class PlotWidget;

// The plot's own colours for its SVG picture.
SvgOptions svgOptionsOf(const PlotWidget* plot);

// Asks for a file name (PNG or SVG); empty when the user cancels. A name
// without an extension gets the one of the chosen filter.
// The filters are named in language lang (1..7, as the caption tables).
QString askPictureFile(QWidget* parent, const QString& caption, int lang);

// Writes the picture to path: ".png" as the plot widget shows it (at the
// screen's pixel density), ".svg" from svg(). The old file, if any, is only
// replaced once the new one is complete. Any other extension or a failed
// write is said in a message box; returns whether the file was written.
bool savePlotPicture(Session& s, QWidget* plot, const std::function<std::string()>& svg,
                     const QString& path);

}  // namespace spk::gui
