#include "core/fit/minimiser.h"
#include "core/session/session.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace spk {

// Arithmetic faults. The iteration itself has no defence against overflow or
// NaN, so it checks at fixed points and stops with kArithmeticFault, keeping
// the parameters of the last good iteration (its start) and the previous
// errors; no message box (the status text says it):
//   - sum of squares, normal matrix or right-hand side not finite after the
//     matrix pass (for example huge start values);
//   - a step component that is not finite after the solve;
//   - a trial step that makes a parameter non-finite or the sigma exactly 0
//     (the model would divide by it);
//   - a trial sum of squares that is not finite.
// A sigma of exactly 0 given as a start value is the documented exception: the
// first model evaluation replaces it by 1.0.

namespace {

// Model parameters a1..a5 of one pass, read once so the pass is branch-free.
struct Params {
  double a1, a2, a3, a4, a5;
};

Params paramsOf(const FitParams& a) { return {a[1], a[2], a[3], a[4], a[5]}; }

// The passes over the points work in blocks: first the Gaussian arguments
// (vectorisable divisions), then the exponentials (library calls, which
// would otherwise force every accumulator out of the registers), then the
// sums. Each sum is still accumulated point after point in increasing order,
// so every value is the same to the bit as in a plain loop over gaussModel.
constexpr int kBlock = 64;

// SPK_VECTOR_SUMS: the matrix pass keeps pairs of sums in GCC/Clang vector
// registers. Without the extension (or with SPEKTRUM_PORTABLE, which CI builds
// and tests against the plain transcription) the same sums run one by one.
#if defined(__GNUC__) && !defined(SPK_PORTABLE)
#define SPK_VECTOR_SUMS 1
#endif

#if SPK_VECTOR_SUMS
// Two doubles in one register (GCC/Clang vector extension), lane-wise IEEE.
typedef double V2 __attribute__((vector_size(16)));
#endif

// t = (x - a3)/a2 and e = exp(-t^2/2) for points b0..b0+m-1.
inline void gaussBlock(const Params& p, const double* x, int m, double* t, double* e) {
  for (int i = 0; i < m; ++i) {
    const double ti = (x[i] - p.a3) / p.a2;
    t[i] = ti;
    e[i] = -0.5 * ti * ti;
  }
  for (int i = 0; i < m; ++i) e[i] = std::exp(e[i]);
}

// The block of points b0.. (at most kBlock, up to n): t and e from
// gaussBlock, then the residuals model - y into res; `each(i, g, peak)` sees
// each point's Gaussian g = e/c and peak a1*g in turn (e[i] may be
// overwritten there). Returns the block's length.
template <class Each>
inline int residualBlock(const Params& p, const double* x, const double* y, double* res, int b0, int n,
                         double c, double* t, double* e, Each each) {
  const int m = n - b0 < kBlock ? n - b0 : kBlock;
  const double* xb = x + b0;
  const double* yb = y + b0;
  double* rb = res + b0;
  gaussBlock(p, xb, m, t, e);
  for (int i = 0; i < m; ++i) {
    const double g = e[i] / c;
    const double peak = p.a1 * g;
    rb[i] = (p.a5 + (p.a4 * xb[i] + peak)) - yb[i];
    each(i, g, peak);
  }
  return m;
}

// Sum of squares only (a trial step that is not the full one); the
// residuals model - y go to res.
double valuePass(const Params& p, const double* x, const double* y, int n, double* res) {
  const double c = kSqrtTwoPi * p.a2;
  double t[kBlock], e[kBlock];
  double chi2 = 0;
  for (int b0 = 0; b0 < n; b0 += kBlock) {
    const int m = residualBlock(p, x, y, res, b0, n, c, t, e, [](int, double, double) {});
    const double* rb = res + b0;
    for (int i = 0; i < m; ++i) chi2 = chi2 + rb[i] * rb[i];
  }
  return chi2;
}

// The parts of the normal matrix that do not depend on the parameters
// (derivatives 4 and 5 are x and 1): sums of x*x, x and 1, accumulated in
// the same order as the full pass would, so the values are identical.
struct ConstantSums {
  double xx = 0, x1 = 0, one = 0;
};

ConstantSums constantSums(const double* x, int n) {
  ConstantSums k;
  for (int i = 0; i < n; ++i) {
    k.xx = k.xx + x[i] * x[i];
    k.x1 = k.x1 + x[i];
    k.one = k.one + 1.0;
  }
  return k;
}

// Sum of squares plus the normal matrix (symmetric, rows and columns 1..5)
// and right-hand side (column 6) when all five parameters are free; the
// residuals go to res. Each element gets the same products as the plain
// loop over fitDeriv (products with the derivative 1 are the other factor
// exactly).
double matrixPass5(const Params& p, const double* x, const double* y, int n, const ConstantSums& k,
                   NormalMatrix& M, double* res) {
  const double c = kSqrtTwoPi * p.a2;
  double t[kBlock], e[kBlock], d2[kBlock], d3[kBlock];
  double chi2 = 0;
#if SPK_VECTOR_SUMS
  V2 r12 = {0, 0}, r34 = {0, 0}, m11_21 = {0, 0}, m31_41 = {0, 0}, m32_42 = {0, 0}, m33_43 = {0, 0},
     m51_52 = {0, 0};
  double r5 = 0, m22 = 0, m53 = 0;
#else
  double r1 = 0, r2 = 0, r3 = 0, r4 = 0, r5 = 0;
  double m11 = 0, m21 = 0, m22 = 0, m31 = 0, m32 = 0, m33 = 0;
  double m41 = 0, m42 = 0, m43 = 0, m51 = 0, m52 = 0, m53 = 0;
#endif
  for (int b0 = 0; b0 < n; b0 += kBlock) {
    const int m = residualBlock(p, x, y, res, b0, n, c, t, e, [&](int i, double g, double peak) {
      e[i] = g;
      d2[i] = (t[i] * t[i] - 1) * peak / p.a2;
      d3[i] = t[i] * peak / p.a2;
    });
    const double* xb = x + b0;
    const double* rb = res + b0;
#if SPK_VECTOR_SUMS
    // Pairs of accumulators share one two-lane register; each lane does
    // exactly the scalar product and sum of its element, in the same order.
    for (int i = 0; i < m; ++i) {
      const double xi = xb[i], r = rb[i], g = e[i], a = d2[i], b = d3[i];
      const V2 ga = {g, a}, bx = {b, xi};
      const V2 rr = {r, r}, gg = {g, g}, aa = {a, a}, bb = {b, b};
      chi2 = chi2 + r * r;
      r12 = r12 - ga * rr;  // r1 - g*r, r2 - a*r
      r34 = r34 - bx * rr;  // r3 - b*r, r4 - xi*r
      r5 = r5 - r;
      m11_21 = m11_21 + ga * gg;  // m11 + g*g, m21 + a*g
      m31_41 = m31_41 + bx * gg;  // m31 + b*g, m41 + xi*g
      m22 = m22 + a * a;
      m32_42 = m32_42 + bx * aa;  // m32 + b*a, m42 + xi*a
      m33_43 = m33_43 + bx * bb;  // m33 + b*b, m43 + xi*b
      m51_52 = m51_52 + ga;       // m51 + g, m52 + a
      m53 = m53 + b;
    }
  }
#else
    for (int i = 0; i < m; ++i) {
      const double xi = xb[i], r = rb[i], g = e[i], a = d2[i], b = d3[i];
      chi2 = chi2 + r * r;
      r1 = r1 - g * r;
      r2 = r2 - a * r;
      r3 = r3 - b * r;
      r4 = r4 - xi * r;
      r5 = r5 - r;
      m11 = m11 + g * g;
      m21 = m21 + a * g;
      m22 = m22 + a * a;
      m31 = m31 + b * g;
      m32 = m32 + b * a;
      m33 = m33 + b * b;
      m41 = m41 + xi * g;
      m42 = m42 + xi * a;
      m43 = m43 + xi * b;
      m51 = m51 + g;
      m52 = m52 + a;
      m53 = m53 + b;
    }
  }
#endif
#if SPK_VECTOR_SUMS
  const double r1 = r12[0], r2 = r12[1], r3 = r34[0], r4 = r34[1];
  const double m11 = m11_21[0], m21 = m11_21[1], m31 = m31_41[0], m41 = m31_41[1];
  const double m32 = m32_42[0], m42 = m32_42[1], m33 = m33_43[0], m43 = m33_43[1];
  const double m51 = m51_52[0], m52 = m51_52[1];
#endif
  M(1, 1) = m11;
  M(2, 1) = M(1, 2) = m21;
  M(2, 2) = m22;
  M(3, 1) = M(1, 3) = m31;
  M(3, 2) = M(2, 3) = m32;
  M(3, 3) = m33;
  M(4, 1) = M(1, 4) = m41;
  M(4, 2) = M(2, 4) = m42;
  M(4, 3) = M(3, 4) = m43;
  M(4, 4) = k.xx;
  M(5, 1) = M(1, 5) = m51;
  M(5, 2) = M(2, 5) = m52;
  M(5, 3) = M(3, 5) = m53;
  M(5, 4) = M(4, 5) = k.x1;
  M(5, 5) = k.one;
  M(6, 1) = r1;
  M(6, 2) = r2;
  M(6, 3) = r3;
  M(6, 4) = r4;
  M(6, 5) = r5;
  return chi2;
}

