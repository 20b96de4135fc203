#include "core/navigation/navigation.h"

#include <cmath>
#include <optional>

#include "core/fit/calibration.h"
#include "core/fit/drivers.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk::form1 {

namespace {

// The marked width: right after "X Nagyítás" it equals the shown width.
double markedWidth(const Session& s) { return s.marker2 - s.marker1; }

void redraw(Session& s) { rajzolfgv(s); }

// Channel of energy E by the calibration, rounded to a 16-bit whole number.
// Nothing when the channel is not a finite number of 16-bit size (no
// calibration slope, no real root), so that such a line is skipped instead of
// being saturated into a wrong channel.
std::optional<int> channel16Of(const Calibration& cal, double E) {
  const double ch = cal.channelOf(E);
  if (!std::isfinite(ch) || ch < -32768.0 || ch > 32767.0) return std::nullopt;
  return toInt16(ch);
}

}  // namespace

void Command1_Click(Session& s) {
  s.xmin = s.marker1;
  s.xmax = s.marker2;
  s.yZoom = 1;
  redraw(s);
}

void Command2_Click(Session& s) {
  s.xmin = 0;
  s.xmax = s.channelCount;
  s.yZoom = 1;
  redraw(s);
}

void Command3_Click(Session& s) {
  s.yZoom = s.yZoom * 2;
  redraw(s);
}

void Command4_Click(Session& s) {
  s.yZoom = 1;
  redraw(s);
}

void Command5_Click(Session& s) {
  s.yZoom = s.yZoom / 2;
  redraw(s);
}

// The scroll buttons move or grow the range by the marked width; a step that
// would leave 0..channelCount is not taken, but the plot is still redrawn.
void Command6_Click(Session& s) {
  const double d = markedWidth(s);
  if (s.xmax + d <= s.channelCount) {
    s.xmin = s.xmin + d;
    s.xmax = s.xmax + d;
  }
  redraw(s);
}

void Command7_Click(Session& s) {
  const double d = markedWidth(s);
  if (s.xmin - d >= 0) {
    s.xmax = s.xmax - d;
    s.xmin = s.xmin - d;
  }
  redraw(s);
}

void Command8_Click(Session& s) {
  const double d = markedWidth(s);
  if (s.xmax + d <= s.channelCount) s.xmax = s.xmax + d;
  redraw(s);
}

void Command9_Click(Session& s) {
  const double d = markedWidth(s);
  if (s.xmin - d >= 0) s.xmin = s.xmin - d;
  redraw(s);
}

void Command10_Click(Session& s) {
  // The old overlay goes first, also when the spectrum turns out to be
  // uncalibrated: that spectrum is then drawn with a flat overlay. The whole
  // slot is cleared, so no curve loaded earlier survives above channel 12000
  // of a long spectrum.
  for (int ch = 0; ch <= kMaxChannel; ++ch) s.overlaySpectra(1, ch) = 0;
  s.overlayCount = 1;
  if (s.aa == 1) {
    s.ui().message("nincs kalibrálva", Buttons::Ok);
    return;
  }

  // Height of the reference line as measured around 609 keV.
  const std::optional<int> a = channel16Of(s, 609);
  if (!a || *a - 5 < 0 || *a + 5 > kMaxChannel) {
    s.notify("Form1");
    return;  // the reference line lies outside the spectrum: nothing to scale by
  }
  double H = 0;
  for (int ch = *a - 5; ch <= *a + 5; ++ch)
    if (s.countAt(ch) > H) H = s.countAt(ch);

  const double I1 = uranLines[1].intensity;
  for (int d = 1; d <= 20; ++d) {
    const double Ed = uranLines[static_cast<std::size_t>(d)].energy;
    const double Ad = uranLines[static_cast<std::size_t>(d)].intensity * H / I1;
    const std::optional<int> c = channel16Of(s, Ed);
    if (!c || *c - 10 < 0 || *c + 10 > kMaxChannel) continue;
    const double sd = sigmaAt(s, Ed);
    for (int ch = *c - 10; ch <= *c + 10; ++ch) {
      const double E = s.energyOf(ch);
      s.overlaySpectra(1, ch) = toInt32(Ad * std::exp(-(E - Ed) * (E - Ed) / (sd * sd)));
    }
  }
  // Shown with the next redraw.
  s.notify("Form1");
}

void Picture1_MouseMove(Session& s, int /*button*/, double x, double /*y*/) {
  double c = Int(x);
  s.mouseChannel = toInt16(c);  // before clamping: the double-click fits around it
  if (!(c >= 1)) c = 1;
  if (c > s.channelCount) c = s.channelCount;
  if (c < 0) c = 0;  // no spectrum read yet
  s.form1["Label7"].caption = Format(c, "######0", s.numberMarks);
  s.form1["Label4"].caption = Format(s.energyOf(c), "###0.00", s.numberMarks);
  s.form1["Label5"].caption = Format(s.countAt(c), "######0", s.numberMarks);
  s.notify("Form1");
}

void Picture1_MouseDown(Session& s, int button, double x, double /*y*/) {
  const bool shown = s.form1.get("Line1").visible;
  if (button == 1 && shown) {
    if (!(x >= 0)) x = 0;
    if (x > s.channelCount - 3) x = s.channelCount - 3;
    s.line1X = Int(x);
  }
  if (button == 2 && shown) {
    if (!(x >= 2)) x = 2;
    if (x > s.channelCount) x = s.channelCount;
    s.line2X = Int(x);
  }
  // The marked region is never empty.
  if (s.line1X == s.line2X) s.line1X = s.line2X - 2;
  // The markers are always ordered; the line objects follow at the next redraw.
  if (s.line1X >= s.line2X) {
    s.marker1 = s.line2X;
    s.marker2 = s.line1X;
  } else {
    s.marker1 = s.line1X;
    s.marker2 = s.line2X;
  }
  s.form1["Label1"].caption = Format(s.marker1, "###0,00", s.numberMarks);
  s.form1["Label2"].caption = Format(s.marker2, "###0,00", s.numberMarks);
  s.notify("Form1");
}

void Picture1_DblClick(Session& s) {
  const int h = s.fileType == "xds" ? 100 : 10;
  // Not clamped here: the driver refuses a window outside the spectrum.
  fitOneWindow(s, toInt16(static_cast<double>(s.mouseChannel) - h),
               toInt16(static_cast<double>(s.mouseChannel) + h),
               "klikk-" + generalFormat(s.mouseChannel), 3, 1);
}

}  // namespace spk::form1
