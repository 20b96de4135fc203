// Painting recorded drawings: coordinate mapping, the column-thinned polyline
// against the full one, colours, and the plot widget's markers and mouse.
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

#include "core/draw/display_list.h"
#include "gui/plot_paint.h"
#include "gui/plot_widget.h"

using spk::Colour;
using spk::DisplayList;
using spk::gui::PlotColours;
using spk::gui::PlotMapping;

namespace {

const PlotColours kColours{Qt::black, Qt::white};

// A noisy spectrum with a few peaks over n channels, drawn like the main plot.
DisplayList spectrumList(int n, double ymax) {
  DisplayList d;
  d.setScale(static_cast<float>(-n / 40.0), static_cast<float>(1.025 * ymax),
             static_cast<float>(1.05 * n), static_cast<float>(-1.05 * ymax));
  auto counts = [&](int i) {
    const double peak = 0.8 * ymax * std::exp(-std::pow((i - 0.3 * n) / 40.0, 2)) +
                        0.5 * ymax * std::exp(-std::pow((i - 0.7 * n) / 15.0, 2));
    const double noise = 0.05 * ymax * (((i * 7919) % 101) / 101.0);
    return peak + 0.1 * ymax + noise;
  };
  d.line(0, counts(0), 1, counts(1));
  for (int i = 2; i <= n; ++i) d.lineTo(i, counts(i));
  return d;
}

QImage render(const DisplayList& d, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  QPainter p(&img);
  spk::gui::paintDisplayList(p, d, QRectF(QPointF(0, 0), QSizeF(size)), kColours);
  return img;
}

// The same drawing, every segment on its own: the reference picture.
QImage renderSegments(const DisplayList& d, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 0));
  const PlotMapping map(d.scale(), QRectF(QPointF(0, 0), QSizeF(size)));
  for (const spk::DrawOp& op : d.ops())
    p.drawLine(map.toPixel(op.x1, op.y1), map.toPixel(op.x2, op.y2));
  return img;
}

bool dark(const QImage& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
}

// Dark pixels of a that have no dark pixel of b within one pixel.
int unmatched(const QImage& a, const QImage& b) {
  int misses = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (!dark(a, x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) near = dark(b, x + dx, y + dy);
      if (!near) ++misses;
    }
  return misses;
}

int darkCount(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += dark(img, x, y);
  return n;
}

}  // namespace

class TestPlotPaint : public QObject {
  Q_OBJECT
 private slots:
  void mappingPutsTopLeftOnTheCornerAndYGrowsUp() {
    // The start-up system: channels 0..4096 left to right, values 0..100 bottom to top.
    const PlotMapping m(spk::UserScale{0, 100, 4096, -100}, QRectF(10, 20, 400, 200));
    QCOMPARE(m.toPixel(0, 100), QPointF(10, 20));
    QCOMPARE(m.toPixel(4096, 0), QPointF(410, 220));
    QCOMPARE(m.toPixel(2048, 50), QPointF(210, 120));
    QCOMPARE(m.toUserX(210), 2048.0);
    QCOMPARE(m.toUserY(220), 0.0);
  }

  void zeroSizedSystemStaysFinite() {
    const PlotMapping m(spk::UserScale{5, 0, 0, 0}, QRectF(0, 0, 100, 100));
    QVERIFY(std::isfinite(m.toPixelX(7)));
    QVERIFY(std::isfinite(m.toPixelY(3)));
  }

  void thinnedPolylineDrawsTheSamePictureAsEverySegment() {
    // 30000 channels into 800 columns: many points share a column.
    const DisplayList d = spectrumList(30000, 1000);
    const QSize size(800, 300);
    const QImage fast = render(d, size);
    const QImage full = renderSegments(d, size);
    const int dots = darkCount(full);
    QVERIFY(dots > 800);  // a real picture, not an empty one
    QCOMPARE(unmatched(fast, full), 0);
    QCOMPARE(unmatched(full, fast), 0);
    QVERIFY(std::abs(darkCount(fast) - dots) < dots / 50);
  }

  void fewPointsAreDrawnUnchanged() {
    // Fewer channels than columns: every point is kept, the picture is identical.
    const DisplayList d = spectrumList(200, 50);
    const QSize size(800, 300);
    QCOMPARE(unmatched(render(d, size), renderSegments(d, size)), 0);
    QCOMPARE(unmatched(renderSegments(d, size), render(d, size)), 0);
  }

  void coloursAndBackground() {
    DisplayList d;
    d.setScale(0, 10, 10, -10);
    d.line(0, 5, 10, 5, Colour::of(255, 128, 0));  // orange across the middle
    d.line(5, 0, 5, 10);                           // foreground down the middle
    const PlotColours c{QColor(0, 0, 200), QColor(230, 230, 230)};
    QImage img(101, 101, QImage::Format_RGB32);
    QPainter p(&img);
    spk::gui::paintDisplayList(p, d, QRectF(0, 0, 101, 101), c);
    p.end();
    QCOMPARE(QColor(img.pixel(3, 3)), c.background);
    QCOMPARE(QColor(img.pixel(20, 50)), QColor(255, 128, 0));
    QCOMPARE(QColor(img.pixel(50, 20)), c.foreground);
  }