// The same for any set of free parameters (the vary switches allow it).
double matrixPassAny(const Params& p, const double* x, const double* y, int n, int nFree,
                     const int* freeList, NormalMatrix& M, double* res) {
  const double c = kSqrtTwoPi * p.a2;
  const int rhs = nFree + 1;
  for (int j = 1; j <= nFree; ++j) {
    M(rhs, j) = 0;
    for (int l = 1; l <= j; ++l) M(j, l) = 0;
  }
  double chi2 = 0;
  double d[6];
  for (int i = 0; i < n; ++i) {
    const double xi = x[i];
    const double t = (xi - p.a3) / p.a2;
    const double g = std::exp(-0.5 * t * t) / c;
    const double peak = p.a1 * g;
    const double r = (p.a5 + (p.a4 * xi + peak)) - y[i];
    res[i] = r;
    chi2 = chi2 + r * r;
    d[1] = g;
    d[2] = (t * t - 1) * peak / p.a2;
    d[3] = t * peak / p.a2;
    d[4] = xi;
    d[5] = 1.0;
    for (int j = 1; j <= nFree; ++j) {
      const double dj = d[freeList[j]];
      M(rhs, j) = M(rhs, j) - dj * r;
      for (int l = 1; l <= j; ++l) M(j, l) = M(j, l) + dj * d[freeList[l]];
    }
  }
  for (int j = 1; j <= nFree; ++j)
    for (int l = 1; l < j; ++l) M(l, j) = M(j, l);
  return chi2;
}

