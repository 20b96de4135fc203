#pragma once
// Painting a recorded drawing (spk::DisplayList) with QPainter. One path for
// the plot widget, image exports and the draw benchmark.
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include "core/draw/display_list.h"

namespace spk::gui {

// The area's own colours: the foreground stands for "no explicit colour".
struct PlotColours {
  QColor foreground = Qt::black;
  QColor background = Qt::white;
};

// Maps the user coordinate system of a plot area onto a pixel rectangle. The
// user point (left, top) lands on the rectangle's top-left corner and
// (left + width, top + height) on its bottom-right corner, so a negative
// height makes y grow upwards.
class PlotMapping {
 public:
  PlotMapping(const UserScale& scale, const QRectF& target);
  double toPixelX(double x) const { return x0_ + (x - left_) * sx_; }
  double toPixelY(double y) const { return y0_ + (y - top_) * sy_; }
  QPointF toPixel(double x, double y) const { return {toPixelX(x), toPixelY(y)}; }
  double toUserX(double px) const { return left_ + (px - x0_) / sx_; }
  double toUserY(double py) const { return top_ + (py - y0_) / sy_; }
  // Pixels per user unit along x (sign kept), used for circle radii.
  double pixelsPerUnitX() const { return sx_; }

 private:
  double left_, top_, x0_, y0_, sx_, sy_;
};

// Fill target with the background and paint every operation of the list,
// then its texts in the painter's font.
// Runs of connected segments become polylines; where several points share one
// pixel column only the entry, lowest, highest and exit points are kept,
// which draws the same picture as the full polyline with far fewer segments.
void paintDisplayList(QPainter& painter, const DisplayList& list, const QRectF& target,
                      const PlotColours& colours);

}  // namespace spk::gui
