#include "core/peaksearch/peak_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/analysis/limits.h"
#include "core/fit/drivers.h"
#include "core/report/report.h"

namespace spk {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts of channels first..first+n-1, with the channel arithmetic in one place.
struct Counts {
  std::span<const std::int32_t> c;
  int first = 1;
  int last() const { return first + static_cast<int>(c.size()) - 1; }
  double at(int ch) const { return c[static_cast<std::size_t>(ch - first)]; }
};

// Half width of the correlation kernel for a sigma: three sigmas, at least
// two channels.
int kernelHalf(double sigma) { return std::max(2, static_cast<int>(std::ceil(3 * sigma))); }

// Significance of the zero-sum Gaussian correlation at channel ch for width
// sigma; NaN where the kernel does not fit inside the spectrum.
double correlation(const Counts& y, int ch, double sigma, std::vector<double>& kernel) {
  const int h = kernelHalf(sigma);
  if (ch - h < y.first || ch + h > y.last()) return kNaN;
  kernel.resize(static_cast<std::size_t>(2 * h + 1));
  // The kernel is even: (-j / sigma) squared is (j / sigma) squared to the
  // bit, so each value is computed once for both sides.
  for (int j = 0; j <= h; ++j) {
    const double t = j / sigma;
    kernel[static_cast<std::size_t>(h + j)] = kernel[static_cast<std::size_t>(h - j)] =
        std::exp(-0.5 * t * t);
  }
  double mean = 0;
  for (int j = -h; j <= h; ++j) mean += kernel[static_cast<std::size_t>(j + h)];
  mean /= (2 * h + 1);
  double s = 0, v = 0;
  for (int j = -h; j <= h; ++j) {
    const double c = kernel[static_cast<std::size_t>(j + h)] - mean;
    const double yj = y.at(ch + j);
    s += c * yj;
    // An empty channel still stands for up to a count.
    v += c * c * std::max(yj, 1.0);
  }
  return s / std::sqrt(v);
}

struct Candidate {
  double centroid = 0;
  double z = 0;
  double sigma = 0;
};

// Local maxima of z over lo..hi at or above zmin, the centroid placed at the
// top of the parabola through the maximum and its neighbours.
std::vector<Candidate> localMaxima(const std::vector<double>& z, int first, int lo, int hi,
                                   double zmin) {
  std::vector<Candidate> out;
  for (int ch = std::max(lo, first + 1); ch <= hi && ch - first + 1 < static_cast<int>(z.size()); ++ch) {
    const std::size_t i = static_cast<std::size_t>(ch - first);
    const double zc = z[i], zl = z[i - 1], zr = z[i + 1];
    if (!(zc >= zmin) || !(zc >= zl) || !(zc > zr)) continue;
    double off = 0;
    const double den = zl - 2 * zc + zr;
    if (std::isfinite(zl) && std::isfinite(zr) && den < 0) off = std::clamp(0.5 * (zl - zr) / den, -0.5, 0.5);
    out.push_back({ch + off, zc, 0});
  }
  return out;
}

// Weighted straight line y = a + b x; false when singular.
bool lineFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
             const std::vector<bool>& use, double& a, double& b) {
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!use[i]) continue;
    sw += w[i];
    sx += w[i] * x[i];
    sy += w[i] * y[i];
    sxx += w[i] * x[i] * x[i];
    sxy += w[i] * x[i] * y[i];
  }
  const double det = sw * sxx - sx * sx;
  if (!(sw > 0)) return false;
  if (!(std::fabs(det) > 1e-12 * sw * sxx)) {
    a = sy / sw;
    b = 0;
    return true;
  }
  a = (sxx * sy - sx * sxy) / det;
  b = (sw * sxy - sx * sy) / det;
  return true;
}

// The peak's share of the counts subtracted in its net-area region: the
// fitted continuum and the tails of the region's other peaks.
double subtractedCounts(const MultipletResult& fit, std::size_t k, const Counts& y) {
  const MultipletPeak& pk = fit.peaks[k];
  const PeakRegion reg = netAreaRegion(pk.centroid, pk.sigma);
  const int from = std::max(static_cast<int>(reg.lo), y.first);
  const int to = std::min(static_cast<int>(reg.hi), y.last());
  double nc = 0;
  for (int ch = from; ch <= to; ++ch) nc += fit.model(ch) - fit.peakValue(k, ch);
  return std::max(nc, 0.0);
}