bool matrixFinite(const NormalMatrix& M, int nFree) {
  for (int row = 1; row <= nFree; ++row)
    for (int col = 1; col <= nFree + 1; ++col)
      if (!std::isfinite(M(col, row))) return false;
  return true;
}

}  // namespace

bool isConverged(int status) { return status == kConverged || status == kChi2Settled; }

double countSigma(std::int32_t count) {
  // The weight of a negative count is taken from its magnitude, so it stays
  // a positive number instead of the NaN of sqrt(negative).
  const double c = static_cast<double>(count);
  return std::sqrt(c < 0 ? -c : c) + 1;
}

double gaussModelDerivs(Session& s, double x) {
  if (s.fitPar[2] == 0.0) s.fitPar[2] = 1.0;
  const double a1 = s.fitPar[1], a2 = s.fitPar[2], a3 = s.fitPar[3], a4 = s.fitPar[4],
               a5 = s.fitPar[5];
  const double t = (x - a3) / a2;
  const double g = std::exp(-0.5 * t * t) / (kSqrtTwoPi * a2);
  const double peak = a1 * g;
  const double value = a5 + (a4 * x + peak);
  s.fitDeriv[1] = g;
  s.fitDeriv[2] = (t * t - 1) * peak / a2;
  s.fitDeriv[3] = t * peak / a2;
  s.fitDeriv[4] = x;
  s.fitDeriv[5] = 1.0;
  return value;
}

