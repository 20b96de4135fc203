#include "core/activity/calibration_check.h"

#include <algorithm>
#include <cmath>

namespace spk {

namespace {
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}
}  // namespace

CalibrationCheck checkCalibration(ChannelCounts counts, const Calibration& cal,
                                  const std::vector<double>& energiesKeV) {
  CalibrationCheck c;
  for (double E : energiesKeV) {
    const double fwhm = 2.3548200450309493 * cal.sigmaAt(E);
    const LinePeak p = searchLinePeak(counts, cal, E, 0.015 * E + 3 * fwhm);
    if (!p.ok || !p.found || !(p.areaUnc < 0.05 * p.area)) continue;
    c.found.push_back({E, p.centroid, p.centroidUnc, p.centroidEnergy - E, 2.3548200450309493 * p.sigmaKeV});
  }
  std::vector<double> off, fw;
  for (const FoundLine& f : c.found) {
    off.push_back(f.offsetKeV);
    fw.push_back(f.fwhmKeV);
  }
  c.medianOffsetKeV = median(off);
  c.medianFwhmKeV = median(fw);
  c.off = !c.found.empty() && std::fabs(c.medianOffsetKeV) > 0.5 * c.medianFwhmKeV;
  return c;
}

Recalibration recalibrateFrom(const CalibrationCheck& check) {
  std::vector<FoundLine> use = check.found;
  while (true) {
    std::vector<LinePeak> peaks;
    for (const FoundLine& f : use) {
      LinePeak p;
      p.ok = p.found = true;
      p.energyKeV = f.energyKeV;
      p.centroid = f.centroid;
      p.centroidUnc = f.centroidUnc;
      peaks.push_back(p);
    }
    Recalibration r = recalibrate(peaks);
    if (!r.ok || use.size() <= 3) return r;
    const Calibration cal{r.aa, r.bb, r.cc};
    std::size_t worst = 0;
    double worstRatio = 0;
    for (std::size_t i = 0; i < use.size(); ++i) {
      const double ratio = std::fabs(cal.energyOf(use[i].centroid) - use[i].energyKeV) / use[i].fwhmKeV;
      if (ratio > worstRatio) {
        worstRatio = ratio;
        worst = i;
      }
    }
    if (worstRatio <= 0.5) return r;
    use.erase(use.begin() + static_cast<std::ptrdiff_t>(worst));
  }
}

}  // namespace spk
