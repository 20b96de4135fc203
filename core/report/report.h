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
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/job.h"
#include "core/analysis/limits.h"
#include "core/analysis/provenance.h"

namespace spk {

// k(1-p): the upper p quantile of the standard normal distribution
// (0.05 -> 1.64485). p must lie in (0, 0.5]; NaN otherwise.
double normalQuantile(double p);

struct ReportOptions {
  double alpha = 0.05, beta = 0.05;  // probabilities of the errors of the first and second kind
  double kAlpha = kDefaultK, kBeta = kDefaultK;
};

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
  CharacteristicLimits limits;           // in Bq/kg
  std::vector<BudgetShare> budget;
  std::string svg;  // the fit window's picture of the fit
  bool belowThreshold() const { return fitted && limits.valid && !limits.recognised(); }
};

// A nuclide's activity concentration from its lines: the weighted mean of
// the lines' activities with weights 1/u^2 (u their combined uncertainties),
// u = 1/sqrt(sum of the weights).
struct ReportNuclide {
  std::string name;
  std::vector<int> lines;
  int used = 0;  // lines with a result
  bool valid = false;
  double activity = 0, activityUnc = 0;  // Bq/kg
};

// Activity concentration index I = C_Ra/300 + C_Th/200 + C_K/3000 and radium
// equivalent Ra_eq = C_Ra + 1.43 C_Th + 0.077 C_K (Bq/kg), the nuclides taken
// as independent.
struct BuildingIndex {
  bool valid = false;
  std::string why;  // when not valid
  double index = 0, indexUnc = 0;
  double raEq = 0, raEqUnc = 0;
};
// From the three concentrations and their uncertainties (Bq/kg).
BuildingIndex buildingIndex(double cRa, double uRa, double cTh, double uTh, double cK, double uK);

struct ReportSpectrum {
  std::string file, keyword;
  bool background = false;
  double liveTime = 0, massGrams = 1;
  double aa = 1, bb = 0, cc = 0;
  int mode = 0;
  std::string calibrationHow;  // fitted from natural lines / given in the job / kept
  JobBudget budget;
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

// The page. Numbers in the text are rounded for reading; the block
//   <!-- spektrum-numbers
//   key = value
//   -->
// holds each at full precision (%.17g).
std::string reportHtml(const JobReport& report);

// reportHtml written whole or not at all (a failed write leaves an older
// report as it was). False with the reason in why.
bool writeReport(const std::string& path, const JobReport& report, std::string* why = nullptr);

// The numbers block read back from a page: key/value pairs, in order.
std::vector<std::pair<std::string, double>> readReportNumbers(const std::string& html);

}  // namespace spk
