#pragma once
// Radioactive decay between a certificate's reference time and a measurement,
// and during the measurement itself, with standard uncertainties from the
// half-life's. All times in seconds.
//
//   decay factor      D = exp(-lambda * dt)       activity at the start of the
//                                                 counting over activity at the
//                                                 reference (dt = start - reference,
//                                                 negative when counted before it)
//   counting factor   C = x / (1 - exp(-x)),      x = lambda * t_real: activity at
//                                                 the start over the mean activity
//                                                 while counting (C >= 1)
//   combined          F = D / C                   mean activity while counting over
//                                                 activity at the reference
//
// With r = u(T)/T and lambda = ln 2 / T, d(ln D)/d(ln T) = lambda*dt and
// d(ln C)/d(ln T) = -x C'(x)/C, so u(D) = D |lambda dt| r,
// u(C) = x C'(x) r and, D and C sharing T, u(F) = F |lambda dt + x C'(x)/C| r.
#include <string>

namespace spk {

struct DecayCorrection {
  bool ok = false;
  std::string why;  // when not ok: the input that is out of range
  double decayFactor = 1, decayFactorUnc = 0;
  double countingFactor = 1, countingFactorUnc = 0;
  double combined = 1, combinedUnc = 0;
};

// halfLife > 0, halfLifeUnc >= 0, realTime >= 0, elapsed finite; a factor
// that overflows (a reference thousands of half-lives away) is refused too.
DecayCorrection decayCorrection(double halfLife, double halfLifeUnc, double elapsed,
                                double realTime);

// C(x) = x / (1 - exp(-x)) and its derivative, accurate near x = 0 (C(0) = 1).
double countingFactorOf(double x);
double countingFactorSlope(double x);

}  // namespace spk