double gaussModel(Session& s, double x) { return gaussModelDerivs(s, x); }

namespace {

// The solver's body; with kP, kQ not 0 the sizes are fixed at compile time
// (all five parameters free) so the loops unroll. Same operations, same
// order, either way.
template <int kP, int kQ>
inline void solveImpl(int nCols, int nRows, NormalMatrix& M, int mode, int& singular) {
  const int p = kP ? kP : nCols, q = kQ ? kQ : nRows;
  if (q < 1) return;
  if (mode == 1) {
    for (int k = 1; k <= q - 1; ++k) {
      if (M(k, k) == 0.0) {
        singular = 1;
        return;
      }
      const double f = 1 / M(k, k);
      for (int i = k + 1; i <= q; ++i) {
        const double m = M(k, i) * f;
        for (int j = k + 1; j <= p; ++j) M(j, i) = M(j, i) - m * M(j, k);
        M(k, i) = m;
      }
    }
    if (M(q, q) == 0.0) {
      singular = 1;
      return;
    }
  } else {
    for (int i = 2; i <= q; ++i) {
      double sum = 0;
      for (int j = 1; j <= i - 1; ++j) sum = sum + M(j, i) * M(p, j);
      M(p, i) = M(p, i) - sum;
    }
  }
  M(p, q) = M(p, q) / M(q, q);
  for (int i = q - 1; i >= 1; --i) {
    double sum = 0;
    for (int j = i + 1; j <= q; ++j) sum = sum + M(j, i) * M(p, j);
    M(p, i) = (M(p, i) - sum) / M(i, i);
  }
}

}  // namespace

void solveLinear(int nCols, int nRows, NormalMatrix& M, int mode, int& singular) {
  if (nCols == 6 && nRows == 5)
    solveImpl<6, 5>(nCols, nRows, M, mode, singular);
  else
    solveImpl<0, 0>(nCols, nRows, M, mode, singular);
}

