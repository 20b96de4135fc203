#include "core/history/history.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <utility>

namespace spk {

namespace {

// Each version is the step from the one before it; migration i (1-based)
// brings a file from version i-1 to version i. A released step is never
// changed: a new version adds a step.
const char* const kMigrations[] = {
    // 1: runs, their spectra, the natural lines fitted in each and the results.
    "CREATE TABLE runs("
    "  id INTEGER PRIMARY KEY,"
    "  command TEXT NOT NULL,"
    "  recorded_utc TEXT NOT NULL,"
    "  program_version TEXT NOT NULL,"
    "  job TEXT NOT NULL DEFAULT '',"
    "  host TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE spectra("
    "  id INTEGER PRIMARY KEY,"
    "  run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
    "  role TEXT NOT NULL,"
    "  name TEXT NOT NULL,"
    "  sha256 TEXT NOT NULL DEFAULT '',"
    "  start_utc TEXT,"
    "  live_time REAL,"
    "  real_time REAL,"
    "  detector TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE natural_lines("
    "  spectrum_id INTEGER NOT NULL REFERENCES spectra(id) ON DELETE CASCADE,"
    "  energy REAL NOT NULL,"
    "  found INTEGER NOT NULL,"
    "  centroid REAL, centroid_unc REAL,"
    "  fwhm REAL, fwhm_unc REAL,"
    "  area REAL, area_unc REAL,"
    "  PRIMARY KEY(spectrum_id, energy));"
    "CREATE TABLE results("
    "  spectrum_id INTEGER NOT NULL REFERENCES spectra(id) ON DELETE CASCADE,"
    "  kind TEXT NOT NULL,"
    "  name TEXT NOT NULL,"
    "  energy REAL,"
    "  value REAL, value_unc REAL,"
    "  decision_threshold REAL, detection_limit REAL,"
    "  unit TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX results_by_spectrum ON results(spectrum_id);",
    // 2: the centroid in keV beside the channel, the efficiency curves with
    // their points, and the index the control charts read by.
    "ALTER TABLE natural_lines ADD COLUMN centroid_kev REAL;"
    "CREATE TABLE efficiency_curves("
    "  id INTEGER PRIMARY KEY,"
    "  run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
    "  spectrum_id INTEGER REFERENCES spectra(id) ON DELETE CASCADE,"
    "  file TEXT NOT NULL DEFAULT '',"
    "  sha256 TEXT NOT NULL DEFAULT '',"
    "  certificate TEXT NOT NULL DEFAULT '',"
    "  e0 REAL,"
    "  coefficients TEXT NOT NULL DEFAULT '',"
    "  covariance TEXT NOT NULL DEFAULT '',"
    "  energy_min REAL, energy_max REAL);"
    "CREATE TABLE efficiency_points("
    "  curve_id INTEGER NOT NULL REFERENCES efficiency_curves(id) ON DELETE CASCADE,"
    "  nuclide TEXT NOT NULL,"
    "  energy REAL NOT NULL,"
    "  efficiency REAL, efficiency_unc REAL,"
    "  used INTEGER NOT NULL);"
    "CREATE INDEX efficiency_points_by_curve ON efficiency_points(curve_id);"
    "CREATE INDEX efficiency_curves_by_spectrum ON efficiency_curves(spectrum_id);"
    "CREATE INDEX spectra_by_detector ON spectra(detector, start_utc);",
};
static_assert(sizeof kMigrations / sizeof kMigrations[0] == kHistorySchemaVersion);

// The tables a history holds: a file holding other tables and no version is
// someone else's database.
bool ownTable(const std::string& name) {
  return name == "runs" || name == "spectra" || name == "natural_lines" || name == "results" ||
         name == "efficiency_curves" || name == "efficiency_points" || name.rfind("sqlite_", 0) == 0;
}

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && s_; }
  int step() { return rc_ = sqlite3_step(s_); }
  void reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  void bind(int i, const std::string& v) { sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  void bind(int i, double v) { sqlite3_bind_double(s_, i, v); }
  void bind(int i, long long v) { sqlite3_bind_int64(s_, i, v); }
  void bind(int i, const std::optional<double>& v) {
    if (v) bind(i, *v);
    else sqlite3_bind_null(s_, i);
  }
  void bindNullable(int i, const std::string& v) {
    if (v.empty()) sqlite3_bind_null(s_, i);
    else bind(i, v);
  }
  std::string text(int c) const {
    const unsigned char* t = sqlite3_column_text(s_, c);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  }
  double real(int c) const { return sqlite3_column_double(s_, c); }
  long long integer(int c) const { return sqlite3_column_int64(s_, c); }
  bool null(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }

 private:
  sqlite3_stmt* s_ = nullptr;
  int rc_ = SQLITE_OK;
};

// The reason of a failed call, in the system's words where SQLite's codes
// say something a user can act on.
std::string reasonOf(sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
      return "a fájl nem SQLite-adatbázis";
    case SQLITE_CORRUPT:
      return "az adatbázis sérült";
    case SQLITE_FULL:
      return "betelt a lemez";
    case SQLITE_READONLY:
      return "az adatbázis csak olvasható";
    case SQLITE_CANTOPEN:
      return "a fájl nem nyitható meg";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "az adatbázist más folyamat tartja lefoglalva";
    case SQLITE_IOERR:
      return "írási vagy olvasási hiba";
    default:
      return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
}

bool exec(sqlite3* db, const char* sql, std::string* why) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  if (why) *why = reasonOf(db, rc);
  return false;
}

