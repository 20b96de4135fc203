// The measurement history on the command line: a job run is recorded with its
// detector and natural lines (into --history, else the data folder, never with
// --no-history); a history that cannot be written is a message and the job's
// result files and status stay; two processes recording at once both land;
// `qc` draws the charts as a page or JSON and refuses what it cannot chart.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/nuclide/time_point.h"
#include "support/activity_spectra.h"
#include "support/cli_run.h"
#include "support/natural_spectrum.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;

std::string sqlText(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

std::string q(const fs::path& p) { return "\"" + p.string() + "\""; }

class CliHistory : public ::testing::Test {
 protected:
  CliHistory() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_cli_history_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
  }
  ~CliHistory() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A job folder of two natural-line spectra measured by `detector`.
  fs::path makeJob(const std::string& folder, const std::string& detectorRecord) {
    const fs::path f = dir / folder;
    fs::create_directories(f);
    std::ofstream(f / "first.mca", std::ios::binary) << spk::test::naturalMca(spk::test::naturalSpectrum(0));
    std::ofstream(f / "second.mca", std::ios::binary) << spk::test::naturalMca(spk::test::naturalSpectrum(0.2));
    std::string job = spk::test::naturalJob(3);
    // The detector record stands before the spectra.
    const std::size_t at = job.find("ter, ");
    job.insert(at, detectorRecord);
    std::ofstream(f / "job.ana", std::ios::binary) << job;
    return f / "job.ana";
  }
  CliRun run(const std::string& args) { return spk::test::runCli(args, dir / "io"); }
  fs::path dir;
};

TEST_F(CliHistory, AJobIsRecordedWithItsDetectorAndNaturalLines) {
  const fs::path job = makeJob("a", "detektor, \"HPGe 'A', lab 2\"\n");
  const fs::path h = dir / "h.sqlite";
  const CliRun r = run("analyse --quiet " + q(job) + " --history " + q(h));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("történet"), std::string::npos) << r.err;
  EXPECT_EQ(sqlText(h.string(), "SELECT count(*) FROM runs"), "1");
  EXPECT_EQ(sqlText(h.string(), "SELECT count(DISTINCT detector) FROM spectra"), "1");
  EXPECT_EQ(sqlText(h.string(), "SELECT detector FROM spectra"), "HPGe 'A', lab 2");
  EXPECT_EQ(sqlText(h.string(), "SELECT count(*) FROM natural_lines WHERE found = 1"), "8");
  EXPECT_EQ(sqlText(h.string(), "SELECT length(sha256) FROM spectra"), "64");
  EXPECT_EQ(sqlText(h.string(), "SELECT count(*) FROM results WHERE kind = 'line' AND value IS NOT NULL"), "2");
  EXPECT_EQ(sqlText(h.string(), "SELECT job FROM runs"), fs::absolute(job).string());

  // The charts of that detector, as JSON on stdout.
  const CliRun c = run("qc --history " + q(h) + " --detector \"HPGe 'A', lab 2\" --json");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.out.find("\"detector\": \"HPGe 'A', lab 2\""), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("\"quantity\": \"centroid\", \"energy\": 1460.8"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("\"spectrum\": \"second.mca\""), std::string::npos);

  // The page: one chart per line and quantity, in the language asked for.
  const fs::path page = dir / "qc.html";
  const CliRun p = run("qc --history " + q(h) + " --lang 2 --out " + q(page));
  ASSERT_EQ(p.status, 0) << p.err;
  const std::string html = spk::test::slurp(page);
  EXPECT_NE(html.find("<h1>Quality control</h1>"), std::string::npos);
  std::size_t svgs = 0;
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1)) ++svgs;
  EXPECT_EQ(svgs, 12u);
}

