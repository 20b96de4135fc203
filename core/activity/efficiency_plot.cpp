#include "core/activity/efficiency_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/format.h"

namespace spk {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Characters, not bytes, of a UTF-8 text: what its width is reckoned by.
double textChars(const std::string& s) {
  double n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

Colour col(Rgb c) { return Colour::of(c.r, c.g, c.b); }

double clampTo(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// The ends of an axis of log10 values, padded by a share of the span and at
// least `minSpan` wide.
void padRange(double& lo, double& hi, double share, double minSpan) {
  if (!(hi > lo)) {
    const double mid = std::isfinite(lo) ? lo : 0;
    lo = mid - minSpan / 2;
    hi = mid + minSpan / 2;
  }
  const double pad = (hi - lo) * share;
  lo -= pad;
  hi += pad;
  if (hi - lo < minSpan) {
    const double grow = (minSpan - (hi - lo)) / 2;
    lo -= grow;
    hi += grow;
  }
}

}  // namespace

std::vector<LogTick> logTicks(double lo, double hi) {
  std::vector<LogTick> out;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || hi - lo > 30) return out;
  const bool fine = hi - lo < 3, finer = hi - lo < 1;
  for (int d = static_cast<int>(std::floor(lo)); d <= static_cast<int>(std::ceil(hi)); ++d) {
    for (int m = 1; m <= 9; ++m) {
      const double v = m * std::pow(10.0, d);
      const double l = std::log10(v);
      if (l < lo - 1e-9 || l > hi + 1e-9) continue;
      out.push_back({v, m == 1 || (fine && (m == 2 || m == 5)) || (finer && m == 3), m == 1});
    }
  }
  return out;
}

double EfficiencyPlot::xOf(double e) const {
  return upper.left + (std::log10(e) - logEMin) / (logEMax - logEMin) * upper.width;
}
double EfficiencyPlot::yOf(double eff) const {
  return upper.bottom() - (std::log10(eff) - logEffMin) / (logEffMax - logEffMin) * upper.height;
}
double EfficiencyPlot::residualYOf(double r) const {
  return lower.bottom() - (r - resMin) / (resMax - resMin) * lower.height;
}

EfficiencyPlot drawEfficiencyPlot(const EfficiencyFile& f, const AxesFrame& frame, const EfficiencyPlotWords& words) {
  EfficiencyPlot p;
  p.frame = frame;
  DisplayList& L = p.list;
  L.setScale(0, 0, static_cast<float>(frame.width), static_cast<float>(frame.height));
  const double cw = frame.charWidth, lh = frame.lineHeight;

  // The layout: room for the efficiency labels on the left, the captions
  // above each panel, and the energy labels and caption under the lower one.
  const double left = cw * 8 + 10, right = cw * 2 + 8;
  const double top = lh * 1.6, bottom = lh * 2.8, gap = lh * 1.9;
  const double w = std::max(10.0, frame.width - left - right);
  const double h = std::max(20.0, frame.height - top - bottom - gap);
  p.upper = {left, top, w, h * 0.7};
  p.lower = {left, top + h * 0.7 + gap, w, h * 0.3};

  // What there is to draw.
  const EfficiencyCurve curve = f.curve();
  const bool hasCurve = !f.coefficients.empty() && f.energyMin > 0 && f.energyMax >= f.energyMin;
  std::vector<const EfficiencyFilePoint*> shown;
  for (const EfficiencyFilePoint& q : f.points)
    if (q.efficiency && *q.efficiency > 0 && q.energy > 0 && std::isfinite(*q.efficiency)) shown.push_back(&q);
  p.empty = !hasCurve && shown.empty();

  double eLo = std::numeric_limits<double>::infinity(), eHi = -eLo, yLo = eLo, yHi = -eLo, rMax = 0;
  auto takeY = [&](double v) {
    if (v > 0 && std::isfinite(v)) {
      yLo = std::min(yLo, std::log10(v));
      yHi = std::max(yHi, std::log10(v));
    }
  };
  for (const EfficiencyFilePoint* q : shown) {
    eLo = std::min(eLo, std::log10(q->energy));
    eHi = std::max(eHi, std::log10(q->energy));
    const double u = q->efficiencyUnc.value_or(0);
    takeY(*q->efficiency);
    takeY(*q->efficiency + u);
    takeY(*q->efficiency - u);
    if (q->residual && std::isfinite(*q->residual)) rMax = std::max(rMax, std::abs(*q->residual) + 1);
  }
  if (hasCurve) {
    eLo = std::min(eLo, std::log10(f.energyMin));
    eHi = std::max(eHi, std::log10(f.energyMax));
    for (int i = 0; i <= 40; ++i) {
      const double e = f.energyMin * std::pow(f.energyMax / f.energyMin, i / 40.0);
      const double l = curve.lnEfficiency(e), u = curve.lnEfficiencyUnc(e);
      takeY(std::exp(l - u));
      takeY(std::exp(l + u));
    }
  }
  if (p.empty) {
    eLo = 1;
    eHi = 3.5;
    yLo = -3;
    yHi = -1;
  }
  padRange(eLo, eHi, 0.04, 0.3);
  padRange(yLo, yHi, 0.06, 0.3);
  p.logEMin = eLo;
  p.logEMax = eHi;
  p.logEffMin = yLo;
  p.logEffMax = yHi;
  // The residual axis: symmetric, in steps of 1, 2 or 5 times a power of ten,
  // at most three steps each side.
  const double rRaw = std::max(3.0, rMax * 1.05);
  double rStep = 1;
  for (double decade = 1; rStep * 3 < rRaw; decade *= 10)
    for (double m : {1.0, 2.0, 5.0, 10.0})
      if (rStep * 3 < rRaw) rStep = m * decade;
  const double rSpan = std::ceil(rRaw / rStep - 1e-9) * rStep;
  p.resMin = -rSpan;
  p.resMax = rSpan;

  const PixelRect& U = p.upper;
  const PixelRect& D = p.lower;
  const Colour grid = col(kEffGridColour);

  // Grid lines first, under everything.
  const std::vector<LogTick> xTicks = logTicks(eLo, eHi);
  const std::vector<LogTick> yTicks = logTicks(yLo, yHi);
  for (const LogTick& t : xTicks) {
    if (!t.labelled) continue;
    const double x = p.xOf(t.value);
    L.line(x, U.top, x, U.bottom(), grid);
    L.line(x, D.top, x, D.bottom(), grid);
  }
  for (const LogTick& t : yTicks)
    if (t.labelled) L.line(U.left, p.yOf(t.value), U.right(), p.yOf(t.value), grid);
  const int steps = static_cast<int>(std::lround(rSpan / rStep));
  for (int i = -steps; i <= steps; ++i)
    if (i != 0) L.line(D.left, p.residualYOf(i * rStep), D.right(), p.residualYOf(i * rStep), grid);
  L.line(D.left, p.residualYOf(0), D.right(), p.residualYOf(0), Colour::of(110, 110, 110));

  // The band and the curve, one pixel column at a time over the curve's range.
  if (hasCurve) {
    const double x0 = p.xOf(f.energyMin), x1 = p.xOf(f.energyMax);
    const int n = std::max(2, static_cast<int>(std::ceil(x1 - x0)) + 1);
    std::vector<double> xs(static_cast<std::size_t>(n)), mid(xs.size()), lo(xs.size()), hi(xs.size());
    for (int i = 0; i < n; ++i) {
      const double x = x0 + (x1 - x0) * i / (n - 1);
      const double logE = eLo + (x - U.left) / U.width * (eHi - eLo);
      const double e = std::clamp(std::pow(10.0, logE), f.energyMin, f.energyMax);
      const double l = curve.lnEfficiency(e), u = curve.lnEfficiencyUnc(e);
      const auto y = [&](double lnEps) {
        return std::isfinite(lnEps) ? clampTo(p.yOf(std::exp(lnEps)), U.top, U.bottom()) : kNaN;
      };
      const auto k = static_cast<std::size_t>(i);
      xs[k] = x;
      mid[k] = y(l);
      lo[k] = y(l - u);
      hi[k] = y(l + u);
    }
    for (std::size_t k = 0; k < xs.size(); ++k)
      if (std::isfinite(lo[k]) && std::isfinite(hi[k])) L.line(xs[k], lo[k], xs[k], hi[k], col(kEffBandColour));
    for (const std::vector<double>* edge : {&lo, &hi, &mid}) {
      const Colour c = edge == &mid ? col(kEffCurveColour) : col(kEffBandEdgeColour);
      bool open = false;
      for (std::size_t k = 0; k < xs.size(); ++k) {
        const double y = (*edge)[k];
        if (!std::isfinite(y)) {
          open = false;
          continue;
        }
        if (open) L.lineTo(xs[k], y, c);
        else if (k + 1 < xs.size()) L.line(xs[k], y, xs[k], y, c);
        open = true;
      }
    }
  }

  // The points with their error bars; used ones as circles, the others as crosses.
  const double mark = std::max(3.0, lh * 0.25);
  auto marker = [&](double x, double y, bool used) {
    if (used) {
      L.circle(x, y, mark, col(kEffUsedColour));
    } else {
      const Colour c = col(kEffUnusedColour);
      L.line(x - mark, y - mark, x + mark, y + mark, c);
      L.line(x - mark, y + mark, x + mark, y - mark, c);
    }
  };
  auto errorBar = [&](double x, double y1, double y2, bool used) {
    const Colour c = used ? col(kEffUsedColour) : col(kEffUnusedColour);
    L.line(x, y1, x, y2, c);
    L.line(x - mark * 0.7, y1, x + mark * 0.7, y1, c);
    L.line(x - mark * 0.7, y2, x + mark * 0.7, y2, c);
  };
  for (const EfficiencyFilePoint* q : shown) {
    const double x = p.xOf(q->energy), y = p.yOf(*q->efficiency);
    const double u = q->efficiencyUnc.value_or(0);
    if (u > 0) {
      const double yTop = clampTo(p.yOf(*q->efficiency + u), U.top, U.bottom());
      const double yBottom = *q->efficiency - u > 0 ? clampTo(p.yOf(*q->efficiency - u), U.top, U.bottom()) : U.bottom();
      errorBar(x, yTop, yBottom, q->used);
    }
    marker(x, y, q->used);
    p.points.push_back({q->energy, *q->efficiency, q->used, q->reason, x, y});
    if (q->residual && std::isfinite(*q->residual)) {
      const double r = *q->residual;
      const double ry = clampTo(p.residualYOf(r), D.top, D.bottom());
      errorBar(x, clampTo(p.residualYOf(r + 1), D.top, D.bottom()), clampTo(p.residualYOf(r - 1), D.top, D.bottom()),
               q->used);
      marker(x, ry, q->used);
    }
  }

  // The frames, ticks and labels.
  for (const PixelRect* r : {&U, &D}) {
    L.line(r->left, r->top, r->right(), r->top);
    L.lineTo(r->right(), r->bottom());
    L.lineTo(r->left, r->bottom());
    L.lineTo(r->left, r->top);
  }
  const double major = std::max(5.0, lh * 0.4), minor = major * 0.55;
  double lastLabelRight = -1e9;
  for (const LogTick& t : xTicks) {
    const double x = p.xOf(t.value), len = t.labelled ? major : minor;
    for (const PixelRect* r : {&U, &D}) {
      L.line(x, r->bottom(), x, r->bottom() - len);
      L.line(x, r->top, x, r->top + len);
    }
    if (!t.labelled) continue;
    const std::string text = generalFormat(t.value);
    const double half = textChars(text) * cw / 2;
    // A label that would touch the one before it is left out; decades first.
    if (x - half < lastLabelRight + cw && !t.decade) continue;
    L.text(x, D.bottom() + 3, text, HAlign::Centre, VAlign::Top);
    lastLabelRight = x + half;
  }
  double lastLabelY = 1e9;
  for (const LogTick& t : yTicks) {
    const double y = p.yOf(t.value), len = t.labelled ? major : minor;
    L.line(U.left, y, U.left + len, y);
    L.line(U.right(), y, U.right() - len, y);
    if (!t.labelled) continue;
    if (lastLabelY - y < lh * 1.1 && !t.decade) continue;
    L.text(U.left - 4, y, generalFormat(t.value), HAlign::Right, VAlign::Middle);
    lastLabelY = y;
  }
  for (int i = -steps; i <= steps; ++i) {
    const double r = i * rStep, y = p.residualYOf(r);
    L.line(D.left, y, D.left + major, y);
    L.line(D.right(), y, D.right() - major, y);
    // Every step when there is room for its label, else the middle and the ends.
    if (D.height >= lh * 1.1 * (2 * steps + 1) || i == 0 || std::abs(i) == steps)
      L.text(D.left - 4, y, generalFormat(r), HAlign::Right, VAlign::Middle);
  }
  L.text(4, U.top - 3, words.efficiency, HAlign::Left, VAlign::Bottom);
  L.text(4, D.top - 3, words.residual, HAlign::Left, VAlign::Bottom);
  L.text(U.left + U.width / 2, D.bottom() + 3 + lh * 1.2, words.energy, HAlign::Centre, VAlign::Top);

  // The legend in the upper panel's top right corner.
  double legendWidth = 0;
  std::vector<int> rows;
  const std::string* texts[] = {&words.used, &words.unused, &words.curve};
  for (int i = 0; i < 3; ++i)
    if (!texts[i]->empty()) {
      rows.push_back(i);
      legendWidth = std::max(legendWidth, textChars(*texts[i]) * cw);
    }
  if (!p.empty && !rows.empty()) {
    const double x = U.right() - legendWidth - cw * 5, sym = x + cw * 1.5;
    double y = U.top + lh * 0.9;
    for (int i : rows) {
      if (i == 0) marker(sym, y, true);
      if (i == 1) marker(sym, y, false);
      if (i == 2) {
        for (double d = -mark; d <= mark; d += 1) L.line(sym - cw * 1.2, y + d, sym + cw * 1.2, y + d, col(kEffBandColour));
        L.line(sym - cw * 1.2, y, sym + cw * 1.2, y, col(kEffCurveColour));
      }
      L.text(sym + cw * 2, y, *texts[i], HAlign::Left, VAlign::Middle);
      y += lh * 1.25;
    }
  }
  return p;
}

}  // namespace spk
