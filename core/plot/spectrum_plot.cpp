#include "core/plot/spectrum_plot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/plot/axes.h"
#include "core/plot/peak_marks.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk {

void pic1scale(DisplayList& area, double ym, double x11, double x22) {
  double w = x22 - x11;
  // With no spectrum yet the range can be empty; show one channel instead of
  // a zero-width (and so singular) coordinate system.
  if (!(w > 0)) w = 1;
  if (!(ym > 0)) ym = 1;
  const float height = static_cast<float>(-1.05 * ym);
  const float top = static_cast<float>(1.025 * ym);
  const float left = static_cast<float>(x11 - w / 40);
  const float width = static_cast<float>(1.05 * w);
  area.setScale(left, top, width, height);
  area.clear();
  area.line(x11, 0, x22, 0, Colour::of(255, 128, 0));
}

namespace {
// The logarithms of the small whole counts, which are most channels of a
// gamma spectrum: a table lookup is several times cheaper than log10 and gives
// the very same values, since the table holds log10 of each count.
constexpr int kLogTableSize = 16384;
const double* smallCountLogs() {
  static const std::vector<double> table = [] {
    std::vector<double> t(kLogTableSize);
    t[0] = kLogFloor;
    for (int i = 1; i < kLogTableSize; ++i)
      t[static_cast<std::size_t>(i)] = std::log10(static_cast<double>(i));
    return t;
  }();
  return table.data();
}
}  // namespace

double logCount(double v) {
  if (!(v > kLogFloorCount)) return kLogFloor;  // NaN too: a damaged count sits on the floor
  if (v < kLogTableSize) {
    const int i = static_cast<int>(v);
    if (i == v) return smallCountLogs()[i];
  }
  return std::log10(v);
}

void pic1scaleLog(DisplayList& area, double ym, double x11, double x22) {
  double w = x22 - x11;
  if (!(w > 0)) w = 1;
  if (!(ym >= 1)) ym = 1;
  // The same margins as the linear scale, on log10 of the counts from the
  // floor up to ym.
  const double hi = std::log10(ym);
  const double span = hi - kLogFloor;
  area.setScale(static_cast<float>(x11 - w / 40), static_cast<float>(hi + 0.025 * span),
                static_cast<float>(1.05 * w), static_cast<float>(-1.05 * span));
  area.clear();
  area.line(x11, kLogFloor, x22, kLogFloor, Colour::of(255, 128, 0));
}

namespace form1 {
namespace {
// The spectrum and the overlays of channels a..b, each count placed at
// height yOf(count).
template <class YOf>
void drawCurves(Session& s, DisplayList& p, const std::int32_t* y1, long a, long b, YOf yOf) {
  if (b <= a) return;
  p.reserve(static_cast<std::size_t>(b - a + 2) * (1 + s.overlayCount));
  p.line(static_cast<double>(a), yOf(countOrZero(y1, a)), static_cast<double>(a + 1),
         yOf(countOrZero(y1, a + 1)));
  for (long i = a + 2; i <= b; ++i) p.lineTo(static_cast<double>(i), yOf(countOrZero(y1, i)));
  const int slots = std::min(s.overlayCount, kOverlaySlots);
  for (int k = 1; k <= slots; ++k) {
    const double div = s.overlayScale[k];
    auto ov = [&](long i) {
      return yOf((i < 0 || i > kMaxChannel) ? 0.0 : s.overlaySpectra(k, static_cast<int>(i)) / div);
    };
    const Colour c = Colour::palette(6);
    p.line(static_cast<double>(a), ov(a), static_cast<double>(a + 1), ov(a + 1), c);
    for (long i = a + 2; i <= b; ++i) p.lineTo(static_cast<double>(i), ov(i), c);
  }
}

}  // namespace

void rajzpic1(Session& s, double yysc, const std::int32_t* y1, double x11, double x22) {
  const long a = static_cast<long>(Int(x11));
  const long b = static_cast<long>(Int(x22));
  double m = 0;
  for (long i = a; i <= b; ++i)
    if (countOrZero(y1, i) > m) m = countOrZero(y1, i);
  float ym = static_cast<float>(Int(m / yysc));
  if (!(ym >= 1)) ym = 1;  // also catches a NaN from a zero divisor
  s.ymax = ym;
  s.form1["Label6"].caption = Format(s.ymax, "#####0", s.numberMarks);

  DisplayList& p = s.picture1;
  if (s.logScale) {
    pic1scaleLog(p, s.ymax, x11, x22);
    drawCurves(s, p, y1, a, b, [](double v) { return logCount(v); });
  } else {
    pic1scale(p, s.ymax, x11, x22);
    drawCurves(s, p, y1, a, b, [](double v) { return v; });
  }
  s.line1X = s.marker1;
  s.line2X = s.marker2;
  drawAxes(s);
  // After the axes: the marks are sized in pixels of the plot they lay out.
  drawPeakMarks(s, y1, x11, x22);
  s.notify("Form1");
}

void drawAxes(Session& s) {
  axes::AxesInput in;
  in.scale = s.picture1.scale();
  in.logY = s.logScale;
  in.energy = {s.aa, s.bb, s.cc};
  in.decimalMark = s.numberMarks.decimal;
  in.captions = axisCaptionsOf(s.langIndex);
  if (!axes::upToDate(s.picture1Axes, in)) axes::draw(s.picture1Axes, in);
}

void setLogScale(Session& s, bool on) {
  if (s.logScale == on) return;
  s.logScale = on;
  rajzolfgv(s);
}

void rajzolfgv(Session& s) { rajzpic1(s, s.yZoom, s.spectrumCounts.data(), s.xmin, s.xmax); }

void Form_DblClick(Session& s) {
  if (s.form1.get("Line1").visible) {
    s.form1["Line1"].visible = false;
    s.form1["Line2"].visible = false;
  } else {
    s.form1["Line1"].visible = true;
    s.form1["Line2"].visible = true;
    s.form1["Label1"].visible = true;
    s.form1["Label2"].visible = true;
  }
  s.notify("Form1");
}

}  // namespace form1
}  // namespace spk
