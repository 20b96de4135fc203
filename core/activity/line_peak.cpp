#include "core/activity/line_peak.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/activity/small_matrix.h"
#include "core/fit/drivers.h"
#include "core/fit/minimiser.h"
#include "core/fit/uncertainty.h"
#include "core/text/format.h"

namespace spk {

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;

int channelsOf(ChannelCounts counts) { return static_cast<int>(counts.size()) - 1; }

std::string keV(double e) { return generalFormat(e) + " keV"; }

// Where a fit of the line stands: the expected centroid and width in
// channels, and the window.
struct Placement {
  double c0 = 0, sigma = 0;
  int lo = 0, hi = 0;
};

// The window around c0 as fitLinePeak describes it; why is set when it does
// not lie inside the spectrum.
bool place(ChannelCounts counts, const Calibration& cal, double energyKeV, double c0,
           const std::vector<double>& neighbours, Placement& p, std::string& why) {
  const int channels = channelsOf(counts);
  const double slope = cal.slopeAt(c0);
  if (!std::isfinite(c0) || !(slope > 0) || c0 < 1 || c0 > channels) {
    why = "a(z) " + keV(energyKeV) + " vonal a spektrum energiatartományán kívül esik";
    return false;
  }
  p.c0 = c0;
  p.sigma = cal.sigmaAt(energyKeV) / slope;
  double left = 6 * p.sigma, right = 6 * p.sigma;
  const double fwhmKeV = kFwhmPerSigma * cal.sigmaAt(energyKeV);
  for (double en : neighbours) {
    if (!(std::fabs(en - energyKeV) > 0.5 * fwhmKeV)) continue;
    const double cn = cal.channelOf(en);
    if (!std::isfinite(cn)) continue;
    const double reach = std::max(3 * p.sigma, std::fabs(cn - c0) - 3 * p.sigma);
    if (cn < c0) left = std::min(left, reach);
    else right = std::min(right, reach);
  }
  p.lo = static_cast<int>(std::floor(c0 - left));
  p.hi = static_cast<int>(std::ceil(c0 + right));
  // Five parameters need a few more points than that.
  while (p.hi - p.lo < 9) {
    --p.lo;
    ++p.hi;
  }
  if (p.lo < 1 || p.hi > channels || p.hi - p.lo + 1 > kMaxFitPoints) {
    why = "a(z) " + keV(energyKeV) + " vonal ablaka (" + std::to_string(p.lo) + "–" +
          std::to_string(p.hi) + ". csatorna) túlnyúlik a spektrumon";
    return false;
  }
  return true;
}

double gaussShape(double x, double c, double s) {
  const double t = (x - c) / s;
  return std::exp(-0.5 * t * t) / (kSqrtTwoPi * s);
}

// Area, background slope and constant with the centroid and width held: an
// unweighted linear least-squares problem (the same criterion the free fit
// minimises), in channels measured from the centroid for conditioning.
bool fitFixedShape(ChannelCounts counts, const Placement& p, FitParams& par) {
  Matrix a(3, std::vector<double>(3, 0));
  std::vector<double> b(3, 0);
  for (int ch = p.lo; ch <= p.hi; ++ch) {
    const double g[3] = {gaussShape(ch, p.c0, p.sigma), ch - p.c0, 1};
    const double y = counts[static_cast<std::size_t>(ch)];
    for (int i = 0; i < 3; ++i) {
      b[i] += g[i] * y;
      for (int j = 0; j < 3; ++j) a[i][j] += g[i] * g[j];
    }
  }
  const auto x = solveLinearSystem(a, b);
  if (!x) return false;
  par = {0, (*x)[0], p.sigma, p.c0, (*x)[1], (*x)[2] - (*x)[1] * p.c0};
  return true;
}

// The fit at a placement. sigmaFactor: how far the free fit's width may lie
// from the expected one (a factor either way) and still count as the peak.
LinePeak fitPlaced(ChannelCounts counts, const Calibration& cal, double energyKeV,
                   const Placement& p, double sigmaFactor) {
  LinePeak r;
  r.energyKeV = energyKeV;
  r.lo = p.lo;
  r.hi = p.hi;
  const auto window = counts.subspan(static_cast<std::size_t>(p.lo),
                                     static_cast<std::size_t>(p.hi - p.lo + 1));
  // Start: the straight line through the window's three outermost channels
  // each side, and the counts above it as the area.
  double yl = 0, yr = 0;
  for (int k = 0; k < 3; ++k) {
    yl += window[static_cast<std::size_t>(k)] / 3.0;
    yr += window[window.size() - 1 - static_cast<std::size_t>(k)] / 3.0;
  }
  const double xl = p.lo + 1, xr = p.hi - 1;
  const double slope = (yr - yl) / (xr - xl), constant = yl - slope * xl;
  double excess = 0;
  for (int ch = p.lo; ch <= p.hi; ++ch) excess += counts[static_cast<std::size_t>(ch)] - (constant + slope * ch);

  FitParams par{0, std::max(excess, 1.0), p.sigma, p.c0, slope, constant};
  FitOptions opt;
  opt.stepLimit[2] = 0.5;       // the width changes by at most half per step
  opt.stepLimit[3] = -p.sigma;  // the centroid by at most a sigma
  FitWorkspace ws;
  const FitSummary free = fitCounts(window, p.lo, par, opt, ws);
  const FitParams& f = free.params;
  const double tolerance = kFwhmPerSigma * p.sigma;
  r.found = isConverged(free.status) && f[1] > 0 && std::fabs(f[3] - p.c0) <= tolerance &&
            f[2] >= p.sigma / sigmaFactor && f[2] <= p.sigma * sigmaFactor;
  std::array<bool, 6> isFree{false, true, true, true, true, true};
  if (r.found) {
    par = f;
  } else {
    if (!fitFixedShape(counts, p, par)) {
      r.why = "a(z) " + keV(energyKeV) + " vonal csúcsa nem illeszthető";
      return r;
    }
    isFree = {false, true, false, false, true, true};
  }
  std::vector<double> x, y;
  for (int ch = p.lo; ch <= p.hi; ++ch) {
    x.push_back(ch);
    y.push_back(counts[static_cast<std::size_t>(ch)]);
  }
  const PeakUncertainty u = peakUncertainty(par, isFree, x.data(), y.data(), static_cast<int>(x.size()));
  if (!u.valid || !std::isfinite(par[1])) {
    r.why = "a(z) " + keV(energyKeV) + " vonal csúcsterületének bizonytalansága nem számolható";
    return r;
  }
  r.area = par[1];
  r.areaUnc = u.area;
  r.sigma = par[2];
  r.centroid = par[3];
  r.centroidUnc = u.centroid;
  r.centroidEnergy = cal.energyOf(r.centroid);
  r.sigmaKeV = cal.widthKeV(r.centroid, r.sigma);
  const PeakRegion region = netAreaRegion(r.centroid, r.sigma);
  const int channels = channelsOf(counts);
  for (double ch = std::max(1.0, region.lo); ch <= std::min<double>(channels, region.hi); ++ch)
    r.continuum += par[5] + par[4] * ch;
  r.continuum = std::max(0.0, r.continuum);
  r.ok = true;
  return r;
}

}  // namespace

