#pragma once
// From a certified source's spectrum to an efficiency curve: every line of
// every certificate nuclide inside the spectrum is fitted, its background
// subtracted, and turned into an efficiency point (core/efficiency); the
// points free of coincidence summing and interference make the curve.
//
// With the detector's peak-to-total curve, the lines in coincidence cascades
// are corrected for summing (core/efficiency/coincidence.h) and join the
// curve: the factors need the total efficiency, which needs the curve, so
// the curve is first fitted through the lines free of summing, the factors
// computed from it, the curve refitted through all the corrected points, and
// so on until no factor moves by more than 1e-5 (at most 20 rounds). A
// nuclide whose decay scheme the library lacks keeps its lines out, and
// their reason says so.
#include "core/efficiency/coincidence.h"
#include <optional>
#include <string>
#include <vector>

#include "core/activity/measured_spectrum.h"
#include "core/efficiency/efficiency.h"
#include "core/nuclide/certificate.h"
#include "core/nuclide/nuclide_library.h"

namespace spk {

struct EfficiencyRunInput {
  const NuclideLibrary* library = nullptr;
  Certificate certificate;
  MeasuredSpectrum source;
  MeasurementTimes times;
  std::optional<MeasuredSpectrum> background;
  std::optional<int> degree;  // else chosen by the data
  std::optional<PeakToTotalCurve> peakToTotal;  // the summing corrections need it
};

struct EfficiencyPointRecord {
  std::string nuclide;
  double energyKeV = 0;
  double emission = 0, emissionUnc = 0;
  bool measured = false;  // efficiency and efficiencyUnc hold a value
  double efficiency = 0, efficiencyUnc = 0;  // corrected for summing when coincidence holds a factor
  bool cascade = false;     // in a coincidence cascade
  bool interfered = false;  // another certificate nuclide shares its peak
  std::string interference; // the reason it gives, for a line in a cascade too
  double apparent = 0, apparentUnc = 0;  // the efficiency as measured, before any summing correction
  std::optional<double> coincidence;  // the summing factor applied (apparent / true)
  double coincidenceUnc = 0;
  double decayFactor = 1, decayFactorUnc = 0;
  double area = 0, areaUnc = 0;
  double backgroundRate = 0, backgroundRateUnc = 0;
  bool used = false;
  std::string reason;  // why not used; for a used point only the summing factor it was corrected by
  std::optional<double> residual;  // (ln eps - curve) / u(ln eps), when both exist
};

struct EfficiencyRun {
  bool ok = false;  // a curve was made
  std::string why;
  std::vector<EfficiencyPointRecord> points;  // the certificate's order, lines by energy
  EfficiencyCurve curve;
  double energyMin = 0, energyMax = 0;  // of the points used
  std::vector<std::string> messages;    // what the output should say besides
  std::optional<PeakToTotalCurve> peakToTotal;  // the one the corrections used
  int summingRounds = 0;                // rounds of the iteration; 0 without corrections
  bool summingConverged = false;
};

// Degree from the data: from 1 up, one more while it lowers chi-square by
// more than four times the larger of 1 and the higher degree's chi2/nu and
// leaves a degree of freedom; at most 5.
EfficiencyRun runEfficiency(const EfficiencyRunInput& in);

// The degree rule on its own, for points already made.
EfficiencyCurve fitCurveChoosingDegree(const std::vector<EfficiencyPoint>& points, double e0,
                                       std::optional<int> degree);

}  // namespace spk
