#include "core/plot/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace spk::axes {

double niceStepAtLeast(double least) {
  if (!(least > 0) || !std::isfinite(least)) return 1;
  const double base = std::pow(10.0, std::floor(std::log10(least)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // A hair of tolerance: 0.30000000000000004 still takes the step 0.5, not 1.
    if (m * base >= least * (1 - 1e-12)) return m * base;
  }
  return 10 * base;
}

double nextNiceStep(double step) { return niceStepAtLeast(step * 1.5); }

int decimalsFor(double step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

std::string tickLabel(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 15), value);
  std::string t = buf;
  // A multiple of the step that rounds to zero from below is still zero.
  if (t[0] == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);
  return t;
}

int textLength(const std::string& utf8) {
  int n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

namespace {

double extent(const LabelRoom& room, const std::string& label) {
  return room.perChar * textLength(label) + room.fixed;
}

// The multiples of step within lo..hi, as exact as the step allows.
std::vector<double> multiples(double lo, double hi, double step) {
  std::vector<double> v;
  const double first = std::ceil(lo / step - 1e-9);
  const double last = std::floor(hi / step + 1e-9);
  // Far from zero a double cannot tell k from k + 1 (counts near 1e17 read
  // from a damaged file): no distinct ticks exist there, and counting up
  // would never end. A screen never holds more than a few thousand ticks.
  constexpr double kMostTicks = 10000;
  if (!std::isfinite(first) || !std::isfinite(last) || !(last - first < kMostTicks) ||
      first + 1 == first || last + 1 == last)
    return v;
  // Counted by an integer: near 2^53 "k + 1" can round back to k even where
  // both ends passed the test above, and two equal ticks say the same.
  const int count = static_cast<int>(last - first) + 1;
  double previous = NAN;
  for (int i = 0; i < count; ++i) {
    const double k = first + i;
    if (k == previous) return {};
    previous = k;
    double x = k * step;
    if (x == 0) x = 0;  // no -0
    v.push_back(x);
  }
  return v;
}

}  // namespace

Ticks linearTicks(double lo, double hi, double pixels, const LabelRoom& room) {
  Ticks t;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || !(pixels > 0)) return t;
  const double range = hi - lo;
  const double minSpacing = std::max(room.minSpacing, 1.0);
  // The densest step the spacing allows, then coarser until the labels fit.
  for (double step = niceStepAtLeast(range * minSpacing / pixels);; step = nextNiceStep(step)) {
    const int decimals = decimalsFor(step);
    std::vector<double> values = multiples(lo, hi, step);
    std::vector<std::string> labels;
    double widest = 0;
    for (double v : values) {
      labels.push_back(tickLabel(v, decimals));
      widest = std::max(widest, extent(room, labels.back()));
    }
    const double spacing = step / range * pixels;
    // One tick or none left: nothing more can overlap.
    if (spacing >= widest || values.size() <= 1) {
      t.step = step;
      t.values = std::move(values);
      t.labels = std::move(labels);
      return t;
    }
  }
}

Ticks logTicks(double lo, double hi, double pixels, const LabelRoom& room) {
  Ticks t;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || !(pixels > 0)) return t;
  const double perDecade = pixels / (hi - lo);
  const double minSpacing = std::max(room.minSpacing, 1.0);
  const int first = static_cast<int>(std::ceil(lo - 1e-9));
  const int last = static_cast<int>(std::floor(hi + 1e-9));
  auto labelOf = [](double value, int decade) {
    return tickLabel(value, std::max(0, -decade));
  };
  double widest = 0;
  for (int k = first; k <= last; ++k)
    widest = std::max(widest, extent(room, labelOf(std::pow(10.0, k), k)));
  // 1, 2, 5 in every decade when the narrowest gap (log 2 = 0.301 of a
  // decade) still holds a label; else every n-th decade.
  const bool withTwoAndFive = 0.301 * perDecade >= std::max(widest, minSpacing);
  int every = 1;
  if (!withTwoAndFive) {
    const double need = std::max(widest, minSpacing) / perDecade;
    every = static_cast<int>(niceStepAtLeast(need));
    if (every < 1) every = 1;
  }
  t.step = every;
  for (int k = first - 1; k <= last; ++k) {
    const double decade = std::pow(10.0, k);
    for (int m = 1; m <= 9; ++m) {
      const double v = std::log10(m * decade);
      if (v < lo - 1e-9 || v > hi + 1e-9) continue;
      const bool labelled =
          (m == 1 && k % every == 0) || (withTwoAndFive && (m == 2 || m == 5));
      if (labelled) {
        t.values.push_back(m == 1 ? k : v);
        t.labels.push_back(labelOf(m * decade, k));
      } else if (perDecade >= 40) {
        // Unlabelled steps inside a decade show that the scale is logarithmic.
        t.minor.push_back(m == 1 ? k : v);
      }
    }
  }
  return t;
}

