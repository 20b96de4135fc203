#pragma once
// A plot area: paints a recorded drawing in its user coordinate system, shows
// named vertical marker lines over it and reports the mouse in user units.
#include <QFrame>
#include <QHash>
#include <QString>
#include <cstdint>

#include "core/draw/display_list.h"
#include "core/draw/plot_axes.h"
#include "gui/plot_paint.h"

namespace spk::gui {

class PlotWidget : public QFrame {
  Q_OBJECT
 public:
  explicit PlotWidget(QWidget* parent = nullptr);

  // The drawing to show; it belongs to the session and outlives the widget.
  void setDisplayList(const DisplayList* list);
  // Axes around the drawing (they belong to the session too): the drawing is
  // then painted into their plot rectangle. Without axes it fills the area.
  void setAxes(const PlotAxes* axes);
  // The size and tick-label font the axes should be drawn for.
  AxesFrame axesFrame() const;
  // Repaint if the drawing changed since the last paint, and re-place markers.
  void refresh();

  // A vertical line at user x over the whole height of the area, as a child
  // widget with that object name (created on first use).
  void setMarkerLine(const QString& name, double userX, bool visible, QColor colour = Qt::red);

  // Current coordinate mapping of the drawing area (inside the frame and the axes).
  PlotMapping mapping() const;
  // The rectangle the drawing is painted into, in widget pixels.
  QRectF plotRect() const;
  PlotColours colours() const;

 signals:
  // button as the system counts them: 1 left, 2 right, 4 middle (for moves,
  // the sum of the held buttons); x and y in user units.
  void mouseMoved(int button, double x, double y);
  void mousePressed(int button, double x, double y);
  void doubleClicked(int button, double x, double y);
  // The wheel turned by whole notches (positive away from the user) over user x.
  void wheelTurned(double x, int notches);
  // The middle button drags: the user x grabbed at the press is now under x.
  void middleDragged(double grabbed, double x);
  // The widget's size or font changed: the axes should be drawn for axesFrame().
  void frameChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Marker {
    QFrame* frame = nullptr;
    double x = 0;
    bool visible = false;
  };
  void placeMarkers();

  const DisplayList* list_ = nullptr;
  const PlotAxes* axes_ = nullptr;
  std::uint64_t paintedRevision_ = ~std::uint64_t{0};
  std::uint64_t paintedAxesRevision_ = ~std::uint64_t{0};
  bool dragging_ = false;  // the middle button is held since a press on the plot
  double grabbed_ = 0;     // user x under the mouse at that press
  int wheelAngle_ = 0;     // eighths of a degree not yet a whole notch
  QHash<QString, Marker> markers_;
};

}  // namespace spk::gui
