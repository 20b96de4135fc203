#pragma once
// Several Gaussian peaks on one shared straight background, fitted together
// over a region of channels: the fit of a multiplet that the peak search
// hands over. It is separate from the one-peak fit of the windows and the
// jobs (core/fit/minimiser.h), which stays as it is.
//
// Model, x a channel:
//   m(x) = b0 + b1 (x - xm) + sum_k A_k exp(-t_k^2 / 2) / (sqrt(2 pi) s w_k),
//   t_k = (x - c_k) / (s w_k),
// A_k the areas, c_k the centroids, w_k the width function's sigma at the
// start centroid of peak k, s one width scale shared by the region (near 1
// when the width function is right), xm the middle of the region.
//
// The counts are Poisson, so the fit maximises the Poisson likelihood (it
// minimises the deviance D = 2 sum [m - y + y ln(y/m)]) by Levenberg-Marquardt
// steps on the Fisher information J^T diag(1/m) J. Unlike a least-squares fit
// with weights 1/y, it stays unbiased at a few counts a channel. The width
// scale carries a Gaussian prior around 1 (widthPrior): a strong peak fixes
// its own width, a weak one borrows the width function's.
//
// Uncertainties are the square roots of the diagonal of the inverse Fisher
// information, scaled by sqrt(chi2/nu) when the Pearson chi-square per degree
// of freedom is above 1. A fit that does not converge has none.
#include <cstdint>
#include <span>
#include <vector>

#include "core/session/calibration.h"

namespace spk {

// The peak width as a function of the channel, in channels (Gaussian sigma).
// Either from a calibration's width function sigma(E) = slope E + const (keV)
// or estimated from a spectrum as sigma^2 = a + b ch.
struct WidthFunction {
  enum class Form { Calibration, Quadrature };
  Form form = Form::Quadrature;
  Calibration cal;     // Form::Calibration
  double a = 0, b = 0;  // Form::Quadrature: sigma^2 = a + b ch, channels^2
  // Sigma in channels at channel ch; NaN when it is not a positive finite number.
  double sigmaAt(double ch) const;
  static WidthFunction fromCalibration(const Calibration& c);
  static WidthFunction quadrature(double a, double b);
};

struct MultipletInput {
  std::span<const std::int32_t> counts;  // counts[i] is channel firstChannel + i
  int firstChannel = 1;
  int lo = 0, hi = 0;                    // the region's channels, inclusive
  std::vector<double> centroids;         // start centroids, channels
  WidthFunction width;
  double widthPrior = 0.05;  // standard deviation of the width scale's prior; <= 0: none
  // A centroid stays within this many of its start sigmas (w_k) of its start
  // (and inside the region): a weak peak cannot wander off to a neighbour.
  double centroidReach = 2.5;
  int maxIterations = 200;
};

struct MultipletPeak {
  double area = 0, centroid = 0, sigma = 0;           // counts, channel, channels
  double areaUnc = 0, centroidUnc = 0, sigmaUnc = 0;  // NaN when not converged
};

struct MultipletResult {
  bool converged = false;
  int iterations = 0;
  int lo = 0, hi = 0;
  double b0 = 0, b1 = 0, xm = 0;   // background b0 + b1 (x - xm)
  double widthScale = 1, widthScaleUnc = 0;
  std::vector<double> baseSigma;   // w_k
  std::vector<MultipletPeak> peaks;
  double totalAreaUnc = 0;  // of the sum of the areas (with their covariance); NaN when not converged
  double deviance = 0;
  double chi2 = 0;       // Pearson, sum (y - m)^2 / max(m, 1)
  int dof = 0;
  double redChi2() const { return dof > 0 ? chi2 / dof : 0; }
  double background(double x) const { return b0 + b1 * (x - xm); }
  double peakValue(std::size_t k, double x) const;
  double model(double x) const;
};

// Fits the region. Fewer channels than twice the parameters, a width that the
// width function cannot give or a start outside the region: not converged,
// nothing else set but the region.
MultipletResult fitMultiplet(const MultipletInput& in);

}  // namespace spk
