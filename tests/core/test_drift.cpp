// The calibration drift guard: natural lines fitted in every spectrum of a
// job and compared with the first. Synthetic spectra are built from peaks
// integrated over each channel, so a shift of a tenth of a channel moves the
// counts as a real shift would; the second spectrum of a job is the first
// resampled at a shifted position.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/drift.h"
#include "core/analysis/job.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/natural_spectrum.h"

namespace spk {
namespace {

namespace fs = std::filesystem;
using State = DriftComparison::State;

using test::kNaturalKeVPerChannel;
using test::kNaturalSigma;
using test::naturalMca;
using test::naturalSpectrum;

class DriftJob : public ::testing::Test {
 protected:
  DriftJob() : s(&ui) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_drift_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
  }
  ~DriftJob() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // A job of two spectra evaluated for the 1460.8 keV line, calibrated by
  // `mode` (0: the calibration of the job file, a width function preset as a
  // previous calibration would leave it).
  JobResult run(const std::vector<double>& first, const std::vector<double>& second, int mode) {
    write("first.mca", naturalMca(first));
    write("second.mca", naturalMca(second));
    write("drift.ana", test::naturalJob(mode));
    s.widthSlope = 0.0f;
    s.widthConst = static_cast<float>(kNaturalSigma * kNaturalKeVPerChannel);
    s.jobFolder = dir.string() + "/";
    s.jobFileName = "drift.ana";
    return runJob(s);
  }
  test::FakeUi ui;
  Session s;
  fs::path dir;
};

TEST_F(DriftJob, TwoChannelsAreFlaggedATenthIsNot) {
  struct Case {
    double shift;
    int mode;
    bool flagged;
  };
  // Mode 3 calibrates every spectrum again by three of the watched lines:
  // the activities are sound, but the detector still moved.
  for (const Case c : {Case{2.0, 0, true}, Case{0.1, 0, false}, Case{-2.0, 3, true},
                       Case{0.1, 3, false}, Case{0.0, 3, false}}) {
    SCOPED_TRACE("shift " + std::to_string(c.shift) + ", mode " + std::to_string(c.mode));
    const JobResult r = run(naturalSpectrum(0), naturalSpectrum(c.shift), c.mode);
    ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
    ASSERT_EQ(r.drift.size(), 1u);
    const SpectrumDrift& d = r.drift[0];
    EXPECT_EQ(d.file, "second.mca");
    EXPECT_EQ(d.index, 2);
    EXPECT_EQ(d.drifted(), c.flagged);
    ASSERT_EQ(d.lines.size(), kDriftLineEnergies.size());
    for (const DriftComparison& l : d.lines) {
      SCOPED_TRACE(l.energy);
      ASSERT_NE(l.state, State::NotCompared) << l.why;
      EXPECT_EQ(l.shiftFlagged, c.flagged);
      EXPECT_FALSE(l.widthFlagged);
      // The fitted shift is the shift that was made, within its uncertainty.
      EXPECT_NEAR(l.shift, c.shift, 3 * l.combinedUnc);
      EXPECT_GT(l.combinedUnc, 0);
      EXPECT_EQ(driftMessages(d, "first.mca").empty(), !c.flagged);
    }
    // Each spectrum's lines are measured where its own calibration puts them.
    for (const JobSpectrumResult& sp : r.spectra) {
      EXPECT_EQ(sp.calibrated, c.mode == 3) << sp.file;
      for (const NaturalLine& n : sp.naturalLines) {
        ASSERT_TRUE(n.found) << sp.file << " " << n.energy << ": " << n.why;
        EXPECT_NEAR(n.sigma, kNaturalSigma, 0.05);
        EXPECT_LE(n.lo, n.centroid);
        EXPECT_GE(n.hi, n.centroid);
      }
    }
  }
}

TEST_F(DriftJob, AWiderPeakIsFlaggedByItsWidth) {
  for (const double factor : {1.4, 0.6, 1.2}) {
    SCOPED_TRACE(factor);
    const JobResult r = run(naturalSpectrum(0), naturalSpectrum(0, factor), 0);
    ASSERT_EQ(r.drift.size(), 1u);
    for (const DriftComparison& l : r.drift[0].lines) {
      EXPECT_NEAR(l.widthChange, factor - 1, 0.02);
      EXPECT_EQ(l.widthFlagged, std::fabs(factor - 1) > kDriftWidthLimit);
      EXPECT_FALSE(l.shiftFlagged);
    }
    const std::vector<std::string> msgs = driftMessages(r.drift[0], "first.mca");
    EXPECT_EQ(msgs.size(), std::fabs(factor - 1) > kDriftWidthLimit ? 4u : 0u);
    for (const std::string& m : msgs) EXPECT_NE(m.find("second.mca"), std::string::npos) << m;
  }
}

TEST_F(DriftJob, ALineMissingFromEitherSpectrumIsNotCompared) {
  // 511 keV missing from the second, 609.3 from the first; the second is
  // shifted, and the lines both show are still flagged.
  const JobResult r = run(naturalSpectrum(0, 1, 609.3), naturalSpectrum(2.0, 1, 511.0), 0);
  ASSERT_EQ(r.drift.size(), 1u);
  for (const DriftComparison& l : r.drift[0].lines) {
    SCOPED_TRACE(l.energy);
    const bool missing = l.energy == 609.3 || l.energy == 511.0;
    EXPECT_EQ(l.state, missing ? State::NotCompared : State::Drifted);
    EXPECT_EQ(l.why.empty(), !missing);
    EXPECT_FALSE(missing && l.shiftFlagged);
  }
  EXPECT_EQ(driftMessages(r.drift[0], "first.mca").size(), 2u);
}

TEST(Drift, LinesOutsideTheSpectrumOrACalibrationWithoutChannelsAreNotFound) {
  const std::vector<double> v = naturalSpectrum(0);
  std::vector<std::int32_t> counts(v.size() + 1, 0);
  for (std::size_t i = 0; i < v.size(); ++i) counts[i + 1] = static_cast<std::int32_t>(std::lround(v[i]));
  struct Case {
    double aa, bb;
    int foundCount;
  };
  // The spectrum's own calibration: all four; 0.5 keV per channel: 2614.5 keV
  // beyond channel 4096 (the other lines sit where no peak is); aa 0: no
  // channel at all.
  for (const Case c : {Case{kNaturalKeVPerChannel, 0, 4}, Case{0.5, 0, 0}, Case{0, 0, 0}}) {
    Calibration cal;
    cal.aa = c.aa;
    cal.bb = c.bb;
    cal.widthSlope = 0;
    cal.widthConst = static_cast<float>(kNaturalSigma * kNaturalKeVPerChannel);
    const std::vector<NaturalLine> lines = measureNaturalLines(counts, 4096, cal);
    ASSERT_EQ(lines.size(), kDriftLineEnergies.size());
    int found = 0;
    for (const NaturalLine& l : lines) {
      found += l.found ? 1 : 0;
      EXPECT_EQ(l.why.empty(), l.found) << l.why;
    }
    EXPECT_EQ(found, c.foundCount) << "aa " << c.aa;
  }
}

TEST(Drift, FewerThanTwoSpectraCompareNothing) {
  EXPECT_TRUE(compareDrift({}).empty());
  EXPECT_TRUE(compareDrift({DriftInput{"a.mca", {}}}).empty());
}

}  // namespace
}  // namespace spk
