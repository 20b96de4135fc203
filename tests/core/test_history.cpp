// The measurement history: the schema made from an empty file and migrated
// from the previous version with its rows kept; files that are refused and
// left as they were; names with quotes; two processes recording at once, a
// process killed with SIGKILL while it records, and a disk that fills up;
// the Western Electric rules and the control charts built from the file.
#include <gtest/gtest.h>

#include <cctype>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/history/history.h"
#include "core/history/history_from.h"
#include "core/history/qc.h"
#include "core/io/format_text.h"
#include "support/file_size_limit.h"

namespace spk {
namespace {

namespace fs = std::filesystem;

class History : public ::testing::Test {
 protected:
  History() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_history_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
  }
  ~History() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string path(const std::string& name = "history.sqlite") const { return (dir / name).string(); }
  fs::path dir;
};

// A run of `spectra` spectra of detector `detector`, the n-th started on
// day `day` of 2026 at noon, with the four natural lines.
HistoryRun sampleRun(const std::string& detector, int day, int spectra = 1, double centroid = 1948.0) {
  HistoryRun r;
  r.command = "analyse";
  r.version = "0.1";
  r.recordedUtc = "2026-12-13T10:00:00Z";
  r.job = "/lab/weekly.ana";
  r.host = "lab";
  for (int i = 0; i < spectra; ++i) {
    HistorySpectrum s;
    s.role = "sample";
    s.name = "s" + std::to_string(day) + "_" + std::to_string(i) + ".mca";
    s.sha256 = std::string(64, 'a') + std::to_string(day) + "_" + std::to_string(i);
    char buf[32];
    std::snprintf(buf, sizeof buf, "2026-%02d-%02dT12:00:00Z", 1 + (day / 28) % 12, 1 + day % 28);
    s.startUtc = buf;
    s.liveTime = 3600;
    s.realTime = 3610;
    s.detector = detector;
    // Every quantity scatters a little from week to week.
    const double wobble = day % 2 ? 1 : -1;
    for (const double e : {2614.5, 1460.8, 609.3, 511.0}) {
      HistoryNaturalLine l;
      l.energy = e;
      l.found = true;
      l.centroid = e == 1460.8 ? centroid : e / 0.75 + 0.1 * wobble;
      l.centroidUnc = 0.05;
      l.centroidKeV = e;
      l.fwhm = 1.9 + 0.01 * wobble;
      l.fwhmUnc = 0.02;
      l.area = 3600 + 10 * wobble;
      l.areaUnc = 60;
      s.naturalLines.push_back(l);
    }
    HistoryResult res;
    res.kind = "nuclide";
    res.name = "K-40";
    res.value = 412;
    res.valueUnc = 20;
    res.decisionThreshold = 12;
    res.detectionLimit = 25;
    res.unit = "Bq/kg";
    s.results.push_back(res);
    r.spectra.push_back(s);
  }
  return r;
}

std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string sqlText(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

bool sqlExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

TEST_F(History, SchemaIsMadeFromAnEmptyFileAndARunIsRecordedWhole) {
  for (const bool zeroBytes : {false, true}) {
    SCOPED_TRACE(zeroBytes ? "an empty file" : "no file");
    const std::string p = path(zeroBytes ? "empty.sqlite" : "sub/folder/new.sqlite");
    if (zeroBytes) std::ofstream(p, std::ios::binary);
    HistoryDb db;
    std::string why;
    ASSERT_TRUE(db.open(p, HistoryDb::Mode::Write, &why)) << why;
    EXPECT_EQ(db.version(), kHistorySchemaVersion);
    EXPECT_EQ(sqlText(p, "PRAGMA journal_mode"), "wal");
    ASSERT_TRUE(db.record(sampleRun("HPGe-1", 1, 3), &why)) << why;
    EXPECT_EQ(db.runCount(), 1);
    EXPECT_EQ(db.spectrumCount(), 3);
    db.close();
    EXPECT_EQ(sqlText(p, "SELECT count(*) FROM natural_lines"), "12");
    EXPECT_EQ(sqlText(p, "SELECT detection_limit FROM results LIMIT 1"), "25.0");
    EXPECT_EQ(sqlText(p, "SELECT program_version FROM runs"), "0.1");
  }
}

TEST_F(History, APreviousVersionIsMigratedAndKeepsItsRows) {
  const std::string p = path();
  {
    HistoryDb old;
    std::string why;
    ASSERT_TRUE(old.open(p, HistoryDb::Mode::Write, &why, 1)) << why;
    ASSERT_EQ(old.version(), 1);
  }
  // Rows as the previous version wrote them (no centroid in keV, no curves).
  ASSERT_TRUE(sqlExec(p,
                      "INSERT INTO runs VALUES(1, 'analyse', '2026-01-01T00:00:00Z', '0.1', 'a.ana', 'lab');"
                      "INSERT INTO spectra VALUES(1, 1, 'sample', 'old.mca', 'ff', '2026-01-02T08:00:00Z', 1000, "
                      "1001, 'HPGe-1');"
                      "INSERT INTO natural_lines VALUES(1, 1460.8, 1, 1947.5, 0.1, 1.8, 0.03, 2000, 45);"));
  // Reading alone does not migrate: it says an older file needs a recording.
  {
    HistoryDb reader;
    std::string why;
    EXPECT_FALSE(reader.open(p, HistoryDb::Mode::Read, &why));
    EXPECT_NE(why.find("régebbi"), std::string::npos) << why;
  }
  HistoryDb db;
  std::string why;
  ASSERT_TRUE(db.open(p, HistoryDb::Mode::Write, &why)) << why;
  EXPECT_EQ(db.version(), kHistorySchemaVersion);
  EXPECT_EQ(db.runCount(), 1);
  ASSERT_TRUE(db.record(sampleRun("HPGe-1", 40), &why)) << why;
  const std::vector<HistorySeries> series = loadSeries(db, {}, &why);
  ASSERT_TRUE(why.empty()) << why;
  bool sawOld = false;
  for (const HistorySeries& s : series)
    if (s.quantity == "centroid" && s.energy == 1460.8) {
      ASSERT_EQ(s.points.size(), 2u);
      EXPECT_EQ(s.points[0].spectrum, "old.mca");
      EXPECT_DOUBLE_EQ(s.points[0].value, 1947.5);
      sawOld = true;
    }
  EXPECT_TRUE(sawOld);
}

TEST_F(History, FilesThatAreNoHistoryAreRefusedAndLeftAsTheyWere) {
  struct Case {
    const char* what;
    std::string make;  // SQL to run on a new file, or "" for a text file
    const char* said;
  };
  const Case cases[] = {
      {"a text file", "", "nem SQLite"},
      {"a newer schema", "CREATE TABLE runs(id INTEGER PRIMARY KEY); PRAGMA user_version = 9;", "újabb"},
      {"another program's database", "CREATE TABLE invoices(id INTEGER);", "más program"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = path("f" + std::to_string(k++));
    if (c.make.empty())
      std::ofstream(p, std::ios::binary) << "these are my notes, not a database, but long enough to look at\n";
    else
      ASSERT_TRUE(sqlExec(p, c.make));
    const std::string before = slurp(p);
    for (const HistoryDb::Mode mode : {HistoryDb::Mode::Write, HistoryDb::Mode::Read}) {
      HistoryDb db;
      std::string why;
      EXPECT_FALSE(db.open(p, mode, &why));
      EXPECT_NE(why.find(c.said), std::string::npos) << why;
      EXPECT_FALSE(db.isOpen());
    }
    EXPECT_EQ(slurp(p), before);
    EXPECT_FALSE(fs::exists(p + "-wal"));
  }
  HistoryDb db;
  std::string why;
  EXPECT_FALSE(db.open(path("absent.sqlite"), HistoryDb::Mode::Read, &why));
  EXPECT_FALSE(fs::exists(path("absent.sqlite")));
  EXPECT_FALSE(db.open(dir.string(), HistoryDb::Mode::Write, &why));
  EXPECT_NE(why.find("nem közönséges"), std::string::npos) << why;
}

TEST_F(History, DetectorNamesKeepTheirQuotesAndRefuseLineBreaks) {
  const std::string name = "HPGe \"A\" 'lab 2'; DROP TABLE runs; --";
  EXPECT_TRUE(detectorNameFault(name).empty());
  EXPECT_FALSE(detectorNameFault("HPGe\nA").empty());
  EXPECT_FALSE(detectorNameFault("HPGe\tA").empty());
  EXPECT_EQ(cleanDetectorName("  HPGe\r\nA \x7f"), "HPGe  A");
  HistoryDb db;
  std::string why;
  ASSERT_TRUE(db.open(path(), HistoryDb::Mode::Write, &why)) << why;
  ASSERT_TRUE(db.record(sampleRun(name, 3), &why)) << why;
  SeriesQuery q;
  q.detector = name;
  const std::vector<HistorySeries> s = loadSeries(db, q, &why);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.front().detector, name);
  EXPECT_EQ(db.runCount(), 1);
}

TEST(WesternElectric, EachRuleFlagsThePointThatCompletesItsPattern) {
  struct Case {
    const char* what;
    std::vector<double> z;  // values in sigmas about a mean of 0
    std::vector<unsigned> flags;
  };
  const unsigned R1 = kRuleBeyond3, R2 = kRuleTwoOfThree, R3 = kRuleFourOfFive, R4 = kRuleEightInARow;
  const Case cases[] = {
      {"in control", {0.5, -0.4, 1.2, -1.5, 0.3, -0.2, 0.1, -0.9}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"one beyond 3 sigma, either side", {0, 3.2, 0, -3.5}, {0, R1, 0, R1}},
      {"2 of 3 beyond 2 sigma", {2.5, 0, 2.1, -2.5, 0.1, -2.2}, {0, 0, R2, 0, 0, R2}},
      {"2 beyond 2 sigma on opposite sides", {2.5, -2.5, 0.0}, {0, 0, 0}},
      {"4 of 5 beyond 1 sigma", {1.5, 1.2, 0.0, 1.1, 1.3, 0}, {0, 0, 0, 0, R3, 0}},
      {"8 in a row on one side", {-0.1, -0.2, -0.3, -0.2, -0.1, -0.4, -0.2, -0.3, -0.1, 0.5},
       {0, 0, 0, 0, 0, 0, 0, R4, R4, 0}},
      {"7 in a row is not 8", {0.1, 0.2, 0.3, 0.2, 0.1, 0.4, 0.2, -0.3}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> v;
    for (const double z : c.z) v.push_back(10 + 0.5 * z);
    EXPECT_EQ(westernElectricFlags(v, 10, 0.5), c.flags);
  }
  EXPECT_EQ(westernElectricFlags({1, 100, -100}, 0, 0), (std::vector<unsigned>{0, 0, 0}));
  EXPECT_EQ(ruleNumbers(R1 | R4), (std::vector<int>{1, 4}));
}

TEST_F(History, ChartsTakeTheirLimitsFromTheBaselineAndListWhatBreaksARule) {
  HistoryDb db;
  std::string why;
  ASSERT_TRUE(db.open(path(), HistoryDb::Mode::Write, &why)) << why;
  // 24 weekly points alternating about 1948 channels, then a jump of the
  // 1460.8 keV line on the 25th; a second detector in control.
  for (int d = 0; d < 25; ++d) {
    const double c = d < 24 ? 1948.0 + (d % 2 ? 0.1 : -0.1) : 1949.0;
    ASSERT_TRUE(db.record(sampleRun("HPGe-1", d * 7 % 300, 1, c), &why)) << why;
    ASSERT_TRUE(db.record(sampleRun("NaI-2", d * 7 % 300, 1, 1948.0 + (d % 2 ? 0.1 : -0.1)), &why)) << why;
  }
  // The same spectrum recorded again is one measurement.
  ASSERT_TRUE(db.record(sampleRun("NaI-2", 0, 1), &why)) << why;
  QcOptions o;
  QcOutcome qc = buildQc(db, o);
  ASSERT_TRUE(qc.ok) << qc.why;
  int flaggedCharts = 0;
  for (const QcChart& c : qc.charts) {
    EXPECT_EQ(c.series.points.size(), 25u) << qcChartTitle(c, qcWords(2));
    ASSERT_TRUE(c.limits.valid);
    EXPECT_EQ(c.limits.points, 20);
    bool any = false;
    for (const unsigned f : c.flags) any = any || f != 0;
    if (any) {
      ++flaggedCharts;
      EXPECT_EQ(c.series.detector, "HPGe-1");
      EXPECT_EQ(c.series.quantity, "centroid");
      EXPECT_EQ(c.series.energy, 1460.8);
      EXPECT_TRUE(c.flags.back() & kRuleBeyond3);
      EXPECT_NEAR(c.limits.mean, 1948.0, 0.01);
    }
  }
  EXPECT_EQ(flaggedCharts, 1);

  // A baseline period of spring alone (weeks 9 to 20), and the charts of
  // one detector.
  o.query.detector = "HPGe-1";
  ASSERT_TRUE(periodBound("2026-03-01", false, o.baselineFrom));
  ASSERT_TRUE(periodBound("2026-05-31", true, o.baselineTo));
  qc = buildQc(db, o);
  ASSERT_TRUE(qc.ok) << qc.why;
  for (const QcChart& c : qc.charts) {
    EXPECT_EQ(c.series.detector, "HPGe-1");
    EXPECT_EQ(c.limits.points, 12);
    EXPECT_EQ(c.flags.back() != 0, c.series.quantity == "centroid" && c.series.energy == 1460.8);
  }
  const std::string html = qcHtml(qc, o, path()), json = qcJson(qc, o, path());
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find(qcWords(1).rule[0]), std::string::npos);
  EXPECT_NE(json.find("\"rules\": [1"), std::string::npos);
  // Each chart's limits read as a value with its spread: σ with two
  // significant digits (not the seven the JSON keeps), the mean to its place.
  for (std::size_t at = html.find(", σ "); at != std::string::npos; at = html.find(", σ ", at + 1)) {
    const std::size_t from = at + std::string(", σ ").size();
    const std::string sigma = html.substr(from, html.find(' ', from) - from);
    std::string digits;
    for (char ch : sigma)
      if (std::isdigit(static_cast<unsigned char>(ch)) && (ch != '0' || !digits.empty())) digits += ch;
    EXPECT_EQ(digits.size(), 2u) << sigma;
    const std::size_t mean = html.rfind(' ', at - 1) + 1;
    const std::string meanText = html.substr(mean, at - mean);
    const auto decimals = [](const std::string& t) {
      const std::size_t dot = t.find('.');
      return dot == std::string::npos ? std::size_t{0} : t.size() - dot - 1;
    };
    EXPECT_EQ(decimals(meanText), decimals(sigma)) << meanText << " " << sigma;
  }

  // A period without data says so.
  o.baselineFrom.clear();
  o.baselineTo.clear();
  ASSERT_TRUE(periodBound("2030-01-01", false, o.query.from));
  qc = buildQc(db, o);
  EXPECT_FALSE(qc.ok);
  EXPECT_NE(qc.why.find("nincs rögzített mérés"), std::string::npos) << qc.why;
}

TEST(HistoryPeriod, BoundsAreDaysOrUtcTimes) {
  std::string out;
  EXPECT_TRUE(periodBound("2026-03-04", false, out));
  EXPECT_EQ(out, "2026-03-04T00:00:00Z");
  EXPECT_TRUE(periodBound("2026-03-04", true, out));
  EXPECT_EQ(out, "2026-03-04T23:59:59Z");
  EXPECT_TRUE(periodBound("2026-03-04T05:06:07Z", true, out));
  EXPECT_EQ(out, "2026-03-04T05:06:07Z");
  for (const char* bad : {"", "2026-3-4", "2026-13-01", "yesterday", "2026-03-04T25:00:00Z", "2026-03-04T05:06"})
    EXPECT_FALSE(periodBound(bad, false, out)) << bad;
  EXPECT_DOUBLE_EQ(historySeconds("1970-01-02T00:00:01Z"), 86401);
  EXPECT_DOUBLE_EQ(historySeconds("2026-12-13T00:00:00Z") - historySeconds("2026-12-12T00:00:00Z"), 86400);
}

TEST(HistoryFrom, NaturalLinesAreRecordedAsFwhmInKeV) {
  NaturalLine l;
  l.energy = 1460.8;
  l.found = true;
  l.centroid = 1947.7;
  l.centroidUnc = 0.04;
  l.sigma = 3;
  l.sigmaUnc = 0.06;
  l.widthKeV = 2.25;
  l.area = 5000;
  l.areaUnc = 80;
  l.fittedEnergy = 1460.7;
  NaturalLine missing;
  missing.energy = 511;
  const std::vector<HistoryNaturalLine> h = historyLines({l, missing});
  ASSERT_EQ(h.size(), 2u);
  EXPECT_NEAR(h[0].fwhm, 2.25 * 2.354820045, 1e-6);
  EXPECT_NEAR(h[0].fwhmUnc, h[0].fwhm * 0.02, 1e-9);
  EXPECT_EQ(h[0].centroidKeV, 1460.7);
  EXPECT_FALSE(h[1].found);
  EXPECT_EQ(historyUtc("2026-03-04T05:06:07+02:00"), "2026-03-04T03:06:07Z");
  EXPECT_EQ(historyUtc("not a time"), "");
}

TEST(HistoryDetector, SpectrumFilesNameTheirDetector) {
  struct Case {
    const char* what;
    std::string data;
    bool n42;
    std::string detector;
  };
  const std::string spe = "$SPEC_ID:\nweek 7\n$SPEC_REM:\nDET# 2\n";
  const std::string data = "$DATA:\n0 2\n1\n2\n3\n";
  const std::string n42 =
      "<RadInstrumentData><RadInstrumentInformation><RadInstrumentManufacturerName>Ortec"
      "</RadInstrumentManufacturerName><RadInstrumentModelName>unknown</RadInstrumentModelName>"
      "<RadInstrumentIdentifier> SN 42 </RadInstrumentIdentifier></RadInstrumentInformation><RadMeasurement>"
      "<Spectrum><ChannelData>1 2 3</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>";
  const Case cases[] = {
      {"SPE description", spe + "DETDESC# HPGe \"lab\" 1\n" + data, false, "HPGe \"lab\" 1"},
      {"SPE number alone", spe + data, false, "DET#2"},
      {"SPE without remarks", "$SPEC_ID:\nx\n" + data, false, ""},
      {"N42 instrument", n42, true, "Ortec SN 42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ParseOutcome o = c.n42 ? parseN42(c.data) : parseSpe(c.data);
    ASSERT_TRUE(o.ok) << o.why;
    EXPECT_EQ(o.spectrum.detector, c.detector);
  }
}

// ---- several processes

// Runs `body` in a child process; its exit status.
template <class F>
pid_t child(F body) {
  const pid_t pid = fork();
  if (pid == 0) {
    const bool ok = body();
    _exit(ok ? 0 : 1);
  }
  return pid;
}

int statusOf(pid_t pid) {
  int raw = 0;
  waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST_F(History, TwoProcessesRecordingAtOnceBothLand) {
  const std::string p = path();
  const auto writer = [&p](const std::string& detector) {
    return [p, detector] {
      HistoryDb db;
      std::string why;
      if (!db.open(p, HistoryDb::Mode::Write, &why)) return false;
      for (int i = 0; i < 30; ++i)
        if (!db.record(sampleRun(detector, i, 5), &why)) return false;
      return true;
    };
  };
  const pid_t a = child(writer("A")), b = child(writer("B"));
  EXPECT_EQ(statusOf(a), 0);
  EXPECT_EQ(statusOf(b), 0);
  HistoryDb db;
  std::string why;
  ASSERT_TRUE(db.open(p, HistoryDb::Mode::Write, &why)) << why;
  EXPECT_EQ(db.runCount(), 60);
  EXPECT_EQ(db.spectrumCount(), 300);
  EXPECT_EQ(sqlText(p, "PRAGMA integrity_check"), "ok");
}

TEST_F(History, AProcessKilledWhileRecordingLosesOnlyItsOwnRun) {
  const std::string p = path();
  {
    HistoryDb db;
    std::string why;
    ASSERT_TRUE(db.open(p, HistoryDb::Mode::Write, &why)) << why;
    ASSERT_TRUE(db.record(sampleRun("before", 1, 3), &why)) << why;
  }
  constexpr int kSpectra = 400;
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  // The child records big runs one after another and says when each is in;
  // it is killed right after its second, inside its third.
  const pid_t pid = child([&] {
    close(done[0]);
    HistoryDb db;
    std::string why;
    if (!db.open(p, HistoryDb::Mode::Write, &why)) return false;
    for (int i = 0;; ++i) {
      if (!db.record(sampleRun("killed", i, kSpectra), &why)) return false;
      const char c = 'x';
      if (write(done[1], &c, 1) != 1) return false;
    }
  });
  close(done[1]);
  char c = 0;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(read(done[0], &c, 1), 1);
  kill(pid, SIGKILL);
  int raw = 0;
  waitpid(pid, &raw, 0);
  close(done[0]);
  EXPECT_TRUE(WIFSIGNALED(raw));

  HistoryDb db;
  std::string why;
  ASSERT_TRUE(db.open(p, HistoryDb::Mode::Write, &why)) << why;
  EXPECT_EQ(sqlText(p, "PRAGMA integrity_check"), "ok");
  const long long runs = db.runCount();
  EXPECT_GE(runs, 3);
  // Every run that is there is whole: the killed one left no spectrum.
  EXPECT_EQ(db.spectrumCount(), 3 + (runs - 1) * kSpectra);
  EXPECT_EQ(sqlText(p, "SELECT count(*) FROM spectra WHERE detector = 'before'"), "3");
  ASSERT_TRUE(db.record(sampleRun("after", 2), &why)) << why;
}

TEST_F(History, ADiskThatFillsUpLosesNothingRecordedBefore) {
  const std::string p = path();
  HistoryDb db;
  std::string why;
  ASSERT_TRUE(db.open(p, HistoryDb::Mode::Write, &why)) << why;
  ASSERT_TRUE(db.record(sampleRun("HPGe-1", 1, 2), &why)) << why;
  {
    const test::FileSizeLimit full(200 * 1024);
    EXPECT_FALSE(db.record(sampleRun("HPGe-1", 2, 3000), &why));
    EXPECT_FALSE(why.empty());
  }
  db.close();
  HistoryDb again;
  ASSERT_TRUE(again.open(p, HistoryDb::Mode::Write, &why)) << why;
  EXPECT_EQ(again.runCount(), 1);
  EXPECT_EQ(again.spectrumCount(), 2);
  EXPECT_EQ(sqlText(p, "PRAGMA integrity_check"), "ok");
  ASSERT_TRUE(again.record(sampleRun("HPGe-1", 3), &why)) << why;
}

}  // namespace
}  // namespace spk
