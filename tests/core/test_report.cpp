// The job report: characteristic limits of each line from the fitted
// continuum, the uncertainty budget and its keywords, nuclides and the
// building-material indices, the numbers block read back exactly, the
// pictures, and a report written whole or not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysis/job.h"
#include "core/analysis/job_results.h"
#include "core/fit/drivers.h"
#include "core/report/report.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/files.h"

namespace spk {
namespace {

using spk::test::slurp;

namespace fs = std::filesystem;

struct Peak {
  double channel, sigma, area;
};

// An Amptek text spectrum: a flat floor and Gaussian peaks, whole counts.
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

const char* const kHead = "job\nnotes\nthird line\n";
// 0.5 keV per channel: 300 keV at channel 600, 661.7 at 1323.4, 1000 at 2000.
const std::string kLines3 =
    "vonal, 3, 0, 4000, 300, 0.05, 0.8, 661.7, 0.02, 0.85, 1000, 0.01, 0.5\n";

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() : s(&ui) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_report_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    s.widthSlope = 0.0f;
    s.widthConst = 2.0f;
    // The sample has lines at 300 and 1000 keV, none at 661.7; the
    // background a weak 300 keV line.
    write("a.mca", mcaText(2600, 40, {{600, 4, 20000}, {2000, 4, 3000}}));
    write("bg.mca", mcaText(2600, 10, {{600, 4, 500}}));
  }
  ~ReportTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  JobResult run(const std::string& records, const JobOptions& options = {}) {
    write("job.ana", std::string(kHead) + records);
    s.jobFolder = dir.string() + "/";
    s.jobFileName = "job.ana";
    return runJob(s, options);
  }

  test::FakeUi ui;
  Session s;
  fs::path dir;
};

const std::string kJob = kLines3 +
                         "kalabc, 0.5, 0, 0\n"
                         "hatter, bg.mca, 0, 20000\n"
                         "ter, a.mca, 0, 1000, 500\n";

