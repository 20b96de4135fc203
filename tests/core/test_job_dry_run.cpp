// A job run again only for its numbers (JobOptions::writeResults false): the
// same numbers as the run that wrote the files, and the result files of the
// folder neither created nor touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/analysis/job.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/files.h"
#include "support/natural_spectrum.h"

namespace spk {
namespace {

using spk::test::slurp;

namespace fs = std::filesystem;

TEST(JobDryRun, SameNumbersAndTheResultFilesUntouched) {
  std::random_device rd;
  const fs::path dir =
      fs::temp_directory_path() / ("spk_dry_" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  std::ofstream((dir / "first.mca").string(), std::ios::binary)
      << test::naturalMca(test::naturalSpectrum(0));
  std::ofstream((dir / "second.mca").string(), std::ios::binary)
      << test::naturalMca(test::naturalSpectrum(0.5));
  std::ofstream((dir / "job.ana").string(), std::ios::binary) << test::naturalJob(3);

  auto run = [&](bool write) {
    test::FakeUi ui;
    Session s(&ui);
    s.jobFolder = dir.string() + "/";
    s.jobFileName = "job.ana";
    JobOptions o;
    o.writeResults = write;
    return runJob(s, o);
  };

  // Nothing is created in a folder without result files.
  const JobResult dry = run(false);
  ASSERT_EQ(dry.end, JobResult::End::Completed) << dry.error;
  EXPECT_FALSE(fs::exists(dir / kFitresName));
  EXPECT_FALSE(fs::exists(dir / kFresExcName));

  const JobResult wet = run(true);
  ASSERT_EQ(wet.end, JobResult::End::Completed) << wet.error;
  const std::string fitres = slurp(dir / kFitresName), fresExc = slurp(dir / kFresExcName);
  ASSERT_FALSE(fitres.empty());
  const auto fitresTime = fs::last_write_time(dir / kFitresName);

  const JobResult again = run(false);
  EXPECT_EQ(slurp(dir / kFitresName), fitres);
  EXPECT_EQ(slurp(dir / kFresExcName), fresExc);
  EXPECT_EQ(fs::last_write_time(dir / kFitresName), fitresTime);

  for (const JobResult* r : {&dry, &again}) {
    ASSERT_EQ(r->spectra.size(), wet.spectra.size());
    for (std::size_t k = 0; k < wet.spectra.size(); ++k) {
      const JobSpectrumResult &a = r->spectra[k], &b = wet.spectra[k];
      EXPECT_EQ(a.aa, b.aa);
      EXPECT_EQ(a.bb, b.bb);
      ASSERT_EQ(a.lines.size(), b.lines.size());
      for (std::size_t i = 0; i < a.lines.size(); ++i) {
        EXPECT_EQ(a.lines[i].fitted, b.lines[i].fitted);
        EXPECT_EQ(a.lines[i].activity, b.lines[i].activity);
        EXPECT_EQ(a.lines[i].activityErr, b.lines[i].activityErr);
      }
      ASSERT_EQ(a.naturalLines.size(), b.naturalLines.size());
      for (std::size_t i = 0; i < a.naturalLines.size(); ++i)
        EXPECT_EQ(a.naturalLines[i].centroid, b.naturalLines[i].centroid);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace spk
