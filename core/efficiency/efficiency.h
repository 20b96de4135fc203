#pragma once
// Full-energy peak efficiency from a calibration source, and the efficiency
// curve through such points. Values in, values out.
//
// One point: the net count rate of a line minus the background spectrum's
// rate at the same line, over the photons the source emitted per second
// while counting:
//     eps = (N / t_live - r_b) / (A_ref * F * P)
// N the net peak area, r_b the background rate, A_ref the certified activity
// at the reference time, F the decay correction (mean activity while counting
// over the reference activity, decay.h), P the emission probability per decay.
// The relative uncertainties of the rate, A_ref, F and P add in quadrature
// (they come from separate measurements and evaluations).
//
// The curve: ln eps = sum_i a_i (ln(E/E0))^i, i = 0..degree, fitted by
// weighted least squares with weights 1/u^2(ln eps) = eps^2/u^2(eps), solved
// by Householder QR of the weighted design matrix; the covariance of the a_i
// is (X^T W X)^-1, not scaled by the residuals (chiSquare says how well the
// points agree with it).
#include <string>
#include <vector>

#include "core/nuclide/decay.h"
#include "core/nuclide/measurement_times.h"
#include "core/nuclide/nuclide_library.h"

namespace spk {

struct EfficiencyInput {
  double energyKeV = 0;
  double netCounts = 0, netCountsUnc = 0;        // peak area of the source spectrum
  double liveTime = 0;                           // s
  double backgroundRate = 0, backgroundRateUnc = 0;  // 1/s at the same line; 0 when none
  double activity = 0, activityRelUnc = 0;       // Bq at the reference time; relative
  double decayFactor = 1, decayFactorUnc = 0;    // F and u(F)
  double emission = 0, emissionUnc = 0;          // photons per decay (not %)
};

struct EfficiencyPoint {
  bool ok = false;
  std::string why;
  double energyKeV = 0;
  double efficiency = 0, uncertainty = 0;  // counts per emitted photon
  double netRate = 0, netRateUnc = 0;      // 1/s, background subtracted
};

EfficiencyPoint efficiencyPoint(const EfficiencyInput& in);

// The decay correction F of a nuclide certified at `reference` for a
// measurement: decay from the reference to the start, and during the real time.
DecayCorrection sourceDecay(const Nuclide& nuclide, const Moment& reference, const MeasurementTimes& times);

struct EfficiencyCurve {
  bool ok = false;
  std::string why;
  double e0 = 1;                           // keV
  std::vector<double> a;                   // a_0..a_degree
  std::vector<std::vector<double>> cov;    // covariance of a
  double chiSquare = 0;
  int dof = 0;                             // points - parameters
  // ln eps at E and its standard uncertainty from cov.
  double lnEfficiency(double energyKeV) const;
  double lnEfficiencyUnc(double energyKeV) const;
  // eps = exp(ln eps), u(eps) = eps * u(ln eps).
  double efficiency(double energyKeV) const;
  double efficiencyUnc(double energyKeV) const;
};

// Needs at least degree + 1 points, each with energy, efficiency and
// uncertainty positive, and energies that fix the polynomial.
EfficiencyCurve fitEfficiencyCurve(const std::vector<EfficiencyPoint>& points, int degree, double e0KeV);

}  // namespace spk
