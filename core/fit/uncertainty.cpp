#include "core/fit/uncertainty.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/fit/minimiser.h"
#include "core/session/session.h"

namespace spk {

namespace {

constexpr double kSqrtTwoPi = 2.50662827;  // the fit model's own constant

// Model value and derivatives d/da1..d/da5 at x (index 0 unused).
double modelAt(const std::array<double, 6>& a, double x, std::array<double, 6>& d) {
  const double t = (x - a[3]) / a[2];
  const double g = std::exp(-0.5 * t * t) / (kSqrtTwoPi * a[2]);
  const double peak = a[1] * g;
  d[1] = g;
  d[2] = (t * t - 1) * peak / a[2];
  d[3] = t * peak / a[2];
  d[4] = x;
  d[5] = 1;
  return a[5] + a[4] * x + peak;
}

// Inverse of the p x p matrix m (row-major) by Gauss-Jordan elimination with
// partial pivoting; false when a pivot vanishes.
bool invert(std::vector<double>& m, int p) {
  std::vector<double> inv(static_cast<std::size_t>(p * p), 0.0);
  for (int i = 0; i < p; ++i) inv[static_cast<std::size_t>(i * p + i)] = 1;
  auto at = [p](std::vector<double>& v, int r, int c) -> double& {
    return v[static_cast<std::size_t>(r * p + c)];
  };
  for (int c = 0; c < p; ++c) {
    int piv = c;
    for (int r = c + 1; r < p; ++r)
      if (std::fabs(at(m, r, c)) > std::fabs(at(m, piv, c))) piv = r;
    const double d = at(m, piv, c);
    if (!(std::fabs(d) > 0) || !std::isfinite(d)) return false;
    for (int k = 0; k < p; ++k) {
      std::swap(at(m, c, k), at(m, piv, k));
      std::swap(at(inv, c, k), at(inv, piv, k));
    }
    for (int k = 0; k < p; ++k) {
      at(m, c, k) /= d;
      at(inv, c, k) /= d;
    }
    for (int r = 0; r < p; ++r) {
      if (r == c) continue;
      const double f = at(m, r, c);
      if (f == 0) continue;
      for (int k = 0; k < p; ++k) {
        at(m, r, k) -= f * at(m, c, k);
        at(inv, r, k) -= f * at(inv, c, k);
      }
    }
  }
  m.swap(inv);
  return true;
}

}  // namespace

PeakUncertainty peakUncertainty(const std::array<double, 6>& par, const std::array<bool, 6>& isFree,
                                const double* x, const double* y, int n) {
  PeakUncertainty u;
  int freeIdx[5];
  int p = 0;
  for (int k = 1; k <= 5; ++k)
    if (isFree[static_cast<std::size_t>(k)]) freeIdx[p++] = k;
  for (int k = 1; k <= 5; ++k)
    if (!std::isfinite(par[static_cast<std::size_t>(k)])) return u;
  if (p == 0 || n <= p || par[2] == 0) return u;

  // A = J^T J and B = J^T V J over the free parameters; s2 from the residuals.
  const std::size_t pp = static_cast<std::size_t>(p * p);
  std::vector<double> A(pp, 0.0), B(pp, 0.0);
  std::array<double, 6> d{};
  double chi2 = 0;
  for (int i = 0; i < n; ++i) {
    const double m = modelAt(par, x[i], d);
    const double v = std::max(m, 1.0);
    const double r = y[i] - m;
    chi2 += r * r / v;
    // Both matrices are symmetric (d_j d_k is d_k d_j to the bit): the upper
    // triangle is summed here and mirrored below.
    for (int j = 0; j < p; ++j)
      for (int k = j; k < p; ++k) {
        const double jk = d[static_cast<std::size_t>(freeIdx[j])] *
                          d[static_cast<std::size_t>(freeIdx[k])];
        A[static_cast<std::size_t>(j * p + k)] += jk;
        B[static_cast<std::size_t>(j * p + k)] += v * jk;
      }
  }
  for (int j = 0; j < p; ++j)
    for (int k = 0; k < j; ++k) {
      A[static_cast<std::size_t>(j * p + k)] = A[static_cast<std::size_t>(k * p + j)];
      B[static_cast<std::size_t>(j * p + k)] = B[static_cast<std::size_t>(k * p + j)];
    }
  if (!invert(A, p)) return u;

  // C = A^-1 B A^-1, only its diagonal is needed.
  std::vector<double> AB(pp, 0.0);
  for (int r = 0; r < p; ++r)
    for (int c = 0; c < p; ++c) {
      double sum = 0;
      for (int k = 0; k < p; ++k)
        sum += A[static_cast<std::size_t>(r * p + k)] * B[static_cast<std::size_t>(k * p + c)];
      AB[static_cast<std::size_t>(r * p + c)] = sum;
    }
  u.redChi2Poisson = chi2 / (n - p);
  u.scale = std::max(1.0, u.redChi2Poisson);
  double out[6] = {};
  for (int j = 0; j < p; ++j) {
    double cjj = 0;
    for (int k = 0; k < p; ++k)
      cjj += AB[static_cast<std::size_t>(j * p + k)] * A[static_cast<std::size_t>(k * p + j)];
    out[freeIdx[j]] = std::sqrt(std::max(0.0, cjj) * u.scale);
  }
  u.area = out[1];
  u.sigma = out[2];
  u.centroid = out[3];
  u.valid = std::isfinite(u.area) && std::isfinite(u.sigma) && std::isfinite(u.centroid) &&
            std::isfinite(u.scale);
  if (!u.valid) u = PeakUncertainty{};
  return u;
}

PeakUncertainty peakUncertaintyOf(const Session& s, int lo, int hi) {
  if (lo < 0 || hi < lo || static_cast<std::size_t>(hi) >= s.spectrumCounts.size() ||
      hi - lo + 1 > kMaxFitPoints)
    return {};
  std::vector<double> x, y;
  for (int ch = lo; ch <= hi; ++ch) {
    x.push_back(ch);
    y.push_back(s.spectrumCounts[static_cast<std::size_t>(ch)]);
  }
  std::array<double, 6> par{};
  std::array<bool, 6> isFree{};
  for (std::size_t k = 1; k <= 5; ++k) {
    par[k] = s.fitPar[k];
    isFree[k] = s.paramFree[k] == 1;
  }
  return peakUncertainty(par, isFree, x.data(), y.data(), static_cast<int>(x.size()));
}

double energyUncertainty(const Session& s, double centroid, double centroidUnc) {
  return std::fabs(s.aa + 2 * s.cc * centroid) * centroidUnc;
}

}  // namespace spk
