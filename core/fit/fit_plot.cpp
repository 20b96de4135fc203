#include "core/fit/fit_plot.h"

#include <cmath>

#include "core/fit/drivers.h"
#include "core/fit/minimiser.h"
#include "core/plot/axes.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk::dialog1 {

void ensureCreated(Session& s) {
  if (s.dialog1Created) return;
  FormModel& d = s.dialog1;
  d.title = "Illesztés eredménye";
  const char* buttons[] = {"O.K.", "<- 10", "10 ->", "10 >", "< 10", "10-->", "<--10", "Listába"};
  for (int i = 0; i < 8; ++i) d.setCaption("Command" + std::to_string(i + 1), buttons[i]);
  d["Picture1"];
  d.setCaption("Label1", "xmin");
  d.setCaption("Label2", "xmax");
  for (int i = 3; i <= 15; ++i) d["Label" + std::to_string(i)];
  d.setCaption("Label10", "iter");
  s.dialog1Created = true;
  // The window announces itself in the main window's list, once per run.
  s.list1.push_back("fitres " + std::to_string(s.langIndex));
  s.notify("Form1");
}

DisplayList& startPicture(Session& s, double top, int x11, int x22) {
  float ym = static_cast<float>(Int(top));
  if (!(ym >= 1)) ym = 1;  // also catches a NaN from a zero divisor
  s.ymax = ym;             // shared with the main plot, as the other drawings do
  FormModel& d = s.dialog1;
  d.setCaption("Label6", Format(s.ymax, "#####0", s.numberMarks));
  d.setCaption("Label1", generalFormat(x11));
  d.setCaption("Label2", generalFormat(x22));
  DisplayList& p = s.dialog1Picture;
  pic1scale(p, s.ymax, x11, x22);
  return p;
}

void rajzpic1(Session& s, int x11, int x22, double yysc, const std::int32_t* y1) {
  ensureCreated(s);
  const double r = (x22 - x11) / 50.0;

  double m = 0;
  for (long x = x11; x <= x22; ++x)
    if (countOrZero(y1, x) > m) m = countOrZero(y1, x);
  DisplayList& p = startPicture(s, m / yysc, x11, x22);
  if (x22 > x11) {
    p.reserve(static_cast<std::size_t>(x22 - x11 + 1) * 2 + 4);
    p.line(x11, gaussModel(s, x11), x11 + 1, gaussModel(s, x11 + 1));
    for (long x = x11 + 2; x <= x22; ++x) p.lineTo(static_cast<double>(x), gaussModel(s, x));
  }

  // Background under the net-area region peakLo..peakHi of the drivers.
  const double b1 = s.fitPar[4], b0 = s.fitPar[5];
  const PeakRegion region = netAreaRegion(s.fitPar[3], s.fitPar[2]);
  const double left = region.lo;
  const double right = region.hi;
  if (std::isfinite(left) && std::isfinite(right)) {
    const double bl = b0 + b1 * left;
    const double br = b0 + b1 * right;
    p.line(left, 0, left, bl);
    p.line(left, bl, right, br);
    p.line(right, br, right, 0);
  }

  const Colour red = Colour::palette(4);
  for (long x = x11; x <= x22; ++x) p.circle(static_cast<double>(x), countOrZero(y1, x), r, red);
  drawAxes(s);
  s.notify("Dialog1");
}

void drawAxes(Session& s) {
  axes::AxesInput in;
  in.scale = s.dialog1Picture.scale();
  in.energy = {s.aa, s.bb, s.cc};
  in.decimalMark = s.numberMarks.decimal;
  in.captions = axisCaptionsOf(s.langIndex);
  if (!axes::upToDate(s.dialog1Axes, in)) axes::draw(s.dialog1Axes, in);
}

void setResultLabels(Session& s, const ResultTexts& r) {
  ensureCreated(s);
  FormModel& d = s.dialog1;
  // A fit that did not converge stopped where there is no peak: its
  // parameters are shown as they stood, but no energy, uncertainty or net
  // area is offered as a result, and the status label says it failed.
  const bool converged = isConverged(r.status);
  const std::string none = "—";
  const auto shown = [&](double v, const char* pattern) {
    return converged ? Format(v, pattern, s.numberMarks) : none;
  };
  d.setCaption("Label7", "Ter= " + Format(r.area, "########00.0", s.numberMarks));
  d.setCaption("Label11", "Hiba-ter " + shown(r.areaErr, "########0.00"));
  d.setCaption("Label5", "Sig= " + Format(r.sigma, "###0.000", s.numberMarks) + "#");
  d.setCaption("Label3", "Pos= " + Format(r.centroid, "####0.00", s.numberMarks));
  d.setCaption("Label12", "Energia= " + shown(s.energyOf(r.centroid), "####0.00") + " keV");
  d.setCaption("Label8", converged ? stopText(s, r.status)
                                   : kFitFailedMark + std::string(": ") + stopText(s, r.status));
  d.setCaption("Label4", r.name);
  d.setCaption("Label9", "chi2= " + Format(r.redChi2, "######0.000", s.numberMarks));
  d.setCaption("Label10", generalFormat(r.iterations));
  d.setCaption("Label13", "STer= " + shown(r.netArea, "########00.0"));
  d.setCaption("Label14", "Ster-h " + shown(r.netAreaErr, "########0.00"));
  // The buttons a region of the peak search disables (core/peaksearch); a
  // fit that did not converge has no peak to put in the list.
  for (int b = 2; b <= 7; ++b) d["Command" + std::to_string(b)].enabled = true;
  d["Command8"].enabled = converged;
  s.notify("Dialog1");
}

void nameSpectrum(Session& s) {
  ensureCreated(s);
  s.dialog1.setCaption("Label15", s.shownName);
  s.notify("Dialog1");
}

void showRefused(Session& s, const std::string& name) {
  ensureCreated(s);
  FormModel& d = s.dialog1;
  nameSpectrum(s);
  s.dialog1Picture.clear();
  for (const char* label : {"Label3", "Label5", "Label7", "Label8", "Label9", "Label10", "Label11",
                            "Label12", "Label13", "Label14"})
    d.setCaption(label, "");
  d.setCaption("Label4", name);
  for (int b = 2; b <= 7; ++b) d["Command" + std::to_string(b)].enabled = true;
  d["Command8"].enabled = false;
  s.notify("Dialog1");
}

}  // namespace spk::dialog1