  void circleIsRoundInPixels() {
    DisplayList d;
    d.setScale(0, 100, 200, -100);  // 1 unit = 1 pixel across, 2 down
    d.circle(100, 50, 20, Colour::of(255, 0, 0));
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    spk::gui::paintDisplayList(p, d, QRectF(0, 0, 200, 200), kColours);
    p.end();
    // Centre at pixel (100, 100), radius 20 pixels both ways.
    QCOMPARE(QColor(img.pixel(100, 100)), QColor(Qt::white));
    auto redNear = [&](int x, int y) {
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if (QColor(img.pixel(x + dx, y + dy)) == QColor(255, 0, 0)) return true;
      return false;
    };
    QVERIFY(redNear(120, 100));
    QVERIFY(redNear(100, 120));
    QVERIFY(redNear(80, 100));
    QVERIFY(redNear(100, 80));
  }

  void countsFarAboveTheTopRunOffTheArea() {
    // A spike a billion times the shown maximum at channel 5: both flanks are
    // practically vertical and leave the area right above channels 1 and 10.
    DisplayList d;
    d.setScale(-0.25, 1.025f, 10.5, -1.05f);  // 20 pixels per channel
    d.line(0, 0, 1, 0);
    d.lineTo(5, 1e9);
    d.lineTo(10, 0);
    const QImage img = render(d, QSize(210, 100));
    QList<int> top;
    for (int x = 0; x < img.width(); ++x)
      if (dark(img, x, 0)) top << x;
    QVERIFY(!top.isEmpty());
    QVERIFY(std::abs(top.first() - 25) <= 1);  // channel 1
    QVERIFY(std::abs(top.last() - 205) <= 1);  // channel 10
    QVERIFY(!dark(img, 105, 50));              // nothing drawn between the flanks
  }

  void markerLinesAreNamedChildrenAtTheirChannel() {
    spk::gui::PlotWidget w;
    DisplayList d;
    d.setScale(0, 100, 1000, -100);
    w.setDisplayList(&d);
    w.resize(500, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setMarkerLine("Line1", 250, true);
    w.setMarkerLine("Line2", 750, false);
    auto* l1 = w.findChild<QWidget*>("Line1");
    auto* l2 = w.findChild<QWidget*>("Line2");
    QVERIFY(l1 && l2);
    QVERIFY(l1->isVisible());
    QVERIFY(!l2->isVisible());
    const double px = w.mapping().toPixelX(250);
    QVERIFY(std::abs(l1->geometry().left() - px) <= 1);
    QCOMPARE(l1->height(), w.contentsRect().height());
    QCOMPARE(l1->palette().color(QPalette::Window), QColor(Qt::red));
    // A new coordinate system moves the line with it.
    d.setScale(0, 100, 500, -100);
    w.refresh();
    QVERIFY(std::abs(l1->geometry().left() - w.mapping().toPixelX(250)) <= 1);
    QVERIFY(l1->geometry().left() > px + 100);
  }

  void plotPaintsOnTheBaseColourWithTheTextColour() {
    // Distinct colours for every role, so the picture tells which ones were used.
    spk::gui::PlotWidget w;
    QPalette pal = w.palette();
    pal.setColor(QPalette::Base, QColor(250, 245, 220));
    pal.setColor(QPalette::Window, QColor(90, 90, 90));
    pal.setColor(QPalette::Text, QColor(0, 0, 160));
    pal.setColor(QPalette::WindowText, QColor(0, 120, 0));
    w.setPalette(pal);
    DisplayList d;
    d.setScale(0, 100, 1000, -100);
    d.line(0, 50, 1000, 50);  // foreground across the middle
    w.setDisplayList(&d);
    w.resize(500, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setMarkerLine("Line1", 250, true);
    const QImage img = w.grab().toImage();
    const QRect area = w.contentsRect();
    QCOMPARE(QColor(img.pixel(area.left() + 5, area.top() + 5)), QColor(250, 245, 220));
    QCOMPARE(QColor(img.pixel(area.center().x(), area.bottom() - 5)), QColor(250, 245, 220));
    const int midY = static_cast<int>(w.mapping().toPixelY(50));
    bool text = false;
    for (int dy = -1; dy <= 1 && !text; ++dy)
      text = QColor(img.pixel(100, midY + dy)) == QColor(0, 0, 160);
    QVERIFY(text);
    // A marker keeps its own colour over the plot's Base.
    const int lineX = w.findChild<QWidget*>("Line1")->geometry().left();
    QCOMPARE(QColor(img.pixel(lineX, area.top() + 20)), QColor(Qt::red));
  }

  void mouseIsReportedInUserUnits() {
    spk::gui::PlotWidget w;
    DisplayList d;
    d.setScale(0, 100, 1000, -100);
    w.setDisplayList(&d);
    w.resize(500, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy moves(&w, &spk::gui::PlotWidget::mouseMoved);
    QSignalSpy presses(&w, &spk::gui::PlotWidget::mousePressed);
    const PlotMapping m = w.mapping();
    const QPoint at = m.toPixel(400, 25).toPoint();
    QTest::mouseMove(&w, at);
    QTRY_VERIFY(!moves.isEmpty());
    QVERIFY(std::abs(moves.last().at(1).toDouble() - 400) < 3);
    QVERIFY(std::abs(moves.last().at(2).toDouble() - 25) < 1);
    QTest::mousePress(&w, Qt::RightButton, {}, at);
    QCOMPARE(presses.size(), 1);
    QCOMPARE(presses.first().at(0).toInt(), 2);
    QTest::mouseRelease(&w, Qt::RightButton, {}, at);
    QTest::mousePress(&w, Qt::LeftButton, {}, at);
    QCOMPARE(presses.last().at(0).toInt(), 1);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, at);
  }
};

QTEST_MAIN(TestPlotPaint)
#include "test_plot_paint.moc"
