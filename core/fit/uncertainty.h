#pragma once
// Standard uncertainties of a fitted peak that counting statistics allow.
//
// The fit's own errors (fitErr) are the square roots of the diagonal of the
// inverse of the unweighted normal matrix J^T J: they assume every count has
// variance 1, so for a peak of thousands of counts they come out far too
// small. They stay what they are; this is the honest figure beside them.
//
// The fit minimises the unweighted sum of squares, so its estimate is
//   a = a_true + (J^T J)^-1 J^T e,   e the counting noise of the channels.
// With Poisson counts, Var(e_i) = m_i, the expected count (the model value at
// the fitted parameters), and the covariance of the estimate is the sandwich
//   C = (J^T J)^-1 (J^T V J) (J^T J)^-1,   V = diag(v_i),  v_i = max(m_i, 1)
// (a floor of one count, so an empty channel still counts as uncertain).
// When the residuals scatter more than Poisson allows (the model does not
// fit: a shoulder, a second peak), C is scaled by the residual variance of
// the fit relative to Poisson, the weighted reduced chi-square
//   s2 = sum_i (y_i - m_i)^2 / v_i / (n - p),   p free parameters,
// taken only when it exceeds 1 (a smaller scatter than Poisson is chance, not
// information). The uncertainties are sqrt(C_kk * max(1, s2)).
// Parameters held fixed in the fit have uncertainty 0 here.
#include <array>

#include "core/session/session_fwd.h"

namespace spk {

struct PeakUncertainty {
  bool valid = false;  // false: too few points, a singular matrix or a non-finite value
  double area = 0, sigma = 0, centroid = 0;  // standard uncertainties, counts / channels
  double scale = 1;                          // max(1, s2) applied to the covariance
  double redChi2Poisson = 0;                 // s2
};

// par[1..5]: area, sigma, centroid, background slope, constant (par[0]
// unused), as in the fit's model; isFree[1..5] the parameters the fit varied.
// Points (x_i, y_i), i = 0..n-1.
PeakUncertainty peakUncertainty(const std::array<double, 6>& par, const std::array<bool, 6>& isFree,
                                const double* x, const double* y, int n);

// The same for the last fit of a session over channels lo..hi of
// s.spectrumCounts, at s.fitPar with s.paramFree.
PeakUncertainty peakUncertaintyOf(const Session& s, int lo, int hi);

// Energy uncertainty of a centroid c (channels) with uncertainty uc under the
// calibration E = bb + aa*c + cc*c^2: |dE/dc| * uc = |aa + 2*cc*c| * uc.
double energyUncertainty(const Session& s, double centroid, double centroidUnc);

}  // namespace spk
