#include "core/plot/peak_marks.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "core/plot/axes.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "core/text/format.h"

namespace spk {

Colour peakMarkColour() { return Colour::of(0, 70, 200); }

namespace form1 {

namespace {

// Sizes in pixels: the gap between a peak's top and the triangle's tip, the
// triangle's height and half width, and the gap above it to the label.
constexpr double kGap = 3, kTriangle = 8, kHalfBase = 4, kLabelGap = 1;

struct Box {
  double left, right, bottom, top;  // pixels, y upwards
  bool overlaps(const Box& o) const {
    return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
  }
};

std::string labelOf(const Session& s, const FoundPeakEntry& p) {
  std::string t = Format(p.energy, "####0.0", s.numberMarks);
  if (!p.nuclide.empty()) t += " " + p.nuclide;
  return t;
}

}  // namespace

void drawPeakMarks(Session& s, const std::int32_t* y1, double x11, double x22) {
  const FoundPeaks& found = s.foundPeaks;
  if (found.empty()) return;
  DisplayList& p = s.picture1;
  const UserScale& sc = p.scale();
  const PixelRect& area = s.picture1Axes.plot;
  const AxesFrame& frame = s.picture1Axes.frame;
  if (!(area.width > 0) || !(area.height > 0) || sc.width == 0 || sc.height == 0) return;
  // User units of one pixel; y grows upwards on the plot.
  const double ux = std::fabs(sc.width) / area.width;
  const double uy = std::fabs(sc.height) / area.height;
  const double top = sc.top;
  const double left = sc.left, right = sc.left + sc.width;
  const auto yOf = [&](double count) { return s.logScale ? logCount(count) : count; };
  // The highest point of the counts drawn between user x a and b.
  const auto dataTop = [&](double a, double b) {
    double m = 0;
    const long from = static_cast<long>(std::floor(std::max(a, x11)));
    const long to = static_cast<long>(std::ceil(std::min(b, x22)));
    for (long ch = from; ch <= to; ++ch) m = std::max(m, static_cast<double>(countOrZero(y1, ch)));
    return yOf(m);
  };

  // The strongest peaks are labelled first, so where labels would collide
  // the weaker one gives way.
  std::vector<std::size_t> order(found.peaks.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return found.peaks[a].area > found.peaks[b].area;
  });
  // The triangles first: no label may cover one.
  std::vector<Box> placed;
  std::vector<double> bases(found.peaks.size(), 0);
  const Colour c = peakMarkColour();
  for (std::size_t i : order) {
    const FoundPeakEntry& pk = found.peaks[i];
    const double x = pk.centroid;
    if (!(x >= x11 && x <= x22)) continue;
    // The peak's top: the highest count within a sigma of the centroid.
    double sigma = 1;
    if (pk.region >= 0 && pk.region < static_cast<int>(found.regions.size())) {
      const FoundRegion& r = found.regions[static_cast<std::size_t>(pk.region)];
      if (pk.component >= 0 && pk.component < static_cast<int>(r.components.size()))
        sigma = std::max(0.5, r.components[static_cast<std::size_t>(pk.component)].sigma);
    }
    double tip = dataTop(x - sigma, x + sigma) + kGap * uy;
    // A peak at the top of the plot keeps its triangle inside the frame.
    tip = std::min(tip, top - (kTriangle + 1) * uy);
    const double base = tip + kTriangle * uy;
    p.line(x, tip, x - kHalfBase * ux, base, c);
    p.lineTo(x + kHalfBase * ux, base, c);
    p.lineTo(x, tip, c);
    bases[i] = base;
    placed.push_back({x / ux - kHalfBase, x / ux + kHalfBase, tip / uy, base / uy});
  }

  for (std::size_t i : order) {
    const FoundPeakEntry& pk = found.peaks[i];
    const double x = pk.centroid;
    if (!(x >= x11 && x <= x22)) continue;
    const double base = bases[i];

    // The label above the triangle, kept inside the plot sideways; raised a
    // line at a time past the labels already placed, else beside the
    // triangle, else left out.
    const std::string text = labelOf(s, pk);
    const double w = axes::textLength(text) * frame.charWidth * ux;
    const double h = frame.lineHeight * uy;
    double cx = std::clamp(x, left + w / 2, right - w / 2);
    // A label stands above the counts under it as well as above its peak.
    double bottom = std::max(base, dataTop(cx - w / 2, cx + w / 2) + kGap * uy) + kLabelGap * uy;
    // Further up than two lines above its triangle a label no longer reads
    // as the peak's.
    const double highest = base + kLabelGap * uy + 2 * h;
    bool fits = false;
    for (; bottom <= highest && bottom + h <= top; bottom += h) {
      const Box b{(cx - w / 2) / ux, (cx + w / 2) / ux, bottom / uy, (bottom + h) / uy};
      if (std::none_of(placed.begin(), placed.end(), [&](const Box& o) { return b.overlaps(o); })) {
        placed.push_back(b);
        fits = true;
        break;
      }
    }
    if (!fits) {
      // No room above (the tallest peaks, crowded ones): beside the
      // triangle, to the right or, at the right edge, to the left.
      const double mid = std::min(base, top - h / 2);
      const bool toRight = x + (kHalfBase + 2) * ux + w <= right;
      const double l = toRight ? x + (kHalfBase + 2) * ux : x - (kHalfBase + 2) * ux - w;
      const Box b{l / ux, (l + w) / ux, (mid - h / 2) / uy, (mid + h / 2) / uy};
      if (dataTop(l, l + w) > mid - h / 2) continue;  // it would cover the counts
      if (std::any_of(placed.begin(), placed.end(), [&](const Box& o) { return b.overlaps(o); }))
        continue;
      placed.push_back(b);
      p.text(toRight ? l : l + w, mid, text, toRight ? HAlign::Left : HAlign::Right, VAlign::Middle,
             c);
      continue;
    }
    p.text(cx, bottom, text, HAlign::Centre, VAlign::Bottom, c);
  }
}

}  // namespace form1
}  // namespace spk