TEST_F(CliHistory, TheDefaultFileIsTheDataFoldersAndNoHistoryWritesNone) {
  const fs::path job = makeJob("a", "");
  const fs::path xdg = fs::absolute(dir / "io" / "xdg-data" / "spektrum" / "history.sqlite");
  CliRun r = run("analyse --quiet --no-history " + q(job));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(xdg));
  r = run("analyse --quiet " + q(job));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(xdg));
  EXPECT_EQ(sqlText(xdg.string(), "SELECT count(*) FROM spectra"), "2");
  // A run recorded twice is two runs; the charts count its spectra once.
  r = run("analyse --quiet " + q(job));
  EXPECT_EQ(sqlText(xdg.string(), "SELECT count(*) FROM runs"), "2");
  r = run("qc --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto count = [&r](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = r.out.find(what); at != std::string::npos; at = r.out.find(what, at + 1)) ++n;
    return n;
  };
  // Each chart holds each spectrum once ("first.mca" also stands in the list
  // of points that break a rule when one does).
  EXPECT_EQ(count("\"spectrum\": \"first.mca\", \"rules\""), count("\"quantity\""));
  EXPECT_EQ(count("\"quantity\""), 12u);
  EXPECT_NE(r.out.find("\"detector\": \"\""), std::string::npos);

  for (const char* bad : {"--history \"\"", "--history x.sqlite --no-history"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run("analyse --quiet " + q(job) + " " + bad).status, 1);
  }
}

