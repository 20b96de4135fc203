#pragma once
// One Gaussian peak on a straight-line background, fitted by a damped
// Gauss-Newton iteration on the counts of a window of channels.
//
// Model: f(x) = a5 + a4*x + a1 * exp(-t^2/2) / (2.50662827 * a2), t = (x - a3)/a2
//   a1 area, a2 sigma (channels), a3 centroid, a4 background slope, a5 constant.
#include "core/session/session.h"

namespace spk {

// Stop codes of the iteration.
enum StopCode : int {
  kIterating = 1,
  kConverged = 2,   // every full step within eps times its parameter
  kWrongWay = 3,    // no decrease (start of iteration restored) or singular matrix
  kChi2Settled = 4, // relative decrease at most 0.001*eps
  kMaxIter = 5,     // 31 iterations
  kArithmeticFault = 6,  // overflow / NaN / infinity met; parameters of the last good iteration
};
bool isConverged(int status);

double countSigma(std::int32_t count);

// Model value at x for s.fitPar; fills s.fitDeriv(1..5). Replaces a sigma of
// exactly 0 by 1.0 first.
double gaussModel(Session& s, double x);

// Fit channels lo..hi of s.spectrumCounts starting from s.fitPar(1..5).
// Preconditions (checked by the drivers): 1 <= lo, hi <= 30000, 5 < n <= 9000.
void fitWindow(Session& s, int lo, int hi, double& redChi2, int& status, int& iterations);

// Text of a stop code for the fit window's status label.
std::string stopText(const Session& s, int status);

}  // namespace spk
