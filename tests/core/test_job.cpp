// Analysis job files: the keywords, the result files character for character,
// a line without a result keeping its place, background and activities, bad
// job files, the text boxes' "same name" rule, and the menu items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/job.h"
#include "core/analysis/job_results.h"
#include "core/fit/drivers.h"
#include "core/io/chooser.h"
#include "core/io/spectrum_import.h"
#include "core/session/files.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/file_size_limit.h"
#include "support/files.h"

namespace spk {
namespace {

using spk::test::slurp;

namespace fs = std::filesystem;
using test::FakeUi;

const std::string kHeaderText =
    "csucshely #, csucsenergia(keV), csucs-szigma (keV), ster, ster-hiba, "
    "Minta-Fajl.Akt (Bq/kg), F.Akt-hiba";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

struct Peak {
  double channel, sigma, area;
};

// An Amptek text spectrum of `values` counts: a flat floor and Gaussian peaks,
// rounded to whole counts (no noise: the same file every time).
std::string mcaText(int values, double floor, const std::vector<Peak>& peaks) {
  std::string t = "<<PMCA SPECTRUM>>\nTAG - test\n<<DATA>>\n";
  for (int ch = 1; ch <= values; ++ch) {
    double v = floor;
    for (const Peak& p : peaks) {
      const double z = (ch - p.channel) / p.sigma;
      v += p.area * std::exp(-0.5 * z * z) / (2.50662827 * p.sigma);
    }
    t += std::to_string(std::lround(v)) + "\n";
  }
  return t + "<<END>>\n";
}

// A scratch folder holding a job's files, removed afterwards.
class JobTest : public ::testing::Test {
 protected:
  JobTest() : s(&ui) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_job_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    folder = dir.string() + "/";
  }
  ~JobTest() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  // The calibration and width of the test spectra: 0.5 keV per channel and
  // a width of 2 keV (4 channels), as a previous calibration would leave.
  void presetWidth() {
    s.widthSlope = 0.0f;
    s.widthConst = 2.0f;
  }

  // Two spectra with lines at 300 and 661.7 keV (channels 600 and 1323.4).
  void writeSamples() {
    write("a.mca", mcaText(2048, 20, {{600, 4, 20000}, {1323.4, 4, 8000}}));
    write("b.mca", mcaText(2048, 30, {{600, 4, 10000}, {1323.4, 4, 4000}}));
    write("bg.mca", mcaText(2048, 10, {{600, 4, 2000}, {1323.4, 4, 1000}}));
  }

  JobResult run(const std::string& jobText, const std::string& name = "job.ana") {
    write(name, jobText);
    s.jobFolder = folder;
    s.jobFileName = name;
    return runJob(s, options);
  }

  std::string fitres() { return slurp(dir / "fitres.txt"); }
  std::string fresExc() { return slurp(dir / "fres_exc.txt"); }

  FakeUi ui;
  Session s;
  fs::path dir;
  std::string folder;
  JobOptions options;
};

const char* const kHead = "job\nnotes\nthird line\n";
const std::string kLines2 = "vonal, 2, 0, 4000, 300, 0.05, 0.8, 661.7, 0.02, 0.85\n";

// ---------------------------------------------------------------- files

// A file with no record at all is no job (a spectrum chosen by mistake, a
// file of notes only): refused before the result files of an earlier job
// are emptied.
TEST_F(JobTest, AFileWithoutAnyRecordIsRefusedBeforeTheResultFiles) {
  const struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"the three note lines only", "first\nsecond\nthird\n"},
      {"a spectrum", mcaText(64, 20, {})},
      {"stray fields only", std::string(kHead) + "12, VONAL, \"x, y\"\nhater2, 3\n"},
      {"one line without a line end", "\x01\x02binary, 7, ter"},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    write("fitres.txt", "earlier\n");
    write("fres_exc.txt", "earlier table\n");
    const JobResult r = run(c.text, "x.mca");
    EXPECT_EQ(r.end, JobResult::End::Failed) << c.what;
    EXPECT_EQ(r.error, "nem ana-fájl: " + folder +
                           "x.mca: egyetlen rekord sincs benne (vonal, ter, hatter, ...)")
        << c.what;
    EXPECT_EQ(ui.texts(), std::vector<std::string>{r.error}) << c.what;
    EXPECT_EQ(fitres(), "earlier\n") << c.what;
    EXPECT_EQ(fresExc(), "earlier table\n") << c.what;
    EXPECT_EQ(s.form1["Label8"].foreColour, kJobFailedColour) << c.what;
  }
}

