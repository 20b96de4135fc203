// spektrum-cli analyse: the example job run without a display, its result
// files byte for byte, progress and message lines, several jobs side by side
// with their names in front, a job that stops while the others run, and the
// usage errors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;
using spk::test::slurp;

const fs::path kExamples = fs::path(SPEKTRUM_TEST_DATA) / ".." / ".." / "examples" / "job";
const fs::path kExpected = fs::path(SPEKTRUM_TEST_DATA) / "job";

class CliAnalyse : public ::testing::Test {
 protected:
  CliAnalyse() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_cli_analyse_" + std::to_string(rd()));
    fs::create_directories(dir);
  }
  ~CliAnalyse() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A folder with the example job and its spectra (and the test job).
  fs::path jobFolder(const std::string& name) {
    const fs::path f = dir / name;
    fs::create_directories(f);
    for (const char* file :
         {"bg.mca", "sample_01.mca", "sample_02.mca", "sample_03.mca", "soil.ana"})
      fs::copy_file(kExamples / file, f / file);
    fs::copy_file(kExpected / "selfabs.ana", f / "selfabs.ana");
    return f;
  }

  CliRun run(const std::string& args) { return spk::test::runCli("analyse " + args, dir / "io"); }

  std::string expectedFitres(const std::string& job, const fs::path& folder) {
    std::string want = slurp(kExpected / (job + ".fitres.txt"));
    const std::string f = folder.string() + "/";
    for (std::size_t at; (at = want.find("@FOLDER@/")) != std::string::npos;)
      want.replace(at, 9, f);
    return want;
  }

  fs::path dir;
};

const char* const kProgress =
    "[1/4] bg.mca: 5 lines fitted\n"
    "[2/4] sample_01.mca: 5 lines fitted\n"
    "[3/4] sample_02.mca: 5 lines fitted\n"
    "[4/4] sample_03.mca: 5 lines fitted\n";

TEST_F(CliAnalyse, ExampleJobWritesTheExpectedFiles) {
  if (!fs::exists(kExamples / "soil.ana")) GTEST_SKIP() << "no example job";
  const fs::path f = jobFolder("a");
  const CliRun r = run("\"" + (f / "soil.ana").string() + "\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kProgress);
  EXPECT_EQ(slurp(f / "fitres.txt"), expectedFitres("soil", f));
  EXPECT_EQ(slurp(f / "fres_exc.txt"), slurp(kExpected / "soil.fres_exc.txt"));

  const CliRun quiet = run("--quiet \"" + (f / "soil.ana").string() + "\"");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(slurp(f / "fitres.txt"), expectedFitres("soil", f));
}

TEST_F(CliAnalyse, SeveralJobsSideBySideGiveWhatEachGivesAlone) {
  if (!fs::exists(kExamples / "soil.ana")) GTEST_SKIP() << "no example job";
  const fs::path a = jobFolder("a"), b = jobFolder("b");
  const std::string ja = (a / "soil.ana").string(), jb = (b / "selfabs.ana").string();
  const CliRun r = run("--jobs 2 \"" + ja + "\" \"" + jb + "\"");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(a / "fitres.txt"), expectedFitres("soil", a));
  EXPECT_EQ(slurp(a / "fres_exc.txt"), slurp(kExpected / "soil.fres_exc.txt"));
  EXPECT_EQ(slurp(b / "fitres.txt"), expectedFitres("selfabs", b));
  EXPECT_EQ(slurp(b / "fres_exc.txt"), slurp(kExpected / "selfabs.fres_exc.txt"));

  // Every line names its job; each job's own lines keep their order.
  std::string ofA, ofB;
  std::size_t pos = 0;
  while (pos < r.err.size()) {
    const std::size_t end = r.err.find('\n', pos);
    const std::string line = r.err.substr(pos, end - pos + 1);
    pos = end + 1;
    if (line.rfind(ja + ": ", 0) == 0)
      ofA += line.substr(ja.size() + 2);
    else if (line.rfind(jb + ": ", 0) == 0)
      ofB += line.substr(jb.size() + 2);
    else
      ADD_FAILURE() << "line without a job name: " << line;
  }
  EXPECT_EQ(ofA, kProgress);
  EXPECT_NE(ofB.find("message: fitgauss hatarai hibasak\n[1/6] bg.mca: 5 lines fitted\n"),
            std::string::npos);
  EXPECT_NE(ofB.find("[6/6] sample_03.mca: 5 lines fitted\n"), std::string::npos);
}

