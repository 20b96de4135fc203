#include "core/analysis/limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace spk {

namespace {

bool finiteNonNegative(double v) { return std::isfinite(v) && v >= 0; }

// Why the inputs cannot give limits, or empty when they can.
std::string refusal(const NetRateInput& in, double kAlpha, double kBeta) {
  if (!(std::isfinite(in.liveTime) && in.liveTime > 0)) return "live time must be positive";
  if (!(std::isfinite(in.w) && in.w > 0)) return "calibration factor must be positive";
  if (!std::isfinite(in.grossCounts)) return "gross counts must be a number";
  if (!finiteNonNegative(in.subtractedCounts) || !finiteNonNegative(in.subtractedVar))
    return "continuum counts and their variance must not be negative";
  if (!finiteNonNegative(in.rate0) || !finiteNonNegative(in.rate0Var))
    return "background rate and its variance must not be negative";
  if (!finiteNonNegative(in.urelW)) return "relative uncertainty must not be negative";
  if (!(std::isfinite(kAlpha) && kAlpha > 0 && std::isfinite(kBeta) && kBeta > 0))
    return "k values must be positive";
  return {};
}

}  // namespace

UncertaintyFunction uncertaintyFunctionOf(const NetRateInput& in) {
  // u~^2(0): gross counts expected without the effect are r_0 t + n_c; a true
  // value y~ adds y~ t / w Poisson counts, and w's relative uncertainty
  // multiplies y~.
  const double t = in.liveTime, w = in.w;
  UncertaintyFunction f;
  f.a0 = w * w * ((in.rate0 * t + in.subtractedCounts + in.subtractedVar) / (t * t) + in.rate0Var);
  f.a1 = w / t;
  f.a2 = in.urelW * in.urelW;
  return f;
}

CharacteristicLimits limitsOf(double value, double uncertainty, const UncertaintyFunction& f,
                              double kAlpha, double kBeta) {
  CharacteristicLimits r;
  r.value = value;
  r.uncertainty = uncertainty;
  if (!(finiteNonNegative(f.a0) && finiteNonNegative(f.a1) && finiteNonNegative(f.a2))) {
    r.why = "the uncertainty function must not be negative";
    return r;
  }
  if (!(std::isfinite(kAlpha) && kAlpha > 0 && std::isfinite(kBeta) && kBeta > 0)) {
    r.why = "k values must be positive";
    return r;
  }
  r.decisionThreshold = kAlpha * std::sqrt(f.a0);  // y* = k(1-alpha) u~(0)

  // y# = y* + k(1-beta) u~(y#). The map's slope tends to k(1-beta) sqrt(a2) for
  // large y, so it contracts (and a solution exists) only when that is below 1.
  r.valid = true;
  if (!(kBeta * std::sqrt(f.a2) < 1)) return r;
  if (f.a0 == 0 && f.a1 == 0) {  // nothing to detect against: y# = k sqrt(a2) y# has y# = 0
    r.detectionLimitExists = true;
    return r;
  }
  double y = 2 * r.decisionThreshold;
  if (y <= 0) y = kBeta * kBeta * f.a1;  // nothing to subtract: start away from 0
  // The error shrinks by about that slope per step: near 1 it takes thousands
  // of steps (cheap), hence the generous cap.
  for (int i = 1; i <= 200000; ++i) {
    const double next = r.decisionThreshold + kBeta * std::sqrt(f.at(y));
    r.iterations = i;
    const bool settled = std::fabs(next - y) <= 1e-13 * std::fabs(next);
    y = next;
    if (settled) {
      r.detectionLimitExists = std::isfinite(y);
      r.detectionLimit = y;
      break;
    }
  }
  return r;
}

CharacteristicLimits netRateLimits(const NetRateInput& in, double kAlpha, double kBeta) {
  CharacteristicLimits r;
  r.why = refusal(in, kAlpha, kBeta);
  if (!r.why.empty()) return r;
  const double t = in.liveTime, w = in.w;

  // The estimate and its uncertainty from the counts observed (ISO 11929-1,
  // the primary result): y = w (n_g/t - n_c/t - r_0),
  // u^2(y) = w^2 [ (n_g + u^2(n_c))/t^2 + u^2(r_0) ] + y^2 urel^2(w).
  const double value = w * ((in.grossCounts - in.subtractedCounts) / t - in.rate0);
  const double gross = std::max(in.grossCounts, 0.0);
  const double uncertainty = std::sqrt(w * w * ((gross + in.subtractedVar) / (t * t) + in.rate0Var) +
                                       value * value * in.urelW * in.urelW);
  return limitsOf(value, uncertainty, uncertaintyFunctionOf(in), kAlpha, kBeta);
}

double detectionLimitClosedForm(const NetRateInput& in, double k) {
  const CharacteristicLimits r = netRateLimits(in, k, k);
  const double denom = 1 - k * k * in.urelW * in.urelW;
  if (!r.valid || !(denom > 0)) return std::numeric_limits<double>::quiet_NaN();
  return (2 * r.decisionThreshold + k * k * in.w / in.liveTime) / denom;
}

NetRateInput netRateOf(const LineActivityInput& in) {
  NetRateInput n;
  n.grossCounts = in.netCounts + in.continuumCounts;
  n.liveTime = in.liveTime;
  n.subtractedCounts = in.continuumCounts;
  n.subtractedVar = in.continuumVar < 0 ? in.continuumCounts : in.continuumVar;
  n.rate0 = in.backgroundRate;
  // Poisson counts n_0 = r_0 t_0 in the background spectrum: u^2(r_0) = n_0/t_0^2 = r_0/t_0.
  // A peak fitted on a continuum knows a larger figure (net-area uncertainty / t_0).
  n.rate0Var = in.backgroundRateVar >= 0  ? in.backgroundRateVar
               : in.backgroundRate > 0 ? in.backgroundRate / in.backgroundTime
                                       : 0;
  n.w = 1 / (in.efficiency * in.yield * in.mass);
  n.urelW = std::sqrt(in.urelEfficiency * in.urelEfficiency + in.urelYield * in.urelYield +
                      in.urelMass * in.urelMass);
  return n;
}

CharacteristicLimits lineActivityLimits(const LineActivityInput& in, double kAlpha, double kBeta) {
  CharacteristicLimits r;
  if (!(std::isfinite(in.efficiency) && in.efficiency > 0 && std::isfinite(in.yield) &&
        in.yield > 0 && std::isfinite(in.mass) && in.mass > 0)) {
    r.why = "efficiency, yield and mass must be positive";
    return r;
  }
  if (!finiteNonNegative(in.urelEfficiency) || !finiteNonNegative(in.urelYield) ||
      !finiteNonNegative(in.urelMass)) {
    r.why = "relative uncertainty must not be negative";
    return r;
  }
  if (in.backgroundRate > 0 && !(std::isfinite(in.backgroundTime) && in.backgroundTime > 0)) {
    r.why = "background live time must be positive";
    return r;
  }
  return netRateLimits(netRateOf(in), kAlpha, kBeta);
}

}  // namespace spk