bool channelOfEnergy(const EnergyScale& cal, double E, double lo, double hi, double& ch) {
  double a = lo, b = hi;
  double fa = cal.energyOf(a) - E, fb = cal.energyOf(b) - E;
  if (!std::isfinite(fa) || !std::isfinite(fb)) return false;
  if (fa == 0) {
    ch = a;
    return true;
  }
  if (fb == 0) {
    ch = b;
    return true;
  }
  if ((fa < 0) == (fb < 0)) return false;
  // Halve until the interval holds no double between its ends.
  for (int i = 0; i < 2100; ++i) {
    const double m = 0.5 * (a + b);
    if (!(m > a && m < b)) break;
    const double fm = cal.energyOf(m) - E;
    if (fm == 0) {
      a = b = m;
      break;
    }
    if ((fm < 0) == (fa < 0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  ch = 0.5 * (a + b);
  return true;
}

namespace {

// One row (or column) of labels that must not overlap: each new label is
// kept only where it has room.
class Occupied {
 public:
  Occupied(double lo, double hi, double gap) : lo_(lo), hi_(hi), gap_(gap) {}
  bool take(double a, double b) {
    if (a < lo_ || b > hi_) return false;
    for (const auto& [x, y] : spans_)
      if (a < y + gap_ && b > x - gap_) return false;
    spans_.emplace_back(a, b);
    return true;
  }

 private:
  double lo_, hi_, gap_;
  std::vector<std::pair<double, double>> spans_;
};

}  // namespace

namespace {
AxesKey keyOf(const PlotAxes& axes, const AxesInput& in) {
  return {axes.frame,         in.scale,          in.logY,        in.energy.aa,
          in.energy.bb,       in.energy.cc,      in.decimalMark, in.captions.channel,
          in.captions.energy, in.captions.counts};
}
}  // namespace

bool upToDate(const PlotAxes& axes, const AxesInput& in) {
  return axes.drawn && axes.drawnFor == keyOf(axes, in);
}

void draw(PlotAxes& axes, const AxesInput& in) {
  axes.drawn = true;
  axes.drawnFor = keyOf(axes, in);
  auto marked = [&](std::string label) {
    if (in.decimalMark != ".") {
      const auto dot = label.find('.');
      if (dot != std::string::npos) label.replace(dot, 1, in.decimalMark);
    }
    return label;
  };
  const AxesFrame& f = axes.frame;
  DisplayList& d = axes.list;
  const std::string& channelCaption = in.captions.channel;
  const std::string& energyCaption = in.captions.energy;
  const std::string& countsCaption = in.captions.counts;
  const double W = std::max(f.width, 1.0), H = std::max(f.height, 1.0);
  const double cw = std::max(f.charWidth, 1.0), lh = std::max(f.lineHeight, 1.0);
  const double tick = std::max(3.0, std::round(lh * 0.35));
  const double pad = std::max(2.0, std::round(lh * 0.2));
  d.setScale(0, 0, static_cast<float>(W), static_cast<float>(H));
  d.clear();

  const UserScale& u = in.scale;
  const double uw = u.width != 0 ? u.width : 1;
  const double uh = u.height != 0 ? u.height : -1;
  const double yA = u.top, yB = u.top + uh;
  const double yLo = std::min(yA, yB), yHi = std::max(yA, yB);
  const double xLo = std::min<double>(u.left, u.left + uw), xHi = std::max<double>(u.left, u.left + uw);

  // Fixed rows above and below the plot, so that a calibration or a log
  // scale never moves the plot; the left column fits the widest count label.
  const double top = std::round(pad + lh + pad + tick);
  const double bottom = std::round(tick + pad + lh + pad);
  // The right column holds the captions of the channel and energy rows, so
  // that they never take the place of the last tick label.
  const int captionChars = std::max(textLength(channelCaption), textLength(energyCaption));
  const double right = std::round(captionChars * cw + 2 * pad);
  const double plotH = std::max(1.0, H - top - bottom);
  const LabelRoom yRoom{0, lh + 2, std::max(3 * lh, 30.0)};
  Ticks yt = in.logY ? logTicks(yLo, yHi, plotH, yRoom) : linearTicks(yLo, yHi, plotH, yRoom);
  int yChars = textLength(countsCaption);
  for (const std::string& l : yt.labels) yChars = std::max(yChars, textLength(l));
  const double left = std::round(pad + yChars * cw + pad + tick);
  const double plotW = std::max(1.0, W - left - right);
  axes.plot = {left, top, plotW, plotH};

  auto px = [&](double x) { return left + (x - u.left) / uw * plotW; };
  auto py = [&](double y) { return top + (y - u.top) / uh * plotH; };

  // The frame just outside the plot, so the plot's own background does not
  // cover it.
  const double fl = left - 1, fr = left + plotW, ft = top - 1, fb = top + plotH;
  d.line(fl, ft, fr, ft);
  d.lineTo(fr, fb);
  d.lineTo(fl, fb);
  d.lineTo(fl, ft);

  // Captions first: tick labels make way for them.
  const double capGap = cw;
  Occupied bottomRow(0, W, capGap), topRow(0, W, capGap), leftColumn(0, H, 2);
  const double chW = textLength(channelCaption) * cw;
  d.text(W - pad, fb + tick + pad, channelCaption, HAlign::Right, VAlign::Top);
  bottomRow.take(W - pad - chW, W - pad);
  d.text(pad, pad, countsCaption, HAlign::Left, VAlign::Top);
  leftColumn.take(0, pad + lh);
  topRow.take(0, pad + textLength(countsCaption) * cw);

  // Channels along the bottom.
  const LabelRoom xRoom{cw, cw, std::max(6 * cw, 40.0)};
  const Ticks xt = linearTicks(xLo, xHi, plotW, xRoom);
  for (std::size_t i = 0; i < xt.values.size(); ++i) {
    const double v = xt.values[i];
    if (v < 0) continue;  // no channel below 0
    const double x = px(v);
    d.line(x, fb, x, fb + tick);
    const double w = textLength(xt.labels[i]) * cw;
    if (bottomRow.take(x - w / 2, x + w / 2))
      d.text(x, fb + tick + pad, marked(xt.labels[i]), HAlign::Centre, VAlign::Top);
  }

  // Energy along the top, where a channel is not its own energy.
  if (in.energy.calibrated()) {
    const double eL = in.energy.energyOf(xLo), eR = in.energy.energyOf(xHi);
    const double eLo = std::min(eL, eR), eHi = std::max(eL, eR);
    const double ekW = textLength(energyCaption) * cw;
    d.text(W - pad, ft - tick - pad, energyCaption, HAlign::Right, VAlign::Bottom);
    topRow.take(W - pad - ekW, W - pad);
    const Ticks et = linearTicks(eLo, eHi, plotW, xRoom);
    for (std::size_t i = 0; i < et.values.size(); ++i) {
      double ch = 0;
      if (!channelOfEnergy(in.energy, et.values[i], xLo, xHi, ch)) continue;
      const double x = px(ch);
      d.line(x, ft, x, ft - tick);
      const double w = textLength(et.labels[i]) * cw;
      if (topRow.take(x - w / 2, x + w / 2))
        d.text(x, ft - tick - pad, marked(et.labels[i]), HAlign::Centre, VAlign::Bottom);
    }
  }

  // Counts on the left; on a log scale the axis unit is log10 of the counts.
  for (double v : yt.minor) {
    if (v < 0) continue;
    const double y = py(v);
    d.line(fl, y, fl - tick / 2, y);
  }
  for (std::size_t i = 0; i < yt.values.size(); ++i) {
    const double v = yt.values[i];
    // Counts are whole: no label below 0, or below 1 on a log scale.
    if (v < 0) continue;
    const double y = py(v);
    d.line(fl, y, fl - tick, y);
    if (leftColumn.take(y - lh / 2, y + lh / 2))
      d.text(fl - tick - pad, y, marked(yt.labels[i]), HAlign::Right, VAlign::Middle);
  }
}

}  // namespace spk::axes