int userVersion(sqlite3* db, int* rc) {
  Stmt st(db, "PRAGMA user_version");
  if (!st.ok()) {
    *rc = sqlite3_errcode(db);
    return -1;
  }
  *rc = st.step();
  if (*rc != SQLITE_ROW) return -1;
  *rc = SQLITE_OK;
  return static_cast<int>(st.integer(0));
}

std::string numberList(const std::vector<double>& v) {
  std::string o = "[";
  char buf[40];
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%.17g", v[i]);
    o += (i ? "," : "") + std::string(buf);
  }
  return o + "]";
}

}  // namespace

std::string defaultHistoryPath() {
  namespace fs = std::filesystem;
  const char* data = std::getenv("XDG_DATA_HOME");
  // The XDG rule: a relative value is to be ignored.
  if (data && *data == '/') return (fs::path(data) / "spektrum" / "history.sqlite").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / "spektrum" / "history.sqlite").string();
  return {};
}

bool recordInHistory(const std::string& path, const HistoryRun& run, std::string* message) {
  if (path.empty()) {
    if (message)
      *message = "a mérési történet nem írható: nincs adatmappa (sem XDG_DATA_HOME, sem HOME nincs megadva)";
    return false;
  }
  HistoryDb db;
  std::string why;
  if (db.open(path, HistoryDb::Mode::Write, &why) && db.record(run, &why)) return true;
  if (message) *message = "a mérési történet nem írható: " + path + ": " + why;
  return false;
}

std::string detectorNameFault(const std::string& name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return "a detektor neve sortörést vagy más vezérlőkaraktert tartalmaz";
  return {};
}

std::string cleanDetectorName(const std::string& name) {
  std::string o = name;
  for (char& c : o)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  const std::size_t a = o.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return o.substr(a, o.find_last_not_of(' ') - a + 1);
}

HistoryDb::~HistoryDb() { close(); }

