#pragma once
// Analysis job files ("*.ana"): the lines to evaluate and the sample and
// background spectra, read record by record; every spectrum is read,
// calibrated and fitted line by line, and its activities go to "fitres.txt"
// and "fres_exc.txt" in the job's folder.
//
// The job is read whole before it runs (so its spectra can be counted), but
// it runs as it reads: the records before a bad one are evaluated and written,
// then the job stops and names the bad record.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analysis/drift.h"
#include "core/session/session_fwd.h"

namespace spk {

// ---- the job file

// One line of a line list: energy (keV), detection efficiency and emission
// probability as fractions; in the self-absorption form ("vonal2") the
// efficiency without absorption and the attenuation coefficient.
struct JobLineSpec {
  float energy = 0;
  float efficiency = 0;
  float yield = 0;
  double baseEfficiency = 0;
  float attenuation = 0;
};

struct JobRecord {
  enum class Kind {
    Lines, Calibration, Efficiencies, Gain, Display, Spectrum, Budget, Nuclide, Width,
    EfficiencyFile, Reference, Detector, Matrix
  };
  Kind kind = Kind::Lines;
  std::string keyword;  // as written: "vonal", "ter", ...
  int line = 0;         // line of the job file where the keyword stands (1-based)

  // "vonal" / "vonal2": n lines, display mode d, gain g (all three read).
  bool selfAbsorption = false;
  std::int16_t n = 0;
  std::int16_t d = 0;  // also "rajz"
  double g = 0;        // also "erosit"
  std::vector<JobLineSpec> lines;
  // "kalabc"
  double aa = 0, bb = 0, cc = 0;
  // "szelesseg": the width function sigma(E) = widthSlope*E + widthConst, keV.
  double widthSlope = 0, widthConst = 0;
  // "hatasfok": one efficiency per line of the line count in force.
  std::vector<double> efficiencies;
  // "ter", "cster" (samples) and "hatter" (background)
  bool background = false;
  std::string file;  // also "hatasfokfajl": the efficiency file, as written
  double mode = 0;  // calibration mode; 1..5 calibrate, anything else keeps the calibration
  double t = 0;     // measuring time, s
  bool liveFromFile = false;  // t is the spectrum file's live time ("fajl" or empty)
  double m = 1;     // sample mass, g (1 for a background)
  double x = 0;     // self-absorption parameter (samples in the "vonal2" form)
  bool hasX = false;
  // "bizonytalansag": relative standard uncertainties (fractions) of the
  // efficiency, the emission probability, the mass and the measuring time,
  // in force for the spectra after it. Only the job report uses them.
  double urelEfficiency = 0, urelYield = 0, urelMass = 0, urelTime = 0;
  // "nuklid": a nuclide's name and the lines (1-based numbers of the line
  // list in force) whose activities give its activity concentration.
  std::string nuclide;
  std::vector<int> nuclideLines;
  // "referencia": the time the samples' activities are decay-corrected to,
  // as written (an ISO time with its zone) and as a moment.
  // "detektor": the name of the detector the spectra after it were measured
  // with, for the measurement history; it takes the place of a name the
  // spectrum file gives.
  std::string detector;
  // "minta": the density (g/cm3) and composition (mass %) of the samples
  // after it, in the container of the efficiency file in force; their
  // efficiency follows from the curve's by the ratio of self-absorption.
  double matrixDensity = 0;
  std::vector<std::pair<std::string, double>> matrixComposition;
  std::string reference;
  double referenceUtc = 0;
  int referenceZone = 0;  // minutes east of UTC
};

// The relative standard uncertainties a "bizonytalansag" record sets.
struct JobBudget {
  double efficiency = 0, yield = 0, mass = 0, time = 0;
};

// A nuclide and its lines, as a "nuklid" record names them.
struct JobNuclide {
  std::string name;
  std::vector<int> lines;  // 1-based line numbers
  std::vector<float> energies;  // the lines' energies when the record was read, keV
};

// Fields the reading passed over: those a record did not take (a decimal
// comma makes one more), or fields in a keyword's place that are no keyword.
// The job goes on without them, but the user is told.
struct JobNote {
  int line = 0;         // the record's line, or the line of the fields
  std::string keyword;  // the record that had more fields; empty for no keyword
  std::string text;     // what was passed over, in the system's words
};

struct ParsedJob {
  std::vector<JobRecord> records;  // the sound records, in order, up to a bad one
  bool ok = true;                  // false: the record after the last one above is bad
  int errorLine = 0;               // where that record starts
  std::string errorKeyword;
  std::string error;  // what was wrong, in the system's words
  std::vector<JobNote> notes;  // fields passed over, up to the bad record
  int spectrumCount() const;
};

// Reads the job text (three header lines, then records). lineCount and
// selfAbsorption are the line count and line-list form in force when the job
// starts; the reading follows their changes by "vonal" and "vonal2" records.
ParsedJob parseJob(std::string_view text, int lineCount, bool selfAbsorption);

// ---- what a job produced, as data

// A multiplet at a line: the peak search over the line's fit window found a
// region of two or more significant peaks, and this is the one nearest the
// line. The one-peak fit of the window takes such neighbours for background
// or for part of its peak; the report takes this component's area instead
// (when it is identified as the line). The result files never see it.
struct JobMultiplet {
  double area = 0, areaUnc = 0;          // counts
  double centroid = 0, centroidUnc = 0;  // channels
  double sigma = 0;                      // channels
  double continuum = 0;                  // n_c: continuum and the other peaks' tails, counts
  int peaks = 0;                         // significant peaks of the region
  int lo = 0, hi = 0;                    // the region's channels
};

struct JobLineResult {
  int line = 0;            // 1-based line of the line list
  float energy = 0;        // nominal line energy, keV
  bool attempted = false;  // false: the fits stopped before this line (Cancel)
  bool fitted = false;     // a result was stored for this line
  // From the stored result (32-bit values as stored):
  float channel = 0;   // centroid
  float sigmaKeV = 0;  // fitted width, keV
  float netArea = 0, netAreaErr = 0;
  double fittedEnergy = 0;  // bb + aa*ch + cc*ch^2 of the calibration in force
  float efficiency = 0, yield = 0;
  float bkgRate = 0;                     // background rate subtracted, counts/s
  double bkgRateErr = 0;                 // its uncertainty
  double netRate = 0;                    // N/t - background rate
  double activity = 0, activityErr = 0;  // specific activity, Bq/kg (at the reference time)
  // With "hatasfokfajl": the efficiency curve's relative standard uncertainty
  // at the line (u(ln eps) from its covariance); 0 for a typed efficiency.
  double curveRelUnc = 0;
  // With "hatasfokfajl" from a file that holds a peak-to-total curve: the
  // coincidence-summing factor the line's efficiency was multiplied by, and
  // its uncertainty (already in curveRelUnc); none for a line not in a
  // cascade. coincidenceNote says why a cascade line was not corrected.
  std::optional<double> coincidence;
  double coincidenceUnc = 0;
  std::string coincidenceNote;
  // "minta": the factor the curve's efficiency was multiplied by for the
  // sample's matrix (its self-absorption over the calibration matrix's).
  std::optional<double> selfAttenuation;
  // With "referencia" (samples): the activity at the reference time over the
  // activity at the start of the measurement, its standard uncertainty from
  // the half-life's, and the nuclide whose half-life it took.
  double decayCorrection = 1, decayCorrectionUnc = 0;
  std::string decayNuclide;
  int lo = 0, hi = 0;                    // window asked for (before the driver's widening)
  // What the job report needs to judge and to draw the fit:
  int fitLo = 0, fitHi = 0;             // the window the driver fitted (after widening)
  std::array<double, 6> fitPar{};       // area, sigma, centroid, background slope, constant
  bool converged = false;               // the fit converged (else: no peak, net area 0)
  double continuum = 0;                 // background counts under the net-area region: the
                                        // fitted line's, or all counts there without a peak
  double bkgTime = 0;                   // live time of the background spectrum of bkgRate, s
  double areaUnc = 0, centroidUnc = 0;  // counting-statistics uncertainties of the fit
  std::vector<std::int32_t> counts;     // counts of channels fitLo..fitHi
  std::optional<JobMultiplet> multiplet;  // a multiplet at the line (report only)
};

// The net rate, activity and uncertainty of a fitted line from its net area
// and uncertainty, the background rate, efficiency and yield already in l:
// R = N/t - bkgRate, a = R/eff/y, u = sqrt(bkgRateErr^2 + (sigmaN/t)^2)/eff/y,
// specific activity 1000 a/m and 1000 u/m (m in grams: Bq/kg), both times
// l.decayCorrection (1 without a reference time).
void evaluateActivity(JobLineResult& l, double t, double m);

struct JobSpectrumResult {
  std::string keyword;  // "ter", "cster" or "hatter"
  int recordLine = 0;
  std::string file;  // as written in the job file
  bool background = false;
  int mode = 0;
  bool calibrated = false;  // a calibration mode 1..5 set a new calibration
  double t = 0, m = 1, x = 0;
  double aa = 1, bb = 0, cc = 0;  // calibration the lines were evaluated with
  float widthSlope = 0, widthConst = 0;
  bool reused = false;  // the spectrum in memory was used (same file as shown)
  JobBudget budget;     // relative uncertainties in force ("bizonytalansag")
  // The efficiency curve the lines took their efficiencies from: its place
  // in JobResult::efficiencyFiles, -1 for typed efficiencies.
  int efficiencyFile = -1;
  // A sample decay-corrected to a reference time ("referencia"): that time
  // and the measurement's start, as ISO times in their own zones, and where
  // the start's zone came from.
  bool decayCorrected = false;
  std::string referenceTime, startTime, startZone;
  bool calibrationGiven = false;  // the calibration in force came from a "kalabc" record
  std::vector<JobLineResult> lines;
  // The drift guard's natural lines, fitted under the calibration above.
  std::vector<NaturalLine> naturalLines;
  // What the file said about the measurement, for the history: the start (ISO,
  // empty when unknown), live and real time, and the detector (a "detektor"
  // record's name, else the file's own, else empty).
  std::string fileStartTime, detector;
  std::optional<double> liveTime, realTime;
  int fittedCount() const;
};

// An efficiency file a "hatasfokfajl" record read: the name as the job
// gives it, the path it was read from, and where its curve came from.
struct JobEfficiencyFile {
  std::string given, path;
  std::string spectrum, certificate, certificateReference;  // the curve's source
  double energyMin = 0, energyMax = 0;                      // keV: its range
};

struct JobTimings {  // seconds of steady clock per phase, summed over the job
  double read = 0, calibrate = 0, fit = 0, write = 0;
};

struct JobResult {
  enum class End { Completed, Cancelled, Failed };
  End end = End::Completed;
  std::string jobPath;
  std::string error;  // the message of a failed job
  bool selfAbsorption = false;
  int spectrumTotal = 0;  // spectrum records of the job (up to a bad record)
  std::vector<JobSpectrumResult> spectra;
  std::vector<JobNuclide> nuclides;  // "nuklid" records, in order
  std::vector<JobEfficiencyFile> efficiencyFiles;  // "hatasfokfajl" records, in order
  // Every spectrum after the first against the first (drift.h).
  std::vector<SpectrumDrift> drift;
  JobTimings timings;
  bool ok() const { return end != End::Failed; }
};

struct JobOptions {
  // Called after every spectrum's rows are written: the spectrum, its place
  // (1-based) and the number of spectrum records in the job.
  std::function<void(const JobSpectrumResult&, int index, int total)> onSpectrum;
  // False: "fitres.txt" and "fres_exc.txt" are neither created nor written
  // (the job is run again only for its numbers); everything else is the same.
  bool writeResults = true;
  // When another job writes the result files of the same folder: true waits
  // for it to end (after a message saying so), false refuses this job with a
  // message. The windows refuse, so that they never hang; the command line,
  // running jobs one after another anyway, waits.
  bool waitForResultFiles = false;
  // True: the peak search runs over every fitted line's window and keeps a
  // multiplet found there (JobLineResult::multiplet). The report and the
  // measurement history (through the report's numbers) use it; a run whose
  // results go to the result files alone leaves it out, as it costs about
  // twice the rest of the job.
  bool findMultiplets = true;
};

// The job named by s.jobFolder + s.jobFileName, run on the session as the
// main window runs it: messages go through s.ui(), the spectra through the
// main window's text boxes.
JobResult runJob(Session& s, const JobOptions& options = {});

// Result file names in the job's folder.
inline constexpr const char* kFitresName = "fitres.txt";
inline constexpr const char* kFresExcName = "fres_exc.txt";
inline constexpr const char* kNoResult = "nincs eredmény";
// The keywords of a job file, as the unknown-keyword note lists them.
inline constexpr const char* kJobKeywords =
    "vonal, vonal2, kalabc, hatasfok, hatasfokfajl, erosit, rajz, ter, cster, hatter, "
    "bizonytalansag, nuklid, szelesseg, referencia, detektor, minta";
inline constexpr const char* kAnaHelp =
    "terulet: fajlnev, Ecal-mod, ido. Ecal-mod: 0 - be kell irni a vegen a kalibracios "
    "konstansokat (aa,bb,cc)";
inline constexpr std::uint32_t kJobRunningColour = 0x0000FF;  // blue
inline constexpr std::uint32_t kJobDoneColour = 0x008000;     // palette colour 2, green
inline constexpr std::uint32_t kJobFailedColour = 0xFF0000;   // red

namespace form1 {
// "Ana-File": the chooser on "*.ana".
void fileanal_Click(Session& s);
// "anafile" under "Help".
void anahelp_Click(Session& s);
// The job of the chosen file (jobFolder + jobFileName).
void analizis(Session& s);
}  // namespace form1

}  // namespace spk
