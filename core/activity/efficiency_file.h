#pragma once
// The efficiency file: an efficiency curve with its covariance, the points it
// was fitted through, the geometry it holds for, and where it came from, as
// JSON (read and written with nlohmann-json). The command line's `efficiency`
// writes it; `activity` and the jobs read it back.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/efficiency/coincidence.h"
#include "core/efficiency/efficiency.h"

namespace spk {

// The file's layout version; a file of another version is refused.
inline constexpr int kEfficiencyFormatVersion = 1;
inline constexpr const char* kEfficiencyFormatName = "spektrum-efficiency";

// The counting geometry: a container with its dimensions in cm, the density
// of what fills it (g/cm3) and its composition in mass %.
struct Geometry {
  std::string container;            // "pillbox" or "marinelli"; empty when not given
  std::vector<double> dimensions;   // pillbox: D, H; marinelli: D, H, d, h
  std::optional<double> density;
  std::vector<std::pair<std::string, double>> composition;  // element, mass %
  bool operator==(const Geometry&) const = default;
};

// "pillbox:D,H" or "marinelli:D,H,d,h" (cm, positive; a Marinelli's well
// narrower and shallower than its filling). Empty why when sound.
std::string parseContainer(std::string_view text, Geometry& g);
// "C:72.1,H:6.0,O:21.9": element symbols (H to U) once each, positive mass %
// summing to 100 within 1.
std::string parseComposition(std::string_view text, Geometry& g);

struct EfficiencyFilePoint {
  std::string nuclide;
  double energy = 0;  // keV
  std::optional<double> efficiency, efficiencyUnc;  // absent when the line gave no value
  bool used = false;
  std::string reason;
  std::optional<double> residual;
  // The calibration matrix at the line: its linear attenuation coefficient
  // (1/cm) and the fraction of the line's photons it lets out towards the
  // detector (core/activity/matrix_correction.h); absent without a geometry
  // and in files written before they were recorded.
  std::optional<double> attenuation, selfAbsorption;
  // The coincidence-summing factor the point was divided by (apparent over
  // true efficiency) and its uncertainty; absent when none was applied.
  std::optional<double> coincidence, coincidenceUnc;
};

struct EfficiencyFile {
  std::string program;  // name and version of the program that wrote it
  double e0 = 1;        // keV
  std::vector<double> coefficients;  // a_0..a_N
  std::vector<std::vector<double>> covariance;
  double chiSquare = 0;
  int dof = 0;
  double energyMin = 0, energyMax = 0;  // keV: the curve holds between them
  std::vector<EfficiencyFilePoint> points;
  Geometry geometry;
  // Where it came from.
  std::string spectrum, spectrumSha256, certificate, certificateSha256;
  std::string background, backgroundSha256;  // empty without one
  std::string referenceTime, startTime, zoneNote;
  double liveTime = 0, realTime = 0;
  double calibAa = 0, calibBb = 0, calibCc = 0;
  std::string calibrationSource;
  double widthSlope = 0, widthConst = 0;
  std::string widthSource;
  // The detector's peak-to-total curve, when the coincidence-summing
  // corrections were made with one; the activities use it again.
  std::optional<PeakToTotalCurve> peakToTotal;

  EfficiencyCurve curve() const;
};

std::string efficiencyFileJson(const EfficiencyFile& f);

struct EfficiencyFileOutcome {
  bool ok = false;
  std::string why;
  EfficiencyFile file;
};
// Refused with the reason: text that is not JSON, a file of another kind or
// layout version, a missing or mistyped field, a curve that cannot be
// evaluated (covariance not square or not matching the coefficients, E0 or
// the range not positive).
EfficiencyFileOutcome parseEfficiencyFile(std::string_view text);
EfficiencyFileOutcome readEfficiencyFile(const std::string& path);

// The peak-to-total file: the curve with its points, the threshold the totals
// start at, and the spectra it was made from (JSON, written by the command
// line's `peak-to-total`, read by `efficiency --peak-to-total`).
inline constexpr const char* kPeakToTotalFormatName = "spektrum-peak-to-total";
inline constexpr int kPeakToTotalFormatVersion = 1;
struct PeakToTotalFile {
  std::string program;
  double thresholdKeV = 0;
  PeakToTotalCurve curve;
  std::vector<std::string> spectra;  // one per point, in the points' order
};
std::string peakToTotalFileJson(const PeakToTotalFile& f);
struct PeakToTotalFileOutcome {
  bool ok = false;
  std::string why;
  PeakToTotalFile file;
};
PeakToTotalFileOutcome parsePeakToTotalFile(std::string_view text);
PeakToTotalFileOutcome readPeakToTotalFile(const std::string& path);

}  // namespace spk