double decisionThreshold(double nc, double k) {
  NetRateInput in;
  in.liveTime = 1;
  in.w = 1;
  in.subtractedCounts = nc;
  in.subtractedVar = nc;
  const CharacteristicLimits l = netRateLimits(in, k, k);
  return l.valid ? l.decisionThreshold : kNaN;
}


// The index of the peak that should leave the fit first: the one furthest
// below its decision threshold, or one that merged with a stronger
// neighbour; peaks.size() when every peak stands.
std::size_t weakestPeak(const MultipletResult& fit, const Counts& y, double k) {
  std::size_t worst = fit.peaks.size();
  double worstRatio = 1;
  for (std::size_t j = 0; j < fit.peaks.size(); ++j) {
    const MultipletPeak& pk = fit.peaks[j];
    const double ys = decisionThreshold(subtractedCounts(fit, j, y), k);
    double ratio = ys > 0 ? pk.area / ys : (pk.area > 0 ? 2.0 : 0.0);
    for (std::size_t i = 0; i < fit.peaks.size(); ++i)
      if (i != j && std::fabs(pk.centroid - fit.peaks[i].centroid) < 0.5 * pk.sigma &&
          (pk.area < fit.peaks[i].area || (pk.area == fit.peaks[i].area && j > i)))
        ratio = std::min(ratio, 0.0);
    if (ratio <= worstRatio) {
      worstRatio = ratio;
      worst = j;
    }
  }
  return worst;
}

// The most significant bump that the fit of a region left in its residuals:
// the zero-sum correlation of the residuals, over the Poisson deviation of
// the fitted model. Its channel in `at`, NaN significance when none fits.
double residualBump(const MultipletResult& fit, const Counts& y, const WidthFunction& width,
                    double& at) {
  double best = kNaN;
  std::vector<double> kernel, half;
  for (int ch = fit.lo + 1; ch < fit.hi; ++ch) {
    // The kernel is cut at the region's ends (the model holds only inside).
    const double sigma = width.sigmaAt(ch) * fit.widthScale;
    const int h = kernelHalf(sigma);
    const int from = std::max(-h, fit.lo - ch), to = std::min(h, fit.hi - ch);
    kernel.resize(static_cast<std::size_t>(to - from + 1));
    // Even, as in correlation(): one exponential for both sides.
    half.resize(static_cast<std::size_t>(std::max(-from, to) + 1));
    for (int j = 0; j <= std::max(-from, to); ++j) {
      const double t = j / sigma;
      half[static_cast<std::size_t>(j)] = std::exp(-0.5 * t * t);
    }
    double mean = 0;
    for (int j = from; j <= to; ++j)
      mean += kernel[static_cast<std::size_t>(j - from)] = half[static_cast<std::size_t>(std::abs(j))];
    mean /= (to - from + 1);
    double sum = 0, var = 0;
    for (int j = from; j <= to; ++j) {
      const double c = kernel[static_cast<std::size_t>(j - from)] - mean;
      const double m = fit.model(ch + j);
      sum += c * (y.at(ch + j) - m);
      var += c * c * std::max(m, 1.0);
    }
    const double z = sum / std::sqrt(var);
    if (!(z <= best)) {
      best = z;
      at = ch;
    }
  }
  return best;
}

MultipletResult fitGroup(const std::vector<double>& group, const WidthFunction& width,
                         std::span<const std::int32_t> counts, int firstChannel, double scale,
                         bool prior) {
  const Counts y{counts, firstChannel};
  MultipletInput in;
  in.counts = counts;
  in.firstChannel = firstChannel;
  in.width = width;
  const double margin = kMarginSigmas * std::max(1.0, scale);
  in.lo = std::max(y.first, static_cast<int>(std::floor(group.front() - margin * width.sigmaAt(group.front()))));
  in.hi = std::min(y.last(), static_cast<int>(std::ceil(group.back() + margin * width.sigmaAt(group.back()))));
  in.centroids = group;
  if (!prior) in.widthPrior = 0;
  return fitMultiplet(in);
}