void HistoryDb::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool HistoryDb::open(const std::string& path, Mode mode, std::string* why, int upTo) {
  close();
  path_ = path;
  const auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    close();
    return false;
  };
  namespace fs = std::filesystem;
  std::error_code ec;
  if (mode == Mode::Read && !fs::exists(path, ec)) return fail("nincs ilyen fájl");
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) return fail("nem közönséges fájl");
  if (mode == Mode::Write) {
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && fs::exists(folder, ec) && !fs::is_directory(folder, ec))
      return fail("a mappája nem hozható létre: a helyén fájl áll");
    if (!folder.empty() && !fs::exists(folder, ec)) {
      fs::create_directories(folder, ec);
      if (ec) return fail("a mappája nem hozható létre: " + ec.message());
    }
  }
  const int flags = (mode == Mode::Write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                    SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) return fail(reasonOf(db_, rc));
  // Writers of other processes are waited for rather than refused.
  sqlite3_busy_timeout(db_, 30000);
  sqlite3_extended_result_codes(db_, 1);
  int version = userVersion(db_, &rc);
  if (version < 0) return fail(reasonOf(db_, rc));
  if (version > kHistorySchemaVersion)
    return fail("a fájl a történet újabb, " + std::to_string(version) +
                ". sémaváltozatát használja; ez a program a(z) " + std::to_string(kHistorySchemaVersion) +
                ". változatig ismeri");
  if (version == 0) {
    Stmt st(db_, "SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!st.ok()) return fail(reasonOf(db_, sqlite3_errcode(db_)));
    while ((rc = st.step()) == SQLITE_ROW)
      if (!ownTable(st.text(0))) return fail("a fájl más program adatbázisa, nem mérési történet");
    if (rc != SQLITE_DONE) return fail(reasonOf(db_, rc));
  }
  if (mode == Mode::Read) {
    if (version == 0) return fail("a fájl üres, nincs benne mérési történet");
    if (version < kHistorySchemaVersion)
      return fail("a fájl a történet régebbi, " + std::to_string(version) +
                  ". sémaváltozatát használja; egy rögzítés frissíti");
    return exec(db_, "PRAGMA foreign_keys = ON", why) || fail(why ? *why : std::string());
  }
  // WAL: readers never wait for a writer, and a writer killed mid-way leaves
  // only its uncommitted frames, which the next opening discards.
  {
    Stmt st(db_, "PRAGMA journal_mode = WAL");
    if (!st.ok()) return fail(reasonOf(db_, sqlite3_errcode(db_)));
    rc = st.step();
    if (rc != SQLITE_ROW) return fail(reasonOf(db_, rc));
  }
  std::string reason;
  if (!exec(db_, "PRAGMA foreign_keys = ON", &reason)) return fail(reason);
  const int target = std::clamp(upTo, 1, kHistorySchemaVersion);
  if (version < target) {
    // Another process may migrate at the same moment: the version is read
    // again inside the write transaction.
    if (!exec(db_, "BEGIN IMMEDIATE", &reason)) return fail(reason);
    version = userVersion(db_, &rc);
    if (version < 0) {
      exec(db_, "ROLLBACK", nullptr);
      return fail(reasonOf(db_, rc));
    }
    for (int v = version; v < target; ++v) {
      if (!exec(db_, kMigrations[v], &reason)) {
        exec(db_, "ROLLBACK", nullptr);
        return fail("a séma " + std::to_string(v + 1) + ". változatra frissítése nem sikerült: " + reason);
      }
    }
    if (version < target) {
      const std::string set = "PRAGMA user_version = " + std::to_string(target);
      if (!exec(db_, set.c_str(), &reason)) {
        exec(db_, "ROLLBACK", nullptr);
        return fail(reason);
      }
    }
    if (!exec(db_, "COMMIT", &reason)) {
      exec(db_, "ROLLBACK", nullptr);
      return fail(reason);
    }
  }
  return true;
}

int HistoryDb::version() const {
  if (!db_) return -1;
  int rc = 0;
  return userVersion(db_, &rc);
}

long long HistoryDb::runCount() const {
  Stmt st(db_, "SELECT count(*) FROM runs");
  return st.ok() && st.step() == SQLITE_ROW ? st.integer(0) : -1;
}

long long HistoryDb::spectrumCount() const {
  Stmt st(db_, "SELECT count(*) FROM spectra");
  return st.ok() && st.step() == SQLITE_ROW ? st.integer(0) : -1;
}