LinePeak fitLinePeak(ChannelCounts counts, const Calibration& cal, double energyKeV,
                     const std::vector<double>& neighbours) {
  Placement p;
  LinePeak r;
  r.energyKeV = energyKeV;
  if (!place(counts, cal, energyKeV, cal.channelOf(energyKeV), neighbours, p, r.why)) return r;
  return fitPlaced(counts, cal, energyKeV, p, 2.0);
}

LinePeak searchLinePeak(ChannelCounts counts, const Calibration& cal, double energyKeV,
                        double rangeKeV) {
  LinePeak r;
  r.energyKeV = energyKeV;
  Placement p;
  if (!place(counts, cal, energyKeV, cal.channelOf(energyKeV), {}, p, r.why)) return r;
  const int channels = channelsOf(counts);
  const int reach = static_cast<int>(std::ceil(rangeKeV / cal.slopeAt(p.c0)));
  const int side = static_cast<int>(std::ceil(6 * p.sigma));
  const auto at = [&](int ch) { return static_cast<double>(counts[static_cast<std::size_t>(ch)]); };
  double best = 0;
  int bestCh = -1;
  for (int k = static_cast<int>(p.c0) - reach; k <= static_cast<int>(p.c0) + reach; ++k) {
    if (k - side - 1 < 1 || k + side + 1 > channels) continue;
    const double centre = at(k - 1) + at(k) + at(k + 1);
    const double base = 1.5 * (at(k - side) + at(k + side));
    const double excess = centre - base;
    // Three standard deviations of the baseline's counts at least.
    if (excess > best && excess > 3 * std::sqrt(std::max(base, 1.0))) {
      best = excess;
      bestCh = k;
    }
  }
  if (bestCh < 0) {
    r.why = "a(z) " + keV(energyKeV) + " vonal csúcsa nem található";
    return r;
  }
  if (!place(counts, cal, energyKeV, bestCh, {}, p, r.why)) return r;
  r = fitPlaced(counts, cal, energyKeV, p, 2.0);
  if (r.ok && !r.found) {
    r.ok = false;
    r.why = "a(z) " + keV(energyKeV) + " vonal csúcsa nem található";
  }
  return r;
}

