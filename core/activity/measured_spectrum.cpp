#include "core/activity/measured_spectrum.h"

namespace spk {

BackgroundRate backgroundRateAt(const MeasuredSpectrum& bg, double energyKeV,
                                const std::vector<double>& neighbours) {
  BackgroundRate r;
  r.peak = fitLinePeak(bg.view(), bg.cal, energyKeV, neighbours);
  if (!r.peak.ok) {
    r.why = "háttérspektrum: " + r.peak.why;
    return r;
  }
  if (!(bg.liveTime > 0)) {
    r.why = "a háttérspektrum élő ideje nem pozitív";
    return r;
  }
  r.rate = r.peak.area / bg.liveTime;
  r.rateUnc = r.peak.areaUnc / bg.liveTime;
  r.ok = true;
  return r;
}

}  // namespace spk