TEST_F(CliHistory, AHistoryThatCannotBeWrittenLeavesTheJobAlone) {
  const fs::path job = makeJob("a", "");
  std::ofstream(dir / "notes.txt", std::ios::binary) << "my notes, which are no database at all, not at all\n";
  std::ofstream(dir / "newer.sqlite", std::ios::binary);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "newer.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE runs(id INTEGER); PRAGMA user_version = 7;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  struct Case {
    std::string history, said;
  };
  const Case cases[] = {
      {(dir / "notes.txt").string(), "nem SQLite"},
      {(dir / "newer.sqlite").string(), "újabb"},
      {(dir / "notes.txt" / "h.sqlite").string(), "nem hozható létre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.history);
    fs::remove(dir / "a" / "fitres.txt");
    const std::string before = spk::test::slurp(dir / "notes.txt");
    const CliRun r = run("analyse --quiet " + q(job) + " --history " + q(c.history));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("message: a mérési történet nem írható: " + c.history + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(spk::test::slurp(dir / "a" / "fitres.txt").empty());
    EXPECT_EQ(spk::test::slurp(dir / "notes.txt"), before);
  }
  EXPECT_EQ(sqlText((dir / "newer.sqlite").string(), "PRAGMA user_version"), "7");
}

TEST_F(CliHistory, TwoProcessesRecordingAtOnceBothLand) {
  const fs::path a = makeJob("a", "detektor, A\n"), b = makeJob("b", "detektor, B\n");
  const fs::path h = dir / "h.sqlite";
  const std::string cli = std::string("\"") + SPEKTRUM_CLI + "\"";
  const std::string one = cli + " analyse --quiet " + q(a) + " --history " + q(h);
  const std::string two = cli + " analyse --quiet " + q(b) + " --history " + q(h);
  const std::string cmd = "sh -c '" + one + " 2>" + q(dir / "err.a") + " & " + two + " 2>" + q(dir / "err.b") +
                          "; s=$?; wait $!; exit $(($? + s))'";
  const int raw = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << spk::test::slurp(dir / "err.a") << spk::test::slurp(dir / "err.b");
  EXPECT_EQ(sqlText(h.string(), "SELECT count(*) FROM runs"), "2");
  EXPECT_EQ(sqlText(h.string(), "SELECT group_concat(DISTINCT detector) FROM (SELECT detector FROM spectra ORDER BY detector)"),
            "A,B");
  EXPECT_EQ(sqlText(h.string(), "PRAGMA integrity_check"), "ok");
}

TEST_F(CliHistory, QcRefusesWhatItCannotChart) {
  const fs::path job = makeJob("a", "detektor, HPGe-1\n");
  const fs::path h = dir / "h.sqlite";
  ASSERT_EQ(run("analyse --quiet " + q(job) + " --history " + q(h)).status, 0);
  std::ofstream(dir / "notes.txt", std::ios::binary) << "my notes, which are no database at all, not at all\n";
  struct Case {
    std::string args;
    int status;
    std::string said;  // on stderr
  };
  const std::string H = " --history " + q(h);
  const Case cases[] = {
      {"qc" + H, 1, "--out QC.html is required"},
      {"qc --json --detector \"a\nb\"" + H, 1, "vezérlőkaraktert"},
      {"qc --json --from 2026-13-01" + H, 1, "--from must be a date"},
      {"qc --json --from 2026-02-01 --to 2026-01-01" + H, 1, "not be later"},
      {"qc --json --baseline-from 2026-01-01" + H, 1, "go together"},
      {"qc --json --lang 8" + H, 1, "--lang"},
      {"qc --json --history " + q(dir / "notes.txt"), 2, "message: a mérési történet nem olvasható: "},
      {"qc --json --history " + q(dir / "absent.sqlite"), 2, "nincs ilyen fájl"},
      {"qc --json --from 2000-01-01 --to 2000-12-31" + H, 2, "nincs rögzített mérés"},
      {"qc --json --detector NaI" + H, 2, "nincs rögzített mérés"},
      {"qc --out " + q(h) + H, 2, "ugyanaz a fájl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  EXPECT_FALSE(fs::exists(dir / "absent.sqlite"));
  EXPECT_EQ(sqlText(h.string(), "SELECT count(*) FROM runs"), "1");
}

TEST_F(CliHistory, EfficiencyAndActivityAreRecordedUnderTheDetectorGiven) {
  const spk::test::SyntheticDetector d;
  constexpr double kLive = 20000;
  const double elapsed =
      spk::utcSeconds({2024, 3, 1, 10, 0, 0}, 60) - spk::utcSeconds({2024, 1, 1, 12, 0, 0}, 60);
  const std::vector<std::pair<std::string, double>> source = {{"Am-241", 4000}, {"Cs-137", 2000}, {"Co-57", 3000},
                                                              {"Mn-54", 2000}, {"Zn-65", 4000}};
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  };
  write("source.spe", spk::test::speText(spk::test::syntheticCounts(d, source, kLive, elapsed), "03/01/2024 10:00:00",
                                         kLive, kLive, d, true));
  write("sample.spe", spk::test::speText(spk::test::syntheticCounts(d, {{"Cs-137", 700}}, kLive, elapsed),
                                         "03/01/2024 10:00:00", kLive, kLive, d, true));
  std::string cert = "reference 2024-01-01T12:00:00+01:00\n";
  for (const auto& [n, a] : source) cert += n + " " + std::to_string(a) + " 1.5\n";
  write("source.cert", cert);
  const fs::path h = dir / "h.sqlite";
  const std::string name = "\"HPGe \\\"A\\\"\"";  // HPGe "A", quoted for the shell
  CliRun r = run("efficiency " + q(dir / "source.spe") + " --certificate " + q(dir / "source.cert") +
                 " --measured-zone +01:00 --out " + q(dir / "eff.json") + " --detector " + name + " --history " + q(h));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sqlText(h.string(), "SELECT detector FROM spectra"), "HPGe \"A\"");
  EXPECT_EQ(sqlText(h.string(), "SELECT start_utc FROM spectra"), "2024-03-01T09:00:00Z");
  EXPECT_NE(sqlText(h.string(), "SELECT count(*) FROM efficiency_points WHERE used = 1"), "0");
  EXPECT_EQ(sqlText(h.string(), "SELECT length(sha256) FROM efficiency_curves"), "64");
  r = run("activity " + q(dir / "sample.spe") + " --efficiency " + q(dir / "eff.json") +
          " --measured-zone +01:00 --nuclides Cs-137 --detector " + name + " --history " + q(h));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string value =
      sqlText(h.string(), "SELECT value FROM results WHERE kind = 'nuclide' AND name = 'Cs-137' AND unit = 'Bq'");
  ASSERT_FALSE(value.empty());
  EXPECT_NEAR(std::stod(value), 700, 30);
  EXPECT_EQ(sqlText(h.string(), "SELECT count(*) FROM runs"), "2");
  // The check source's efficiencies are charted under the detector.
  r = run("qc --json --history " + q(h));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"detector\": \"HPGe \\\"A\\\"\", \"quantity\": \"efficiency\", \"energy\": 661.659, "
                       "\"nuclide\": \"Cs-137\""),
            std::string::npos)
      << r.out;
  // A name that would break the lines that show it is refused.
  r = run("efficiency " + q(dir / "source.spe") + " --certificate " + q(dir / "source.cert") +
          " --detector \"a\nb\" --history " + q(h));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--detector"), std::string::npos) << r.err;
  EXPECT_EQ(sqlText(h.string(), "SELECT count(*) FROM runs"), "2");
}

}  // namespace