// A record of its own, even one that changes nothing in the files, makes a
// job: both files start afresh.
TEST_F(JobTest, AJobOfOneRecordWritesTheHeaderRowAndAnEmptyTable) {
  write("fres_exc.txt", "earlier table\n");
  const JobResult r = run("first\nsecond\nthird\nrajz, 0\n");
  EXPECT_EQ(r.end, JobResult::End::Completed);
  // The first job after start-up counts one line from start-up, plus one.
  EXPECT_EQ(fitres(), " 2 " + kHeaderText + "\n");
  EXPECT_EQ(fresExc(), "");
  EXPECT_EQ(s.form1["Label8"].foreColour, kJobDoneColour);
  EXPECT_EQ(s.displayMode, 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(JobTest, HeaderRowCountsTheLinesOfThePreviousJob) {
  std::string seven = std::string(kHead) + "vonal, 7, 0, 4000";
  for (int i = 1; i <= 7; ++i) seven += ", " + std::to_string(100 * i) + ", 0.1, 0.5";
  run(seven + "\n");
  EXPECT_EQ(s.lineCount, 7);
  run(std::string(kHead) + "rajz, 0\n");
  EXPECT_EQ(linesOf(fitres()).at(0), " 8 " + kHeaderText);
}

TEST_F(JobTest, ActivityOfTheWorkedExample) {
  JobLineResult l;
  l.line = 1;
  l.netArea = 1000;
  l.netAreaErr = 40;
  l.efficiency = 0.01f;
  l.yield = 0.5f;
  evaluateActivity(l, 1000, 500);
  EXPECT_NEAR(l.activity, 400.0, 1e-4);
  EXPECT_NEAR(l.activityErr, 16.0, 1e-5);
  l.channel = 1323.25f;
  l.fittedEnergy = 661.625;
  l.sigmaKeV = 1.25f;
  // Each pattern carries its own blanks; the channel ends its print zone.
  EXPECT_EQ(fitresResultText(l, false),
            " 1 1323.25    661.63  1.25  1000  40      400.000  16.000 ");
  FresExcRow row("a.mca", NumberMarks{});
  row.cells(l.activity, l.activityErr);
  EXPECT_EQ(row.line().str(), "a.mca; 400.000; 16.000; ");
}

TEST_F(JobTest, SelfAbsorptionRowEndsWithTheEfficiencyAsAPercentage) {
  JobLineResult l;
  l.line = 12;
  l.efficiency = 0.0123f;
  l.yield = 1;
  EXPECT_EQ(fitresResultText(l, true),
            " 12 0.00      0.00  0.00  0  0            0.000  0.000   1.23%");
}

TEST_F(JobTest, WholeJobRowsAndTable) {
  presetWidth();
  writeSamples();
  const JobResult r = run(std::string(kHead) + kLines2 +
                          "kalabc, 0.5, 0, 0\n"
                          "ter, a.mca, 0, 1000, 500\n"
                          "cster, \"b.mca\", 0, 2000, 250\n");
  ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
  ASSERT_EQ(r.spectra.size(), 2u);
  const auto rows = linesOf(fitres());
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], " 2 " + kHeaderText);
  EXPECT_EQ(rows[1], folder + "a.mca");
  EXPECT_EQ(rows[4], folder + "b.mca");
  for (int k : {2, 3, 5, 6}) {
    // " i ", then the channel padded to column 15, then the rest.
    EXPECT_EQ(rows[k].substr(0, 3), " " + std::to_string(k < 4 ? k - 1 : k - 4) + " ");
    EXPECT_EQ(rows[k][13], ' ');
    EXPECT_NE(rows[k][14], ' ');
  }
  const auto& a = r.spectra[0];
  ASSERT_EQ(a.lines.size(), 2u);
  for (const auto& l : a.lines) {
    EXPECT_TRUE(l.fitted);
    EXPECT_EQ(fitresResultText(l, false), rows[static_cast<std::size_t>(1 + l.line)]);
  }
  // Net areas near the peaks' areas; activities from them.
  EXPECT_NEAR(a.lines[0].netArea, 20000, 300);
  EXPECT_NEAR(a.lines[0].channel, 600, 0.05);
  EXPECT_NEAR(a.lines[0].fittedEnergy, 300, 0.05);
  EXPECT_NEAR(a.lines[0].activity, 1000.0 * (a.lines[0].netArea / 1000.0) / 0.05f / 0.8f / 500,
              1e-6);
  const auto table = linesOf(fresExc());
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], "fájlnév; Ter(300);  bizt;  Ter(661.7);  bizt;  ");
  EXPECT_EQ(table[1].substr(0, 7), "a.mca; ");
  EXPECT_EQ(std::count(table[1].begin(), table[1].end(), ';'), 5);
  EXPECT_EQ(table[2].substr(0, 7), "b.mca; ");
}

TEST_F(JobTest, EveryRowIsOnDiskWhenItsSpectrumIsDone) {
  presetWidth();
  writeSamples();
  std::vector<std::string> seen;
  std::vector<int> places, totals;
  options.onSpectrum = [&](const JobSpectrumResult& sp, int index, int total) {
    seen.push_back(fitres() + "|" + fresExc());
    places.push_back(index);
    totals.push_back(total);
    EXPECT_EQ(sp.fittedCount(), 2);
  };
  run(std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n" +
      "ter, b.mca, 0, 1000, 500\n");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find(folder + "a.mca\n"), std::string::npos);
  EXPECT_NE(seen[0].find("\na.mca; "), std::string::npos);
  EXPECT_EQ(seen[0].find("b.mca"), std::string::npos);
  EXPECT_NE(seen[1].find("\nb.mca; "), std::string::npos);
  EXPECT_EQ(places, (std::vector<int>{1, 2}));
  EXPECT_EQ(totals, (std::vector<int>{2, 2}));
}

// Whole jobs over the example spectra (made by tools/make_example.py),
// calibrated by their modes, against result files checked by hand; the
// job's folder stands as @FOLDER@ in the expected "fitres.txt".
TEST_F(JobTest, WholeJobsMatchTheExpectedFilesByteForByte) {
  const fs::path examples = fs::path(SPEKTRUM_TEST_DATA) / ".." / ".." / "examples" / "job";
  const fs::path expected = fs::path(SPEKTRUM_TEST_DATA) / "job";
  for (const char* spectrum : {"bg.mca", "sample_01.mca", "sample_02.mca", "sample_03.mca"})
    fs::copy_file(examples / spectrum, dir / spectrum);
  fs::copy_file(examples / "soil.ana", dir / "soil.ana");
  fs::copy_file(expected / "selfabs.ana", dir / "selfabs.ana");
  for (const std::string job : {"soil", "selfabs"}) {
    FakeUi fresh;
    Session js(&fresh);  // each job as the first of a run
    js.jobFolder = folder;
    js.jobFileName = job + ".ana";
    const JobResult r = runJob(js);
    EXPECT_EQ(r.end, JobResult::End::Completed) << job << ": " << r.error;
    std::string want = slurp(expected / (job + ".fitres.txt"));
    for (std::size_t at; (at = want.find("@FOLDER@/")) != std::string::npos;)
      want.replace(at, 9, folder);
    EXPECT_EQ(fitres(), want) << job;
    EXPECT_EQ(fresExc(), slurp(expected / (job + ".fres_exc.txt"))) << job;
    // Calibration modes 1, 2 and 3 set a calibration of their own.
    for (const JobSpectrumResult& sp : r.spectra)
      EXPECT_EQ(sp.calibrated, sp.mode >= 1 && sp.mode <= 5) << job << " " << sp.file;
  }
}

