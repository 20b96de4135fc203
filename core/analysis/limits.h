#pragma once
// Characteristic limits after ISO 11929-1:2019 (decision threshold, detection
// limit) of a result of the form
//     y = w * (n_g / t - n_c / t - r_0)
// a net count rate times a calibration factor w: n_g the gross counts of the
// measurement (live time t), n_c the counts to be subtracted from them that
// were measured with them (the continuum under a peak), r_0 a rate determined
// elsewhere (the background spectrum's peak at the same energy).
//
// The standard's method, in short (ISO 11929-1:2019, clauses 6.2 and 6.3):
//   - u~(y~) is the standard uncertainty of the estimate as a function of an
//     assumed true value y~ of the measurand. With Poisson counts the gross
//     counts expected for y~ are n_g(y~) = (y~/w + r_0) * t + n_c, so
//         u~^2(y~) = w^2 * [ n_g(y~)/t^2 + u^2(n_c)/t^2 + u^2(r_0) ]
//                    + y~^2 * urel^2(w)
//                  = u~^2(0) + y~ * w/t + y~^2 * urel^2(w).
//   - The decision threshold is y* = k(1-alpha) * u~(0): a result above it
//     says the effect is present (error of the first kind alpha).
//   - The detection limit y# is the smallest true value that the procedure
//     finds with probability 1 - beta; it solves
//         y# = y* + k(1-beta) * u~(y#),
//     found by fixed-point iteration from y# = 2 y*. It exists only when
//     k(1-beta) * urel(w) < 1 (otherwise the calibration factor alone is too
//     uncertain for any true value to be detected reliably).
//   - For k(1-alpha) = k(1-beta) = k, squaring the equation gives the closed form
//         y# = (2 y* + k^2 w/t) / (1 - k^2 urel^2(w)).
// The relative uncertainty of w enters u~(0) not at all: at y~ = 0 the
// calibration factor multiplies zero.
#include <string>

namespace spk {

// 1.645: the standard normal quantile for alpha = beta = 0.05.
inline constexpr double kDefaultK = 1.645;

struct NetRateInput {
  double grossCounts = 0;        // n_g, counts (for the estimate; not needed for the limits)
  double liveTime = 0;           // t, s
  double subtractedCounts = 0;   // n_c, counts measured with n_g and subtracted from it
  double subtractedVar = 0;      // u^2(n_c), counts^2
  double rate0 = 0;              // r_0, 1/s, subtracted as a rate
  double rate0Var = 0;           // u^2(r_0), 1/s^2
  double w = 0;                  // calibration factor, result per 1/s
  double urelW = 0;              // relative standard uncertainty of w
};

struct CharacteristicLimits {
  bool valid = false;          // false: inputs out of range (see why)
  std::string why;             // reason when not valid
  double value = 0;            // y, the estimate
  double uncertainty = 0;      // u(y), its standard uncertainty
  double decisionThreshold = 0;  // y*
  bool detectionLimitExists = false;
  double detectionLimit = 0;   // y#, when it exists
  int iterations = 0;          // fixed-point steps spent on y#
  // y > y*: the effect is recognised.
  bool recognised() const { return valid && value > decisionThreshold; }
};

// The uncertainty of an estimate as a function of an assumed true value y~,
//     u~^2(y~) = a0 + a1 y~ + a2 y~^2,
// the shape every result here has: a0 = u~^2(0) from the counts expected
// without the effect, a1 y~ the Poisson variance the effect adds, a2 y~^2 the
// relative uncertainties of the factors that multiply it. A mean of lines or
// a weighted sum of nuclides has the same shape with combined coefficients.
struct UncertaintyFunction {
  double a0 = 0, a1 = 0, a2 = 0;
  double at(double y) const { return a0 + y * a1 + y * y * a2; }
};

// Decision threshold k(1-alpha) sqrt(a0) and the detection limit that solves
// y# = y* + k(1-beta) u~(y#) (it exists when k(1-beta) sqrt(a2) < 1) of an
// estimate (value, uncertainty: copied into the result). The coefficients
// must be finite and not negative, the k values positive.
CharacteristicLimits limitsOf(double value, double uncertainty, const UncertaintyFunction& f,
                              double kAlpha = kDefaultK, double kBeta = kDefaultK);

// The uncertainty function of the net rate form above.
UncertaintyFunction uncertaintyFunctionOf(const NetRateInput& in);

// The general form above. k values must be positive.
CharacteristicLimits netRateLimits(const NetRateInput& in, double kAlpha = kDefaultK,
                                   double kBeta = kDefaultK);

// The closed form of y# for kAlpha = kBeta = k; NaN when it does not exist.
double detectionLimitClosedForm(const NetRateInput& in, double k);

// A gamma line's specific activity (Bq/kg when the mass is in kg):
//     a = (n_n / t - r_0) / (eps * p * m),    n_n = n_g - n_c,
// with n_n the net peak counts and n_c the continuum counts under the peak in
// the measurement, r_0 = n_0 / t_0 the peak rate of the same line in the
// background spectrum (n_0 counts in live time t_0, Poisson: u^2(r_0) = r_0/t_0),
// eps the full-energy efficiency, p the emission probability (yield), m the
// mass. w = 1 / (eps p m), urel^2(w) = urel^2(eps) + urel^2(p) + urel^2(m).
// The continuum's own uncertainty u^2(n_c) defaults to n_c (estimated from as
// many channels as it covers); a continuum fitted over a wider window may give
// a smaller figure.
struct LineActivityInput {
  double netCounts = 0;          // n_n
  double continuumCounts = 0;    // n_c
  double continuumVar = -1;      // u^2(n_c); negative: n_c
  double liveTime = 0;           // t, s
  double backgroundRate = 0;     // r_0, 1/s (0 without a background spectrum)
  double backgroundTime = 0;     // t_0, s (ignored when r_0 is 0)
  double backgroundRateVar = -1; // u^2(r_0); negative: r_0/t_0 (Poisson peak counts)
  double efficiency = 0;         // eps
  double yield = 0;              // p
  double mass = 1;               // m, kg
  double urelEfficiency = 0, urelYield = 0, urelMass = 0;
};

NetRateInput netRateOf(const LineActivityInput& in);
CharacteristicLimits lineActivityLimits(const LineActivityInput& in, double kAlpha = kDefaultK,
                                        double kBeta = kDefaultK);

}  // namespace spk