WidthEstimate estimateWidth(ChannelCounts counts, const Calibration& guess,
                            const std::vector<double>& energiesKeV) {
  WidthEstimate w;
  Calibration cal = guess;
  // Twice: the first pass's windows rest on the guess, the second's on the
  // widths the first found.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<double> e, s, wt;
    for (double E : energiesKeV) {
      Placement p;
      std::string why;
      if (!place(counts, cal, E, cal.channelOf(E), {}, p, why)) continue;
      const LinePeak lp = fitPlaced(counts, cal, E, p, pass == 0 ? 4.0 : 2.0);
      if (!lp.ok || !lp.found || !(lp.areaUnc < 0.05 * lp.area)) continue;
      // The width's spread scales like the centroid's (sigma / sqrt(N)).
      const double u = std::max(lp.centroidUnc * cal.slopeAt(lp.centroid), 1e-6);
      e.push_back(E);
      s.push_back(lp.sigmaKeV);
      wt.push_back(1 / (u * u));
    }
    if (e.empty()) {
      if (pass == 0) {
        w.why = "nincs elég erős csúcs a csúcsszélesség becsléséhez; add meg: --width SLOPE,CONST";
        return w;
      }
      break;
    }
    double sw = 0, se = 0, ss = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      sw += wt[i];
      se += wt[i] * e[i];
      ss += wt[i] * s[i];
    }
    const double em = se / sw, sm = ss / sw;
    double see = 0, ses = 0, eMin = e[0], eMax = e[0];
    for (std::size_t i = 0; i < e.size(); ++i) {
      see += wt[i] * (e[i] - em) * (e[i] - em);
      ses += wt[i] * (e[i] - em) * (s[i] - sm);
      eMin = std::min(eMin, e[i]);
      eMax = std::max(eMax, e[i]);
    }
    w.slope = 0;
    w.constant = sm;
    // A slope needs peaks spread over the energies; a negative width at
    // either end of them is no width function.
    if (e.size() >= 2 && see > 0 && eMax - eMin > 100) {
      const double slope = ses / see, constant = sm - slope * em;
      if (slope * eMin + constant > 0 && slope * eMax + constant > 0) {
        w.slope = slope;
        w.constant = constant;
      }
    }
    w.peaks = static_cast<int>(e.size());
    w.ok = true;
    cal.widthSlope = static_cast<float>(w.slope);
    cal.widthConst = static_cast<float>(w.constant);
  }
  return w;
}

Recalibration recalibrate(const std::vector<LinePeak>& found) {
  Recalibration r;
  std::vector<const LinePeak*> use;
  for (const LinePeak& p : found)
    if (p.ok && p.found) use.push_back(&p);
  r.peaks = static_cast<int>(use.size());
  if (use.size() < 2) {
    r.why = "az energiakalibráció újraillesztéséhez legalább két megtalált vonal kell (" +
            std::to_string(use.size()) + " van)";
    return r;
  }
  const std::size_t m = use.size() >= 3 ? 3 : 2;
  double cm = 0;
  for (const LinePeak* p : use) cm += p->centroid / static_cast<double>(use.size());
  Matrix a(m, std::vector<double>(m, 0));
  std::vector<double> b(m, 0);
  for (const LinePeak* p : use) {
    const double u = p->centroid - cm;
    const double w = 1 / std::pow(std::max(p->centroidUnc, 0.01), 2);
    const double g[3] = {1, u, u * u};
    for (std::size_t i = 0; i < m; ++i) {
      b[i] += w * g[i] * p->energyKeV;
      for (std::size_t j = 0; j < m; ++j) a[i][j] += w * g[i] * g[j];
    }
  }
  const auto x = solveLinearSystem(a, b);
  if (!x) {
    r.why = "a megtalált vonalak nem határozzák meg az energiakalibrációt";
    return r;
  }
  const double p0 = (*x)[0], p1 = (*x)[1], p2 = m == 3 ? (*x)[2] : 0;
  r.cc = p2;
  r.aa = p1 - 2 * p2 * cm;
  r.bb = p0 - p1 * cm + p2 * cm * cm;
  if (!(r.aa > 0)) {
    r.why = "az újraillesztett energiakalibráció nem növekvő";
    return r;
  }
  const Calibration cal{r.aa, r.bb, r.cc};
  for (const LinePeak* p : use)
    r.worstResidualKeV = std::max(r.worstResidualKeV, std::fabs(cal.energyOf(p->centroid) - p->energyKeV));
  r.ok = true;
  return r;
}

}  // namespace spk
