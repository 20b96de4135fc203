#include "core/peaksearch/multiplet_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace spk {

namespace {

constexpr double kSqrt2Pi = 2.5066282746310002;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The width scale stays within these bounds: a peak three times narrower or
// wider than the width function says is not the peak the region was made for.
constexpr double kScaleMin = 0.3, kScaleMax = 3.0;

// A small dense symmetric system, row-major.
struct Dense {
  int n = 0;
  std::vector<double> v;
  explicit Dense(int size) : n(size), v(static_cast<std::size_t>(size) * size, 0.0) {}
  double& operator()(int r, int c) { return v[static_cast<std::size_t>(r) * n + c]; }
  double operator()(int r, int c) const { return v[static_cast<std::size_t>(r) * n + c]; }
};

// Cholesky factor in place (lower triangle); false when not positive definite.
bool cholesky(Dense& a) {
  for (int j = 0; j < a.n; ++j) {
    double d = a(j, j);
    for (int k = 0; k < j; ++k) d -= a(j, k) * a(j, k);
    if (!(d > 0) || !std::isfinite(d)) return false;
    const double l = std::sqrt(d);
    a(j, j) = l;
    for (int i = j + 1; i < a.n; ++i) {
      double s = a(i, j);
      for (int k = 0; k < j; ++k) s -= a(i, k) * a(j, k);
      a(i, j) = s / l;
    }
  }
  return true;
}

void choleskySolve(const Dense& l, std::vector<double>& b) {
  const int n = l.n;
  for (int i = 0; i < n; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= l(i, k) * b[k];
    b[i] = s / l(i, i);
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int k = i + 1; k < n; ++k) s -= l(k, i) * b[k];
    b[i] = s / l(i, i);
  }
}

// Parameters: 0 b0, 1 b1, 2 width scale, then area and centroid of each peak.
constexpr int kFixed = 3;
inline int areaIndex(std::size_t k) { return kFixed + 2 * static_cast<int>(k); }

class Problem {
 public:
  Problem(const MultipletInput& in, std::vector<double> base)
      : base_(std::move(base)), lo_(in.lo), hi_(in.hi), xm_(0.5 * (in.lo + in.hi)) {
    for (int ch = in.lo; ch <= in.hi; ++ch) {
      const std::int32_t c = in.counts[static_cast<std::size_t>(ch - in.firstChannel)];
      y_.push_back(std::max<std::int32_t>(c, 0));
    }
    tau_ = in.widthPrior;
    for (std::size_t k = 0; k < base_.size(); ++k) {
      const double reach = in.centroidReach * base_[k];
      lowC_.push_back(std::max(static_cast<double>(lo_), in.centroids[k] - reach));
      highC_.push_back(std::min(static_cast<double>(hi_), in.centroids[k] + reach));
    }
  }
  int points() const { return static_cast<int>(y_.size()); }
  int params() const { return kFixed + 2 * static_cast<int>(base_.size()); }
  double xm() const { return xm_; }
  const std::vector<double>& y() const { return y_; }
  double tau() const { return tau_; }

  // Model values; with jac, the Jacobian row-major points x params.
  void evaluate(const std::vector<double>& p, std::vector<double>& m, std::vector<double>* jac) const {
    const int n = points(), np = params();
    m.assign(static_cast<std::size_t>(n), 0.0);
    if (jac) jac->assign(static_cast<std::size_t>(n) * np, 0.0);
    for (int i = 0; i < n; ++i) {
      const double x = lo_ + i;
      double v = p[0] + p[1] * (x - xm_);
      double* row = jac ? jac->data() + static_cast<std::size_t>(i) * np : nullptr;
      if (row) {
        row[0] = 1;
        row[1] = x - xm_;
      }
      for (std::size_t k = 0; k < base_.size(); ++k) {
        const int ia = areaIndex(k);
        const double sigma = p[2] * base_[k];
        const double t = (x - p[ia + 1]) / sigma;
        if (std::fabs(t) > 12) continue;
        const double g = std::exp(-0.5 * t * t) / (kSqrt2Pi * sigma);
        v += p[ia] * g;
        if (row) {
          row[ia] = g;
          row[ia + 1] = p[ia] * g * t / sigma;
          row[2] += p[ia] * g * (t * t - 1) / sigma * base_[k];
        }
      }
      m[static_cast<std::size_t>(i)] = v;
    }
  }