TEST_F(CliAnalyse, AJobThatStopsGivesStatusTwoAndTheOthersRun) {
  if (!fs::exists(kExamples / "soil.ana")) GTEST_SKIP() << "no example job";
  const fs::path a = jobFolder("a"), b = jobFolder("b");
  std::ofstream(b / "bad.ana") << "a\nb\nc\nvonal, 1, 0, 3641, 609.3, 0.02, 0.45\n"
                                  "ter, nowhere.mca, 3, 3600, 500\n";
  const std::string ja = (a / "soil.ana").string(), jb = (b / "bad.ana").string();
  const CliRun r = run("--jobs 1 --quiet \"" + jb + "\" \"" + ja + "\"");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(slurp(a / "fitres.txt"), expectedFitres("soil", a));
  EXPECT_NE(
      r.err.find(jb + ": message: a spektrumfájl nem olvasható: " + b.string() + "/nowhere.mca"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(jb + ": message: az ana-fájl leállt: " + jb +
                       ", 5. sor, \"ter\" rekord: a spektrum nem olvasható"),
            std::string::npos)
      << r.err;

  const CliRun missing = run("\"" + (dir / "none.ana").string() + "\"");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "message: az ana-fájl nem olvasható: " + (dir / "none.ana").string() +
                             ": nincs ilyen fájl\n");
}

// A spectrum given in the job's place has no job record: refused with
// status 2 before the folder's result files are emptied.
TEST_F(CliAnalyse, AFileWithoutJobRecordsIsRefusedBeforeTheResultFiles) {
  if (!fs::exists(kExamples / "soil.ana")) GTEST_SKIP() << "no example job";
  const fs::path f = jobFolder("n");
  ASSERT_EQ(run("--quiet \"" + (f / "soil.ana").string() + "\"").status, 0);
  const std::string spectrum = (f / "sample_01.mca").string();
  const CliRun r = run("\"" + spectrum + "\"");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "message: nem ana-fájl: " + spectrum +
                       ": egyetlen rekord sincs benne (vonal, ter, hatter, ...)\n");
  EXPECT_EQ(slurp(f / "fitres.txt"), expectedFitres("soil", f));
  EXPECT_EQ(slurp(f / "fres_exc.txt"), slurp(kExpected / "soil.fres_exc.txt"));
}

// Calibration mode 0 in a fresh session keeps the start-up width function
// (sigma = E keV): every window is refused. The job fails and says why; a
// "szelesseg" record gives the width and the same job fits its lines.
TEST_F(CliAnalyse, AJobThatFitsNoLineGivesStatusTwoAndSaysWhy) {
  if (!fs::exists(kExamples / "soil.ana")) GTEST_SKIP() << "no example job";
  const fs::path f = jobFolder("w");
  const std::string head =
      "a\nb\nc\nvonal, 2, 0, 3641, 609.3, 0.022, 0.455, 1460.8, 0.0098, 0.107\n"
      "kalabc, 0.72, 27.92, 0\n";
  std::ofstream(f / "nowidth.ana") << head << "ter, sample_01.mca, 0, 3600, 512.4\n";
  std::ofstream(f / "width.ana") << head
                                 << "szelesseg, 0.00046, 0.88\nter, sample_01.mca, 0, 3600, 512.4\n";
  const std::string without = (f / "nowidth.ana").string();
  const CliRun r = run("\"" + without + "\"");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("[1/1] sample_01.mca: 0 lines fitted\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("message: az ana-fájl egyetlen vonalat sem illesztett: " + without +
                       ": nincs megadva szélességfüggvény"),
            std::string::npos)
      << r.err;

  const CliRun given = run("\"" + (f / "width.ana").string() + "\"");
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err, "[1/1] sample_01.mca: 2 lines fitted\n");
}

TEST_F(CliAnalyse, TypeSetsTheSpectrumTypeFirst) {
  // An spm count list is read only when the type says so.
  const fs::path f = dir / "t";
  fs::create_directories(f);
  std::ofstream(f / "s.spm") << "8\n1\n2\n3\n4\n5\n6\n7\n8\n";
  std::ofstream(f / "j.ana") << "a\nb\nc\nvonal, 0, 0, 4000\nhatter, s.spm, 0, 10\n";
  const std::string job = "\"" + (f / "j.ana").string() + "\"";
  const CliRun asSpm = run("--type spm " + job);
  EXPECT_EQ(asSpm.status, 0) << asSpm.err;
  EXPECT_EQ(asSpm.err, "[1/1] s.spm: 0 lines fitted\n");
  const CliRun asMca = run(job);
  EXPECT_EQ(asMca.status, 2);
  EXPECT_NE(asMca.err.find("message: nem ismert fajltípus\n"), std::string::npos) << asMca.err;
}

TEST_F(CliAnalyse, UsageErrors) {
  struct Case {
    std::string args, why;
  };
  const Case cases[] = {{"", "no job file given"},
                        {"x.ana --type abc", "--type must be mca, spm or xds"},
                        {"x.ana --jobs 0", "--jobs must be a whole number from 1 to 1024"},
                        {"x.ana --jobs two", "--jobs must be a whole number from 1 to 1024"},
                        {"x.ana --report r.html --alpha 0", "--alpha must be a probability above 0 and at most 0.5"},
                        {"x.ana --report r.html --alpha 0.6", "--alpha must be a probability above 0 and at most 0.5"},
                        {"x.ana --report r.html --beta 5%", "--beta must be a probability above 0 and at most 0.5"},
                        {"x.ana --alpha 0.01", "--alpha and --beta need --report"},
                        {"x.ana y.ana --report r.html", "--report takes one job file"}};
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err.rfind("spektrum-cli analyse: " + c.why + "\n", 0), 0u) << r.err;
  }
}

