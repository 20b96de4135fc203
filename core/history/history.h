#pragma once
// The lab's measurement history: every job, efficiency curve and activity
// evaluation is recorded, after it has run, in one SQLite file, so that the
// detector's natural lines and check-source efficiencies can be followed over
// months (core/history/qc.h draws them).
//
// Recording is kept out of the numerical code: the callers hand over values
// (history_from.h builds them from a job's, an efficiency run's or an activity
// run's results) and this module writes them in one transaction. The file is
// opened in WAL mode with a busy timeout, so jobs of several processes can
// record at once; a process killed while it records leaves its transaction
// uncommitted and everything recorded before it intact.
//
// The schema is versioned by SQLite's user_version; each version is a
// migration from the one before, run in one transaction when a file of an
// older version is opened for writing. A file of a newer version, or one that
// is no SQLite database or no history, is refused with a message and left as
// it is.
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace spk {

// ---- what is recorded

struct HistoryNaturalLine {
  double energy = 0;  // nominal, keV
  bool found = false;
  double centroid = 0, centroidUnc = 0;  // channels
  double centroidKeV = 0;                // under the calibration in force
  double fwhm = 0, fwhmUnc = 0;          // keV
  double area = 0, areaUnc = 0;          // counts
};

struct HistoryResult {
  std::string kind;  // "line" (one gamma line) or "nuclide" (a nuclide's mean)
  std::string name;  // nuclide, or "" for a job's line without one
  double energy = 0;  // keV; 0 for a nuclide
  std::optional<double> value, valueUnc;
  std::optional<double> decisionThreshold, detectionLimit;
  std::string unit;  // "Bq", "Bq/kg"
};

struct HistoryEfficiencyPoint {
  std::string nuclide;
  double energy = 0;  // keV
  std::optional<double> efficiency, efficiencyUnc;
  bool used = false;  // the curve was fitted through it
};

struct HistoryCurve {
  int spectrum = -1;  // the run's spectrum it was made from, -1: none of them
  std::string file, sha256;  // the efficiency file, when one was read or written
  std::string certificate;
  std::optional<double> e0;
  std::vector<double> a;                // ln eps = sum a_i (ln(E/E0))^i
  std::vector<std::vector<double>> cov;
  double energyMin = 0, energyMax = 0;
  std::vector<HistoryEfficiencyPoint> points;
};

struct HistorySpectrum {
  std::string role;  // "sample", "background" or "source"
  std::string name, sha256;
  std::string startUtc;  // "YYYY-MM-DDThh:mm:ssZ", empty when unknown
  std::optional<double> liveTime, realTime;  // s
  std::string detector;
  std::vector<HistoryNaturalLine> naturalLines;
  std::vector<HistoryResult> results;
};

struct HistoryRun {
  std::string command;  // "analyse", "efficiency", "activity"
  std::string version;  // the program's
  std::string recordedUtc;
  std::string job;   // the job file, for a job
  std::string host;
  std::vector<HistorySpectrum> spectra;
  std::vector<HistoryCurve> curves;
};

// ---- the file

// The schema this program writes and reads.
inline constexpr int kHistorySchemaVersion = 2;

// The history file of the user's data folder:
// $XDG_DATA_HOME/spektrum/history.sqlite, else
// $HOME/.local/share/spektrum/history.sqlite; empty when neither is set.
std::string defaultHistoryPath();

// A detector name fit to record: empty when it is, else why not (a line
// break or other control character would split the lines that show it).
std::string detectorNameFault(const std::string& name);
// The name with each control character replaced by a space and the ends
// trimmed: a name a spectrum file gives is recorded this way.
std::string cleanDetectorName(const std::string& name);

class HistoryDb {
 public:
  enum class Mode { Write, Read };
  HistoryDb() = default;
  ~HistoryDb();
  HistoryDb(const HistoryDb&) = delete;
  HistoryDb& operator=(const HistoryDb&) = delete;

  // Opens (Write: creates when absent, the folder too) and brings the schema
  // to kHistorySchemaVersion. `upTo` stops the migrations at an older
  // version (to make files of that version, as an older program would).
  // False with why (in the system's words); the file is left untouched.
  bool open(const std::string& path, Mode mode, std::string* why,
            int upTo = kHistorySchemaVersion);
  bool isOpen() const { return db_ != nullptr; }
  void close();
  // The schema version of the open file.
  int version() const;

  // The run and everything in it in one transaction. False with why; then
  // nothing of this run is in the file.
  bool record(const HistoryRun& run, std::string* why);

  // How many runs and spectra the file holds.
  long long runCount() const;
  long long spectrumCount() const;

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
};

// The run recorded in the history file `path` (empty: no data folder is
// known, see defaultHistoryPath). False with `message` in the system's words,
// "a mérési történet nem írható: FILE: WHY", when it cannot be written; the
// run that made it stands (the command line says it in a 'message:' line, the
// windows in a box).
bool recordInHistory(const std::string& path, const HistoryRun& run, std::string* message);

// ---- what the control charts read

struct HistoryPoint {
  std::string timeUtc;  // the spectrum's start, else the run's recording time
  double value = 0, unc = 0;
  std::string spectrum;  // the spectrum's name
};

// One quantity of one detector over time, oldest first.
struct HistorySeries {
  std::string detector;
  std::string quantity;  // "centroid", "fwhm", "rate", "efficiency"
  double energy = 0;     // keV
  std::string nuclide;   // efficiency: the check source's nuclide
  std::string unit;      // "csatorna", "keV", "1/s", ""
  std::vector<HistoryPoint> points;
};

struct SeriesQuery {
  std::string detector;  // empty: every detector
  std::string from, to;  // "YYYY-MM-DD" or "YYYY-MM-DDThh:mm:ssZ", inclusive; empty: open
};

// Every detector's natural-line centroids, widths and count rates and its
// check-source efficiencies, in the order detector, quantity, energy.
// Spectra without a detector are gathered under "".
std::vector<HistorySeries> loadSeries(const HistoryDb& db, const SeriesQuery& q, std::string* why);

}  // namespace spk
