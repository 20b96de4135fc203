#pragma once
// One Gaussian peak on a straight-line background, fitted by a damped
// Gauss-Newton iteration on the counts of a window of channels.
//
// Model: f(x) = a5 + a4*x + a1 * exp(-t^2/2) / (2.50662827 * a2), t = (x - a3)/a2
//   a1 area, a2 sigma (channels), a3 centroid, a4 background slope, a5 constant.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/session/session.h"

namespace spk {

// Largest window the fit accepts (data points).
constexpr int kMaxFitPoints = 9000;

// Stop codes of the iteration.
enum StopCode : int {
  kIterating = 1,
  kConverged = 2,        // every full step within eps times its parameter
  kWrongWay = 3,         // no decrease (start of iteration restored) or singular matrix
  kChi2Settled = 4,      // relative decrease at most 0.001*eps
  kMaxIter = 5,          // 31 iterations
  kArithmeticFault = 6,  // overflow / NaN / infinity met; parameters of the last good iteration
};
bool isConverged(int status);

// Weight of one channel in the reported chi-square: sqrt(count) + 1. A
// negative count (possible only in a damaged file) is weighted by its
// magnitude, sqrt(|count|) + 1, so the weight stays a positive number.
double countSigma(std::int32_t count);

// Model value at x for s.fitPar; fills s.fitDeriv(1..5). Replaces a sigma of
// exactly 0 by 1.0 first. gaussModel is a thin wrapper of gaussModelDerivs.
double gaussModelDerivs(Session& s, double x);
double gaussModel(Session& s, double x);

// Normal matrix of the minimiser, addressed M(column, row): rows 1..q,
// columns 1..q+1, the last column holding the right-hand side / solution.
// Not cleared on construction (the fit writes every element it reads);
// write NormalMatrix M{} for a zeroed one.
struct NormalMatrix {
  static constexpr int kRows = kFitParams + 1;
  std::array<double, (kFitParams + 2) * (kFitParams + 1)> v;
  double& operator()(int col, int row) { return v[static_cast<std::size_t>(col * kRows + row)]; }
  double operator()(int col, int row) const {
    return v[static_cast<std::size_t>(col * kRows + row)];
  }
};

// Gaussian elimination without pivoting. mode 1 factors M (multipliers kept
// below the diagonal) and solves; mode 2 solves for a new right-hand side in
// column nCols with the factors of an earlier mode-1 call. singular is set to
// 1 on a zero pivot and otherwise left alone.
void solveLinear(int nCols, int nRows, NormalMatrix& M, int mode, int& singular);

// The damped Gauss-Newton iteration on points (x_i, y_i), i = 0..n-1, starting
// from s.fitPar. Unweighted: the weights are accepted but not used. Writes
// s.fitPar, and s.fitErr for statuses 2..5; a singular matrix shows its
// message and returns status 3 without touching s.fitErr.
void minimiseChi2(Session& s, const double* x, const double* y, const double* weights, int n,
                  int nPar, int nFree, const int* freeList, const double* stepLimit, int maxIter,
                  double eps, int& status, int& iterations);

// Fit channels lo..hi of s.spectrumCounts starting from s.fitPar(1..5).
// Preconditions (checked by the drivers): 1 <= lo, hi <= 30000, 5 < n <= 9000.
// A window breaking them is not fitted: status kArithmeticFault, redChi2 0.
// When the reduced chi-square is not a finite number it is returned as +inf.
void fitWindow(Session& s, int lo, int hi, double& redChi2, int& status, int& iterations);

// Text of a stop code for the fit window's status label: stopReasonText for
// 2..5, "számolási hiba" for kArithmeticFault, empty otherwise.
std::string stopText(const Session& s, int status);

// The message of a singular normal matrix.
inline constexpr const char* kSingularMessage = "nullával osztott, változtass a paramétereken";

}  // namespace spk