namespace {

// Diagonal of the inverse from the factors of a mode-1 solveLinear: the
// mode-2 solves for the unit vectors e_1..e_q, all q carried along together.
// Each right-hand side sees exactly the operations of its own mode-2 solve
// in the same order (so the same bits); doing them side by side only lets
// the processor overlap their chains of divisions.
template <int kQ>
void inverseDiagonalImpl(const NormalMatrix& F, int nRows, double* diag) {
  const int q = kQ ? kQ : nRows;
  double b[kFitParams + 1][kFitParams + 1];  // b[j][i]: row i of the solve for e_j
  for (int j = 1; j <= q; ++j)
    for (int i = 1; i <= q; ++i) b[j][i] = i == j ? 1.0 : 0.0;
  for (int i = 2; i <= q; ++i)
    for (int j = 1; j <= q; ++j) {
      double sum = 0;
      for (int l = 1; l <= i - 1; ++l) sum = sum + F(l, i) * b[j][l];
      b[j][i] = b[j][i] - sum;
    }
  for (int j = 1; j <= q; ++j) b[j][q] = b[j][q] / F(q, q);
  for (int i = q - 1; i >= 1; --i)
    for (int j = 1; j <= q; ++j) {
      double sum = 0;
      for (int l = i + 1; l <= q; ++l) sum = sum + F(l, i) * b[j][l];
      b[j][i] = (b[j][i] - sum) / F(i, i);
    }
  for (int j = 1; j <= q; ++j) diag[j] = b[j][j];
}

void inverseDiagonal(const NormalMatrix& F, int q, double* diag) {
  if (q == 5)
    inverseDiagonalImpl<5>(F, q, diag);
  else
    inverseDiagonalImpl<0>(F, q, diag);
}

// The iteration. resA and resB (n doubles each) receive the residuals of the
// passes; the return value points to the residuals model - y at the final
// fitPar (nullptr when no pass was made), so the caller's chi-square needs
// no further exponentials.
const double* iterate(FitParams& par, const double* x, const double* y, int n, int nFree,
                      const int* freeList, const double* stepLimit, int maxIter, double eps,
                      FitSummary& out, double* resA, double* resB) {
  int& status = out.status;
  int& iterations = out.iterations;
  status = kIterating;
  iterations = 0;
  // The first model evaluation turns a start sigma of exactly 0 into 1.0.
  if (par[2] == 0.0) par[2] = 1.0;
  if (nFree < 1) {
    // Nothing to vary: the start values are the answer.
    status = kConverged;
    return nullptr;
  }

  const bool allFive = nFree == 5;
  const ConstantSums konst = allFive ? constantSums(x, n) : ConstantSums{};
  const int rhs = nFree + 1;
  auto matrixPass = [&](NormalMatrix& M, double* res) {
    return allFive ? matrixPass5(paramsOf(par), x, y, n, konst, M, res)
                   : matrixPassAny(paramsOf(par), x, y, n, nFree, freeList, M, res);
  };
  // resCur: residuals at the current fitPar; resTrial: of the latest trial.
  double* resCur = resA;
  double* resTrial = resB;

  // cur: normal matrix at the current parameters (when haveCur), next: built
  // during the full-step trial, which becomes the next iteration's matrix
  // when that trial is accepted. solve: the factored copy, kept for errors.
  NormalMatrix mats[2];
  NormalMatrix solve;
  int cur = 0;
  bool haveCur = false;
  double chi2 = 0;
  double nextChi2 = 0;
  double saved[kFitParams + 1];
  double delta[kFitParams + 1];

  while (status < kConverged) {
    if (!haveCur)
      chi2 = matrixPass(mats[cur], resCur);
    else
      chi2 = nextChi2;
    const NormalMatrix& M = mats[cur];
    if (!std::isfinite(chi2) || !matrixFinite(M, nFree)) {
      status = kArithmeticFault;
      break;
    }
    for (int col = 1; col <= rhs; ++col)
      for (int row = 1; row <= nFree; ++row) solve(col, row) = M(col, row);
    int singular = 0;
    solveLinear(rhs, nFree, solve, 1, singular);
    if (singular) {
      status = kWrongWay;
      out.singular = true;  // the driver says so; the errors stay as they were
      return resCur;
    }
    bool finiteStep = true;
    for (int j = 1; j <= nFree; ++j) {
      delta[j] = solve(rhs, j);
      if (!std::isfinite(delta[j])) finiteStep = false;
    }
    if (!finiteStep) {
      status = kArithmeticFault;
      break;
    }

    for (int k = 1; k <= 5; ++k) saved[k] = par[k];

    double factor = 1;
    for (int j = 1; j <= nFree; ++j) {
      const double L = stepLimit[freeList[j]];
      if (L == 0) continue;
      double change, allowed;
      if (L > 0) {
        change = std::fabs(delta[j] * factor / par[freeList[j]]);
        allowed = L;
      } else {
        change = std::fabs(delta[j] * factor);
        allowed = -L;
      }
      if (change > allowed) factor = allowed * factor / change;
    }

    // Step trials with factors 1, 1/2, 1/6, 1/24, ... of the full step.
    int trial = 1;
    double newChi2 = chi2 + 2.0;
    bool fault = false;
    bool nextBuilt = false;
    while (trial <= 8 && newChi2 > chi2) {
      factor = factor / trial;
      for (int j = 1; j <= nFree; ++j)
        par[freeList[j]] = saved[freeList[j]] + factor * delta[j];
      if (par[1] <= 0) par[1] = saved[1] / 1.1;
      bool usable = par[2] != 0.0;
      for (int k = 1; k <= 5; ++k)
        if (!std::isfinite(par[k])) usable = false;
      if (!usable) {
        fault = true;
        break;
      }
      if (trial == 1) {
        // The full step is usually accepted; its pass builds the next matrix too.
        newChi2 = matrixPass(mats[1 - cur], resTrial);
        nextBuilt = true;
      } else {
        newChi2 = valuePass(paramsOf(par), x, y, n, resTrial);
        nextBuilt = false;
      }
      if (!std::isfinite(newChi2)) {
        fault = true;
        break;
      }
      trial = trial + 1;
    }
    if (fault) {
      for (int k = 1; k <= 5; ++k) par[k] = saved[k];
      status = kArithmeticFault;
      break;
    }

    double rel = 0;
    if (chi2 <= newChi2) {
      for (int k = 1; k <= 5; ++k) par[k] = saved[k];
      status = kWrongWay;
    } else {
      rel = (chi2 - newChi2) / newChi2;
      chi2 = newChi2;
      std::swap(resCur, resTrial);  // the accepted trial was the last one run
      bool small = true;
      for (int j = 1; j <= nFree; ++j)
        if (!(std::fabs(delta[j]) <= eps * par[freeList[j]])) small = false;
      if (small) status = kConverged;
    }
    if (status < kConverged && rel <= 0.001 * eps) status = kChi2Settled;
    if (status < kConverged && iterations >= maxIter) status = kMaxIter;
    iterations = iterations + 1;

    // Accepted at the full step: the matrix built in that pass belongs to the
    // parameters now in fitPar and its sum of squares is chi2.
    haveCur = nextBuilt && status == kIterating;
    if (haveCur) {
      cur = 1 - cur;
      nextChi2 = chi2;
    }
  }

  if (status == kArithmeticFault) return resCur;  // previous errors kept

  // Errors: square roots of the diagonal of the inverse of the last
  // iteration's (unweighted) normal matrix, by mode-2 solves on its factors.
  double diag[kFitParams + 1];
  inverseDiagonal(solve, nFree, diag);
  for (int j = 1; j <= nFree; ++j) out.errors[freeList[j]] = std::sqrt(std::fabs(diag[j]));
  out.errorsSet = true;
  return resCur;
}

// The free parameters in order, 1-based as the matrix rows are.
int freeListOf(const FitOptions& opt, int* freeList) {
  int nFree = 0;
  for (int k = 1; k <= 5; ++k)
    if (opt.free[k]) freeList[++nFree] = k;
  return nFree;
}

}  // namespace