TEST_F(CliAnalyse, ReportBesideTheUnchangedResultFiles) {
  if (!fs::exists(kExamples / "soil.ana")) GTEST_SKIP() << "no example job";
  const fs::path f = jobFolder("r");
  const std::string job = "\"" + (f / "soil.ana").string() + "\"";
  const fs::path report = f / "out" / "report.html";
  fs::create_directories(report.parent_path());
  const CliRun r = run(job + " --quiet --report \"" + report.string() + "\" --alpha 0.01");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(slurp(f / "fitres.txt"), expectedFitres("soil", f));
  EXPECT_EQ(slurp(f / "fres_exc.txt"), slurp(kExpected / "soil.fres_exc.txt"));
  const std::string html = slurp(report);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("alpha = 0.01\n"), std::string::npos);
  EXPECT_NE(html.find("s4.l5.detectionLimit = "), std::string::npos);
  EXPECT_NE(html.find("id=\"summary\""), std::string::npos);

  // A job that stops writes no report and leaves the old one.
  std::ofstream(f / "bad.ana") << "a\nb\nc\nvonal, 1, 0, 3641, 609.3, 0.02, 0.45\n"
                                  "ter, nowhere.mca, 3, 3600, 500\n";
  const CliRun bad = run("--quiet \"" + (f / "bad.ana").string() + "\" --report \"" +
                         report.string() + "\"");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("spektrum-cli analyse: report not written: the job stopped on an error\n"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(slurp(report), html);
  // A report that cannot be written is said, with status 2.
  const CliRun unwritable =
      run(job + " --quiet --report \"" + (f / "none" / "r.html").string() + "\"");
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("spektrum-cli analyse: cannot write "), std::string::npos);
}

// A line with a neighbour 1.2 FWHM away: the report takes the multiplet's
// component, says so, and is reproduced by --check; the result files keep
// the one-peak fit.
TEST_F(CliAnalyse, AMultipletLineIsReportedAndReproduced) {
  const fs::path f = dir / "m";
  fs::create_directories(f);
  // 0.5 keV a channel, sigma 2 keV (4 channels): 1000 keV at channel 2000.
  std::string mca = "<<PMCA SPECTRUM>>\nTAG - test\n<<DATA>>\n";
  const double fwhm = 2 * std::sqrt(2 * std::log(2.0)) * 4;
  for (int ch = 1; ch <= 2600; ++ch) {
    double v = 40;
    for (const auto& [at, area] : {std::pair{600.0, 20000.0}, {2000.0, 20000.0},
                                   {2000 + 1.2 * fwhm, 12000.0}})
      v += area * std::exp(-0.5 * std::pow((ch - at) / 4, 2)) / (2.5066282746310002 * 4);
    mca += std::to_string(std::lround(v)) + "\n";
  }
  std::ofstream(f / "m.mca") << mca << "<<END>>\n";
  std::ofstream(f / "m.ana") << "job\nnotes\nthird\nvonal, 2, 0, 4000, 300, 0.05, 0.8, 1000, 0.01, 0.5\n"
                                "kalabc, 0.5, 0, 0\nszelesseg, 0, 2\nter, m.mca, 0, 1000, 500\n";
  const std::string job = "\"" + (f / "m.ana").string() + "\"";
  const fs::path report = f / "report.html";
  const CliRun r = run(job + " --quiet --report \"" + report.string() + "\"");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = slurp(report), fitres = slurp(f / "fitres.txt");
  const std::size_t at = html.find("multiplet area (2 peaks, ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(html.find("s1.l2.multipletPeaks = 2\n"), std::string::npos);
  EXPECT_EQ(html.find("s1.l1.multipletPeaks"), std::string::npos);
  // The component's area (near 20000) is the line's net area in the report;
  // "fitres.txt" keeps the one-peak fit, which took part of the neighbour.
  const std::size_t key = html.find("s1.l2.netArea = ");
  ASSERT_NE(key, std::string::npos);
  const double area = std::stod(html.substr(key + 16));
  const std::size_t single = html.find("s1.l2.singleNetArea = ");
  ASSERT_NE(single, std::string::npos);
  const double oneArea = std::stod(html.substr(single + 22));
  EXPECT_NEAR(area, 20000, 400);
  EXPECT_GT(oneArea, 25000);
  EXPECT_NE(fitres.find("  " + std::to_string(std::lround(oneArea)) + "  "), std::string::npos)
      << fitres;

  const CliRun check = run(job + " --quiet --check \"" + report.string() + "\"");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.rfind("reproduced: all ", 0), 0u) << check.out;
  EXPECT_EQ(slurp(f / "fitres.txt"), fitres);
}

}  // namespace