// Fits one region: the peaks below their decision thresholds leave one by
// one, a bump left in the residuals joins when it stands the same test, and
// a region found wider than the width function says is widened to match.
// False when no peak is left or the fit did not converge before any stood.
bool fitRegion(std::vector<double>& group, const WidthFunction& width,
               std::span<const std::int32_t> counts, int firstChannel, double k,
               MultipletResult& fit) {
  const Counts y{counts, firstChannel};
  double scale = 1;
  bool prior = true;
  int added = 0;
  bool have = false;
  std::vector<double> kept;
  MultipletResult keptFit;
  for (int round = 0; round < 64 && !group.empty(); ++round) {
    std::sort(group.begin(), group.end());
    fit = fitGroup(group, width, counts, firstChannel, scale, prior);
    // Data that contradict the width function beyond three of the prior's
    // standard deviations (an annihilation or X-ray peak) are their own
    // width: the prior is dropped for the region.
    if (prior && fit.converged && std::fabs(fit.widthScale - 1) > 3 * MultipletInput{}.widthPrior) {
      prior = false;
      fit = fitGroup(group, width, counts, firstChannel, scale, prior);
    }
    for (int widen = 0; widen < 4 && fit.converged && fit.widthScale > 1.15 * scale; ++widen) {
      // A broad peak reaches beyond the margin.
      scale = fit.widthScale;
      fit = fitGroup(group, width, counts, firstChannel, scale, prior);
    }
    if (!fit.converged) {
      if (have) {
        group = kept;
        fit = keptFit;
        return true;
      }
      return true;  // reported, marked as not converged
    }
    const std::size_t worst = weakestPeak(fit, y, k);
    // A peak from the residuals must also explain them: the deviance falls
    // by more than chance gives for two more parameters at that significance.
    const bool explains = !have || keptFit.deviance - fit.deviance >= kCandidateSignificance * kCandidateSignificance + 2;
    if (worst < group.size() || !explains) {
      if (have) {
        // The peak added from the residuals did not stand: the region as before.
        group = kept;
        fit = keptFit;
        return true;
      }
      group.erase(group.begin() + static_cast<std::ptrdiff_t>(worst));
      continue;
    }
    have = true;
    kept = group;
    keptFit = fit;
    if (added >= 4) break;
    double at = 0;
    const double z = residualBump(fit, y, width, at);
    if (!(z >= kCandidateSignificance)) break;
    bool near = false;
    for (const MultipletPeak& p : fit.peaks)
      if (std::fabs(p.centroid - at) < 0.5 * p.sigma) near = true;
    if (near) break;
    group.push_back(at);
    ++added;
  }
  if (group.empty()) return false;
  if (have) {
    group = kept;
    fit = keptFit;
  }
  return true;
}

}  // namespace

