#include "core/nuclide/decay.h"

#include <cmath>

#include "core/text/format.h"

namespace spk {

double countingFactorOf(double x) {
  if (x == 0) return 1;
  return x / -std::expm1(-x);
}

double countingFactorSlope(double x) {
  // (q - x (1 - q)) / q^2 with q = 1 - exp(-x) loses its digits to
  // cancellation for small x; there the series 1/2 + x/6 - x^3/180 is exact
  // to far below double precision.
  if (std::fabs(x) < 1e-2) return 0.5 + x / 6 - x * x * x / 180;
  const double q = -std::expm1(-x);
  return (q - x * (1 - q)) / (q * q);
}

DecayCorrection decayCorrection(double halfLife, double halfLifeUnc, double elapsed,
                                double realTime) {
  DecayCorrection out;
  if (!(std::isfinite(halfLife) && halfLife > 0)) {
    out.why = "a felezési idő nem pozitív szám";
    return out;
  }
  if (!(std::isfinite(halfLifeUnc) && halfLifeUnc >= 0)) {
    out.why = "a felezési idő bizonytalansága nem nemnegatív szám";
    return out;
  }
  if (!std::isfinite(elapsed)) {
    out.why = "a referenciaidő óta eltelt idő nem szám";
    return out;
  }
  if (!(std::isfinite(realTime) && realTime >= 0)) {
    out.why = "a valós mérési idő nem nemnegatív szám";
    return out;
  }
  const double lambda = std::log(2.0) / halfLife;
  const double r = halfLifeUnc / halfLife;
  const double ldt = lambda * elapsed, x = lambda * realTime;
  out.decayFactor = std::exp(-ldt);
  out.countingFactor = countingFactorOf(x);
  out.combined = out.decayFactor / out.countingFactor;
  if (!(std::isfinite(out.combined) && out.combined > 0 && std::isfinite(out.decayFactor))) {
    out.why = "a bomlási tényező nem ábrázolható (" + generalFormat(elapsed / halfLife) +
              " felezési idő a referenciaidő óta)";
    return out;
  }
  const double slope = countingFactorSlope(x);
  out.decayFactorUnc = out.decayFactor * std::fabs(ldt) * r;
  out.countingFactorUnc = x * slope * r;
  out.combinedUnc = out.combined * std::fabs(ldt + x * slope / out.countingFactor) * r;
  out.ok = true;
  return out;
}

}  // namespace spk