TEST_F(JobTest, PatternNumbersUseTheSessionsDecimalMark) {
  presetWidth();
  writeSamples();
  s.numberMarks.decimal = ",";
  const JobResult r = run(std::string(kHead) +
                          "vonal2, 1, 0, 4000, 661.7, 0.02, 0.1, 0.85\n"
                          "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500, 1\n");
  ASSERT_EQ(r.spectra.size(), 1u);
  const auto rows = linesOf(fitres());
  EXPECT_EQ(rows.at(2).substr(0, 14), " 1 1323,40    ");
  EXPECT_NE(rows.at(2).find("%"), std::string::npos);
  EXPECT_EQ(rows.at(2).find('.'), std::string::npos);
  EXPECT_EQ(linesOf(fresExc()).at(0), "filenév; 661,7; bizt; ");
}

// ---------------------------------------------------------------- keywords

TEST_F(JobTest, GainOfErositAndVonal) {
  struct Case {
    std::string record;
    float gain;
  };
  const Case cases[] = {{"erosit, 9000", 1.0f},
                        {"erosit, 6000", 1.5f},
                        {"erosit, -100", 1.0f},
                        {"erosit, 8000", 2.0f},
                        {"vonal, 0, 0, 9000", 2.25f}};
  for (const Case& c : cases) {
    s.gainFactor = 0.7f;
    run(std::string(kHead) + c.record + "\n");
    EXPECT_FLOAT_EQ(s.gainFactor, c.gain) << c.record;
  }
}

TEST_F(JobTest, RajzWithAnyNonZeroValueShowsEveryFit) {
  presetWidth();
  writeSamples();
  for (const char* d : {"5", "0", "-3"}) {
    ui.messages.clear();
    run(std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nrajz, " + d +
        "\nter, a.mca, 0, 1000, 500\n");
    const auto texts = ui.texts();
    const long asked = std::count(texts.begin(), texts.end(), std::string(kAnaQuestion));
    EXPECT_EQ(asked, std::string(d) == "0" ? 0 : 2) << d;
    EXPECT_EQ(s.displayMode, 1);  // back to 1 at the end
  }
}

TEST_F(JobTest, StrayFieldsInKeywordPlaceArePassedOver) {
  presetWidth();
  writeSamples();
  const std::string plain =
      std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n";
  run(plain);
  run(plain);  // the same header count as the job below
  const std::string expected = fitres();
  const std::string expectedTable = fresExc();
  run(std::string(kHead) + "12, VONAL, ,\n" + kLines2 + "kalabc, 0.5, 0, 0, 7\n" +
      "\"x, y\", ter, a.mca, 0, 1000, 500\n");
  EXPECT_EQ(fitres(), expected);
  EXPECT_EQ(fresExc(), expectedTable);
}

TEST_F(JobTest, HatterRatesApplyToTheSamplesAfterIt) {
  presetWidth();
  writeSamples();
  const JobResult r = run(std::string(kHead) + kLines2 +
                          "kalabc, 0.5, 0, 0\n"
                          "ter, a.mca, 0, 1000, 500\n"
                          "hatter, bg.mca, 0, 2000\n"
                          "ter, b.mca, 0, 1000, 500\n");
  ASSERT_EQ(r.spectra.size(), 3u);
  const auto& before = r.spectra[0].lines;
  const auto& bg = r.spectra[1].lines;
  const auto& after = r.spectra[2].lines;
  for (std::size_t i = 0; i < 2; ++i) {
    // No background yet: R = N / t.
    EXPECT_EQ(before[i].bkgRate, 0.0f);
    EXPECT_DOUBLE_EQ(before[i].netRate, before[i].netArea / 1000.0);
    // The background spectrum subtracts its own rate: close to zero, with
    // sqrt(2) times the counting uncertainty.
    EXPECT_FLOAT_EQ(bg[i].bkgRate, static_cast<float>(bg[i].netArea / 2000.0));
    EXPECT_NEAR(bg[i].activity, 0.0, std::fabs(bg[i].activityErr) * 1e-3);
    EXPECT_NEAR(
        bg[i].activityErr,
        std::sqrt(2.0) * 1000 * (bg[i].netAreaErr / 2000.0) / bg[i].efficiency / bg[i].yield,
        1e-3 * bg[i].activityErr);
    EXPECT_FLOAT_EQ(after[i].bkgRate, bg[i].bkgRate);
    EXPECT_DOUBLE_EQ(after[i].netRate, after[i].netArea / 1000.0 - after[i].bkgRate);
  }
  EXPECT_TRUE(r.spectra[1].background);
  EXPECT_EQ(r.spectra[1].m, 1.0);
}

