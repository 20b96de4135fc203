#pragma once
// The job report: what an analysis job produced, judged (characteristic
// limits, uncertainty budget, building-material indices) and written as one
// self-contained HTML page that a laboratory can print and sign.
//
// Two halves: buildReport turns a JobResult into a JobReport (plain data,
// every number the page shows), and reportHtml writes that data as HTML,
// section by section. Sections that other parts of the program add
// (provenance, drift flags) fill their fields of JobReport; the writer shows
// them when they are not empty.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/job.h"
#include "core/analysis/limits.h"
#include "core/analysis/provenance.h"
#include "core/report/report_words.h"

namespace spk {

// k(1-p): the upper p quantile of the standard normal distribution
// (0.05 -> 1.64485). p must lie in (0, 0.5]; NaN otherwise.
double normalQuantile(double p);

struct ReportOptions {
  double alpha = 0.05, beta = 0.05;  // probabilities of the errors of the first and second kind
  double kAlpha = kDefaultK, kBeta = kDefaultK;
  ReportLanguage language = ReportLanguage::English;  // the page's words and its pictures'
  bool operator==(const ReportOptions&) const = default;
};

// A result of one spectrum (a line's activity, a nuclide's concentration, an
// index) with its uncertainty split by where it comes from. Counting, the
// background spectrum and each line's emission probability are independent
// between lines; the efficiency calibration, the mass and the live time are
// the same for every line of a spectrum, so their contributions are carried
// as sensitivities that add linearly before they are squared (GUM 5.2). So is
// an efficiency curve's uncertainty (one curve for every line that uses it)
// and a half-life's in a decay correction (one for the lines of a nuclide).
struct Estimate {
  enum Common { Efficiency, Mass, Time, Curve, Decay, CommonCount };
  double value = 0;                         // Bq/kg (or the index's unit)
  double independentVar = 0;                // variance of the independent inputs
  std::array<double, CommonCount> common{};  // u contribution of each common input
  // Of the curve's and the decay correction's: the contribution per unit of
  // an assumed true value (a relative uncertainty that differs by line), which
  // the limits add to the uncertainty function.
  std::array<double, CommonCount> commonRel{};
  // sum of commonRel^2 over the curve and the decay correction.
  double commonRel2() const;
  // u~^2 of an assumed true value, without the common relative part (the
  // spectrum's commonRel2, added when the limits are taken).
  UncertaintyFunction tilde;
  double variance() const;
};

// One term of a linear combination sum c_i y_i whose true values are
// y~_i = g_i Y~ for a true value Y~ of the sum.
struct EstimateTerm {
  double c = 0, g = 0;
  const Estimate* e = nullptr;
};
Estimate combine(const std::vector<EstimateTerm>& terms);

// Whether a fitted peak is the line it was fitted for: its energy lies within
//   tolerance = max(kIdentificationK * sqrt(u_cal^2 + u_c^2), FWHM / 2)
// of the line's, u_cal the calibration's standard uncertainty near the line,
// u_c the centroid's (keV), FWHM = 2 sqrt(2 ln 2) sigma of the fit. The first
// term is the statistical agreement of two energies known to u_cal and u_c;
// the second the resolution: a peak closer than half its width to the line
// cannot be told apart from it, so no other peak could have been fitted.
inline constexpr double kIdentificationK = 3;
double identificationTolerance(double calibrationUnc, double centroidUncKeV, double sigmaKeV);

// One component of a line's combined variance.
struct BudgetShare {
  const char* component = "";  // "counting", "background", "efficiency", "yield", "mass", "time"
  double variance = 0;         // (Bq/kg)^2
  double share = 0;            // fraction of the combined variance
};

struct ReportLine {
  int line = 0;           // 1-based line of the line list
  double energy = 0;      // nominal energy, keV
  bool fitted = false;
  bool converged = false;  // false: no peak found, the limits rest on the region's counts
  double channel = 0, centroidUnc = 0;  // centroid and its counting uncertainty, channels
  double fittedEnergy = 0, sigmaKeV = 0;
  double netArea = 0, netAreaUnc = 0;  // counts
  double areaUnc = 0;                  // the fit's Gaussian area uncertainty (counting statistics)
  double continuum = 0;                // counts under the peak
  double efficiency = 0, yield = 0;
  double bkgRate = 0, bkgRateUnc = 0;  // 1/s
  double activity = 0, activityUnc = 0;  // Bq/kg; activityUnc combines the budget
  double curveRelUnc = 0;  // the efficiency curve's relative uncertainty; 0 for a typed efficiency
  // The coincidence-summing factor in the efficiency (JobLineResult's), or
  // why a cascade line has none.
  std::optional<double> coincidence;
  double coincidenceUnc = 0;
  std::string coincidenceNote;
  // The sample matrix's self-absorption over the curve's ("minta"), in the
  // efficiency; absent when the job gave no sample matrix.
  std::optional<double> selfAttenuation;
  // Activity at the reference time over that at the start, its uncertainty
  // and the nuclide whose half-life it took (1, 0, "" without a reference).
  double decayCorrection = 1, decayCorrectionUnc = 0;
  std::string decayNuclide;
  CharacteristicLimits limits;           // in Bq/kg
  Estimate estimate;                     // the activity split for nuclide means
  // The fitted peak is the line (identificationTolerance); a fit without a
  // peak is not judged. A line that is not identified shows where it was
  // fitted and stays out of the nuclides and indices.
  bool identified = true;
  double energyTolerance = 0;  // keV
  // A multiplet at the line (JobMultiplet) whose component near the line is
  // identified as the line: the centroid, energy, sigma, net area and its
  // uncertainty, continuum (the other peaks' tails with it), activity, limits
  // and budget above are that component's. The one-peak fit's net area is
  // kept for comparison; the picture stays the one-peak fit's.
  bool multiplet = false;
  int multipletPeaks = 0, multipletLo = 0, multipletHi = 0;
  double singleArea = 0, singleAreaUnc = 0;  // the one-peak fit's net area, counts
  std::vector<BudgetShare> budget;
  std::string svg;  // the fit window's picture of the fit
  bool belowThreshold() const { return fitted && limits.valid && !limits.recognised(); }
  // A background line's net rate and its uncertainty (1/s): without a peak
  // the rate is 0, known to the continuum's counting uncertainty.
  double netRate(double liveTime) const;
  double netRateUnc(double liveTime) const;
};

// A nuclide's activity concentration from its identified lines: the mean of
// the lines' activities weighted by 1/u_i^2, u_i the independent part of each
// line's uncertainty; the common part (efficiency, mass, time) is not
// averaged down but carried whole. Its characteristic limits take every line
// at the same true concentration.
struct ReportNuclide {
  std::string name;
  std::vector<int> lines;
  int used = 0;  // lines in the mean
  bool valid = false;
  double activity = 0, activityUnc = 0;  // Bq/kg
  Estimate estimate;
  CharacteristicLimits limits;
  // The nuclide's lines that were fitted at another peak: line, fitted energy.
  std::vector<std::pair<int, double>> notIdentified;
  bool belowThreshold() const { return valid && limits.valid && !limits.recognised(); }
};

// Activity concentration index I = C_Ra/300 + C_Th/200 + C_K/3000 and radium
// equivalent Ra_eq = C_Ra + 1.43 C_Th + 0.077 C_K (Bq/kg), with the common
// uncertainties of the spectrum taken once. The limits assume a true index
// made of the nuclides in the measured proportions (equal parts when a
// concentration is not positive).
struct BuildingIndex {
  bool valid = false;
  std::string why;  // when not valid
  double index = 0, indexUnc = 0;
  double raEq = 0, raEqUnc = 0;
  CharacteristicLimits indexLimits, raEqLimits;
};
// From the three concentrations; commonRel2 the squared relative uncertainty
// common to them (efficiency and mass), k values as the report's.
BuildingIndex buildingIndex(const Estimate& ra, const Estimate& th, const Estimate& k,
                            double commonRel2 = 0, double kAlpha = kDefaultK,
                            double kBeta = kDefaultK);
// The same from independent concentrations and their uncertainties (Bq/kg).
BuildingIndex buildingIndex(double cRa, double uRa, double cTh, double uTh, double cK, double uK);

struct ReportSpectrum {
  std::string file, keyword;
  bool background = false;
  double liveTime = 0, massGrams = 1;
  double aa = 1, bb = 0, cc = 0;
  int mode = 0;
  std::string calibrationHow;  // fitted from natural lines / given in the job / kept
  JobBudget budget;
  // The efficiency curve of the lines ("hatasfokfajl"), when they took one.
  bool hasCurve = false;
  JobEfficiencyFile curve;
  // The reference time the activities were decay-corrected to ("referencia"),
  // and the measurement's start with where its zone came from.
  bool decayCorrected = false;
  std::string referenceTime, startTime, startZone;
  bool hasBudget() const;  // a "bizonytalansag" record with a non-zero figure is in force
  // The calibration's standard uncertainty (keV): the root mean square of the
  // natural lines' energy errors under it, each with its centroid's
  // uncertainty; 0 when no natural line was found.
  double calibrationUnc = 0;
  int calibrationLines = 0;  // natural lines it rests on
  std::vector<ReportLine> lines;
  std::vector<ReportNuclide> nuclides;
  BuildingIndex building;
  bool hasBuilding = false;  // the job names Ra-226, Th-232 and K-40
};

struct ProvenanceRow {
  std::string label, value;
};

struct DriftFlag {
  int spectrum = 0;  // 1-based place in spectra
  double energy = 0;  // keV of the natural line
  std::string what;   // in words
};

// The drift guard in the report (core/analysis/drift.h): each spectrum's
// natural lines, and every spectrum after the first compared with the first.
struct ReportDrift {
  std::vector<std::vector<NaturalLine>> natural;  // by spectrum, as JobReport::spectra
  std::vector<SpectrumDrift> comparisons;         // spectra 2..N
};

struct JobReport {
  std::string jobPath;
  std::string outcome;  // "completed", "cancelled", or the failed job's message
  ReportOptions options;
  std::vector<ReportSpectrum> spectra;
  std::vector<std::pair<int, double>> columns;  // line number and energy of the summary's columns
  std::vector<JobEfficiencyFile> efficiencyFiles;  // the job's efficiency curves, in order
  std::vector<ProvenanceRow> provenance;        // program, host, files, checksums
  Provenance origin;                            // the same as data (attachProvenance)
  bool hasOrigin = false;
  std::vector<DriftFlag> drift;                 // the flags of driftGuard, in words
  ReportDrift driftGuard;
  // Every reported number under its key ("s2.l3.activity"), in page order.
  std::vector<std::pair<std::string, double>> numbers() const;
};

JobReport buildReport(const JobResult& result, const ReportOptions& options = {});

// The drift guard's lines and comparisons of a job, with a flag in words for
// each drifted line (buildReport calls it).
void addDrift(JobReport& report, const JobResult& result);
// The drift guard's numbers under their keys ("s2.natural.1460.8.centroid",
// "s2.drift.1460.8.shift"), in page order; JobReport::numbers adds them.
void appendDriftNumbers(const JobReport& report, std::vector<std::pair<std::string, double>>& out);
// The provenance rows and the files block's data of a report.
void attachProvenance(JobReport& report, const Provenance& p);
// The provenance of a job that ran: its job file (jobGiven: as the user
// named it) and every spectrum it read, digested now; version: the program's.
Provenance provenanceOfJob(const std::string& version, const std::string& jobGiven,
                           const JobResult& result);

// A value and its standard uncertainty as the page writes them: the
// uncertainty to two significant digits, the value to the same decimal place,
// a minus sign for negative values ("1286 ± 13", "−0.0123 ± 0.0041").
std::string valueWithUncertainty(double value, double uncertainty);

// The page. Numbers in the text are rounded for reading; the block
//   <!-- spektrum-numbers
//   key = value
//   -->
// holds each at full precision (%.17g).
std::string reportHtml(const JobReport& report);

// A page given piece by piece: each call appends the next piece to `out`;
// false, with nothing appended, once the page is complete.
using PageSource = std::function<bool(std::string& out)>;
// reportHtml in pieces (the head with the hidden blocks, each section, each
// spectrum), so that a page of thousands of spectra need not be held whole.
// The source refers to `report`, which must outlive it.
PageSource reportHtmlPieces(const JobReport& report);

// reportHtml written whole or not at all (a failed write leaves an older
// report as it was). False with the reason in why.
bool writeReport(const std::string& path, const JobReport& report, std::string* why = nullptr);

// The numbers block read back from a page: key/value pairs, in order.
std::vector<std::pair<std::string, double>> readReportNumbers(const std::string& html);

}  // namespace spk