TEST_F(ReportTest, LimitsComeFromTheFittedContinuumAndTheBackgroundRate) {
  const JobResult r = run(kJob);
  ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
  const JobReport rep = buildReport(r);
  ASSERT_EQ(rep.spectra.size(), 2u);
  const ReportSpectrum& a = rep.spectra[1];
  const JobSpectrumResult& ja = r.spectra[1];
  ASSERT_EQ(a.lines.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const JobLineResult& jl = ja.lines[i];
    const ReportLine& l = a.lines[i];
    ASSERT_TRUE(l.fitted) << i;
    // The continuum is the fitted line b0 + b1 x integrated over the
    // net-area region (peakLo - 1 .. peakHi): the value at each channel's middle.
    // Without a peak (661.7 keV) the fit does not converge, and the continuum
    // is every count of the region at the line's channel (1323) and width
    // (4 channels): the floor of 40 counts a channel.
    const bool absent = i == 1;
    EXPECT_EQ(jl.converged, !absent) << i;
    const PeakRegion region =
        absent ? netAreaRegion(1323, 4) : netAreaRegion(jl.fitPar[3], jl.fitPar[2]);
    double integral = 0;
    for (double ch = region.lo; ch <= region.hi; ++ch)
      integral += absent ? 40 : jl.fitPar[5] + jl.fitPar[4] * (ch - 0.5);
    EXPECT_NEAR(l.continuum, std::max(0.0, integral), 1e-6 * std::max(1.0, integral)) << i;
    ASSERT_TRUE(l.limits.valid) << l.limits.why;
    // The estimate is the result files' activity.
    EXPECT_NEAR(l.activity, jl.activity, 1e-5 * std::max(1.0, std::fabs(jl.activity))) << i;
    EXPECT_GT(l.limits.detectionLimit, l.limits.decisionThreshold);
  }
  // The background's 300 keV rate is subtracted, with the background's time.
  EXPECT_GT(ja.lines[0].bkgRate, 0.0f);
  EXPECT_DOUBLE_EQ(ja.lines[0].bkgTime, 20000);
  // 300 and 1000 keV are there, 661.7 keV is not.
  EXPECT_FALSE(a.lines[0].belowThreshold());
  EXPECT_TRUE(a.lines[1].belowThreshold());
  EXPECT_FALSE(a.lines[2].belowThreshold());

  const std::string html = reportHtml(rep);
  EXPECT_NE(html.find("&lt; detection limit (" ), std::string::npos);
  // Each fit drawn once, each picture with its own clipping path.
  std::size_t svgs = 0;
  for (std::size_t at = 0; (at = html.find("<svg", at)) != std::string::npos; ++at) ++svgs;
  EXPECT_EQ(svgs, 6u);
  EXPECT_NE(html.find("id=\"fit-s2-l3\""), std::string::npos);
  EXPECT_NE(html.find("url(#fit-s2-l3)"), std::string::npos);
  EXPECT_EQ(html.find("<?xml"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("@page { size: A4"), std::string::npos);
}

TEST_F(ReportTest, DecisionThresholdScalesWithKAndTheDetectionLimitMovesWithBeta) {
  const JobResult r = run(kJob);
  ASSERT_TRUE(r.ok());
  const JobReport base = buildReport(r);
  ReportOptions o;
  o.alpha = 0.01;
  o.kAlpha = normalQuantile(0.01);
  o.beta = 0.2;
  o.kBeta = normalQuantile(0.2);
  const JobReport other = buildReport(r, o);
  for (std::size_t i = 0; i < 3; ++i) {
    const CharacteristicLimits& a = base.spectra[1].lines[i].limits;
    const CharacteristicLimits& b = other.spectra[1].lines[i].limits;
    // y* = k u~(0), and u~(0) does not depend on k.
    EXPECT_NEAR(b.decisionThreshold / a.decisionThreshold, o.kAlpha / kDefaultK, 1e-12);
    // A detection limit of a larger beta lies closer to the threshold.
    EXPECT_LT(b.detectionLimit - b.decisionThreshold, a.detectionLimit - a.decisionThreshold);
  }
}

TEST(ReportLines, ANegativeBackgroundRateIsSubtractedAsTheResultFilesDo) {
  // A sample line whose background line came out with a negative net area:
  // the report's activity is the result files', the limits still exist.
  JobResult r;
  JobSpectrumResult sp;
  sp.keyword = "ter";
  sp.file = "a.mca";
  sp.t = 1000;
  sp.m = 500;
  JobLineResult l;
  l.line = 1;
  l.energy = 300;
  l.fitted = l.converged = true;
  l.netArea = 400;
  l.continuum = 900;
  l.netAreaErr = static_cast<float>(std::sqrt(400 + 2 * 900.0));  // sqrt(gross + continuum)
  l.efficiency = 0.05f;
  l.yield = 0.8f;
  l.bkgRate = -0.01f;
  l.bkgRateErr = 0.02;
  l.bkgTime = 20000;
  evaluateActivity(l, sp.t, sp.m);
  sp.lines.push_back(l);
  r.spectra.push_back(sp);
  // The report is kept: a reference into a temporary one would dangle.
  const JobReport report = buildReport(r);
  const ReportLine& rl = report.spectra[0].lines[0];
  ASSERT_TRUE(rl.limits.valid) << rl.limits.why;
  EXPECT_NEAR(rl.activity, l.activity, 1e-9 * l.activity);
  EXPECT_NEAR(rl.activityUnc, l.activityErr, 1e-6 * l.activityErr);
  EXPECT_GT(rl.limits.decisionThreshold, 0);
}

TEST(NormalQuantile, InvertsTheUpperTailAndRefusesImpossibleProbabilities) {
  for (double p : {0.5, 0.2, 0.05, 0.025, 0.01, 1e-4, 1e-12}) {
    const double k = normalQuantile(p);
    EXPECT_NEAR(0.5 * std::erfc(k / std::sqrt(2.0)) / p, 1.0, 1e-12) << p;
  }
  EXPECT_DOUBLE_EQ(normalQuantile(0.5), 0.0);
  // The tabulated 1.645 of alpha = 0.05 is this quantile rounded.
  EXPECT_NEAR(normalQuantile(0.05), kDefaultK, 5e-4);
  for (double p : {0.0, -0.1, 0.51, 1.0, std::nan("")}) EXPECT_TRUE(std::isnan(normalQuantile(p))) << p;
}

TEST_F(ReportTest, BudgetSharesAddUpAndTheKeywordsLeaveTheResultFilesAlone) {
  // The header row counts the previous job's lines: run the plain job twice
  // so that both runs compared follow a three-line job.
  ASSERT_TRUE(run(kJob).ok());
  ASSERT_TRUE(run(kJob).ok());
  const std::string fitres = slurp(dir / "fitres.txt"), fresExc = slurp(dir / "fres_exc.txt");
  const std::string withBudget = kLines3 +
                                 "kalabc, 0.5, 0, 0\n"
                                 "nuklid, Ra-226, 2, 1, 3\n"
                                 "hatter, bg.mca, 0, 20000\n"
                                 "bizonytalansag, 0.05, 0.02, 0.01, 0.005\n"
                                 "ter, a.mca, 0, 1000, 500\n";
  const JobResult r = run(withBudget);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(slurp(dir / "fitres.txt"), fitres);
  EXPECT_EQ(slurp(dir / "fres_exc.txt"), fresExc);

  const JobReport rep = buildReport(r);
  // The background came before the record: no budget there.
  EXPECT_EQ(r.spectra[0].budget.efficiency, 0);
  const ReportLine& l = rep.spectra[1].lines[0];
  ASSERT_EQ(l.budget.size(), 6u);
  double total = 0, shares = 0;
  for (const BudgetShare& b : l.budget) {
    total += b.variance;
    shares += b.share;
  }
  EXPECT_NEAR(shares, 1.0, 1e-12);
  EXPECT_NEAR(std::sqrt(total), l.activityUnc, 1e-9 * l.activityUnc);
  // Relative uncertainty components: (y urel)^2.
  EXPECT_NEAR(l.budget[2].variance, std::pow(l.activity * 0.05, 2), 1e-9 * l.budget[2].variance);
  EXPECT_NEAR(l.budget[3].variance, std::pow(l.activity * 0.02, 2), 1e-9 * l.budget[3].variance);
  // Counting and background are those of the result files' uncertainty.
  const JobLineResult& jl = r.spectra[1].lines[0];
  EXPECT_NEAR(std::sqrt(l.budget[0].variance + l.budget[1].variance), jl.activityErr,
              1e-5 * jl.activityErr);
  EXPECT_GT(l.activityUnc, jl.activityErr);
  // efficiency, yield and mass widen the detection limit, not the threshold.
  const JobReport plain = buildReport(run(kJob));
  EXPECT_NEAR(plain.spectra[1].lines[1].limits.decisionThreshold,
              rep.spectra[1].lines[1].limits.decisionThreshold, 1e-9);
  EXPECT_GT(rep.spectra[1].lines[1].limits.detectionLimit,
            plain.spectra[1].lines[1].limits.detectionLimit);
}

TEST_F(ReportTest, NuclideIsTheInverseVarianceMeanOfItsLinesAndGivesTheIndex) {
  const JobResult r = run(kJob +
                          "nuklid, Ra-226, 2, 1, 3\n"
                          "nuklid, Th-232, 1, 3\n"
                          "nuklid, K-40, 1, 1\n"
                          "ter, a.mca, 0, 1000, 500\n");
  ASSERT_TRUE(r.ok()) << r.error;
  const JobReport rep = buildReport(r);
  // The nuclides are the job's: every sample spectrum has them.
  ASSERT_EQ(rep.spectra.size(), 3u);
  const ReportSpectrum& a = rep.spectra[2];
  ASSERT_EQ(a.nuclides.size(), 3u);
  const ReportLine& l1 = a.lines[0];
  const ReportLine& l3 = a.lines[2];
  const double w1 = 1 / (l1.activityUnc * l1.activityUnc), w3 = 1 / (l3.activityUnc * l3.activityUnc);
  EXPECT_EQ(a.nuclides[0].used, 2);
  EXPECT_NEAR(a.nuclides[0].activity, (w1 * l1.activity + w3 * l3.activity) / (w1 + w3),
              1e-9 * l1.activity);
  EXPECT_NEAR(a.nuclides[0].activityUnc, 1 / std::sqrt(w1 + w3), 1e-12);
  ASSERT_TRUE(a.hasBuilding);
  ASSERT_TRUE(a.building.valid) << a.building.why;
  const BuildingIndex want =
      buildingIndex(a.nuclides[0].activity, a.nuclides[0].activityUnc, l3.activity,
                    l3.activityUnc, l1.activity, l1.activityUnc);
  EXPECT_DOUBLE_EQ(a.building.index, want.index);
  EXPECT_DOUBLE_EQ(a.building.raEqUnc, want.raEqUnc);
  const std::string html = reportHtml(rep);
  EXPECT_NE(html.find("id=\"building\""), std::string::npos);
  EXPECT_NE(html.find("s3.nuclide.Ra-226.activity = "), std::string::npos);
  EXPECT_NE(html.find("s3.index = "), std::string::npos);
}

TEST(BuildingIndex, HandComputedCase) {
  // C_Ra = 30 ± 3, C_Th = 40 ± 4, C_K = 600 ± 30 Bq/kg:
  // I = 30/300 + 40/200 + 600/3000 = 0.1 + 0.2 + 0.2 = 0.5,
  // u(I) = sqrt(0.01^2 + 0.02^2 + 0.01^2) = sqrt(0.0006) = 0.024495;
  // Ra_eq = 30 + 1.43*40 + 0.077*600 = 30 + 57.2 + 46.2 = 133.4,
  // u = sqrt(3^2 + 5.72^2 + 2.31^2) = sqrt(9 + 32.7184 + 5.3361) = sqrt(47.0545) = 6.85963.
  const BuildingIndex b = buildingIndex(30, 3, 40, 4, 600, 30);
  ASSERT_TRUE(b.valid);
  EXPECT_NEAR(b.index, 0.5, 1e-12);
  EXPECT_NEAR(b.indexUnc, 0.024495, 1e-6);
  EXPECT_NEAR(b.raEq, 133.4, 1e-9);
  EXPECT_NEAR(b.raEqUnc, 6.85963, 1e-5);
  EXPECT_FALSE(buildingIndex(30, 3, std::nan(""), 4, 600, 30).valid);
}

TEST(JobKeywords, BadBudgetAndNuclideRecordsAreRefusedWithTheirReason) {
  struct Case {
    const char* records;
    const char* why;
  };
  const Case cases[] = {
      {"bizonytalansag, 5, 0, 0, 0\n", "nem 0 és 1 közötti tört: 5"},
      {"bizonytalansag, 0.1, -0.01, 0, 0\n", "nem 0 és 1 közötti tört: -0.01"},
      {"bizonytalansag, 0.1, 0.1\n", "hiányzik"},
      {"nuklid, Ra-226, 0\n", "1 és 100 között"},
      {"nuklid, Ra-226, 2, 1, 4\n", "(4) nincs a vonallistában (1..3)"},
      {"nuklid, K-40, 1, x\n", "nem szám"},
  };
  for (const Case& c : cases) {
    const ParsedJob j = parseJob(std::string(kHead) + kLines3 + c.records, 0, false);
    EXPECT_FALSE(j.ok) << c.records;
    EXPECT_EQ(j.errorLine, 5) << c.records;
    EXPECT_NE(j.error.find(c.why), std::string::npos) << c.records << ": " << j.error;
  }
  const ParsedJob good = parseJob(std::string(kHead) + kLines3 +
                                      "bizonytalansag, 0.05, 0, 0.001, 0\nnuklid, \"Th 232\", 2, 3, 2\n",
                                  0, false);
  ASSERT_TRUE(good.ok) << good.error;
  ASSERT_EQ(good.records.size(), 3u);
  EXPECT_DOUBLE_EQ(good.records[1].urelEfficiency, 0.05);
  EXPECT_DOUBLE_EQ(good.records[1].urelMass, 0.001);
  EXPECT_EQ(good.records[2].nuclide, "Th 232");
  EXPECT_EQ(good.records[2].nuclideLines, (std::vector<int>{3, 2}));
}

TEST_F(ReportTest, NumbersBlockReadsBackEveryNumberExactly) {
  const JobReport rep = buildReport(run(kJob + "nuklid, \"a--b = c\", 1, 1\nter, a.mca, 0, 1000, 500\n"));
  const auto numbers = rep.numbers();
  const auto back = readReportNumbers(reportHtml(rep));
  ASSERT_EQ(back.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(back[i].first, numbers[i].first);
    EXPECT_EQ(back[i].second, numbers[i].second) << numbers[i].first;
  }
  // A name that could end the comment or split a key is made safe.
  bool named = false;
  for (const auto& [key, value] : numbers) named = named || key == "s3.nuclide.a-b-c.activity";
  EXPECT_TRUE(named);
  EXPECT_TRUE(readReportNumbers("<html>no block</html>").empty());
}

TEST_F(ReportTest, AFailedWriteLeavesTheOldReport) {
  const JobReport rep = buildReport(run(kJob));
  const fs::path path = dir / "r.html";
  write("r.html", "old report");
  // A folder in the way of the temporary file's rename, and a missing folder.
  fs::create_directories(dir / "sub" / "x.html");
  std::string why;
  EXPECT_FALSE(writeReport((dir / "sub" / "x.html").string(), rep, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(writeReport((dir / "none" / "r.html").string(), rep, &why));
  EXPECT_EQ(slurp(path), "old report");
  ASSERT_TRUE(writeReport(path.string(), rep, &why)) << why;
  EXPECT_EQ(slurp(path), reportHtml(rep));
  // Nothing but the report is left beside it.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".html" ? 1 : 0;
  EXPECT_EQ(files, 1);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("r.html."), std::string::npos) << e.path();
}

// ---- which peak a line was fitted at

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// The html of one table (by its id), to look for a cell in it only.
std::string tableOf(const std::string& html, const std::string& id) {
  const std::size_t from = html.find("<table id=\"" + id + "\"");
  if (from == std::string::npos) return {};
  return html.substr(from, html.find("</table>", from) - from);
}

TEST_F(ReportTest, ALineFittedAtAnotherPeakIsNotIdentifiedAndStaysOutOfItsNuclide) {
  // The 661.7 keV line's window holds one peak; 2 channels (1 keV) wide, its
  // half width at half maximum is 1.18 keV, and no natural line gives the
  // calibration an uncertainty. A peak 3.7 keV or 1.5 keV away is another
  // line; one 0.8 keV away is this line, fitted a little off.
  struct Case {
    double peakKeV;
    bool identified;
  };
  const Case cases[] = {{661.7, true}, {662.5, true}, {663.2, false}, {665.4, false}, {658.0, false}};
  for (const Case& c : cases) {
    write("a.mca", mcaText(2600, 40, {{600, 4, 20000}, {2 * c.peakKeV, 2, 30000}, {2000, 4, 3000}}));
    const JobResult r = run(kJob + "nuklid, Cs-137, 1, 2\nnuklid, Ra-226, 2, 1, 2\n"
                                   "ter, a.mca, 0, 1000, 500\n");
    ASSERT_TRUE(r.ok()) << r.error;
    const JobReport rep = buildReport(r);
    const ReportSpectrum& a = rep.spectra[2];
    const ReportLine& l = a.lines[1];
    ASSERT_TRUE(l.converged) << c.peakKeV;
    EXPECT_NEAR(l.fittedEnergy, c.peakKeV, 0.1);
    EXPECT_EQ(l.identified, c.identified) << c.peakKeV << " tolerance " << l.energyTolerance;
    EXPECT_NEAR(l.energyTolerance, std::sqrt(2 * std::log(2.0)) * l.sigmaKeV, 1e-6);
    // The result files keep the row as the fit gave it.
    const JobLineResult& jl = r.spectra[2].lines[1];
    EXPECT_GT(jl.activity, 0);
    const ReportNuclide& cs = a.nuclides[0];
    const ReportNuclide& ra = a.nuclides[1];
    const std::string html = reportHtml(rep);
    const std::string summary = tableOf(html, "summary"), building = tableOf(html, "building");
    const std::string fitted = "not identified (fitted at " + std::to_string(c.peakKeV).substr(0, 5);
    if (c.identified) {
      EXPECT_TRUE(cs.valid);
      EXPECT_EQ(ra.used, 2);
      EXPECT_EQ(summary.find("not identified"), std::string::npos);
    } else {
      EXPECT_FALSE(cs.valid);
      EXPECT_EQ(ra.used, 1);
      EXPECT_DOUBLE_EQ(ra.activity, a.lines[0].activity);
      // Both samples (kJob's and this one) read the same file: in each row,
      // under the line and under Cs-137 and Ra-226.
      EXPECT_EQ(count(summary, fitted), 2u) << summary;
      EXPECT_EQ(count(building, fitted), 4u) << building;
      EXPECT_EQ(html.find("s3.l2.activity ="), std::string::npos);
      EXPECT_NE(html.find("s3.l2.identified = 0"), std::string::npos);
    }
  }
}

// The beach-sand HPGe spectrum: the 661.7 keV window holds the Bi-214 line at
// 665.4 keV and no Cs-137 peak.
TEST(ReportRealSpectra, BeachSandCaesiumWindowFitsBismuthAndIsNotIdentified) {
  const fs::path source = fs::path(SPEKTRUM_SHARED_DATA) / "hmb_beach_hpge.spm";
  if (!fs::exists(source)) GTEST_SKIP() << "no shared data";
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("spk_beach_" + std::to_string(rd()));
  fs::create_directories(dir);
  fs::copy_file(source, dir / "beach.spm");
  std::ofstream(dir / "job.ana", std::ios::binary)
      << kHead
      << "vonal, 5, 0, 4000, 351.9, 0.035, 0.356, 609.3, 0.022, 0.455, 661.7, 0.020, 0.851, "
         "1460.8, 0.0098, 0.107, 2614.5, 0.0058, 0.359\n"
         "nuklid, Ra-226, 2, 1, 2\nnuklid, Th-232, 1, 5\nnuklid, K-40, 1, 4\nnuklid, Cs-137, 1, 3\n"
         "ter, beach.spm, 2, 841.42, 1000\n";
  test::FakeUi ui;
  Session s(&ui);
  s.fileType = "spm";
  s.jobFolder = dir.string() + "/";
  s.jobFileName = "job.ana";
  const JobResult r = runJob(s);
  const JobReport rep = buildReport(r);
  const std::string html = reportHtml(rep);
  std::error_code ec;
  fs::remove_all(dir, ec);
  ASSERT_TRUE(r.ok()) << r.error;
  const ReportSpectrum& sp = rep.spectra.at(0);
  EXPECT_GT(sp.calibrationLines, 0);
  const ReportLine& cs = sp.lines.at(2);
  ASSERT_TRUE(cs.converged);
  EXPECT_GT(cs.fittedEnergy, 664.0);
  EXPECT_FALSE(cs.identified) << cs.fittedEnergy << " tolerance " << cs.energyTolerance;
  // Radium's, thorium's and potassium's own lines are where they belong.
  for (int i : {0, 1, 3, 4}) EXPECT_TRUE(sp.lines.at(static_cast<std::size_t>(i)).identified) << i;
  EXPECT_FALSE(sp.nuclides.at(3).valid);
  EXPECT_NE(tableOf(html, "summary").find("not identified (fitted at 66"), std::string::npos);
  EXPECT_NE(tableOf(html, "building").find("line 3 not identified (fitted at 66"), std::string::npos);
}

// ---- the numbers of nuclides and indices

TEST_F(ReportTest, CommonUncertaintiesAreNotAveragedDownInNuclidesAndIndices) {
  // A 10 % efficiency uncertainty is common to both lines of Ra-226 and to
  // the three nuclides of the index: their relative uncertainty cannot fall
  // below it, however many lines are averaged.
  write("a.mca", mcaText(2600, 40, {{600, 4, 200000}, {1323.4, 4, 300000}, {2000, 4, 100000}}));
  const JobResult r = run(kLines3 + "kalabc, 0.5, 0, 0\n"
                                    "nuklid, Ra-226, 2, 1, 2\nnuklid, Th-232, 1, 3\n"
                                    "nuklid, K-40, 1, 2\n"
                                    "bizonytalansag, 0.10, 0, 0, 0\n"
                                    "ter, a.mca, 0, 1000, 500\n");
  ASSERT_TRUE(r.ok()) << r.error;
  const JobReport rep = buildReport(r);
  const ReportSpectrum& a = rep.spectra[0];
  const ReportNuclide& ra = a.nuclides[0];
  ASSERT_TRUE(ra.valid);
  EXPECT_EQ(ra.used, 2);
  EXPECT_GE(ra.activityUnc / ra.activity, 0.10);
  // Counting is independent between the lines: its part of the mean is
  // below each line's.
  const double counting = std::sqrt(ra.estimate.independentVar);
  EXPECT_LT(counting, std::sqrt(a.lines[0].estimate.independentVar));
  EXPECT_NEAR(ra.activityUnc * ra.activityUnc, counting * counting + std::pow(0.10 * ra.activity, 2),
              1e-9 * ra.activityUnc * ra.activityUnc);
  ASSERT_TRUE(a.building.valid) << a.building.why;
  EXPECT_GE(a.building.indexUnc / a.building.index, 0.10);
  EXPECT_GE(a.building.raEqUnc / a.building.raEq, 0.10);
}

TEST_F(ReportTest, NuclidesAndIndicesHaveLimitsAndAgreeWithTheSummary) {
  // The background evaluated as a sample: every line's rate is its own, so
  // every line and every nuclide is below its decision threshold, and the
  // nuclide table says so as the summary does.
  const JobResult r = run(kJob + "nuklid, Ra-226, 2, 1, 3\nnuklid, Th-232, 1, 3\n"
                                 "nuklid, K-40, 1, 1\nter, bg.mca, 0, 20000, 500\n");
  ASSERT_TRUE(r.ok()) << r.error;
  const JobReport rep = buildReport(r);
  const std::string html = reportHtml(rep);
  const ReportSpectrum& bg = rep.spectra[2];
  for (const ReportLine& l : bg.lines) EXPECT_TRUE(l.belowThreshold()) << l.line;
  for (const ReportNuclide& n : bg.nuclides) {
    ASSERT_TRUE(n.valid) << n.name;
    ASSERT_TRUE(n.limits.valid) << n.name;
    EXPECT_TRUE(n.belowThreshold()) << n.name;
    EXPECT_GT(n.limits.detectionLimit, n.limits.decisionThreshold);
  }
  EXPECT_FALSE(bg.building.indexLimits.recognised());
  const std::string building = tableOf(html, "building");
  const std::string bgRow = building.substr(building.find("<td class=\"name\">bg.mca</td>"));
  EXPECT_EQ(count(bgRow, "&lt; detection limit ("), 5u) << bgRow;  // three nuclides, I, Ra_eq
  EXPECT_EQ(bgRow.find(" ± "), std::string::npos) << bgRow;
  EXPECT_NE(html.find("s3.nuclide.Ra-226.activityDecisionThreshold = "), std::string::npos);
  EXPECT_NE(html.find("s3.indexDetectionLimit = "), std::string::npos);

  // A nuclide of one line has that line's limits; the sample's lines are there.
  const ReportSpectrum& a = rep.spectra[1];
  const ReportNuclide& th = a.nuclides[1];
  const CharacteristicLimits& line3 = a.lines[2].limits;
  EXPECT_TRUE(th.limits.recognised());
  EXPECT_NEAR(th.limits.decisionThreshold, line3.decisionThreshold, 1e-9 * line3.decisionThreshold);
  EXPECT_NEAR(th.limits.detectionLimit, line3.detectionLimit, 1e-9 * line3.detectionLimit);
  EXPECT_TRUE(a.building.indexLimits.recognised());
  EXPECT_GT(a.building.indexLimits.decisionThreshold, 0);
}

TEST_F(ReportTest, AJobWithoutABudgetSaysItHasOnlyCountingUncertainty) {
  struct Case {
    const char* budget;
    bool countingOnly;
  };
  const Case cases[] = {{"", true},
                        {"bizonytalansag, 0, 0, 0, 0\n", true},
                        {"bizonytalansag, 0.05, 0.01, 0.001, 0\n", false}};
  for (const Case& c : cases) {
    const std::string html = reportHtml(buildReport(run(kLines3 + "kalabc, 0.5, 0, 0\n" +
                                                        c.budget + "ter, a.mca, 0, 1000, 500\n")));
    const std::size_t note = html.find("id=\"counting-only\"");
    EXPECT_EQ(note != std::string::npos, c.countingOnly) << c.budget;
    // Prominent: before the summary.
    if (c.countingOnly) {
      EXPECT_LT(note, html.find("id=\"summary\"")) << c.budget;
    }
    EXPECT_NE(html.find("standard uncertainty (k = 1)"), std::string::npos);
  }
}

TEST_F(ReportTest, ABackgroundLineWithoutAPeakHasTheContinuumsUncertaintyAndNoRateOfItsOwn) {
  const JobResult r = run(kJob);
  ASSERT_TRUE(r.ok());
  const JobReport rep = buildReport(r);
  const ReportSpectrum& bg = rep.spectra[0];
  const ReportLine& none = bg.lines[1];  // 661.7 keV: no peak in the background
  ASSERT_FALSE(none.converged);
  EXPECT_DOUBLE_EQ(none.netRate(bg.liveTime), 0);
  EXPECT_NEAR(none.netRateUnc(bg.liveTime), std::sqrt(none.continuum) / bg.liveTime, 1e-15);
  const std::string html = reportHtml(rep);
  EXPECT_EQ(html.find(" ± 0<"), std::string::npos);
  EXPECT_EQ(html.find(" ± 0 "), std::string::npos);
  EXPECT_EQ(html.find(" ± 0.0 "), std::string::npos);
  const std::string section = html.substr(html.find("<section class=\"spectrum\" id=\"s1\""),
                                          html.find("<section class=\"spectrum\" id=\"s2\"") -
                                              html.find("<section class=\"spectrum\" id=\"s1\""));
  EXPECT_EQ(section.find("Background rate"), std::string::npos);
  // The sample's section does show the rate subtracted from it.
  EXPECT_NE(html.find("Background rate (1/s)"), std::string::npos);
}

TEST(ReportFormat, UncertaintyToTwoDigitsAndTheValueToItsPlace) {
  struct Case {
    double v, u;
    const char* text;
  };
  const Case cases[] = {
      {1286.4, 13.2, "1286 ± 13"},
      {0.105531, 0.00431, "0.1055 ± 0.0043"},
      {12344, 123, "12340 ± 120"},  // tens: the uncertainty keeps two digits
      {98765, 1234, "98800 ± 1200"},
      {1.2345, 0.0996, "1.23 ± 0.10"},  // 0.0996 rounds up to 0.10, two decimals
      {-0.0123, 0.0041, "−0.0123 ± 0.0041"},
      {-0.0004, 0.04, "0.000 ± 0.040"},  // rounds to zero: no sign
      {5, 0, "5 ± —"},
      {0, 0, "0 ± —"},
  };
  for (const Case& c : cases) EXPECT_EQ(valueWithUncertainty(c.v, c.u), c.text) << c.v << " " << c.u;
}

TEST_F(ReportTest, HeaderGivesKAsComputedAndTheCalibrationItsSigns) {
  const JobResult r = run(kLines3 + "kalabc, 0.5, 0.25, -2.04e-8\nter, a.mca, 0, 1000, 500\n");
  ASSERT_TRUE(r.ok()) << r.error;
  ReportOptions o;
  o.kAlpha = normalQuantile(0.05);
  const std::string computed = reportHtml(buildReport(r, o));
  EXPECT_NE(computed.find("α = 0.05 (k = 1.64485)"), std::string::npos);
  EXPECT_NE(computed.find("β = 0.05 (k = 1.645)"), std::string::npos);
  EXPECT_NE(computed.find("E = 0.25 + 0.5·ch − 2.04e-08·ch² keV"), std::string::npos);
  EXPECT_EQ(computed.find("+ -"), std::string::npos);
}

}  // namespace
}  // namespace spk