TEST_F(JobTest, SelfAbsorptionFormScalesTheEfficiencyBySample) {
  presetWidth();
  writeSamples();
  const JobResult r = run(std::string(kHead) +
                          "vonal2, 2, 0, 4000, 300, 0.05, 0.2, 0.8, 661.7, 0.02, 0.1, 0.85\n"
                          "kalabc, 0.5, 0, 0\n"
                          "ter, a.mca, 0, 1000, 500, 1.5\n"
                          "hatter, bg.mca, 0, 2000\n");
  ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
  ASSERT_EQ(r.spectra.size(), 2u);
  EXPECT_FLOAT_EQ(r.spectra[0].lines[0].efficiency,
                  static_cast<float>(0.05 * std::exp(-1.5 * static_cast<double>(0.2f))));
  EXPECT_FLOAT_EQ(s.lineEfficiency[2],
                  static_cast<float>(0.02 * std::exp(-1.5 * static_cast<double>(0.1f))));
  const auto table = linesOf(fresExc());
  EXPECT_EQ(table.at(0), "filenév; 300.0; bizt; 661.7; bizt; ");
  const auto rows = linesOf(fitres());
  EXPECT_EQ(rows.at(2), fitresResultText(r.spectra[0].lines[0], true));
  EXPECT_NE(rows.at(2).find("%"), std::string::npos);
  // The line-list form stays for the next job, which reads x again.
  const JobResult next = run(std::string(kHead) + "ter, a.mca, 0, 1000, 500, 0\n");
  ASSERT_EQ(next.spectra.size(), 1u) << next.error;
  EXPECT_TRUE(next.spectra[0].lines.size() == 2 && next.spectra[0].x == 0);
  // Its lines have no energy any more, so nothing is fitted: said as a failure.
  EXPECT_EQ(next.end, JobResult::End::Failed);
  EXPECT_EQ(next.spectra[0].fittedCount(), 0);
  // The start of a job clears the line tables; the efficiencies without
  // absorption stay, and x = 0 gives them back.
  EXPECT_EQ(s.lineEnergy[1], 0.0f);
  EXPECT_FLOAT_EQ(s.lineEfficiency[1], 0.05f);
}

// ---------------------------------------------------------------- keeping places

TEST_F(JobTest, ALineWithoutResultKeepsItsPlace) {
  presetWidth();
  writeSamples();
  // Line 2 lies beyond the spectrum's channels (its window is refused), so
  // line 3 must stay paired with its own efficiency and background.
  const JobResult r = run(std::string(kHead) +
                          "vonal, 3, 0, 4000, 300, 0.05, 0.8, 9000, 0.1, 0.5, 661.7, 0.02, 0.85\n"
                          "kalabc, 0.5, 0, 0\n"
                          "hatter, bg.mca, 0, 2000\n"
                          "ter, a.mca, 0, 1000, 500\n");
  ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
  const auto& a = r.spectra.at(1).lines;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a[0].fitted);
  EXPECT_FALSE(a[1].fitted);
  EXPECT_TRUE(a[2].fitted);
  EXPECT_NEAR(a[2].channel, 1323.4, 0.05);
  EXPECT_EQ(a[2].efficiency, 0.02f);
  EXPECT_EQ(a[2].yield, 0.85f);
  EXPECT_FLOAT_EQ(a[2].bkgRate, r.spectra[0].lines[2].bkgRate);
  EXPECT_NEAR(a[2].activity, 1000 * (a[2].netArea / 1000.0 - a[2].bkgRate) / 0.02f / 0.85f / 500,
              1e-9);

  const auto rows = linesOf(fitres());
  // header, bg name, 3 rows, a name, 3 rows
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[3], " 2 nincs eredmény");
  EXPECT_EQ(rows[7], " 2 nincs eredmény");
  EXPECT_EQ(rows[8], fitresResultText(a[2], false));
  const auto table = linesOf(fresExc());
  ASSERT_EQ(table.size(), 3u);
  const std::string& row = table[2];
  EXPECT_EQ(std::count(row.begin(), row.end(), ';'), 7);  // name + 3 lines x 2 cells
  EXPECT_NE(row.find("; ; ; "), std::string::npos);
  const auto refused = ui.texts();
  EXPECT_EQ(std::count(refused.begin(), refused.end(), std::string(kWindowRefused)), 2);
}

TEST_F(JobTest, CancelEndsTheJobAfterTheSpectrumsRows) {
  presetWidth();
  writeSamples();
  ui.answers = {Answer::Ok, Answer::Cancel};
  const JobResult r =
      run(std::string(kHead) + "vonal, 2, 1, 4000, 300, 0.05, 0.8, 661.7, 0.02, 0.85\n" +
          "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\nter, b.mca, 0, 1000, 500\n");
  EXPECT_EQ(r.end, JobResult::End::Cancelled);
  ASSERT_EQ(r.spectra.size(), 1u);
  const auto rows = linesOf(fitres());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(linesOf(fresExc()).size(), 2u);
  EXPECT_EQ(s.form1["Label8"].foreColour, kJobDoneColour);
  EXPECT_EQ(s.displayMode, 1);
}

// ---------------------------------------------------------------- reading spectra

TEST_F(JobTest, SameNameReusesTheSpectrumOnlyWhenItIsThatFile) {
  presetWidth();
  writeSamples();
  const std::string job = std::string(kHead) + kLines2 +
                          "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n" +
                          "ter, a.mca, 0, 1000, 250\n";
  const JobResult r = run(job);
  ASSERT_EQ(r.spectra.size(), 2u);
  EXPECT_FALSE(r.spectra[0].reused);
  EXPECT_TRUE(r.spectra[1].reused);
  EXPECT_NEAR(r.spectra[1].lines[0].activity, 2 * r.spectra[0].lines[0].activity, 1e-6);

  // A file of the same name in another folder is read, not taken from memory.
  fs::create_directories(dir / "other");
  std::ofstream(dir / "other" / "a.mca", std::ios::binary)
      << mcaText(2048, 20, {{600, 4, 5000}, {1323.4, 4, 2000}});
  std::ofstream(dir / "other" / "job.ana", std::ios::binary)
      << std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n";
  s.jobFolder = folder + "other/";
  const JobResult o = runJob(s);
  ASSERT_EQ(o.spectra.size(), 1u);
  EXPECT_FALSE(o.spectra[0].reused);
  EXPECT_NEAR(o.spectra[0].lines[0].netArea, 5000, 100);
}