  // The deviance with the prior's term; +inf where the model is not positive
  // or not a number.
  double objective(const std::vector<double>& p, const std::vector<double>& m) const {
    double d = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
      const double mi = m[i];
      if (!(mi > 0) || !std::isfinite(mi)) return kInf;
      const double yi = y_[i];
      d += mi - yi;
      if (yi > 0) d += yi * std::log(yi / mi);
    }
    d *= 2;
    if (tau_ > 0) d += (p[2] - 1) * (p[2] - 1) / (tau_ * tau_);
    return d;
  }

  void project(std::vector<double>& p) const {
    p[2] = std::clamp(p[2], kScaleMin, kScaleMax);
    for (std::size_t k = 0; k < base_.size(); ++k) {
      const int ia = areaIndex(k);
      p[ia] = std::max(p[ia], 0.0);
      p[ia + 1] = std::clamp(p[ia + 1], lowC_[k], highC_[k]);
    }
  }

  // Fisher information H and the gradient g = -dD/dp / 2 at p.
  void normal(const std::vector<double>& p, const std::vector<double>& m,
              const std::vector<double>& jac, Dense& h, std::vector<double>& g) const {
    const int n = points(), np = params();
    std::fill(h.v.begin(), h.v.end(), 0.0);
    g.assign(static_cast<std::size_t>(np), 0.0);
    for (int i = 0; i < n; ++i) {
      const double mi = std::max(m[static_cast<std::size_t>(i)], 1e-12);
      const double w = 1 / mi;
      const double r = y_[static_cast<std::size_t>(i)] / mi - 1;
      const double* row = jac.data() + static_cast<std::size_t>(i) * np;
      for (int a = 0; a < np; ++a) {
        if (row[a] == 0) continue;
        g[static_cast<std::size_t>(a)] += row[a] * r;
        const double wa = w * row[a];
        for (int b = 0; b <= a; ++b) h(a, b) += wa * row[b];
      }
    }
    for (int a = 0; a < np; ++a)
      for (int b = 0; b < a; ++b) h(b, a) = h(a, b);
    if (tau_ > 0) {
      h(2, 2) += 1 / (tau_ * tau_);
      g[2] -= (p[2] - 1) / (tau_ * tau_);
    }
  }

 private:
  std::vector<double> base_;
  std::vector<double> lowC_, highC_;
  std::vector<double> y_;
  int lo_, hi_;
  double xm_;
  double tau_ = 0;
};

}  // namespace

double WidthFunction::sigmaAt(double ch) const {
  double s = kNaN;
  if (form == Form::Quadrature) {
    const double s2 = a + b * ch;
    if (s2 > 0) s = std::sqrt(s2);
  } else {
    const double e = cal.energyOf(ch);
    const double sk = static_cast<double>(cal.widthSlope) * e + static_cast<double>(cal.widthConst);
    const double slope = cal.slopeAt(ch);
    if (slope != 0) s = sk / std::fabs(slope);
  }
  return (std::isfinite(s) && s > 0) ? s : kNaN;
}

WidthFunction WidthFunction::fromCalibration(const Calibration& c) {
  WidthFunction w;
  w.form = Form::Calibration;
  w.cal = c;
  return w;
}

WidthFunction WidthFunction::quadrature(double a, double b) {
  WidthFunction w;
  w.form = Form::Quadrature;
  w.a = a;
  w.b = b;
  return w;
}

