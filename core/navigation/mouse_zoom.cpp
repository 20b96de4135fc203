#include "core/navigation/mouse_zoom.h"

#include <algorithm>
#include <cmath>

#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"

namespace spk::form1 {

void Picture1_Wheel(Session& s, double x, int notches) {
  const double n = s.channelCount;
  const double w = s.xmax - s.xmin;
  if (notches == 0 || !(n > 0) || !(w > 0) || !std::isfinite(x)) return;
  double newW = std::round(w * std::pow(kWheelShare, notches));
  // Every notch changes something until a limit is reached.
  if (newW == w) newW += notches > 0 ? -1 : 1;
  newW = std::clamp(newW, std::min(kNarrowestRange, n), n);
  const double c = std::clamp(x, s.xmin, s.xmax);
  double lo = std::round(c - (c - s.xmin) * newW / w);
  lo = std::clamp(lo, 0.0, n - newW);
  if (lo == s.xmin && lo + newW == s.xmax) return;
  s.xmin = lo;
  s.xmax = lo + newW;
  rajzolfgv(s);
}

void Picture1_Pan(Session& s, double grabbed, double x) {
  double shift = std::round(grabbed - x);
  if (!std::isfinite(shift) || shift == 0) return;
  const double least = -s.xmin, most = s.channelCount - s.xmax;
  if (least > most) return;  // a range wider than the spectrum stays put
  shift = std::clamp(shift, std::min(least, 0.0), std::max(most, 0.0));
  if (shift == 0) return;
  s.xmin += shift;
  s.xmax += shift;
  rajzolfgv(s);
}

}  // namespace spk::form1
