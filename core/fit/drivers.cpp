#include "core/fit/drivers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/fit/calibration.h"
#include "core/fit/fit_plot.h"
#include "core/fit/minimiser.h"
#include "core/session/session.h"
#include "core/text/rounding.h"

namespace spk {

namespace {

bool isChannel16(double v) {
  return std::isfinite(v) && v >= std::numeric_limits<std::int16_t>::min() &&
         v <= std::numeric_limits<std::int16_t>::max();
}

enum class Width { FromCalibration, FromHalfMax };

// The common part of both start-value procedures. `sigmas` is the widening
// in sigmas on each side, 0 for none.
bool startValues(Session& s, int& lo, int& hi, Width rule, double sigmas) {
  // The first channel with the largest count, kept as a single as the
  // centroid's start value always was.
  double maximum = 0;
  float peak = 0;
  bool found = false;
  for (long ch = lo; ch <= hi; ++ch) {
    const double v = s.countAt(static_cast<double>(ch));
    if (v > maximum) {
      maximum = v;
      peak = static_cast<float>(ch);
      found = true;
    }
  }
  // A window without any count above 0 has no maximum; start at its centre.
  if (!found) peak = static_cast<float>((static_cast<double>(lo) + hi) / 2);
  const double c = peak;

  // The two 32-bit counts are added as integers, then halved.
  const double edge = static_cast<double>(static_cast<std::int64_t>(s.countAt(lo)) +
                                          static_cast<std::int64_t>(s.countAt(hi))) /
                      2;
  const double height = maximum - edge;

  double sigma = 0;
  if (rule == Width::FromCalibration) {
    // The width function gives keV; the local slope of the calibration turns
    // it into channels.
    sigma = s.sigmaAt(s.energyOf(c)) / s.slopeAt(c);
  } else {
    // Full width at half maximum in channels: both walks count the peak
    // channel, hence total - 1; FWHM = 2.355 sigma, the 2.65 is the rule's own.
    const double level = edge + height / 2;
    const double ic = Int(c);
    long total = 0;
    if (ic >= 0 && ic <= kMaxChannel) {
      for (double ch = ic; ch >= 0 && s.countAt(ch) > level; --ch) ++total;
      for (double ch = ic; ch <= kMaxChannel && s.countAt(ch) > level; ++ch) ++total;
    }
    sigma = (total - 1) / 2.65;
    if (sigma < 1.0) sigma = 1.0;
  }

  double newLo = lo, newHi = hi;
  if (sigmas > 0) {
    const double a = Int(c - sigmas * sigma);
    const double b = Int(c + sigmas * sigma);
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    if (newLo > a) newLo = a;  // the window only grows
    if (newHi < b) newHi = b;
  }
  // At least 8 channels apart, the odd channel of the deficit going up.
  if (newHi - newLo < 8) {
    const double d = 8 - (newHi - newLo);
    newLo = newLo - Int(d / 2);
    newHi = newHi + (d - Int(d / 2));
  }

  const double area = height * kSqrtTwoPi * sigma;
  if (!std::isfinite(sigma) || !std::isfinite(area) || !std::isfinite(edge)) return false;
  if (!isChannel16(newLo) || !isChannel16(newHi)) return false;

  s.fitPar[1] = area;
  s.fitPar[2] = sigma;
  s.fitPar[3] = c;
  s.fitPar[4] = 0.0001;
  s.fitPar[5] = edge;
  lo = static_cast<int>(newLo);
  hi = static_cast<int>(newHi);
  return true;
}

// Start values by fit mode: 0, 1 from the width function, 2, 3 from the
// half-maximum width; any other mode keeps the previous fitPar.
bool startValuesForMode(Session& s, int mode, int& lo, int& hi, int widen) {
  if (mode == 0 || mode == 1) return startValuesByWidth(s, lo, hi);
  if (mode == 2 || mode == 3) return startValuesByHalfMax(s, lo, hi, widen);
  return true;
}

// The window the minimiser may be given: at least channel 1, at most
// `upper` and the end of the store, more than 5 and at most 9000 channels.
bool windowAllowed(int lo, int hi, int upper) {
  const long n = static_cast<long>(hi) - lo + 1;
  return lo >= 1 && hi <= upper && hi <= kMaxChannel && n > 5 && n <= kMaxFitPoints;
}

struct FitOutcome {
  double redChi2 = 0;
  int status = 0;
  int iterations = 0;
  NetArea net;
};

FitOutcome runFit(Session& s, int lo, int hi) {
  FitOutcome o;
  fitWindow(s, lo, hi, o.redChi2, o.status, o.iterations);
  o.net = netAreaOf(s, o.status);
  return o;
}

void noteLastFit(Session& s, int lo, int hi, const FitOutcome& o, double sigmaKeV) {
  s.lastFit.fitted = true;
  s.lastFit.redChi2 = o.redChi2;
  s.lastFit.status = o.status;
  s.lastFit.iterations = o.iterations;
  s.lastFit.lo = lo;
  s.lastFit.hi = hi;
  s.lastFit.netArea = o.net.net;
  s.lastFit.netAreaErr = o.net.err;
  s.lastFit.sigmaKeV = sigmaKeV;
}

void showFit(Session& s, int lo, int hi, const FitOutcome& o, const std::string& name) {
  dialog1::rajzpic1(s, lo, hi, 1.0, s.spectrumCounts.data());
  dialog1::ResultTexts t;
  t.area = s.fitPar[1];
  t.areaErr = s.fitErr[1];
  t.sigma = s.fitPar[2];
  t.centroid = s.fitPar[3];
  t.status = o.status;
  t.name = name;
  t.redChi2 = o.redChi2;
  t.iterations = o.iterations;
  t.netArea = o.net.net;
  t.netAreaErr = o.net.err;
  dialog1::setResultLabels(s, t);
}

void setDialog1Shown(Session& s, bool shown) {
  dialog1::ensureCreated(s);
  s.dialog1.enabled = shown;
  s.dialog1.visible = shown;
  s.notify("Dialog1");
}

}  // namespace

bool startValuesByWidth(Session& s, int& lo, int& hi) {
  return startValues(s, lo, hi, Width::FromCalibration, 7);
}

bool startValuesByHalfMax(Session& s, int& lo, int& hi, int widen) {
  return startValues(s, lo, hi, Width::FromHalfMax, widen == 1 ? 5 : 0);
}

PeakRegion netAreaRegion(double centroid, double sigma) {
  return {Int(centroid - 3 * sigma) - 2, Int(centroid + 3 * sigma) + 2};
}

NetArea netAreaOf(const Session& s, int status) {
  NetArea a;
  const PeakRegion r = netAreaRegion(s.fitPar[3], s.fitPar[2]);
  a.peakLo = r.lo;
  a.peakHi = r.hi;
  if (!isConverged(status) || !std::isfinite(a.peakLo) || !std::isfinite(a.peakHi)) return a;

  double gross = 0;
  const double from = std::max(a.peakLo, 0.0);
  const double to = std::min(a.peakHi, static_cast<double>(kMaxChannel));
  for (double ch = from; ch <= to; ++ch) gross += s.countAt(ch);
  // Integral of the fitted line b0 + b1*x from peakLo - 1 to peakHi.
  double background =
      (a.peakHi - a.peakLo + 1) * (2 * s.fitPar[5] + s.fitPar[4] * (a.peakHi + a.peakLo - 1)) / 2;
  if (background < 0) background = 0;
  a.background = background;
  a.net = gross - background;
  // Negative counts exist only in damaged files; keep the error a number.
  a.err = std::sqrt(std::max(0.0, gross + background));
  return a;
}

double widthKeV(const Session& s) { return s.Calibration::widthKeV(s.fitPar[3], s.fitPar[2]); }

void fitOneWindow(Session& s, std::int16_t lo, std::int16_t hi, const std::string& name,
                  int fitMode, int widen) {
  s.windowCount = 1;
  s.windowIndex = 0;
  s.peakCalMode = 0;
  FitWindowRecord& w = s.fitWindows[1];
  w.lo = lo;
  w.hi = hi;
  w.name = name;
  w.fitMode = static_cast<std::int16_t>(fitMode);
  fitgauss(s, widen);
}

void fitgauss(Session& s, int widen) {
  s.lastFit = LastFitInfo{};
  const int k = s.windowIndex + 1;
  if (k < 1 || k > kMaxFitWindows) {
    s.ui().message(kTooManyWindows, Buttons::Ok);
    return;
  }
  // Shown before the fit, and left open afterwards.
  setDialog1Shown(s, true);

  FitWindowRecord& rec = s.fitWindows[static_cast<std::size_t>(k)];
  int lo = rec.lo, hi = rec.hi;
  const bool sound = startValuesForMode(s, rec.fitMode, lo, hi, widen);
  if (sound) {
    rec.lo = static_cast<std::int16_t>(lo);
    rec.hi = static_cast<std::int16_t>(hi);
  }
  s.lastFit.lo = lo;
  s.lastFit.hi = hi;
  if (!sound || !windowAllowed(lo, hi, s.channelCountShort)) {
    // The record and the window keep nothing of an earlier fit: "Listába"
    // and a calibration must not take that for this window's peak.
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (int j = 1; j <= 3; ++j) {
      rec.par[static_cast<std::size_t>(j)] = none;
      rec.parErr[static_cast<std::size_t>(j)] = none;
    }
    rec.netArea = rec.netAreaErr = rec.sigmaKeV = none;
    rec.status = 0;
    dialog1::showRefused(s, rec.name);
    s.ui().message(kWindowRefused, Buttons::Ok);
    return;
  }

  const FitOutcome o = runFit(s, lo, hi);
  for (int j = 1; j <= 3; ++j) {
    rec.par[static_cast<std::size_t>(j)] = static_cast<float>(s.fitPar[j]);
    rec.parErr[static_cast<std::size_t>(j)] = static_cast<float>(s.fitErr[j]);
  }
  rec.status = o.status;
  rec.netArea = static_cast<float>(o.net.net);
  rec.netAreaErr = static_cast<float>(o.net.err);
  // During a calibration run the keV scale is about to change.
  rec.sigmaKeV = s.peakCalMode != 0 ? 0.0f : static_cast<float>(widthKeV(s));
  noteLastFit(s, lo, hi, o, rec.sigmaKeV);
  showFit(s, lo, hi, o, rec.name);
}

bool fitgaussAna(Session& s, int& lo, int& hi, double& area, double& sigma, double& centroid,
                 const std::string& label, int mode) {
  s.lastFit = LastFitInfo{};
  const bool stores = mode == 0 || mode == 1;
  if (stores && (s.resultCount < 0 || s.resultCount >= kMaxResults)) {
    s.ui().message(kTooManyResults, Buttons::Ok);
    return false;
  }

  int newLo = lo, newHi = hi;
  const bool sound = startValuesForMode(s, mode, newLo, newHi, 1);
  if (sound) {
    lo = newLo;
    hi = newHi;
  }
  s.lastFit.lo = lo;
  s.lastFit.hi = hi;
  if (!sound || !windowAllowed(lo, hi, kMaxFitPoints)) {
    s.ui().message(kWindowRefused, Buttons::Ok);
    return false;
  }

  const FitOutcome o = runFit(s, lo, hi);
  area = s.fitPar[1];
  sigma = s.fitPar[2];
  centroid = s.fitPar[3];
  const double keV = widthKeV(s);
  noteLastFit(s, lo, hi, o, static_cast<float>(keV));

  if (stores) {
    s.resultCount = static_cast<std::int16_t>(s.resultCount + 1);
    FitResultRecord& r = s.fitResults[static_cast<std::size_t>(s.resultCount)];
    r[1] = static_cast<float>(s.fitPar[1]);
    r[2] = static_cast<float>(s.fitPar[2]);
    r[3] = static_cast<float>(s.fitPar[3]);
    r[5] = static_cast<float>(s.fitErr[1]);
    r[6] = static_cast<float>(s.fitErr[2]);
    r[7] = static_cast<float>(s.fitErr[3]);
    r[8] = static_cast<float>(o.net.net);
    r[9] = static_cast<float>(o.net.err);
    r[10] = static_cast<float>(keV);
  }

  if (mode == 1 || mode == 3) {
    setDialog1Shown(s, true);
    showFit(s, lo, hi, o, label);
    // The main window steps aside while the user looks at the fit.
    s.form1.visible = false;
    s.notify("Form1");
    if (s.ui().message(kAnaQuestion, Buttons::OkCancel) == Answer::Cancel) s.cancelFlag = 1;
    s.form1.visible = true;
    s.notify("Form1");
    setDialog1Shown(s, false);
  }
  return true;
}

}  // namespace spk
