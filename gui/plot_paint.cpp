#include "gui/plot_paint.h"

#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

namespace spk::gui {

PlotMapping::PlotMapping(const UserScale& scale, const QRectF& target)
    : left_(scale.left), top_(scale.top), x0_(target.left()), y0_(target.top()) {
  // A degenerate coordinate system (zero width or height) would divide by
  // zero; treat it as one unit so the picture stays finite.
  const double w = scale.width != 0 ? scale.width : 1.0;
  const double h = scale.height != 0 ? scale.height : -1.0;
  sx_ = target.width() / w;
  sy_ = target.height() / h;
}

namespace {

// Counts far above the shown maximum map to huge pixel values; keep them in a
// range the rasteriser handles exactly. Beyond a million pixels the clamped
// segment is indistinguishable from the true one inside the area.
constexpr double kFar = 1.0e6;

QColor colourOf(const Colour& c, const PlotColours& pc) {
  return c.foreground ? pc.foreground : QColor(c.rgb.r, c.rgb.g, c.rgb.b);
}

// Builds one polyline in pixels, thinning points that share a pixel column to
// their entry, extreme and exit points (in drawing order). A continuous line
// inside one column covers exactly the span between its lowest and highest
// point, so the thinned line covers the same pixels.
class ColumnThinner {
 public:
  explicit ColumnThinner(std::vector<QPointF>& out) : out_(out) {}

  void add(QPointF p) {
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return;
    p.setX(std::clamp(p.x(), -kFar, kFar));
    p.setY(std::clamp(p.y(), -kFar, kFar));
    const long col = static_cast<long>(std::floor(p.x()));
    if (n_ > 0 && col != col_) flush();
    if (n_ == 0) {
      col_ = col;
      first_ = lo_ = hi_ = p;
      loAt_ = hiAt_ = 0;
    } else {
      if (p.y() < lo_.y()) {
        lo_ = p;
        loAt_ = n_;
      }
      if (p.y() > hi_.y()) {
        hi_ = p;
        hiAt_ = n_;
      }
    }
    if (n_ < kKeep) few_[n_] = p;
    last_ = p;
    ++n_;
  }

  void flush() {
    if (n_ == 0) return;
    if (n_ <= kKeep) {
      out_.insert(out_.end(), few_, few_ + n_);
    } else {
      out_.push_back(first_);
      if (loAt_ < hiAt_) {
        out_.push_back(lo_);
        out_.push_back(hi_);
      } else {
        out_.push_back(hi_);
        out_.push_back(lo_);
      }
      out_.push_back(last_);
    }
    n_ = 0;
  }

 private:
  static constexpr int kKeep = 4;
  std::vector<QPointF>& out_;
  long col_ = 0;
  int n_ = 0;
  QPointF few_[kKeep];
  QPointF first_, last_, lo_, hi_;
  int loAt_ = 0, hiAt_ = 0;
};

void drawRun(QPainter& painter, std::vector<QPointF>& pts, const QColor& colour) {
  if (pts.size() >= 2) {
    QPen pen(colour);
    pen.setWidth(0);  // cosmetic: one device pixel whatever the transform
    painter.setPen(pen);
    painter.drawPolyline(pts.data(), static_cast<int>(pts.size()));
  }
  pts.clear();
}

// Texts in the painter's font, anchored as the list says.
void paintTexts(QPainter& painter, const DisplayList& list, const PlotMapping& map,
                const PlotColours& colours) {
  if (list.texts().empty()) return;
  constexpr double kRoom = 4000;  // a box larger than any label, placed by its anchor
  for (const TextOp& t : list.texts()) {
    const QPointF p = map.toPixel(t.x, t.y);
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
    double left = p.x(), top = p.y();
    int flags = 0;
    switch (t.h) {
      case HAlign::Left: flags |= Qt::AlignLeft; break;
      case HAlign::Centre: left -= kRoom / 2; flags |= Qt::AlignHCenter; break;
      case HAlign::Right: left -= kRoom; flags |= Qt::AlignRight; break;
    }
    switch (t.v) {
      case VAlign::Top: flags |= Qt::AlignTop; break;
      case VAlign::Middle: top -= kRoom / 2; flags |= Qt::AlignVCenter; break;
      case VAlign::Bottom: top -= kRoom; flags |= Qt::AlignBottom; break;
    }
    painter.setPen(colourOf(t.colour, colours));
    painter.drawText(QRectF(left, top, kRoom, kRoom), flags | Qt::TextSingleLine,
                     QString::fromStdString(t.text));
  }
}

}  // namespace

void paintDisplayList(QPainter& painter, const DisplayList& list, const QRectF& target,
                      const PlotColours& colours) {
  painter.save();
  painter.setClipRect(target);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(target, colours.background);

  const PlotMapping map(list.scale(), target);
  thread_local std::vector<QPointF> pts;
  pts.clear();
  ColumnThinner thin(pts);
  bool open = false;
  Colour runColour;

  auto closeRun = [&] {
    if (!open) return;
    thin.flush();
    drawRun(painter, pts, colourOf(runColour, colours));
    open = false;
  };
  // A new run of lines in the colour of op, from its first point.
  auto startRun = [&](const DrawOp& op) {
    closeRun();
    open = true;
    runColour = op.colour;
    thin.add(map.toPixel(op.x1, op.y1));
  };

  for (const DrawOp& op : list.ops()) {
    switch (op.kind) {
      case OpKind::Line:
        startRun(op);
        thin.add(map.toPixel(op.x2, op.y2));
        break;
      case OpKind::LineTo:
        if (!open || !(op.colour == runColour)) startRun(op);
        thin.add(map.toPixel(op.x2, op.y2));
        break;
      case OpKind::Circle: {
        closeRun();
        // The radius is given in horizontal units, so the circle stays round.
        const double r = std::min(std::abs(op.r * map.pixelsPerUnitX()), kFar);
        const QPointF c = map.toPixel(op.x1, op.y1);
        if (!std::isfinite(c.x()) || !std::isfinite(c.y()) || !std::isfinite(r)) break;
        QPen pen(colourOf(op.colour, colours));
        pen.setWidth(0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, r, r);
        break;
      }
    }
  }
  closeRun();
  paintTexts(painter, list, map, colours);
  painter.restore();
}

}  // namespace spk::gui