bool HistoryDb::record(const HistoryRun& run, std::string* why) {
  if (!db_) {
    if (why) *why = "nincs megnyitva";
    return false;
  }
  std::string reason;
  if (!exec(db_, "BEGIN IMMEDIATE", &reason)) {
    if (why) *why = reason;
    return false;
  }
  const auto fail = [&](int rc) {
    if (why) *why = reasonOf(db_, rc);
    exec(db_, "ROLLBACK", nullptr);
    return false;
  };
  Stmt runSt(db_, "INSERT INTO runs(command, recorded_utc, program_version, job, host) VALUES(?,?,?,?,?)");
  Stmt specSt(db_,
              "INSERT INTO spectra(run_id, role, name, sha256, start_utc, live_time, real_time, detector) "
              "VALUES(?,?,?,?,?,?,?,?)");
  Stmt lineSt(db_,
              "INSERT OR REPLACE INTO natural_lines(spectrum_id, energy, found, centroid, centroid_unc, "
              "centroid_kev, fwhm, fwhm_unc, area, area_unc) VALUES(?,?,?,?,?,?,?,?,?,?)");
  Stmt resSt(db_,
             "INSERT INTO results(spectrum_id, kind, name, energy, value, value_unc, decision_threshold, "
             "detection_limit, unit) VALUES(?,?,?,?,?,?,?,?,?)");
  Stmt curveSt(db_,
               "INSERT INTO efficiency_curves(run_id, spectrum_id, file, sha256, certificate, e0, coefficients, "
               "covariance, energy_min, energy_max) VALUES(?,?,?,?,?,?,?,?,?,?)");
  Stmt pointSt(db_,
               "INSERT INTO efficiency_points(curve_id, nuclide, energy, efficiency, efficiency_unc, used) "
               "VALUES(?,?,?,?,?,?)");
  for (const Stmt* s : {&runSt, &specSt, &lineSt, &resSt, &curveSt, &pointSt})
    if (!s->ok()) return fail(sqlite3_errcode(db_));
  int rc;
  runSt.bind(1, run.command);
  runSt.bind(2, run.recordedUtc);
  runSt.bind(3, run.version);
  runSt.bind(4, run.job);
  runSt.bind(5, run.host);
  if ((rc = runSt.step()) != SQLITE_DONE) return fail(rc);
  const long long runId = sqlite3_last_insert_rowid(db_);
  std::vector<long long> spectrumIds;
  for (const HistorySpectrum& s : run.spectra) {
    specSt.reset();
    specSt.bind(1, runId);
    specSt.bind(2, s.role);
    specSt.bind(3, s.name);
    specSt.bind(4, s.sha256);
    specSt.bindNullable(5, s.startUtc);
    specSt.bind(6, s.liveTime);
    specSt.bind(7, s.realTime);
    specSt.bind(8, s.detector);
    if ((rc = specSt.step()) != SQLITE_DONE) return fail(rc);
    const long long sid = sqlite3_last_insert_rowid(db_);
    spectrumIds.push_back(sid);
    for (const HistoryNaturalLine& l : s.naturalLines) {
      lineSt.reset();
      lineSt.bind(1, sid);
      lineSt.bind(2, l.energy);
      lineSt.bind(3, static_cast<long long>(l.found));
      const auto v = [&](double x) { return l.found ? std::optional<double>(x) : std::nullopt; };
      lineSt.bind(4, v(l.centroid));
      lineSt.bind(5, v(l.centroidUnc));
      lineSt.bind(6, v(l.centroidKeV));
      lineSt.bind(7, v(l.fwhm));
      lineSt.bind(8, v(l.fwhmUnc));
      lineSt.bind(9, v(l.area));
      lineSt.bind(10, v(l.areaUnc));
      if ((rc = lineSt.step()) != SQLITE_DONE) return fail(rc);
    }
    for (const HistoryResult& r : s.results) {
      resSt.reset();
      resSt.bind(1, sid);
      resSt.bind(2, r.kind);
      resSt.bind(3, r.name);
      resSt.bind(4, r.energy);
      resSt.bind(5, r.value);
      resSt.bind(6, r.valueUnc);
      resSt.bind(7, r.decisionThreshold);
      resSt.bind(8, r.detectionLimit);
      resSt.bind(9, r.unit);
      if ((rc = resSt.step()) != SQLITE_DONE) return fail(rc);
    }
  }
  for (const HistoryCurve& c : run.curves) {
    curveSt.reset();
    curveSt.bind(1, runId);
    if (c.spectrum >= 0 && static_cast<std::size_t>(c.spectrum) < spectrumIds.size())
      curveSt.bind(2, spectrumIds[static_cast<std::size_t>(c.spectrum)]);
    curveSt.bind(3, c.file);
    curveSt.bind(4, c.sha256);
    curveSt.bind(5, c.certificate);
    curveSt.bind(6, c.e0);
    curveSt.bind(7, c.a.empty() ? std::string() : numberList(c.a));
    std::string cov;
    if (!c.cov.empty()) {
      cov = "[";
      for (std::size_t i = 0; i < c.cov.size(); ++i) cov += (i ? "," : "") + numberList(c.cov[i]);
      cov += "]";
    }
    curveSt.bind(8, cov);
    curveSt.bind(9, c.energyMin);
    curveSt.bind(10, c.energyMax);
    if ((rc = curveSt.step()) != SQLITE_DONE) return fail(rc);
    const long long cid = sqlite3_last_insert_rowid(db_);
    for (const HistoryEfficiencyPoint& p : c.points) {
      pointSt.reset();
      pointSt.bind(1, cid);
      pointSt.bind(2, p.nuclide);
      pointSt.bind(3, p.energy);
      pointSt.bind(4, p.efficiency);
      pointSt.bind(5, p.efficiencyUnc);
      pointSt.bind(6, static_cast<long long>(p.used));
      if ((rc = pointSt.step()) != SQLITE_DONE) return fail(rc);
    }
  }
  if (!exec(db_, "COMMIT", &reason)) {
    if (why) *why = reason;
    exec(db_, "ROLLBACK", nullptr);
    return false;
  }
  return true;
}

