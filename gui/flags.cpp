#include "gui/flags.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace spk::gui {

namespace {

// Horizontal stripes with relative heights, top to bottom.
void stripes(QPainter& p, const QRectF& r, std::initializer_list<std::pair<QColor, double>> bands) {
  double total = 0;
  for (const auto& b : bands) total += b.second;
  double y = r.top();
  for (const auto& b : bands) {
    const double h = r.height() * b.second / total;
    p.fillRect(QRectF(r.left(), y, r.width(), h + 0.5), b.first);
    y += h;
  }
}

void unitedKingdom(QPainter& p, const QRectF& r) {
  const QColor blue(1, 33, 105), red(200, 16, 46);
  p.fillRect(r, blue);
  p.save();
  p.setClipRect(r);
  const double t = r.height() / 5;
  p.setPen(QPen(Qt::white, t));
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.bottomLeft(), r.topRight());
  p.setPen(QPen(red, t / 2.5));
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.bottomLeft(), r.topRight());
  const QPointF c = r.center();
  p.setPen(Qt::NoPen);
  p.fillRect(QRectF(r.left(), c.y() - t * 0.8, r.width(), t * 1.6), Qt::white);
  p.fillRect(QRectF(c.x() - t * 0.8, r.top(), t * 1.6, r.height()), Qt::white);
  p.fillRect(QRectF(r.left(), c.y() - t * 0.45, r.width(), t * 0.9), red);
  p.fillRect(QRectF(c.x() - t * 0.45, r.top(), t * 0.9, r.height()), red);
  p.restore();
}

void unitedStates(QPainter& p, const QRectF& r) {
  const QColor red(178, 34, 52), blue(60, 59, 110);
  const int n = 13;
  for (int i = 0; i < n; ++i) {
    const double y0 = r.top() + r.height() * i / n;
    const double y1 = r.top() + r.height() * (i + 1) / n;
    p.fillRect(QRectF(r.left(), y0, r.width(), y1 - y0 + 0.3), i % 2 ? Qt::white : red);
  }
  const QRectF canton(r.left(), r.top(), r.width() * 0.45, r.height() * 7 / 13);
  p.fillRect(canton, blue);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const double d = std::max(0.6, canton.height() / 12);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      p.drawEllipse(QPointF(canton.left() + canton.width() * (col + 0.5) / 4,
                            canton.top() + canton.height() * (row + 0.5) / 4),
                    d, d);
}

void brazil(QPainter& p, const QRectF& r) {
  p.fillRect(r, QColor(0, 156, 59));
  const double mx = r.width() * 0.08, my = r.height() * 0.12;
  QPolygonF rhombus;
  rhombus << QPointF(r.center().x(), r.top() + my) << QPointF(r.right() - mx, r.center().y())
          << QPointF(r.center().x(), r.bottom() - my) << QPointF(r.left() + mx, r.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 223, 0));
  p.drawPolygon(rhombus);
  p.setBrush(QColor(0, 39, 118));
  const double rad = r.height() * 0.24;
  p.drawEllipse(r.center(), rad, rad);
  // The motto band across the disc.
  p.setPen(QPen(Qt::white, std::max(1.0, r.height() / 20)));
  p.drawArc(QRectF(r.center().x() - rad * 1.4, r.center().y() - rad * 0.6, rad * 2.8, rad * 2.8),
            60 * 16, 60 * 16);
}

void africa(QPainter& p, const QRectF& r) {
  p.fillRect(r, QColor(140, 190, 230));  // sea
  // A rough outline of the continent in a 0..1 box (x east, y south).
  static const QPointF outline[] = {
      {0.30, 0.02}, {0.45, 0.00}, {0.55, 0.06}, {0.66, 0.05}, {0.72, 0.16}, {0.80, 0.30},
      {0.95, 0.32}, {0.88, 0.48}, {0.78, 0.58}, {0.76, 0.72}, {0.66, 0.86}, {0.56, 0.98},
      {0.48, 0.97}, {0.42, 0.80}, {0.40, 0.62}, {0.36, 0.48}, {0.28, 0.44}, {0.14, 0.42},
      {0.05, 0.32}, {0.06, 0.18}, {0.16, 0.06}};
  // East Africa (Kenya, Tanzania, Uganda): the coast below the Horn.
  static const QPointF east[] = {{0.62, 0.44}, {0.80, 0.43}, {0.86, 0.50}, {0.78, 0.58},
                                 {0.77, 0.70}, {0.62, 0.70}, {0.58, 0.56}};
  // Keep the continent's proportions inside a wide button.
  const double h = r.height() * 0.96;
  const double w = h * 0.95;
  const QRectF box(r.center().x() - w / 2, r.center().y() - h / 2, w, h);
  auto toBox = [&](const QPointF& q) {
    return QPointF(box.left() + q.x() * box.width(), box.top() + q.y() * box.height());
  };
  QPolygonF land, region;
  for (const QPointF& q : outline) land << toBox(q);
  for (const QPointF& q : east) region << toBox(q);
  p.setPen(QPen(QColor(60, 90, 40), 0));
  p.setBrush(QColor(205, 170, 100));
  p.drawPolygon(land);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 30, 30));
  p.drawPolygon(region);
}

void arabLeague(QPainter& p, const QRectF& r) {
  p.fillRect(r, QColor(0, 122, 61));
  const QPointF c = r.center();
  const double rad = r.height() * 0.30;
  p.setPen(QPen(Qt::white, std::max(1.0, r.height() / 16)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, rad, rad);  // the emblem's ring
  // The crescent inside the ring.
  QPainterPath crescent;
  crescent.addEllipse(c, rad * 0.62, rad * 0.62);
  QPainterPath bite;
  bite.addEllipse(QPointF(c.x() + rad * 0.22, c.y() - rad * 0.12), rad * 0.52, rad * 0.52);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(crescent.subtracted(bite));
}

}  // namespace

QPixmap flagPixmap(FlagLanguage lang, QSize size) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF r(0, 0, size.width(), size.height());
  switch (lang) {
    case FlagLanguage::Hungarian:
      stripes(p, r, {{QColor(205, 42, 62), 1}, {Qt::white, 1}, {QColor(67, 111, 77), 1}});
      break;
    case FlagLanguage::English: {
      const double half = r.width() / 2;
      unitedKingdom(p, QRectF(r.left(), r.top(), half, r.height()));
      unitedStates(p, QRectF(r.left() + half, r.top(), half, r.height()));
      break;
    }
    case FlagLanguage::Portuguese:
      brazil(p, r);
      break;
    case FlagLanguage::Swahili:
      africa(p, r);
      break;
    case FlagLanguage::Spanish:
      stripes(p, r, {{QColor(170, 21, 27), 1}, {QColor(241, 191, 0), 2}, {QColor(170, 21, 27), 1}});
      break;
    case FlagLanguage::Russian:
      stripes(p, r, {{Qt::white, 1}, {QColor(0, 57, 166), 1}, {QColor(213, 43, 30), 1}});
      break;
    case FlagLanguage::Arabic:
      arabLeague(p, r);
      break;
  }
  // A thin outline so white stripes stay visible on a light button.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(0, 0, 0, 90), 0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
  return pm;
}

QIcon flagIcon(FlagLanguage lang, QSize size) {
  QIcon icon;
  icon.addPixmap(flagPixmap(lang, size));
  icon.addPixmap(flagPixmap(lang, size * 2));  // sharp on high-density screens
  return icon;
}

}  // namespace spk::gui