namespace spk {
namespace {

// ---- a line with a neighbour: the multiplet's area

TEST_F(ReportTest, ALineWithANeighbourTakesItsMultipletComponentsArea) {
  // The 1000 keV line (channel 2000, sigma 4 channels as the width function
  // gives, FWHM 9.4) has a neighbour 1.2 FWHM above it. The one-peak fit of
  // the line's window takes part of the neighbour; the peak search fits both.
  const double trueArea = 20000, fwhm = 2 * std::sqrt(2 * std::log(2.0)) * 4;
  const std::string nuclide = "nuklid, Th-232, 1, 3\n";
  write("m.mca", mcaText(2600, 40, {{600, 4, 20000}, {2000, 4, trueArea},
                                    {2000 + 1.2 * fwhm, 4, 12000}}));
  const std::string job = kLines3 + "kalabc, 0.5, 0, 0\n" + nuclide + "ter, m.mca, 0, 1000, 500\n";
  // The header row counts the previous job's lines: both runs compared
  // follow a three-line job.
  ASSERT_TRUE(run(job).ok());
  const JobResult r = run(job);
  ASSERT_TRUE(r.ok()) << r.error;
  const std::string fitres = slurp(dir / "fitres.txt"), fresExc = slurp(dir / "fres_exc.txt");
  const JobReport rep = buildReport(r);
  const JobSpectrumResult& js = r.spectra[0];
  const ReportSpectrum& rs = rep.spectra[0];

  // The job found the multiplet at line 3 and nowhere else.
  EXPECT_FALSE(js.lines[0].multiplet.has_value());
  EXPECT_FALSE(js.lines[1].multiplet.has_value());
  ASSERT_TRUE(js.lines[2].multiplet.has_value());
  const JobMultiplet& m = *js.lines[2].multiplet;
  EXPECT_EQ(m.peaks, 2);
  EXPECT_LT(m.lo, 2000);
  EXPECT_GT(m.hi, 2000 + 1.2 * fwhm);

  const ReportLine& l = rs.lines[2];
  const JobLineResult& jl = js.lines[2];
  ASSERT_TRUE(l.multiplet);
  ASSERT_TRUE(l.identified);
  // The component's area is the true one within its uncertainty; the
  // one-peak fit's is far off it, and the result files keep that one.
  EXPECT_DOUBLE_EQ(l.netArea, m.area);
  EXPECT_DOUBLE_EQ(l.netAreaUnc, m.areaUnc);
  EXPECT_NEAR(l.netArea, trueArea, 2 * l.netAreaUnc);
  EXPECT_GT(std::fabs(jl.netArea - trueArea), 5 * l.netAreaUnc) << jl.netArea;
  EXPECT_DOUBLE_EQ(l.singleArea, jl.netArea);
  EXPECT_NE(fitres.find(fitresResultText(jl, false)), std::string::npos);
  // Centroid, energy and continuum are the component's.
  EXPECT_DOUBLE_EQ(l.channel, m.centroid);
  EXPECT_NEAR(l.fittedEnergy, 1000, 0.1);
  EXPECT_DOUBLE_EQ(l.continuum, m.continuum);
  // Activity and limits from the component: y = (N/t) / (eps p m), no background.
  const double y = l.netArea / 1000 / (jl.efficiency * jl.yield) / 0.5;
  EXPECT_NEAR(l.activity, y, 1e-9 * y);
  LineActivityInput in;
  in.netCounts = m.area;
  in.continuumCounts = m.continuum;
  in.liveTime = 1000;
  in.efficiency = jl.efficiency;
  in.yield = jl.yield;
  in.mass = 0.5;
  const CharacteristicLimits want = lineActivityLimits(in);
  EXPECT_NEAR(l.limits.decisionThreshold, want.decisionThreshold, 1e-9 * want.decisionThreshold);
  // The nuclide takes it.
  ASSERT_TRUE(rs.nuclides[0].valid);
  EXPECT_NEAR(rs.nuclides[0].activity, l.activity, 1e-9 * l.activity);

  // The page says so in the summary and in the line's block.
  const std::string html = reportHtml(rep);
  const std::string said = "multiplet area (2 peaks, " + std::to_string(m.lo) + "–" +
                           std::to_string(m.hi) + " ch)";
  EXPECT_EQ(count(tableOf(html, "summary"), said), 1u) << tableOf(html, "summary");
  EXPECT_EQ(count(html, said), 2u);
  EXPECT_NE(html.find("One-peak fit"), std::string::npos);
  EXPECT_NE(html.find("s1.l3.multipletPeaks = 2"), std::string::npos);

  // Run for its result files alone (no report to come), the job skips the
  // search: no multiplet kept, and every row of both files as before.
  JobOptions filesOnly;
  filesOnly.findMultiplets = false;
  ASSERT_TRUE(run(job, filesOnly).ok());
  const JobResult unsearched = run(job, filesOnly);
  ASSERT_TRUE(unsearched.ok()) << unsearched.error;
  for (const JobLineResult& ul : unsearched.spectra[0].lines) EXPECT_FALSE(ul.multiplet.has_value());
  EXPECT_EQ(unsearched.spectra[0].lines[2].netArea, jl.netArea);
  EXPECT_EQ(slurp(dir / "fitres.txt"), fitres);
  EXPECT_EQ(slurp(dir / "fres_exc.txt"), fresExc);

  // The isolated lines are as they were: the report of the same job with the
  // multiplet taken away differs only in line 3 and its nuclide.
  JobResult single = r;
  single.spectra[0].lines[2].multiplet.reset();
  const JobReport before = buildReport(single);
  for (std::size_t i : {0u, 1u}) {
    const ReportLine &a = rs.lines[i], &b = before.spectra[0].lines[i];
    EXPECT_FALSE(a.multiplet);
    EXPECT_EQ(a.netArea, b.netArea);
    EXPECT_EQ(a.netAreaUnc, b.netAreaUnc);
    EXPECT_EQ(a.continuum, b.continuum);
    EXPECT_EQ(a.activity, b.activity);
    EXPECT_EQ(a.activityUnc, b.activityUnc);
    EXPECT_EQ(a.limits.decisionThreshold, b.limits.decisionThreshold);
  }
  EXPECT_DOUBLE_EQ(before.spectra[0].lines[2].netArea, jl.netArea);
  EXPECT_EQ(reportHtml(before).find("multiplet"), std::string::npos);

  // Every line alone in its window: no multiplet anywhere, and the result
  // files of the job with the neighbour are what the same job writes now.
  const JobResult plain = run(kJob);
  ASSERT_TRUE(plain.ok());
  for (const JobSpectrumResult& sp : plain.spectra)
    for (const JobLineResult& pl : sp.lines) EXPECT_FALSE(pl.multiplet.has_value()) << pl.line;
  EXPECT_EQ(reportHtml(buildReport(plain)).find("multiplet"), std::string::npos);
  ASSERT_TRUE(run(job).ok());
  EXPECT_EQ(slurp(dir / "fitres.txt"), fitres);
  EXPECT_EQ(slurp(dir / "fres_exc.txt"), fresExc);
}

TEST_F(ReportTest, AMultipletWhoseNearestPeakIsNotTheLineLeavesTheOnePeakFit) {
  // Two peaks 14 and 25 channels (1.5 and 2.7 FWHM) above the 661.7 keV line
  // and none at it: the search's nearest component is not the line, so the line is judged on its
  // one-peak fit (not identified) and says nothing of a multiplet.
  write("n.mca", mcaText(2600, 40, {{600, 4, 20000}, {1323.4 + 14, 4, 20000},
                                    {1323.4 + 25, 4, 20000}, {2000, 4, 3000}}));
  const JobResult r = run(kLines3 + "kalabc, 0.5, 0, 0\nter, n.mca, 0, 1000, 500\n");
  ASSERT_TRUE(r.ok()) << r.error;
  const JobLineResult& jl = r.spectra[0].lines[1];
  ASSERT_TRUE(jl.multiplet.has_value());
  EXPECT_GT(jl.multiplet->centroid, 1330);
  const JobReport rep = buildReport(r);
  const ReportLine& l = rep.spectra[0].lines[1];
  EXPECT_FALSE(l.multiplet);
  EXPECT_FALSE(l.identified);
  EXPECT_DOUBLE_EQ(l.netArea, jl.netArea);
  EXPECT_EQ(reportHtml(rep).find("multiplet area"), std::string::npos);
}

}  // namespace
}  // namespace spk
