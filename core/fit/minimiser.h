#pragma once
// One Gaussian peak on a straight-line background, fitted by a damped
// Gauss-Newton iteration on the counts of a window of channels.
//
// Model: f(x) = a5 + a4*x + a1 * exp(-t^2/2) / (kSqrtTwoPi * a2), t = (x - a3)/a2
//   a1 area, a2 sigma (channels), a3 centroid, a4 background slope, a5 constant.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/session/fit_state.h"
#include "core/session/session_fwd.h"

namespace spk {

// sqrt(2 pi) to eight decimals, as the model has always used it: the area of
// a unit-height Gaussian of sigma 1.
inline constexpr double kSqrtTwoPi = 2.50662827;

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

// ---- the minimiser itself: a function of the data, start values and
// options, with a workspace the caller owns. It reads and writes no shared
// state and says nothing to anybody; the drivers decide what to tell.

// Parameters a1..a5 at indices 1..5 (index 0 unused, as in fitPar).
using FitParams = std::array<double, 6>;

struct FitOptions {
  // Which of a1..a5 are varied (index 0 unused).
  std::array<bool, 6> free{false, true, true, true, true, true};
  // Largest change of each parameter per step: 0 none; L > 0 relative,
  // |delta_k| <= L |a_k|; L < 0 absolute, |delta_k| <= -L. The whole step is
  // shortened by the tightest of them.
  std::array<double, 6> stepLimit{};
  // Stopping rules (see StopCode):
  //   kConverged    |delta_k| <= eps * a_k for every free k, at the full step;
  //   kChi2Settled  (chi2_old - chi2_new) / chi2_new <= 0.001 * eps;
  //   kMaxIter      iterations > maxIter (maxIter + 1 iterations run).
  int maxIter = 30;
  double eps = 0.001 * 2.2360679774997896;  // 0.001 * sqrt(number of free parameters = 5)
};

// The options of a window fit: the session's vary switches (paramFree(k) = 1),
// 30 iterations, eps = 0.001 * sqrt(number of free parameters).
FitOptions windowFitOptions(const std::array<std::int16_t, kFitParams + 1>& paramFree);

struct FitSummary {
  int status = kIterating;  // a StopCode
  int iterations = 0;
  // The normal matrix had a zero pivot: status kWrongWay, the parameters of
  // that iteration's start, no errors.
  bool singular = false;
  FitParams params{};  // final parameters (the start where nothing was accepted)
  // Square roots of the diagonal of the inverse of the last unweighted normal
  // matrix, for the free parameters; set for statuses 2..5 only.
  FitParams errors{};
  bool errorsSet = false;
  double sumSquares = 0;  // sum of (model - y)^2 at params
  double redChi2 = 0;     // fitCounts: sum ((model - y) / countSigma)^2 / (n - 5); +inf if not finite
};

// Work arrays of a fit. Sized for the largest window on first use, so a fit
// allocates nothing afterwards; one per thread of fits.
struct FitWorkspace {
  std::vector<double> x, y, resA, resB;
  void reserve(int n);
};

// The damped Gauss-Newton iteration on points (x_i, y_i), unweighted.
// Fewer than 1 or more than kMaxFitPoints points: kArithmeticFault, nothing run.
FitSummary minimise(std::span<const double> x, std::span<const double> y, const FitParams& start,
                    const FitOptions& opt, FitWorkspace& ws);

// The fit of counts[i] at channel firstChannel + i, with the weighted reduced
// chi-square. More than 5 and at most kMaxFitPoints counts, else kArithmeticFault.
FitSummary fitCounts(std::span<const std::int32_t> counts, int firstChannel, const FitParams& start,
                     const FitOptions& opt, FitWorkspace& ws);

// ---- the session's fit

// Fit channels lo..hi of s.spectrumCounts starting from s.fitPar(1..5) with
// windowFitOptions(s.paramFree). Writes s.fitPar, and s.fitErr of the free
// parameters for statuses 2..5; a singular matrix shows its message.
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
