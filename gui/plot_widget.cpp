#include "gui/plot_widget.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace spk::gui {

namespace {
int systemButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    default:
      return 0;
  }
}

int systemButtons(Qt::MouseButtons bs) {
  return (bs & Qt::LeftButton ? 1 : 0) | (bs & Qt::RightButton ? 2 : 0) |
         (bs & Qt::MiddleButton ? 4 : 0);
}
}  // namespace

PlotWidget::PlotWidget(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setMouseTracking(true);  // the cursor read-out follows the mouse without a button held
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A spectrum reads best on the light surface of a document or list, not on
  // the grey of the window around it.
  setBackgroundRole(QPalette::Base);
  setMinimumSize(200, 150);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlotWidget::setDisplayList(const DisplayList* list) {
  list_ = list;
  paintedRevision_ = ~std::uint64_t{0};
  refresh();
}

void PlotWidget::setAxes(const PlotAxes* axes) {
  axes_ = axes;
  paintedAxesRevision_ = ~std::uint64_t{0};
  emit frameChanged();
  refresh();
}

AxesFrame PlotWidget::axesFrame() const {
  const QFontMetricsF fm(font());
  double digit = 0;
  for (QChar c : QStringLiteral("0123456789")) digit = std::max(digit, fm.horizontalAdvance(c));
  AxesFrame f;
  f.width = contentsRect().width();
  f.height = contentsRect().height();
  f.charWidth = std::max(digit, fm.averageCharWidth());
  f.lineHeight = fm.height();
  return f;
}

void PlotWidget::refresh() {
  if ((list_ && list_->revision() != paintedRevision_) ||
      (axes_ && axes_->list.revision() != paintedAxesRevision_))
    update();
  placeMarkers();
}

QRectF PlotWidget::plotRect() const {
  const QRectF area(contentsRect());
  if (!axes_) return area;
  const PixelRect& r = axes_->plot;
  return {area.left() + r.left, area.top() + r.top, r.width, r.height};
}

PlotMapping PlotWidget::mapping() const {
  return PlotMapping(list_ ? list_->scale() : UserScale{}, plotRect());
}

PlotColours PlotWidget::colours() const {
  // Text is the colour the style guarantees to be legible on Base.
  return {palette().color(QPalette::Text), palette().color(QPalette::Base)};
}

void PlotWidget::setMarkerLine(const QString& name, double userX, bool visible, QColor colour) {
  Marker& m = markers_[name];
  if (!m.frame) {
    m.frame = new QFrame(this);
    m.frame->setObjectName(name);
    m.frame->setAutoFillBackground(true);
    // Filled with its own Window colour, not the plot's Base it would inherit.
    m.frame->setBackgroundRole(QPalette::Window);
    // The line is only a picture; the mouse belongs to the plot under it.
    m.frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = m.frame->palette();
    pal.setColor(QPalette::Window, colour);
    m.frame->setPalette(pal);
    m.frame->hide();
  }
  m.x = userX;
  m.visible = visible;
  placeMarkers();
}

void PlotWidget::placeMarkers() {
  const PlotMapping map = mapping();
  const QRect area = plotRect().toRect();
  for (Marker& m : markers_) {
    const double px = map.toPixelX(m.x);
    const bool inside = std::isfinite(px) && px >= area.left() - 1 && px <= area.right() + 1;
    if (inside)
      m.frame->setGeometry(static_cast<int>(std::floor(px)), area.top(), 1, area.height());
    m.frame->setVisible(m.visible && inside);
  }
}

void PlotWidget::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the frame
  QPainter p(this);
  const QRectF area(contentsRect());
  if (axes_) {
    paintDisplayList(p, axes_->list, area, colours());
    paintedAxesRevision_ = axes_->list.revision();
  }
  if (list_) {
    paintDisplayList(p, *list_, plotRect(), colours());
    paintedRevision_ = list_->revision();
  } else {
    p.fillRect(area, colours().background);
  }
}

void PlotWidget::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  emit frameChanged();
  placeMarkers();
}

void PlotWidget::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::FontChange) emit frameChanged();
}

void PlotWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (dragging_ && (event->buttons() & Qt::MiddleButton))
    emit middleDragged(grabbed_, mapping().toUserX(pos.x()));
  else
    dragging_ = false;
  // After a pan the mapping has changed: read out what is now under the mouse.
  const PlotMapping map = mapping();
  emit mouseMoved(systemButtons(event->buttons()), map.toUserX(pos.x()), map.toUserY(pos.y()));
}

void PlotWidget::mousePressEvent(QMouseEvent* event) {
  const PlotMapping map = mapping();
  const QPointF pos = event->position();
  if (event->button() == Qt::MiddleButton) {
    dragging_ = true;
    grabbed_ = map.toUserX(pos.x());
  }
  emit mousePressed(systemButton(event->button()), map.toUserX(pos.x()), map.toUserY(pos.y()));
}

void PlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) dragging_ = false;
  QFrame::mouseReleaseEvent(event);
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
  // Fine-grained wheels and touchpads send parts of a notch (120 eighths of
  // a degree); they zoom once a whole notch has gathered.
  wheelAngle_ += event->angleDelta().y();
  const int notches = wheelAngle_ / 120;
  wheelAngle_ -= notches * 120;
  if (notches != 0) emit wheelTurned(mapping().toUserX(event->position().x()), notches);
  event->accept();
}

void PlotWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const PlotMapping map = mapping();
  const QPointF pos = event->position();
  const double x = map.toUserX(pos.x()), y = map.toUserY(pos.y());
  // A real pointer always moves onto the spot before it clicks; report that
  // position first so the double-click acts on the channel under the pointer.
  emit mouseMoved(0, x, y);
  emit doubleClicked(systemButton(event->button()), x, y);
}

}  // namespace spk::gui