std::vector<HistorySeries> loadSeries(const HistoryDb& db, const SeriesQuery& q, std::string* why) {
  std::vector<HistorySeries> out;
  sqlite3* h = db.handle();
  if (!h) {
    if (why) *why = "nincs megnyitva";
    return out;
  }
  // A spectrum recorded again (the same job run twice) is one measurement:
  // the latest record of a file's digest stands for it.
  using Key = std::tuple<std::string, std::string, double, std::string>;  // detector, quantity, energy, nuclide
  std::map<Key, HistorySeries> series;
  std::map<std::tuple<Key, std::string>, std::size_t> seen;  // (series, digest) -> point
  const auto add = [&](const Key& k, const std::string& unit, const std::string& sha, HistoryPoint p) {
    HistorySeries& s = series[k];
    if (s.points.empty()) {
      s.detector = std::get<0>(k);
      s.quantity = std::get<1>(k);
      s.energy = std::get<2>(k);
      s.nuclide = std::get<3>(k);
      s.unit = unit;
    }
    if (!sha.empty()) {
      const auto [it, fresh] = seen.try_emplace({k, sha}, s.points.size());
      if (!fresh) {
        s.points[it->second] = std::move(p);
        return;
      }
    }
    s.points.push_back(std::move(p));
  };
  const std::string where =
      " AND (?1 = '' OR s.detector = ?1) AND (?2 = '' OR t >= ?2) AND (?3 = '' OR t <= ?3)"
      " ORDER BY t, s.id";
  const std::string lines =
      "SELECT s.detector, n.energy, COALESCE(s.start_utc, r.recorded_utc) AS t, s.name, s.sha256,"
      " n.centroid, n.centroid_unc, n.fwhm, n.fwhm_unc, n.area, n.area_unc, s.live_time"
      " FROM natural_lines n JOIN spectra s ON s.id = n.spectrum_id JOIN runs r ON r.id = s.run_id"
      " WHERE n.found = 1" + where;
  const auto bindQuery = [&](Stmt& st) {
    st.bind(1, q.detector);
    st.bind(2, q.from);
    st.bind(3, q.to);
  };
  {
    Stmt st(h, lines.c_str());
    if (!st.ok()) {
      if (why) *why = reasonOf(h, sqlite3_errcode(h));
      return {};
    }
    bindQuery(st);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
      const std::string det = st.text(0), t = st.text(2), name = st.text(3), sha = st.text(4);
      const double e = st.real(1);
      add({det, "centroid", e, ""}, "csatorna", sha, {t, st.real(5), st.real(6), name});
      add({det, "fwhm", e, ""}, "keV", sha, {t, st.real(7), st.real(8), name});
      const double live = st.null(11) ? 0 : st.real(11);
      if (live > 0) add({det, "rate", e, ""}, "1/s", sha, {t, st.real(9) / live, st.real(10) / live, name});
    }
    if (rc != SQLITE_DONE) {
      if (why) *why = reasonOf(h, rc);
      return {};
    }
  }
  const std::string eff =
      "SELECT s.detector, p.nuclide, p.energy, COALESCE(s.start_utc, r.recorded_utc) AS t, s.name, s.sha256,"
      " p.efficiency, p.efficiency_unc"
      " FROM efficiency_points p JOIN efficiency_curves c ON c.id = p.curve_id"
      " JOIN spectra s ON s.id = c.spectrum_id JOIN runs r ON r.id = s.run_id"
      " WHERE p.efficiency IS NOT NULL" + where;
  {
    Stmt st(h, eff.c_str());
    if (!st.ok()) {
      if (why) *why = reasonOf(h, sqlite3_errcode(h));
      return {};
    }
    bindQuery(st);
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
      add({st.text(0), "efficiency", st.real(2), st.text(1)}, "", st.text(5),
          {st.text(3), st.real(6), st.null(7) ? 0 : st.real(7), st.text(4)});
    if (rc != SQLITE_DONE) {
      if (why) *why = reasonOf(h, rc);
      return {};
    }
  }
  // Detector, then the quantities in the order a person reads them, lines
  // from the highest energy as the drift guard lists them.
  const auto rank = [](const std::string& quantity) {
    return quantity == "centroid" ? 0 : quantity == "fwhm" ? 1 : quantity == "rate" ? 2 : 3;
  };
  for (auto& [k, s] : series) out.push_back(std::move(s));
  std::stable_sort(out.begin(), out.end(), [&](const HistorySeries& a, const HistorySeries& b) {
    if (a.detector != b.detector) return a.detector < b.detector;
    if (rank(a.quantity) != rank(b.quantity)) return rank(a.quantity) < rank(b.quantity);
    if (a.nuclide != b.nuclide) return a.nuclide < b.nuclide;
    return a.energy > b.energy;
  });
  return out;
}

}  // namespace spk