WidthEstimate estimateWidth(std::span<const std::int32_t> counts, int firstChannel) {
  WidthEstimate est;
  const Counts y{counts, firstChannel};
  const int n = static_cast<int>(counts.size());
  if (n < 16) {
    est.why = kSearchNoWidth;
    return est;
  }
  // Trial widths from under a channel to a few dozen, a factor 1.4 apart:
  // each channel keeps the width of its strongest response.
  std::vector<double> best(static_cast<std::size_t>(n), kNaN), bestSigma(static_cast<std::size_t>(n), 0);
  std::vector<double> kernel;
  for (double sigma = 0.8; sigma < 30; sigma *= 1.4) {
    for (int ch = y.first; ch <= y.last(); ++ch) {
      const double z = correlation(y, ch, sigma, kernel);
      const std::size_t i = static_cast<std::size_t>(ch - y.first);
      if (std::isfinite(z) && !(z <= best[i])) {
        best[i] = z;
        bestSigma[i] = sigma;
      }
    }
  }
  // Strong peaks only: their widths are known to a few per cent.
  constexpr double kStrong = 10;
  std::vector<Candidate> strong = localMaxima(best, y.first, y.first, y.last(), kStrong);
  for (Candidate& c : strong) c.sigma = bestSigma[static_cast<std::size_t>(std::lround(c.centroid) - y.first)];
  std::sort(strong.begin(), strong.end(), [](const Candidate& a, const Candidate& b) { return a.z > b.z; });
  if (strong.size() > 60) strong.resize(60);

  std::vector<double> xs, s2, w;
  for (const Candidate& c : strong) {
    // A doublet fitted as one peak leaves a chi-square far above 1 at these
    // counts; what slips through is left out by the robust line below.
    // The trial width with the strongest response is only a start (for a
    // strong peak a wider kernel wins): fit, and fit again over a window
    // made from the fitted width until the width stays.
    MultipletResult f;
    double sigma = c.sigma, centroid = c.centroid;
    for (int round = 0; round < 6; ++round) {
      MultipletInput in;
      in.counts = counts;
      in.firstChannel = firstChannel;
      in.lo = std::max(y.first, static_cast<int>(std::floor(centroid - 5 * sigma)));
      in.hi = std::min(y.last(), static_cast<int>(std::ceil(centroid + 5 * sigma)));
      in.centroids = {centroid};
      in.width = WidthFunction::quadrature(sigma * sigma, 0);
      in.widthPrior = 0;
      f = fitMultiplet(in);
      if (!f.converged) break;
      const double change = f.widthScale;
      sigma = f.peaks[0].sigma;
      centroid = f.peaks[0].centroid;
      if (std::fabs(change - 1) < 0.02) break;
    }
    if (!f.converged || f.redChi2() > 5) continue;
    const MultipletPeak& pk = f.peaks[0];
    if (!(pk.area > 20 * pk.areaUnc) || !(pk.sigma > 0.3) || !(pk.sigmaUnc > 0)) continue;
    // Two candidates of one peak give it once.
    if (std::any_of(xs.begin(), xs.end(), [&](double x) { return std::fabs(x - pk.centroid) < pk.sigma; }))
      continue;
    xs.push_back(pk.centroid);
    s2.push_back(pk.sigma * pk.sigma);
    // A floor of 3 % on the width: a Gaussian is not every peak's exact shape.
    const double us2 = std::hypot(2 * pk.sigma * pk.sigmaUnc, 0.06 * pk.sigma * pk.sigma);
    w.push_back(1 / (us2 * us2));
  }
  if (xs.empty()) {
    est.why = kSearchNoWidth;
    return est;
  }
  // A line sigma^2 = a + b ch with b >= 0 (a detector's line width never
  // shrinks with energy; a falling line comes from broad low-energy peaks,
  // X-rays among them): fitted, the point furthest off left out while it
  // lies more than four standard deviations off, fitted again.
  std::vector<bool> use(xs.size(), true);
  double a = 0, b = 0;
  for (;;) {
    if (!lineFit(xs, s2, w, use, a, b)) break;
    if (b < 0) {
      double sw = 0, sy = 0;
      for (std::size_t i = 0; i < xs.size(); ++i)
        if (use[i]) {
          sw += w[i];
          sy += w[i] * s2[i];
        }
      a = sy / sw;
      b = 0;
    }
    std::size_t worst = xs.size();
    double worstR = 4;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      if (!use[i]) continue;
      const double r = std::fabs(s2[i] - (a + b * xs[i])) * std::sqrt(w[i]);
      if (r > worstR) {
        worstR = r;
        worst = i;
      }
    }
    if (worst == xs.size() || std::count(use.begin(), use.end(), true) <= 2) break;
    use[worst] = false;
  }
  est.width = WidthFunction::quadrature(a, b);
  est.singlets = static_cast<int>(std::count(use.begin(), use.end(), true));
  est.ok = std::isfinite(a) && std::isfinite(b) && a + b * y.first > 0;
  if (!est.ok) est.why = kSearchNoWidth;
  return est;
}