FitSummary minimise(std::span<const double> x, std::span<const double> y, const FitParams& start,
                    const FitOptions& opt, FitWorkspace& ws) {
  FitSummary out;
  out.params = start;
  const int n = static_cast<int>(x.size());
  if (n < 1 || n > kMaxFitPoints || y.size() != x.size()) {
    out.status = kArithmeticFault;
    return out;
  }
  ws.reserve(n);
  int freeList[kFitParams + 1] = {};
  const int nFree = freeListOf(opt, freeList);
  double stepLimit[kFitParams + 1] = {};
  for (int k = 1; k <= 5; ++k) stepLimit[k] = opt.stepLimit[k];
  const double* res = iterate(out.params, x.data(), y.data(), n, nFree, freeList, stepLimit,
                              opt.maxIter, opt.eps, out, ws.resA.data(), ws.resB.data());
  if (!res) {
    valuePass(paramsOf(out.params), x.data(), y.data(), n, ws.resA.data());
    res = ws.resA.data();
  }
  double ss = 0;
  for (int i = 0; i < n; ++i) ss = ss + res[i] * res[i];
  out.sumSquares = ss;
  return out;
}

FitSummary fitCounts(std::span<const std::int32_t> counts, int firstChannel, const FitParams& start,
                     const FitOptions& opt, FitWorkspace& ws) {
  FitSummary out;
  out.params = start;
  const int n = static_cast<int>(counts.size());
  if (n <= 5 || n > kMaxFitPoints) {
    out.status = kArithmeticFault;
    return out;
  }
  ws.reserve(n);
  double* x = ws.x.data();
  double* y = ws.y.data();
  for (int i = 0; i < n; ++i) {
    x[i] = firstChannel + i;
    y[i] = counts[static_cast<std::size_t>(i)];
  }
  int freeList[kFitParams + 1] = {};
  const int nFree = freeListOf(opt, freeList);
  double stepLimit[kFitParams + 1] = {};
  for (int k = 1; k <= 5; ++k) stepLimit[k] = opt.stepLimit[k];

  const double* res = iterate(out.params, x, y, n, nFree, freeList, stepLimit, opt.maxIter,
                              opt.eps, out, ws.resA.data(), ws.resB.data());
  if (!res) {
    valuePass(paramsOf(out.params), x, y, n, ws.resA.data());
    res = ws.resA.data();
  }

  // Reduced chi-square, weighted by countSigma, over n - 5 degrees of
  // freedom, from the residuals the iteration left at the final parameters.
  // y holds the count exactly, so sqrt(|y|) + 1 is countSigma of the count.
  double sum = 0, ss = 0;
  for (int i = 0; i < n; ++i) {
    const double w = std::sqrt(std::fabs(y[i])) + 1;
    sum = sum + res[i] * res[i] / (w * w);
    ss = ss + res[i] * res[i];
  }
  out.sumSquares = ss;
  out.redChi2 = sum / (n - 5);
  if (!std::isfinite(out.redChi2)) out.redChi2 = std::numeric_limits<double>::infinity();
  return out;
}

