#include "core/activity/peak_to_total.h"

#include <cmath>

#include "core/activity/nuclide_lines.h"
#include "core/text/format.h"

namespace spk {

namespace {

double sq(double x) { return x * x; }

// Counts of the channels whose energy lies in [lo, hi) keV.
double countsIn(const MeasuredSpectrum& s, double lo, double hi) {
  double sum = 0;
  for (std::size_t ch = 1; ch < s.counts.size(); ++ch) {
    const double e = s.cal.energyOf(static_cast<double>(ch));
    if (e >= lo && e < hi) sum += s.counts[ch];
  }
  return sum;
}

}  // namespace

PeakToTotalOutcome measurePeakToTotal(const Nuclide& nuclide, const MeasuredSpectrum& source,
                                      const std::optional<MeasuredSpectrum>& background, double thresholdKeV) {
  PeakToTotalOutcome out;
  PeakToTotalPoint& p = out.point;
  p.nuclide = nuclide.name;
  if (!(source.liveTime > 0)) {
    out.why = "a spektrumban nincs élő idő";
    return out;
  }
  double areaSum = 0, areaVar = 0, eWeighted = 0, emissionSum = 0, strongest = 0;
  for (const PeakLine& l : peakLinesOf(nuclide, source.cal)) {
    if (l.energyKeV <= thresholdKeV || l.emission < 0.01) continue;
    // Where the calibration puts it first; searched for only when it is not there.
    LinePeak peak = fitLinePeak(source.view(), source.cal, l.energyKeV);
    if (!peak.ok || !peak.found) peak = searchLinePeak(source.view(), source.cal, l.energyKeV, 0.02 * l.energyKeV + 3);
    if (!peak.ok || !peak.found) {
      out.why = peak.why.empty() ? "a(z) " + generalFormat(l.energyKeV) + " keV vonal csúcsa nem található" : peak.why;
      return out;
    }
    double area = peak.area, var = sq(peak.areaUnc);
    if (background && background->liveTime > 0) {
      const BackgroundRate bg = backgroundRateAt(*background, l.energyKeV, {});
      if (bg.ok) {
        area -= bg.rate * source.liveTime;
        var += sq(bg.rateUnc * source.liveTime);
      }
    }
    areaSum += area;
    areaVar += var;
    eWeighted += l.energyKeV * l.emission;
    emissionSum += l.emission;
    strongest = std::max(strongest, l.energyKeV);
  }
  double xrays = 0;
  for (const EmissionLine& l : nuclide.lines)
    if (l.kind == LineKind::XRay) xrays += l.percent / 100;
  if (xrays > emissionSum)
    out.caveat = "a(z) " + nuclide.name + " röntgensugárzása erősebb a küszöb fölötti vonalainál: összegeik a küszöb " +
                 "fölé esnek, a csúcs/teljes arány kisebbnek adódhat";
  if (emissionSum == 0) {
    out.why = "a(z) " + nuclide.name + " egyetlen erős vonala sem esik a küszöb (" + generalFormat(thresholdKeV) +
              " keV) fölé";
    return out;
  }
  const double top = 1e9;
  double total = countsIn(source, thresholdKeV, top);
  double totalVar = total;
  const double window = 20;
  double level = countsIn(source, thresholdKeV, thresholdKeV + window) / window;  // counts per keV
  double levelVar = countsIn(source, thresholdKeV, thresholdKeV + window) / sq(window);
  if (background && background->liveTime > 0) {
    const double scale = source.liveTime / background->liveTime;
    const double b = countsIn(*background, thresholdKeV, top);
    total -= scale * b;
    totalVar += sq(scale) * b;
    const double bl = countsIn(*background, thresholdKeV, thresholdKeV + window);
    level -= scale * bl / window;
    levelVar += sq(scale / window) * bl;
  }
  if (strongest >= thresholdKeV + 100 && level > 0) {
    total += level * thresholdKeV;
    totalVar += levelVar * sq(thresholdKeV);
  }
  if (!(total > 0) || !(areaSum > 0)) {
    out.why = "a háttérrel csökkentett beütésszám nem pozitív";
    return out;
  }
  p.energyKeV = eWeighted / emissionSum;
  p.peakCounts = areaSum;
  p.totalCounts = total;
  p.ratio = areaSum / total;
  // The peak is part of the total: the ratio's counting uncertainty is that
  // of a binomial share rather than of two independent numbers.
  const double rest = std::max(total - areaSum, 0.0);
  p.ratioUnc = std::sqrt(sq(rest / sq(total)) * areaVar + sq(areaSum / sq(total)) * std::max(totalVar - areaVar, 0.0));
  if (!(p.ratioUnc > 0)) p.ratioUnc = p.ratio * 1e-3;
  out.ok = true;
  return out;
}

}  // namespace spk