double MultipletResult::peakValue(std::size_t k, double x) const {
  const MultipletPeak& pk = peaks[k];
  if (!(pk.sigma > 0)) return 0;
  const double t = (x - pk.centroid) / pk.sigma;
  return pk.area * std::exp(-0.5 * t * t) / (kSqrt2Pi * pk.sigma);
}

double MultipletResult::model(double x) const {
  double v = background(x);
  for (std::size_t k = 0; k < peaks.size(); ++k) v += peakValue(k, x);
  return v;
}

MultipletResult fitMultiplet(const MultipletInput& in) {
  MultipletResult r;
  r.lo = in.lo;
  r.hi = in.hi;
  r.xm = 0.5 * (in.lo + in.hi);
  const int last = in.firstChannel + static_cast<int>(in.counts.size()) - 1;
  const int npk = static_cast<int>(in.centroids.size());
  if (npk == 0 || in.lo < in.firstChannel || in.hi > last || in.hi - in.lo + 1 < 2 * (kFixed + 2 * npk))
    return r;
  std::vector<double> base;
  for (double c : in.centroids) {
    if (!(c >= in.lo && c <= in.hi)) return r;
    const double w = in.width.sigmaAt(c);
    if (!std::isfinite(w)) return r;
    base.push_back(w);
  }
  Problem prob(in, base);
  const int n = prob.points(), np = prob.params();
  const std::vector<double>& y = prob.y();

  // Start: a straight line through the means of the first and last few
  // channels, each peak's height above it at its centroid.
  const int edge = std::max(1, std::min(3, n / 6));
  double left = 0, right = 0;
  for (int i = 0; i < edge; ++i) {
    left += y[static_cast<std::size_t>(i)];
    right += y[static_cast<std::size_t>(n - 1 - i)];
  }
  left /= edge;
  right /= edge;
  std::vector<double> p(static_cast<std::size_t>(np), 0.0);
  p[1] = (right - left) / std::max(1, n - edge);
  p[0] = 0.5 * (left + right);
  p[2] = 1;
  for (int k = 0; k < npk; ++k) {
    const double c = in.centroids[static_cast<std::size_t>(k)];
    const double above = y[static_cast<std::size_t>(std::lround(c) - in.lo)] - (p[0] + p[1] * (c - r.xm));
    p[static_cast<std::size_t>(areaIndex(static_cast<std::size_t>(k)))] =
        std::max(1.0, above * kSqrt2Pi * base[static_cast<std::size_t>(k)]);
    p[static_cast<std::size_t>(areaIndex(static_cast<std::size_t>(k))) + 1] = c;
  }
  // The background must be positive wherever a channel is, or the likelihood
  // has no value to start from.
  p[0] = std::max(p[0], 0.5 + std::fabs(p[1]) * 0.5 * n);

  std::vector<double> m, jac, g, trial, mt;
  Dense h(np), a(np);
  prob.evaluate(p, m, &jac);
  double d = prob.objective(p, m);
  if (!std::isfinite(d)) return r;
  double lambda = 1e-3;
  bool converged = false;
  int iter = 0;
  for (; iter < in.maxIterations && !converged; ++iter) {
    prob.normal(p, m, jac, h, g);
    bool accepted = false;
    while (!accepted) {
      a = h;
      for (int j = 0; j < np; ++j) a(j, j) = h(j, j) * (1 + lambda) + 1e-12;
      std::vector<double> step = g;
      if (!cholesky(a)) {
        lambda *= 10;
        if (lambda > 1e12) break;
        continue;
      }
      choleskySolve(a, step);
      trial = p;
      for (int j = 0; j < np; ++j) trial[static_cast<std::size_t>(j)] += step[static_cast<std::size_t>(j)];
      prob.project(trial);
      prob.evaluate(trial, mt, nullptr);
      const double dt = prob.objective(trial, mt);
      if (dt <= d) {
        const double gain = d - dt;
        p = trial;
        d = dt;
        lambda = std::max(lambda / 10, 1e-9);
        accepted = true;
        // The deviance is a chi-square: a gain far below one unit moves no
        // parameter by a visible fraction of its uncertainty.
        if (gain <= 1e-7 + 1e-12 * d) converged = true;
      } else {
        lambda *= 10;
        if (lambda > 1e12) break;
      }
    }
    if (!accepted) {
      // No step lowers the deviance: converged when the Gauss-Newton step
      // itself predicts no gain worth having.
      Dense l = h;
      std::vector<double> step = g;
      if (cholesky(l)) {
        choleskySolve(l, step);
        double predicted = 0;
        for (int j = 0; j < np; ++j) predicted += step[static_cast<std::size_t>(j)] * g[static_cast<std::size_t>(j)];
        converged = predicted >= 0 && predicted < 1e-5;
      }
      break;
    }
    prob.evaluate(p, m, &jac);
  }
  r.iterations = iter;
  r.b0 = p[0];
  r.b1 = p[1];
  r.widthScale = p[2];
  r.baseSigma = base;
  r.deviance = d;
  prob.evaluate(p, m, &jac);
  double chi2 = 0;
  for (int i = 0; i < n; ++i) {
    const double mi = m[static_cast<std::size_t>(i)];
    const double dv = y[static_cast<std::size_t>(i)] - mi;
    chi2 += dv * dv / std::max(mi, 1.0);
  }
  r.chi2 = chi2;
  r.dof = n - np;
  for (int k = 0; k < npk; ++k) {
    MultipletPeak pk;
    const int ia = areaIndex(static_cast<std::size_t>(k));
    pk.area = p[static_cast<std::size_t>(ia)];
    pk.centroid = p[static_cast<std::size_t>(ia) + 1];
    pk.sigma = p[2] * base[static_cast<std::size_t>(k)];
    pk.areaUnc = pk.centroidUnc = pk.sigmaUnc = kNaN;
    r.peaks.push_back(pk);
  }
  r.widthScaleUnc = r.totalAreaUnc = kNaN;
  if (!converged || !std::isfinite(d)) return r;

  // Covariance: the inverse Fisher information, column by column.
  prob.normal(p, m, jac, h, g);
  Dense l = h;
  if (!cholesky(l)) return r;
  std::vector<double> var(static_cast<std::size_t>(np));
  for (int j = 0; j < np; ++j) {
    std::vector<double> e(static_cast<std::size_t>(np), 0.0);
    e[static_cast<std::size_t>(j)] = 1;
    choleskySolve(l, e);
    var[static_cast<std::size_t>(j)] = e[static_cast<std::size_t>(j)];
  }
  // The sum of the areas: its variance s' H^-1 s, s one at every area. Close
  // peaks' areas are anticorrelated, so it is less than the sum of theirs.
  std::vector<double> sum(static_cast<std::size_t>(np), 0.0);
  for (int k = 0; k < npk; ++k) sum[static_cast<std::size_t>(areaIndex(static_cast<std::size_t>(k)))] = 1;
  std::vector<double> x = sum;
  choleskySolve(l, x);
  double sumVar = 0;
  for (int j = 0; j < np; ++j) sumVar += sum[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j)];
  const double scale = r.dof > 0 ? std::max(1.0, chi2 / r.dof) : 1.0;
  r.converged = true;
  r.totalAreaUnc = std::sqrt(std::max(0.0, sumVar) * scale);
  r.widthScaleUnc = std::sqrt(var[2] * scale);
  for (int k = 0; k < npk; ++k) {
    const int ia = areaIndex(static_cast<std::size_t>(k));
    MultipletPeak& pk = r.peaks[static_cast<std::size_t>(k)];
    pk.areaUnc = std::sqrt(var[static_cast<std::size_t>(ia)] * scale);
    pk.centroidUnc = std::sqrt(var[static_cast<std::size_t>(ia) + 1] * scale);
    pk.sigmaUnc = r.widthScaleUnc * base[static_cast<std::size_t>(k)];
  }
  return r;
}

}  // namespace spk