PeakSearchResult searchPeaks(std::span<const std::int32_t> counts, int firstChannel,
                             const PeakSearchOptions& options) {
  PeakSearchResult res;
  const Counts y{counts, firstChannel};
  if (!(options.alpha > 0 && options.alpha <= 0.5)) {
    res.why = kSearchAlpha;
    return res;
  }
  if (counts.empty()) {
    res.why = kSearchEmpty;
    return res;
  }
  for (std::int32_t c : counts)
    if (c < 0) {
      res.why = kSearchNegative;
      return res;
    }
  int lo = options.lo, hi = options.hi;
  if (lo == 0 && hi == 0) {
    lo = y.first;
    hi = y.last();
  }
  if (lo > hi || hi < y.first || lo > y.last()) {
    res.why = kSearchRange;
    return res;
  }
  lo = std::max(lo, y.first);
  hi = std::min(hi, y.last());

  if (options.width) {
    res.width = *options.width;
  } else {
    const WidthEstimate est = estimateWidth(counts, firstChannel);
    if (!est.ok) {
      res.why = est.why;
      return res;
    }
    res.width = est.width;
    res.widthEstimated = true;
  }
  for (int ch = lo; ch <= hi; ++ch)
    if (!std::isfinite(res.width.sigmaAt(ch))) {
      res.why = kSearchBadWidth;
      return res;
    }
  const double k = normalQuantile(options.alpha);
  res.ok = true;

  // Saturated channels: a run of three or more at the spectrum's largest
  // count. A peak whose counts reach one has lost its top; its area is not
  // a number to stand behind.
  // Judged channel by channel where a peak lies, so that a search over a
  // narrow window does not walk the whole spectrum.
  const std::int32_t top = *std::max_element(counts.begin(), counts.end());
  const auto saturated = [&](std::size_t i) {
    if (top <= 0 || counts[i] != top) return false;
    std::size_t run = 1;
    for (std::size_t m = i; m > 0 && run < 3 && counts[m - 1] == top; --m) ++run;
    for (std::size_t m = i + 1; m < counts.size() && run < 3 && counts[m] == top; ++m) ++run;
    return run >= 3;
  };
  const auto touchesSaturated = [&](double centroid, double sigma) {
    const PeakRegion reg = netAreaRegion(centroid, sigma);
    for (int ch = std::max(static_cast<int>(reg.lo), y.first); ch <= std::min(static_cast<int>(reg.hi), y.last()); ++ch)
      if (saturated(static_cast<std::size_t>(ch - y.first))) return true;
    return false;
  };

  // Candidates: the correlation over the window and a channel either side.
  const int zFirst = std::max(y.first, lo - 1), zLast = std::min(y.last(), hi + 1);
  std::vector<double> z(static_cast<std::size_t>(zLast - zFirst + 1), kNaN);
  std::vector<double> kernel;
  for (int ch = zFirst; ch <= zLast; ++ch)
    z[static_cast<std::size_t>(ch - zFirst)] = correlation(y, ch, res.width.sigmaAt(ch), kernel);
  std::vector<Candidate> cand = localMaxima(z, zFirst, lo, hi, kCandidateSignificance);
  for (Candidate& c : cand) c.sigma = res.width.sigmaAt(c.centroid);

  // Regions.
  std::vector<std::vector<double>> groups;
  for (std::size_t i = 0; i < cand.size(); ++i) {
    if (i > 0 && cand[i].centroid - cand[i - 1].centroid <
                     kRegionSigmas * 0.5 * (cand[i].sigma + cand[i - 1].sigma))
      groups.back().push_back(cand[i].centroid);
    else
      groups.push_back({cand[i].centroid});
  }

  for (std::vector<double>& group : groups) {
    MultipletResult fit;
    if (!fitRegion(group, res.width, counts, firstChannel, k, fit)) continue;
    const int region = static_cast<int>(res.regions.size());
    for (std::size_t j = 0; j < fit.peaks.size(); ++j) {
      const MultipletPeak& pk = fit.peaks[j];
      FoundPeak fp;
      fp.centroid = pk.centroid;
      fp.centroidUnc = pk.centroidUnc;
      fp.area = pk.area;
      fp.areaUnc = pk.areaUnc;
      fp.sigma = pk.sigma;
      fp.sigmaUnc = pk.sigmaUnc;
      fp.continuum = subtractedCounts(fit, j, y);
      fp.decisionThreshold = decisionThreshold(fp.continuum, k);
      fp.significant = fit.converged && pk.area > fp.decisionThreshold &&
                       !touchesSaturated(pk.centroid, pk.sigma);
      fp.region = region;
      if (pk.centroid < lo || pk.centroid > hi) continue;
      res.peaks.push_back(fp);
    }
    res.regions.push_back(std::move(fit));
  }
  std::sort(res.peaks.begin(), res.peaks.end(),
            [](const FoundPeak& a, const FoundPeak& b) { return a.centroid < b.centroid; });
  return res;
}

}  // namespace spk
