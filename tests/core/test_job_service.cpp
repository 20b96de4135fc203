// The job service that the command line and the windows share: a job file
// named as the chooser names it, run once into its results and provenance,
// its report saved from that run (never over one of its inputs or result
// files) and the run recorded in the measurement history.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/history/history.h"
#include "core/report/report.h"
#include "core/service/job_service.h"
#include "core/session/session.h"
#include "support/fake_ui.h"

namespace fs = std::filesystem;
using spk::test::FakeUi;

namespace spk {
namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An Amptek text spectrum with lines at 300 and 661.7 keV (0.5 keV per
// channel) on a flat floor, whole counts, the same every time.
std::string mcaText() {
  std::string t = "<<PMCA SPECTRUM>>\nTAG - test\n<<DATA>>\n";
  for (int ch = 1; ch <= 2048; ++ch) {
    double v = 20;
    for (const auto& [c, area] : {std::pair{600.0, 20000.0}, std::pair{1323.4, 8000.0}}) {
      const double z = (ch - c) / 4;
      v += area * std::exp(-0.5 * z * z) / (2.50662827 * 4);
    }
    t += std::to_string(std::lround(v)) + "\n";
  }
  return t + "<<END>>\n";
}

const std::string kJob =
    "job\nnotes\nthird line\nvonal, 2, 0, 4000, 300, 0.05, 0.8, 661.7, 0.02, 0.85\n"
    "kalabc, 0.5, 0, 0\nter, a.mca, 0, 1000, 500\nter, a.mca, 0, 1000, 250\n";

class JobServiceTest : public ::testing::Test {
 protected:
  JobServiceTest() : s(&ui) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_jobsvc_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir / "lab");
    // The width a previous calibration would have left: 4 channels.
    s.widthSlope = 0.0f;
    s.widthConst = 2.0f;
    options.version = "9.8.7";
  }
  ~JobServiceTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // The sample job of lab/: two spectra of one file.
  std::string sampleJob() {
    write(dir / "lab" / "a.mca", mcaText());
    write(dir / "lab" / "job.ana", kJob);
    return (dir / "lab" / "job.ana").string();
  }

  FakeUi ui;
  Session s;
  fs::path dir;
  JobFileOptions options;
};

TEST_F(JobServiceTest, AJobFileIsNamedAsTheChooserNamesIt) {
  const std::string job = sampleJob();
  // A path with "." and ".." steps: the folder the chooser would pass on.
  const std::string winding = (dir / "lab" / "." / ".." / "lab" / "job.ana").string();
  const JobRun run = runJobFile(s, winding, options);
  EXPECT_TRUE(run.ok()) << run.result.error;
  EXPECT_EQ(s.jobFolder, (dir / "lab").string() + "/");
  EXPECT_EQ(s.jobFileName, "job.ana");
  EXPECT_EQ(s.form1.get("Label8").caption, "job.ana");
  EXPECT_EQ(run.result.jobPath, job);
  EXPECT_EQ(run.result.spectra.size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "lab" / "fitres.txt"));
  // The provenance: the job as given, each spectrum once, digested.
  EXPECT_EQ(run.provenance.version, "9.8.7");
  EXPECT_EQ(run.provenance.job.name, winding);
  ASSERT_EQ(run.provenance.spectra.size(), 1u);
  EXPECT_TRUE(run.provenance.spectra[0].read);
  EXPECT_EQ(run.provenance.spectra[0].sha256.size(), 64u);
}

TEST_F(JobServiceTest, AFolderThatDoesNotExistIsNamedAsGivenAndTheJobSaysSo) {
  const std::string job = (dir / "nincs" / "job.ana").string();
  const JobRun run = runJobFile(s, job, options);
  EXPECT_FALSE(run.ok());
  EXPECT_EQ(s.jobFolder, (dir / "nincs").string() + "/");
  EXPECT_EQ(s.jobFileName, "job.ana");
  EXPECT_FALSE(ui.messages.empty());
  EXPECT_TRUE(run.result.spectra.empty());
}

// The type the chooser's list would show is set before the job (a job
// without spectra leaves it as set); none given keeps the session's.
TEST_F(JobServiceTest, TheFileTypeIsSetBeforeTheJob) {
  write(dir / "lab" / "napi.ana", "napi\nnotes\nthird line\nrajz, 0\n");
  const std::string job = (dir / "lab" / "napi.ana").string();
  const std::string start = s.fileType;
  runJobFile(s, job, options);
  EXPECT_EQ(s.fileType, start);
  for (const char* type : {"spm", "xds", "mca"}) {
    options.fileType = type;
    EXPECT_TRUE(runJobFile(s, job, options).ok());
    EXPECT_EQ(s.fileType, type);
  }
  EXPECT_TRUE(isJobFileType("mca") && isJobFileType("xds"));
  EXPECT_FALSE(isJobFileType("MCA") || isJobFileType(""));
}

