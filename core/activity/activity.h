#pragma once
// Activities of nuclides in a sample from its spectrum and an efficiency
// curve. Values in, values out.
//
// Each line (a peak of the nuclide's lines, nuclide_lines.h) gives
//     A_i = (N_i / t - r_b,i) / (eps_i P_i F m)
// N_i the fitted area, t the live time, r_b,i the background spectrum's rate
// at the line, eps_i the curve's efficiency, P_i the emission probability, F
// the decay correction from the reference time to the counting (decay.h), m
// the mass (1 without one); a line whose peak another nuclide's line shares
// has that nuclide's counts taken off N_i first, or is not used when they
// cannot be estimated (interference.h). The nuclide's activity is their generalised
// least-squares mean: with the covariance
//     V_ij = delta_ij (u_count,i^2 + A^2 urel^2(P_i)) + A^2 cov(ln eps_i, ln eps_j)
// (counting independent per line; the curve's covariance correlated between
// lines), weights w = V^-1 1 / (1' V^-1 1), A = w'a and u^2(A) = 1/(1' V^-1 1)
// + A^2 (urel^2(F) + urel^2(m)). The relative terms use the mean A rather
// than each line's own value, so a line that fluctuates low does not get a
// smaller uncertainty and pull the mean down; A is iterated.
// consistency = chi^2/nu = (a - A)' V^-1 (a - A) / (n - 1); when it exceeds
// 1 the uncertainty of A is enlarged by its square root.
//
// Coincidence summing: with the detector's peak-to-total curve, a line in a
// cascade of a nuclide whose decay scheme the library holds has its
// efficiency multiplied by the summing factor C (coincidence.h: apparent over
// true efficiency), eps_i -> C_i eps_i, and u(C_i)/C_i joins its independent
// relative uncertainty. A cascade line of a nuclide without a scheme keeps
// eps_i and says so.
//
// Decision threshold and detection limit (ISO 11929-1, core/analysis/limits.h)
// of the mean: each line's uncertainty function u~^2(y~) = a0_i + a1_i y~
// from its counts, combined as sum w_i^2 (a0_i + a1_i y~) + y~^2 (w' C w +
// urel^2(F) + urel^2(m)), C the lines' relative covariance above.
#include <optional>
#include <string>
#include <vector>

#include "core/activity/matrix_correction.h"
#include "core/activity/measured_spectrum.h"
#include "core/analysis/limits.h"
#include "core/efficiency/coincidence.h"
#include "core/efficiency/efficiency.h"
#include "core/nuclide/nuclide_library.h"

namespace spk {

// Beyond this many half-lives between the reference time and the start, a
// nuclide's activity is not carried to the reference time.
inline constexpr int kMaxHalfLivesCorrected = 20;

struct ActivityRunInput {
  const NuclideLibrary* library = nullptr;
  std::vector<std::string> nuclides;  // empty: every nuclide with a line in the curve's range
  EfficiencyCurve curve;
  double energyMin = 0, energyMax = 0;  // where the curve holds
  MeasuredSpectrum sample;
  MeasurementTimes times;
  std::optional<MeasuredSpectrum> background;
  std::optional<Moment> reference;  // else the start of the measurement
  std::optional<double> massKg;
  double kAlpha = kDefaultK, kBeta = kDefaultK;
  // The sample's matrix where it differs from the calibration's: each line's
  // efficiency is the curve's times the correction's factor.
  std::optional<MatrixCorrection> matrix;
  std::optional<PeakToTotalCurve> peakToTotal;  // summing corrections only with one
};

// The efficiency at a line in the sample: the curve's, with the matrix
// correction when there is one; NaN where the correction cannot be computed.
double sampleEfficiency(const ActivityRunInput& in, double keV);

struct ActivityLine {
  double energyKeV = 0;
  double area = 0, areaUnc = 0;
  bool peakFound = false;
  // The curve's, with the matrix correction, before any summing factor.
  std::optional<double> efficiency, efficiencyUnc;
  // The factor the curve's efficiency was multiplied by for the sample's
  // matrix: 1 without a correction, nothing where it cannot be computed.
  std::optional<double> selfAttenuation = 1.0;
  std::optional<double> coincidence, coincidenceUnc;  // the summing factor applied
  double yield = 0, yieldUnc = 0;  // per decay
  double backgroundRate = 0, backgroundRateUnc = 0;
  std::optional<double> activity, activityUnc;  // the line's own estimate
  bool used = false;
  std::string reason;  // why not used, or a caveat of a line used
};

struct NuclideActivity {
  std::string nuclide;
  bool evaluated = false;  // a mean was formed (else why)
  std::string why;
  double activity = 0, activityUnc = 0;
  double decisionThreshold = 0;
  std::optional<double> detectionLimit;  // nothing when none exists
  bool detected = false;
  std::optional<double> consistency;  // chi^2/nu of the lines used, from two lines on
  std::vector<ActivityLine> lines;
};

struct ActivityRun {
  bool ok = false;  // at least one nuclide evaluated
  std::string why;
  Moment reference;
  std::vector<NuclideActivity> nuclides;
  std::vector<std::string> messages;
};

ActivityRun runActivity(const ActivityRunInput& in);

// The generalised least-squares mean above, on its own: values a_i with
// independent variances and relative covariances (the part proportional to
// the mean squared).
struct CorrelatedMean {
  bool ok = false;
  double mean = 0, variance = 0;  // variance without the common factors
  std::vector<double> weights;
  double chiSquare = 0;
};
CorrelatedMean correlatedMean(const std::vector<double>& values, const std::vector<double>& independentVar,
                              const std::vector<std::vector<double>>& relativeCov);

}  // namespace spk