TEST_F(JobTest, AnUnreadableSpectrumIsNeverTheOneBefore) {
  presetWidth();
  writeSamples();
  const JobResult r = run(std::string(kHead) + kLines2 +
                          "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n"
                          "ter, missing.mca, 0, 1000, 500\nter, b.mca, 0, 1000, 500\n");
  EXPECT_EQ(r.end, JobResult::End::Failed);
  ASSERT_EQ(r.spectra.size(), 1u);
  EXPECT_NE(r.error.find(folder + "job.ana, 7. sor, \"ter\" rekord"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("missing.mca"), std::string::npos);
  // The rows of a.mca are on disk, nothing of missing.mca or b.mca.
  const std::string rows = fitres();
  EXPECT_NE(rows.find(folder + "a.mca"), std::string::npos);
  EXPECT_EQ(rows.find("missing"), std::string::npos);
  EXPECT_EQ(linesOf(fresExc()).size(), 2u);
  EXPECT_EQ(s.form1["Label8"].foreColour, kJobFailedColour);
  // The boxes still name the spectrum in memory.
  EXPECT_EQ(s.form1["Text2"].caption, "a.mca");

  // Once the file is there, the next job reads it (not the one in memory).
  write("missing.mca", mcaText(2048, 20, {{600, 4, 7000}, {1323.4, 4, 3000}}));
  const JobResult again =
      run(std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nter, missing.mca, 0, 1000, 500\n");
  ASSERT_EQ(again.spectra.size(), 1u);
  EXPECT_NEAR(again.spectra[0].lines[0].netArea, 7000, 150);
}

TEST_F(JobTest, AFailedReadOutsideTheJobIsNotTakenForTheFile) {
  presetWidth();
  writeSamples();
  write("b.mca", "not a spectrum\n");
  form1::setText1(s, folder);
  form1::setText2(s, "a.mca");
  form1::setText2(s, "b.mca");  // refused: a.mca stays in memory, and the box names it again
  ASSERT_EQ(s.form1["Text2"].caption, "a.mca");
  write("b.mca", mcaText(2048, 30, {{600, 4, 9000}, {1323.4, 4, 4000}}));
  const JobResult r =
      run(std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nter, b.mca, 0, 1000, 500\n");
  ASSERT_EQ(r.spectra.size(), 1u);
  EXPECT_FALSE(r.spectra[0].reused);
  EXPECT_NEAR(r.spectra[0].lines[0].netArea, 9000, 150);
}

// ---------------------------------------------------------------- bad job files

TEST_F(JobTest, BadRecordsStopTheJobNamingFileRecordAndFault) {
  presetWidth();
  writeSamples();
  struct Case {
    std::string text;  // after the three header lines and a good first spectrum
    int line;
    std::string keyword;
    std::string fault;
    bool last = false;  // the bad record ends the file
  };
  const std::string good = kLines2 + "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n";
  const Case cases[] = {
      {"ter, b.mca, 0, 1000", 7, "ter", "a minta tömege (m) hiányzik: a fájl a rekord közepén",
       true},
      {"ter, b.mca, 0, 1000", 7, "ter", "a minta tömege (m) nem szám: \"ter\""},
      {"ter, b.mca, 0, 1000 s, 500", 7, "ter", "a minta tömege (m) nem szám: \"s\""},
      {"ter, b.mca, 0, 12x, 500", 7, "ter", "a mérési idő (t) nem szám: \"12x\""},
      {"ter, b.mca, 0, 0, 500", 7, "ter", "a mérési idő (t) nem pozitív"},
      {"hatter, b.mca, zero, 1000", 7, "hatter", "a kalibrációs mód nem szám: \"zero\""},
      {"\n\nvonal, 101, 0, 4000", 9, "vonal", "legfeljebb 100 vonal lehet"},
      {"vonal, 2, 0, 4000, 300, 0.05", 7, "vonal", "a(z) 1. vonal gyakorisága (y) hiányzik", true},
      {"vonal, 1, 0, 4000, 300, -0.1, 0.8", 7, "vonal",
       "a(z) 1. vonal hatásfoka (eff) nem pozitív"},
      {"vonal, 1, 0, 4000, 300, 1.2, 0.8", 7, "vonal",
       "a(z) 1. vonal hatásfoka (eff) 1-nél nagyobb: 1.2"},
      {"vonal, 1, 0, 4000, 300, 1e-44, 0.8", 7, "vonal",
       "a(z) 1. vonal hatásfoka (eff) nem ábrázolható: 1E-44"},
      {"vonal2, 1, 0, 4000, 300, 1.5, 0.1, 0.8", 7, "vonal2",
       "a(z) 1. vonal hatásfoka (eff0) 1-nél nagyobb"},
      {"hatasfok, 0.1, 2", 7, "hatasfok", "a(z) 2. vonal hatásfoka 1-nél nagyobb: 2"},
      {"ter, b.mca, 0, 1e-320, 500", 7, "ter", "a mérési idő (t) túl kicsi"},
      {"ter, b.mca, 0, 1000, 1e-320", 7, "ter", "a minta tömege (m) túl kicsi"},
      {"ter, b;c.mca, 0, 1000, 500", 7, "ter", "a spektrumfájl neve pontosvesszőt tartalmaz"},
      // A quote left open would run on to the next quote, lines further.
      {"ter, \"b.mca, 0, 1000, 500", 7, "ter",
       "a spektrumfájl neve: az idézőjel nincs lezárva a sorában: \"\"b.mca, 0, 1000, 500\""},
      {"ter, \"b\nc.mca\", 0, 1000, 500", 7, "ter",
       "a spektrumfájl neve: az idézőjel nincs lezárva a sorában"},
      {"ter, b.mca, \"0, 1000, 500", 7, "ter", "a kalibrációs mód: az idézőjel nincs lezárva"},
      {"hatasfok, 0.1", 7, "hatasfok", "a(z) 2. vonal hatásfoka hiányzik", true},
      {"kalabc, 0.5, 1e999, 0", 7, "kalabc", "a bb kalibrációs együttható nem véges szám"},
      {"rajz, 99999", 7, "rajz", "a rajzolási mód (d) túl nagy"},
      {"ter, , 0, 1000, 500", 7, "ter", "a spektrumfájl neve üres"},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    const JobResult r =
        run(std::string(kHead) + good + c.text + (c.last ? "\n" : "\nter, b.mca, 0, 1000, 500\n"));
    EXPECT_EQ(r.end, JobResult::End::Failed) << c.text;
    const std::string where = "hibás ana-fájl: " + folder + "job.ana, " + std::to_string(c.line) +
                              ". sor, \"" + c.keyword + "\" rekord: ";
    EXPECT_EQ(r.error.rfind(where, 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.fault), std::string::npos) << r.error;
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, r.error);
    // The good spectrum before the bad record is written, nothing after it.
    EXPECT_EQ(r.spectra.size(), 1u) << c.text;
    EXPECT_EQ(linesOf(fitres()).size(), 4u) << c.text;
    EXPECT_EQ(fitres().find("b.mca"), std::string::npos) << c.text;
    EXPECT_EQ(s.form1["Label8"].foreColour, kJobFailedColour);
  }
}

// Fields a record does not take, and words in a keyword's place that are no
// keyword, are still passed over, but each run of them is said, naming the
// record (or the line) and the fields.
TEST_F(JobTest, FieldsPassedOverAreSaid) {
  presetWidth();
  writeSamples();
  const std::string job = folder + "job.ana, ";
  // A word in a keyword's place is told with the keywords there are.
  const std::string kKeywords =
      " (a kulcsszavak: vonal, vonal2, kalabc, hatasfok, hatasfokfajl, erosit, rajz, ter, cster, "
      "hatter, bizonytalansag, nuklid, szelesseg, referencia, detektor, minta)";
  const struct Case {
    const char* what;
    std::string spectra;  // after the line list and the calibration (lines 4 and 5)
    std::vector<std::string> said;
    double mass;  // of the one sample evaluated
  } cases[] = {
      {"a decimal comma in the time", "ter, a.mca, 0, 1000,5, 500\n",
       {job + "6. sor, \"ter\" rekord: a rekordnak több mezője van, mint amennyit használ; "
              "kihagyva: \"500\" (tizedesvessző? a számokban a tizedesjel pont)"},
       5},
      {"a note after a record", "ter, a.mca, 0, 1000, 500, minta 1, \"x, y\"\n",
       {job + "6. sor, \"ter\" rekord: a rekordnak több mezője van, mint amennyit használ; "
              "kihagyva: \"minta 1\", \"x, y\""},
       500},
      {"misspelt keywords", "hater, bg.mca, 0, 2000\nter, a.mca, 0, 1000, 500\ncter, b.mca\n",
       {job + "6. sor: ismeretlen kulcsszó: \"hater\", kihagyva a sor utána következő mezőivel "
              "együtt: \"bg.mca\", \"0\", \"2000\"" + kKeywords,
        job + "8. sor: ismeretlen kulcsszó: \"cter\", kihagyva a sor utána következő mezőivel "
              "együtt: \"b.mca\"" + kKeywords},
       500},
      {"a quote left open in a keyword's place", "\"ter, b.mca\nter, a.mca, 0, 1000, 500\n",
       {job + "6. sor: ismeretlen kulcsszó: \"\"ter, b.mca (lezáratlan idézőjel)\", kihagyva" +
        kKeywords},
       500},
      {"empty fields say nothing", "ter, a.mca, 0, 1000, 500, ,\n", {}, 500},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    const JobResult r = run(std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\n" + c.spectra);
    ASSERT_EQ(r.end, JobResult::End::Completed) << c.what << ": " << r.error;
    EXPECT_EQ(ui.texts(), c.said) << c.what;
    ASSERT_EQ(r.spectra.size(), 1u) << c.what;
    EXPECT_EQ(r.spectra[0].m, c.mass) << c.what;
  }
}

// Efficiencies are checked where a spectrum uses them: a "vonal" record may
// leave them 0 for a "hatasfok" record to give, and a sample's absorption
// may take one above 1. An activity too large to be a number stops the job.
TEST_F(JobTest, EfficienciesAndActivitiesAreCheckedWhereASpectrumUsesThem) {
  presetWidth();
  writeSamples();
  const std::string later = "vonal, 2, 0, 4000, 300, 0, 0.8, 661.7, 0, 0.85\n";
  const JobResult given = run(std::string(kHead) + later + "hatasfok, 0.05, 0.02\n" +
                              "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n");
  ASSERT_EQ(given.end, JobResult::End::Completed) << given.error;
  EXPECT_EQ(given.spectra.at(0).lines.at(1).efficiency, 0.02f);

  const struct Case {
    const char* what;
    std::string text;  // after the three note lines; the spectrum record is on line 6
    std::string keyword;
    std::string fault;
  } cases[] = {
      {"no hatasfok record", later + "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n", "ter",
       "a(z) 1. vonal hatásfoka nem 0 és 1 közötti: 0 (egy hatasfok rekord sem adta meg)"},
      {"absorption above 1", "vonal2, 1, 0, 4000, 300, 0.5, 0.2, 0.8\nkalabc, 0.5, 0, 0\n"
       "ter, a.mca, 0, 1000, 500, -10\n", "ter", "a(z) 1. vonal hatásfoka nem 0 és 1 közötti"},
      {"a time and a mass that make the activity infinite",
       kLines2 + "kalabc, 0.5, 0, 0\nhatter, bg.mca, 0, 1e-300\n", "hatter",
       "a(z) 1. vonal aktivitása nem ábrázolható"},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    const JobResult r = run(std::string(kHead) + c.text);
    EXPECT_EQ(r.end, JobResult::End::Failed) << c.what;
    const std::string where =
        "az ana-fájl leállt: " + folder + "job.ana, 6. sor, \"" + c.keyword + "\" rekord: ";
    EXPECT_EQ(r.error.rfind(where, 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.fault), std::string::npos) << r.error;
    EXPECT_TRUE(r.spectra.empty()) << c.what;
    EXPECT_EQ(linesOf(fitres()).size(), 1u) << c.what;  // the header row only
    EXPECT_EQ(fitres().find("Inf"), std::string::npos) << c.what;
    EXPECT_EQ(s.form1["Label8"].foreColour, kJobFailedColour) << c.what;
  }
}

// A job whose every window was refused or stored nothing did not do its
// work: it ends as failed and says why, most often that no width function
// was given (start-up sigma = E keV makes every window far too wide).
TEST_F(JobTest, AJobThatFitsNoLineFailsAndSaysWhy) {
  writeSamples();
  const std::string calibrated = std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\n";
  const struct Case {
    const char* what;
    float widthSlope, widthConst;  // in force when the job starts
    std::string text;
    std::string why;  // empty: the job completes
  } cases[] = {
      {"start-up width", 1.0f, 0.0f, calibrated + "ter, a.mca, 0, 1000, 500\n",
       "nincs megadva szélességfüggvény (az induló σ = E keV mellett minden illesztési ablak "
       "túl széles); adja meg \"szelesseg, a, b\" rekorddal (σ = a·E + b keV), vagy "
       "kalibrálja a spektrumot 1-5. móddal"},
      {"lines beyond the spectrum", 0.0f, 2.0f,
       std::string(kHead) + "vonal, 1, 0, 4000, 9000, 0.1, 0.5\nkalabc, 0.5, 0, 0\n"
       "ter, a.mca, 0, 1000, 500\n",
       "egyik vonal ablakában sem született eredmény"},
      {"a width given in the job", 1.0f, 0.0f,
       calibrated + "szelesseg, 0, 2\nter, a.mca, 0, 1000, 500\n", ""},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    s.widthSlope = c.widthSlope;
    s.widthConst = c.widthConst;
    const JobResult r = run(c.text);
    ASSERT_EQ(r.spectra.size(), 1u) << c.what;
    if (c.why.empty()) {
      EXPECT_EQ(r.end, JobResult::End::Completed) << c.what << ": " << r.error;
      EXPECT_EQ(r.spectra[0].fittedCount(), 2) << c.what;
      EXPECT_EQ(s.form1["Label8"].foreColour, kJobDoneColour) << c.what;
      continue;
    }
    EXPECT_EQ(r.end, JobResult::End::Failed) << c.what;
    EXPECT_EQ(r.spectra[0].fittedCount(), 0) << c.what;
    EXPECT_EQ(r.error.rfind("az ana-fájl egyetlen vonalat sem illesztett: " + folder + "job.ana: ", 0),
              0u)
        << r.error;
    EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, r.error);
    EXPECT_EQ(s.form1["Label8"].foreColour, kJobFailedColour) << c.what;
    // The rows say so as well.
    EXPECT_NE(fitres().find(" 1 nincs eredmény"), std::string::npos) << c.what;
  }
}

TEST_F(JobTest, AMissingJobFileLeavesEarlierResultsAlone) {
  write("fitres.txt", "earlier\n");
  s.jobFolder = folder;
  s.jobFileName = "nothing.ana";
  const JobResult r = runJob(s);
  EXPECT_EQ(r.end, JobResult::End::Failed);
  EXPECT_EQ(r.error, "az ana-fájl nem olvasható: " + folder + "nothing.ana: nincs ilyen fájl");
  EXPECT_EQ(ui.texts(), std::vector<std::string>{r.error});
  EXPECT_EQ(fitres(), "earlier\n");
  EXPECT_FALSE(fs::exists(dir / "fres_exc.txt"));
}

TEST_F(JobTest, AResultFolderThatCannotBeWrittenIsSaidBeforeAnyFit) {
  presetWidth();
  writeSamples();
  write("fitres.txt", "earlier\n");
  fs::create_directories(dir / "fres_exc.txt");  // a folder in the file's place
  const JobResult r =
      run(std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n");
  EXPECT_EQ(r.end, JobResult::End::Failed);
  EXPECT_EQ(r.error, "az eredményfájl nem írható: " + folder +
                         "fres_exc.txt: ez egy mappa, nem fájl; az ana-fájl nem fut: " + folder +
                         "job.ana");
  EXPECT_TRUE(r.spectra.empty());
  EXPECT_EQ(ui.texts(), std::vector<std::string>{r.error});  // no fit, no other message
  EXPECT_EQ(fitres(), "earlier\n");
}

// A job whose folder's result files another job is writing (another window,
// another process) is refused before it touches them; without the lock both
// would empty the files and interleave their rows.
TEST_F(JobTest, AnotherJobWritingTheFolderRefusesThisOne) {
  presetWidth();
  writeSamples();
  write("fitres.txt", "the other job's rows\n");
  write("fres_exc.txt", "the other job's table\n");
  const std::string job =
      std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n";
  {
    FolderLock other;
    ASSERT_EQ(other.take(dir.string(), false), FolderLock::Outcome::Taken);
    const JobResult r = run(job);
    EXPECT_EQ(r.end, JobResult::End::Failed);
    EXPECT_EQ(r.error, "az eredményfájl nem írható: " + folder +
                           "fitres.txt: egy másik futó feladat írja; az ana-fájl nem fut: " +
                           folder + "job.ana");
    EXPECT_TRUE(r.spectra.empty());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{r.error});
    EXPECT_EQ(fitres(), "the other job's rows\n");
    EXPECT_EQ(fresExc(), "the other job's table\n");
  }
  // Once the other job is done the folder is free again.
  EXPECT_EQ(run(job).end, JobResult::End::Completed);
  EXPECT_NE(fitres().find(folder + "a.mca\n"), std::string::npos);
}

// A result file that stops taking records half-way through a job: the job
// stops with a message naming that file, and both files end with the last
// spectrum written whole (no part of the failed one, no half row).
TEST_F(JobTest, AFailedWriteLeavesTheFilesAsAfterTheLastWholeSpectrum) {
  presetWidth();
  writeSamples();
  const std::string job = std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\n" +
                          "ter, a.mca, 0, 1000, 500\nter, b.mca, 0, 1000, 500\n";
  // The files as they stand once a.mca is done, from a run that succeeds.
  std::string fitresAfterA, fresExcAfterA;
  options.onSpectrum = [&](const JobSpectrumResult&, int index, int) {
    if (index == 1) {
      fitresAfterA = fitres();
      fresExcAfterA = fresExc();
    }
  };
  // The header counts the lines of the job before: each run starts alike.
  const auto linesBefore = s.lineCount;
  ASSERT_EQ(run(job).end, JobResult::End::Completed);
  const std::string fitresWhole = fitres();
  ASSERT_GT(fitresWhole.size(), fitresAfterA.size() + 20);
  ASSERT_LT(fresExc().size(), fitresAfterA.size());  // a limit within fitres spares it

  const struct Case {
    const char* what;
    bool folderInPlace;  // "fres_exc.txt" becomes a folder once a.mca is done
    const char* failedFile;
    const char* why;
  } cases[] = {
      {"disk full within b.mca's rows", false, "fitres.txt", "írási hiba"},
      {"fres_exc.txt taken by a folder", true, "fres_exc.txt", "ez egy mappa, nem fájl"},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    s.lineCount = linesBefore;
    options.onSpectrum = [&](const JobSpectrumResult&, int index, int) {
      if (index == 1 && c.folderInPlace) {
        fs::remove(dir / "fres_exc.txt");
        fs::create_directory(dir / "fres_exc.txt");
      }
    };
    JobResult r;
    {
      // Room for a.mca's rows and a few bytes of b.mca's.
      std::optional<test::FileSizeLimit> limit;
      if (!c.folderInPlace) limit.emplace(fitresAfterA.size() + 7);
      r = run(job);
    }
    EXPECT_EQ(r.end, JobResult::End::Failed) << c.what;
    EXPECT_EQ(r.error,
              "az eredményfájl írása nem sikerült: " + folder + c.failedFile + ": " + c.why)
        << c.what;
    EXPECT_EQ(ui.texts(), std::vector<std::string>{r.error}) << c.what;
    EXPECT_EQ(fitres(), fitresAfterA) << c.what;
    if (c.folderInPlace) {
      fs::remove(dir / "fres_exc.txt");
    } else {
      EXPECT_EQ(fresExc(), fresExcAfterA) << c.what;
    }
  }
}

// ---------------------------------------------------------------- menu items

TEST_F(JobTest, AnaFileRunsTheChosenJobFromTheChooser) {
  presetWidth();
  writeSamples();
  write("w.ana", std::string(kHead) + kLines2 + "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\n");
  s.analizis = [](Session& ss) { form1::analizis(ss); };
  form1::fileanal_Click(s);
  EXPECT_EQ(s.chooser.pattern, "*.ana");
  EXPECT_TRUE(s.dialog.visible);
  EXPECT_TRUE(s.dialog.enabled);
  ASSERT_TRUE(chooser::Dir1_Change(s, dir.string()));
  EXPECT_EQ(chooser::listFiles(s), std::vector<std::string>{"w.ana"});
  chooser::File1_Select(s, "w.ana");
  chooser::OKButton_Click(s);
  EXPECT_FALSE(s.dialog.visible);
  EXPECT_EQ(s.jobFolder, folder);
  EXPECT_EQ(s.jobFileName, "w.ana");
  EXPECT_EQ(s.form1["Label8"].caption, "w.ana");
  EXPECT_EQ(s.form1["Label8"].foreColour, kJobDoneColour);
  EXPECT_EQ(linesOf(fitres()).size(), 4u);
  EXPECT_EQ(s.fileType, "mca");  // a job choice does not change the type
}

TEST_F(JobTest, AnafileHelpMessage) {
  form1::anahelp_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "terulet: fajlnev, Ecal-mod, ido. Ecal-mod: 0 - be kell irni a vegen a kalibracios "
            "konstansokat (aa,bb,cc)");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(ui.messages[0].title, "");
}

}  // namespace
}  // namespace spk