// The saved report is the page of the job's results and provenance as they
// were when it ran, with the options asked for.
TEST_F(JobServiceTest, TheReportIsSavedFromTheRunWithoutRunningTheJobAgain) {
  const std::string job = sampleJob();
  const JobRun run = runJobFile(s, job, options);
  ASSERT_TRUE(run.ok());
  fs::remove(dir / "lab" / "fitres.txt");
  std::string why;
  const fs::path page = dir / "r.html";
  ASSERT_TRUE(saveReport(page.string(), run, {}, &why)) << why;
  EXPECT_FALSE(fs::exists(dir / "lab" / "fitres.txt"));  // the job did not run again
  JobReport expected = buildReport(run.result);
  attachProvenance(expected, run.provenance);
  EXPECT_EQ(slurp(page), reportHtml(expected));
  // The report of the default options is built once and kept.
  EXPECT_EQ(&run.report(), &run.report());

  ReportOptions strict;
  strict.alpha = 0.01;
  strict.kAlpha = normalQuantile(0.01);
  ASSERT_TRUE(saveReport(page.string(), run, strict, &why)) << why;
  JobReport strictReport = buildReport(run.result, strict);
  attachProvenance(strictReport, run.provenance);
  EXPECT_EQ(slurp(page), reportHtml(strictReport));
  EXPECT_NE(slurp(page), reportHtml(expected));
}

TEST_F(JobServiceTest, AReportIsNeverWrittenOverAnInputOrAResultFile) {
  const std::string job = sampleJob();
  const JobRun run = runJobFile(s, job, options);
  ASSERT_TRUE(run.ok());
  const fs::path lab = dir / "lab";
  // A link to the spectrum counts as the spectrum.
  fs::create_symlink(lab / "a.mca", dir / "link.mca");
  const struct Case {
    fs::path target;
    std::string why;
  } cases[] = {
      {lab / "job.ana", "ugyanaz a fájl, mint a parancs bemenete: " + job},
      {lab / "a.mca", "ugyanaz a fájl, mint a parancs bemenete: " + (lab / "a.mca").string()},
      {dir / "link.mca", "ugyanaz a fájl, mint a parancs bemenete: " + (lab / "a.mca").string()},
      {lab / "fitres.txt", "ugyanaz a fájl, mint a feladat eredményfájlja: " + (lab / "fitres.txt").string()},
      {lab / "fres_exc.txt",
       "ugyanaz a fájl, mint a feladat eredményfájlja: " + (lab / "fres_exc.txt").string()},
  };
  for (const Case& c : cases) {
    const std::string before = slurp(c.target);
    std::string why;
    EXPECT_FALSE(saveReport(c.target.string(), run, {}, &why)) << c.target;
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(slurp(c.target), before);
  }
  // Before the job runs, only the job file is known.
  EXPECT_EQ(reportBeforeRunFault(job, job), "ugyanaz a fájl, mint a parancs bemenete: " + job);
  EXPECT_EQ(reportBeforeRunFault((dir / "r.html").string(), job), "");
}

TEST_F(JobServiceTest, AFailedJobHasNoReport) {
  write(dir / "lab" / "bad.ana", "a\nb\nc\nvonal, 1, 0, 4000, 300, 0.05, 0.8\nter, none.mca, 0, 1000, 5\n");
  const JobRun run = runJobFile(s, (dir / "lab" / "bad.ana").string(), options);
  ASSERT_FALSE(run.ok());
  std::string why;
  EXPECT_FALSE(saveReport((dir / "r.html").string(), run, {}, &why));
  EXPECT_EQ(why, "a feladat hibával leállt");
  EXPECT_FALSE(fs::exists(dir / "r.html"));
}

// The run in the history: its spectra, their digests and results; a job
// that evaluated no spectrum records nothing; a file that cannot be written
// is said and the run stands.
TEST_F(JobServiceTest, TheRunIsRecordedInTheHistory) {
  const JobRun run = runJobFile(s, sampleJob(), options);
  ASSERT_TRUE(run.ok());
  const std::string history = (dir / "data" / "history.sqlite").string();
  std::string message;
  EXPECT_EQ(recordRun(history, run, &message), Recorded::Yes) << message;
  HistoryDb db;
  std::string why;
  ASSERT_TRUE(db.open(history, HistoryDb::Mode::Read, &why)) << why;
  EXPECT_EQ(db.runCount(), 1);
  EXPECT_EQ(db.spectrumCount(), 2);

  write(dir / "lab" / "bad.ana", "a\nb\nc\nvonal, 1, 0, 4000, 300, 0.05, 0.8\nter, none.mca, 0, 1000, 5\n");
  const JobRun failed = runJobFile(s, (dir / "lab" / "bad.ana").string(), options);
  ASSERT_FALSE(failed.ok());
  ASSERT_TRUE(failed.result.spectra.empty());
  EXPECT_EQ(recordRun(history, failed, &message), Recorded::Nothing);
  EXPECT_EQ(db.runCount(), 1);

  write(dir / "not-a-database.sqlite", "plain text, no database\n");
  const std::string bad = (dir / "not-a-database.sqlite").string();
  EXPECT_EQ(recordRun(bad, run, &message), Recorded::Failed);
  EXPECT_EQ(message.rfind("a mérési történet nem írható: " + bad + ": ", 0), 0u) << message;
  EXPECT_EQ(recordRun("", run, &message), Recorded::Failed);
  EXPECT_EQ(message, "a mérési történet nem írható: nincs adatmappa (sem XDG_DATA_HOME, sem HOME nincs megadva)");
}

}  // namespace
}  // namespace spk
