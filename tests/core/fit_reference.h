#pragma once
// The peak fit written the plain way, step by step as the algorithm reads:
// the model through fitPar/fitDeriv, the normal matrix rebuilt from scratch
// every iteration, every trial a full pass, vectors for the data. It is the
// yardstick for the restructured fit in core/fit/minimiser.cpp, which must
// give the same parameters, errors, chi-square, stop code and iteration
// count. The arithmetic-fault checks sit at the same places in both.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/fit/minimiser.h"
#include "core/session/session.h"

namespace spk::reference {

inline double model(Session& s, double x) {
  if (s.fitPar[2] == 0.0) s.fitPar[2] = 1.0;
  const double a1 = s.fitPar[1], a2 = s.fitPar[2], a3 = s.fitPar[3], a4 = s.fitPar[4],
               a5 = s.fitPar[5];
  const double t = (x - a3) / a2;
  const double g = std::exp(-0.5 * t * t) / (2.50662827 * a2);
  const double peak = a1 * g;
  const double value = a5 + (a4 * x + peak);
  s.fitDeriv[1] = g;
  s.fitDeriv[2] = (t * t - 1) * peak / a2;
  s.fitDeriv[3] = t * peak / a2;
  s.fitDeriv[4] = x;
  s.fitDeriv[5] = 1.0;
  return value;
}

// M[column][row], rows 1..q, columns 1..q+1.
using Matrix = std::vector<std::vector<double>>;

inline void solve(int p, int q, Matrix& M, int mode, int& singular) {
  if (mode == 1) {
    for (int k = 1; k <= q - 1; ++k) {
      if (M[k][k] == 0.0) {
        singular = 1;
        return;
      }
      double f = 1 / M[k][k];
      for (int i = k + 1; i <= q; ++i) {
        double m = M[k][i] * f;
        for (int j = k + 1; j <= p; ++j) M[j][i] = M[j][i] - m * M[j][k];
        M[k][i] = m;
      }
    }
    if (M[q][q] == 0.0) {
      singular = 1;
      return;
    }
  } else {
    for (int i = 2; i <= q; ++i) {
      double sum = 0;
      for (int j = 1; j <= i - 1; ++j) sum = sum + M[j][i] * M[p][j];
      M[p][i] = M[p][i] - sum;
    }
  }
  M[p][q] = M[p][q] / M[q][q];
  for (int i = q - 1; i >= 1; --i) {
    double sum = 0;
    for (int j = i + 1; j <= q; ++j) sum = sum + M[j][i] * M[p][j];
    M[p][i] = (M[p][i] - sum) / M[i][i];
  }
}

inline void fitWindow(Session& s, int lo, int hi, double& redChi2, int& status, int& iterations) {
  const int n = hi - lo + 1;
  std::vector<double> x(n + 1), y(n + 1), w(n + 1);
  for (int i = 1; i <= n; ++i) {
    x[i] = lo - 1 + i;
    y[i] = s.spectrumCounts[lo - 1 + i];
    w[i] = countSigma(s.spectrumCounts[lo - 1 + i]);
  }
  std::vector<int> freeList(21);
  int nFree = 0;
  for (int k = 1; k <= 5; ++k)
    if (s.paramFree[k] == 1) freeList[++nFree] = k;
  std::vector<double> stepLimit(21, 0.0);
  const int maxIter = 30;
  const double eps = 0.001 * std::sqrt(double(nFree));

  // ---- the iteration
  status = 1;
  iterations = 0;
  const int p = nFree + 1;
  Matrix M(22, std::vector<double>(21, 0.0));
  std::vector<double> delta(21), saved(6);
  bool fault = false;
  bool singularStop = false;
  while (status < 2) {
    for (auto& col : M) std::fill(col.begin(), col.end(), 0.0);
    double chi2 = 0;
    for (int i = 1; i <= n; ++i) {
      double m = model(s, x[i]);
      double r = m - y[i];
      chi2 = chi2 + r * r;
      for (int j = 1; j <= nFree; ++j) {
        double dj = s.fitDeriv[freeList[j]];
        M[p][j] = M[p][j] - dj * r;
        for (int k = 1; k <= j; ++k) M[j][k] = M[j][k] + dj * s.fitDeriv[freeList[k]];
      }
    }
    for (int j = 1; j <= nFree; ++j)
      for (int k = 1; k < j; ++k) M[k][j] = M[j][k];
    bool finite = std::isfinite(chi2);
    for (int row = 1; row <= nFree; ++row)
      for (int col = 1; col <= p; ++col)
        if (!std::isfinite(M[col][row])) finite = false;
    if (!finite) {
      fault = true;
      break;
    }
    int singular = 0;
    solve(p, nFree, M, 1, singular);
    if (singular) {
      status = 3;
      s.ui().message("nullával osztott, változtass a paramétereken", Buttons::Ok);
      singularStop = true;
      break;
    }
    for (int j = 1; j <= nFree; ++j) {
      delta[j] = M[p][j];
      if (!std::isfinite(delta[j])) fault = true;
    }
    if (fault) break;
    for (int k = 1; k <= 5; ++k) saved[k] = s.fitPar[k];
    double factor = 1;
    for (int j = 1; j <= nFree; ++j) {
      double L = stepLimit[freeList[j]];
      if (L == 0) continue;
      double change = L > 0 ? std::fabs(delta[j] * factor / s.fitPar[freeList[j]])
                            : std::fabs(delta[j] * factor);
      double allowed = L > 0 ? L : -L;
      if (change > allowed) factor = allowed * factor / change;
    }
    int trial = 1;
    double newChi2 = chi2 + 2.0;
    while (trial <= 8 && newChi2 > chi2) {
      factor = factor / trial;
      for (int j = 1; j <= nFree; ++j)
        s.fitPar[freeList[j]] = saved[freeList[j]] + factor * delta[j];
      if (s.fitPar[1] <= 0) s.fitPar[1] = saved[1] / 1.1;
      bool usable = s.fitPar[2] != 0.0;
      for (int k = 1; k <= 5; ++k)
        if (!std::isfinite(s.fitPar[k])) usable = false;
      if (!usable) {
        fault = true;
        break;
      }
      newChi2 = 0;
      for (int i = 1; i <= n; ++i) {
        double r = model(s, x[i]) - y[i];
        newChi2 = newChi2 + r * r;
      }
      if (!std::isfinite(newChi2)) {
        fault = true;
        break;
      }
      trial = trial + 1;
    }
    if (fault) {
      for (int k = 1; k <= 5; ++k) s.fitPar[k] = saved[k];
      break;
    }
    double rel = 0;
    if (chi2 <= newChi2) {
      for (int k = 1; k <= 5; ++k) s.fitPar[k] = saved[k];
      status = 3;
    } else {
      rel = (chi2 - newChi2) / newChi2;
      chi2 = newChi2;
      bool all = true;
      for (int j = 1; j <= nFree; ++j)
        if (!(std::fabs(delta[j]) <= eps * s.fitPar[freeList[j]])) all = false;
      if (all) status = 2;
    }
    if (status < 2 && rel <= 0.001 * eps) status = 4;
    if (status < 2 && iterations >= maxIter) status = 5;
    iterations = iterations + 1;
  }
  if (fault) status = kArithmeticFault;
  if (!fault && !singularStop) {
    for (int k = 1; k <= 5; ++k) s.fitDeriv[k] = 0;
    for (int j = 1; j <= nFree; ++j) {
      for (int row = 1; row <= nFree; ++row) M[p][row] = 0;
      M[p][j] = 1;
      int singular = 0;
      solve(p, nFree, M, 2, singular);
      s.fitErr[freeList[j]] = std::sqrt(std::fabs(M[p][j]));
    }
  }

  // ---- weighted reduced chi-square
  double sum = 0;
  for (int i = 1; i <= n; ++i) {
    double r = model(s, x[i]) - y[i];
    sum = sum + r * r / (w[i] * w[i]);
  }
  redChi2 = sum / (n - 5);
  if (!std::isfinite(redChi2)) redChi2 = std::numeric_limits<double>::infinity();
}

}  // namespace spk::reference