FitOptions windowFitOptions(const std::array<std::int16_t, kFitParams + 1>& paramFree) {
  FitOptions opt;
  int nFree = 0;
  for (int k = 1; k <= 5; ++k) {
    opt.free[k] = paramFree[k] == 1;
    if (opt.free[k]) ++nFree;
  }
  opt.maxIter = 30;
  opt.eps = 0.001 * std::sqrt(static_cast<double>(nFree));
  return opt;
}

void FitWorkspace::reserve(int n) {
  // Sized once for the largest window, so that later fits allocate nothing.
  const std::size_t need = static_cast<std::size_t>(std::max(n, kMaxFitPoints));
  if (x.size() >= need) return;
  x.assign(need, 0);
  y.assign(need, 0);
  resA.assign(need, 0);
  resB.assign(need, 0);
}

namespace {

// The session's side of a fit: start values from fitPar, results back into
// fitPar and fitErr, and the singular matrix said to the person.
void applySummary(Session& s, const FitSummary& r, const FitOptions& opt) {
  for (int k = 1; k <= 5; ++k) s.fitPar[k] = r.params[k];
  if (r.errorsSet)
    for (int k = 1; k <= 5; ++k)
      if (opt.free[k]) s.fitErr[k] = r.errors[k];
  if (r.singular) s.ui().message(kSingularMessage, Buttons::Ok);
}

FitParams startOf(const Session& s) {
  FitParams p{};
  for (int k = 1; k <= 5; ++k) p[k] = s.fitPar[k];
  return p;
}

FitWorkspace& sessionWorkspace() {
  // One per thread: the interactive fits of a session reuse it.
  thread_local FitWorkspace ws;
  return ws;
}

}  // namespace

void fitWindow(Session& s, int lo, int hi, double& redChi2, int& status, int& iterations) {
  const int n = hi - lo + 1;
  if (lo < 1 || hi > kMaxChannel || n <= 5 || n > kMaxFitPoints ||
      static_cast<std::size_t>(hi) >= s.spectrumCounts.size()) {
    redChi2 = 0;
    status = kArithmeticFault;
    iterations = 0;
    return;
  }
  const FitOptions opt = windowFitOptions(s.paramFree);
  const FitSummary r =
      fitCounts(std::span<const std::int32_t>(s.spectrumCounts.data() + lo, static_cast<std::size_t>(n)),
                lo, startOf(s), opt, sessionWorkspace());
  applySummary(s, r, opt);
  redChi2 = r.redChi2;
  status = r.status;
  iterations = r.iterations;
}

std::string stopText(const Session& s, int status) {
  if (status >= kConverged && status <= kMaxIter) return s.stopReasonText[status];
  if (status == kArithmeticFault) return "számolási hiba";
  return {};
}

}  // namespace spk
