// Jobs with an efficiency curve ("hatasfokfajl") and a reference time
// ("referencia"): the curve's value and uncertainty at each line, the lines
// outside its range and the files it cannot use, and the decay correction of
// the samples' activities against factors worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/activity/efficiency_file.h"
#include "core/activity/matrix_correction.h"
#include "core/analysis/job.h"
#include "core/report/report.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/files.h"

namespace spk {
namespace {

using spk::test::slurp;

namespace fs = std::filesystem;
using test::FakeUi;

struct Peak {
  double channel, sigma, area;
};

// An Amptek text spectrum: a flat floor and Gaussian peaks rounded to whole
// counts, with a start time in its header when one is given.
std::string mcaText(const std::string& start, double floor, const std::vector<Peak>& peaks) {
  std::string t = "<<PMCA SPECTRUM>>\nTAG - test\n";
  if (!start.empty()) t += "START_TIME - " + start + "\n";
  t += "<<DATA>>\n";
  for (int ch = 1; ch <= 2048; ++ch) {
    double v = floor;
    for (const Peak& p : peaks) {
      const double z = (ch - p.channel) / p.sigma;
      v += p.area * std::exp(-0.5 * z * z) / (2.50662827 * p.sigma);
    }
    t += std::to_string(std::lround(v)) + "\n";
  }
  return t + "<<END>>\n";
}

// A small curve: ln eps = ln 0.03 - 0.8 ln(E/500 keV), with a covariance of
// the two coefficients, valid from `lo` to `hi` keV.
EfficiencyFile smallCurve(double lo, double hi) {
  EfficiencyFile f;
  f.program = "test";
  f.e0 = 500;
  f.coefficients = {std::log(0.03), -0.8};
  f.covariance = {{1e-4, 2e-5}, {2e-5, 4e-4}};
  f.chiSquare = 1.5;
  f.dof = 2;
  f.energyMin = lo;
  f.energyMax = hi;
  f.spectrum = "mixed_source.mca";
  f.certificate = "cert_1234.txt";
  f.referenceTime = "2023-06-01T00:00:00+00:00";
  return f;
}

// The lines at 300 and 661.7 keV (channels 600 and 1323.4 at 0.5 keV each).
const char* const kHead = "job\nnotes\nthird line\n";
const std::string kLines = "vonal, 2, 0, 4000, 300, 0.05, 0.8, 661.7, 0.02, 0.85\nkalabc, 0.5, 0, 0\n";
const std::vector<Peak> kSample = {{600, 4, 20000}, {1323.4, 4, 8000}};
const std::vector<Peak> kBackground = {{600, 4, 2000}, {1323.4, 4, 1000}};

class JobEfficiencyTest : public ::testing::Test {
 protected:
  // Times without a zone (the Amptek START_TIME) are read in the computer's
  // zone: UTC here, so that the elapsed times below are whole days.
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  JobEfficiencyTest() : s(&ui) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_jobeff_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    folder = dir.string() + "/";
    s.widthSlope = 0.0f;
    s.widthConst = 2.0f;
    write("a.mca", mcaText("01/15/2024 12:00:00", 20, kSample));
    write("untimed.mca", mcaText("", 20, kSample));
    write("bg.mca", mcaText("", 10, kBackground));
  }
  ~JobEfficiencyTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  JobResult run(const std::string& records) {
    write("job.ana", std::string(kHead) + records);
    // Each job as the first of a run: its header row counts no earlier lines.
    s.lineCount = 0;
    s.jobFolder = folder;
    s.jobFileName = "job.ana";
    return runJob(s);
  }

  std::string fitres() { return slurp(dir / "fitres.txt"); }
  std::string fresExc() { return slurp(dir / "fres_exc.txt"); }

  FakeUi ui;
  Session s;
  fs::path dir;
  std::string folder;
};

std::string typed(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

// Each line takes the curve's efficiency at its energy: the rows are those
// of the same job with those efficiencies typed, and the report's
// uncertainty grows by the curve's, common to the lines of the curve.
TEST_F(JobEfficiencyTest, LinesTakeTheCurvesEfficiencyAndItsUncertainty) {
  const EfficiencyFile f = smallCurve(250, 1500);
  const EfficiencyCurve curve = f.curve();
  const struct Case {
    const char* what;
    std::string where;  // where the file is written, under the scratch folder
    bool absolute;      // the record names it by its absolute path
  } cases[] = {
      {"beside the job", "eff.json", false},
      {"in a folder of the job's folder", "cal/eff.json", false},
      {"by an absolute path", "elsewhere/eff.json", true},
  };
  for (const Case& c : cases) {
    write(c.where, efficiencyFileJson(f));
    const std::string name = c.absolute ? folder + c.where : c.where;
    const std::string budget = "bizonytalansag, 0.02, 0.01, 0.001, 0\nnuklid, Cs-137, 2, 1, 2\n";
    const JobResult withCurve = run(kLines + budget + "hatter, bg.mca, 0, 2000\nhatasfokfajl, \"" +
                                    name + "\"\nter, a.mca, 0, 1000, 500\n");
    ASSERT_EQ(withCurve.end, JobResult::End::Completed) << c.what << ": " << withCurve.error;
    ASSERT_EQ(withCurve.efficiencyFiles.size(), 1u);
    EXPECT_EQ(withCurve.efficiencyFiles[0].path, folder + c.where) << c.what;
    const JobSpectrumResult& sp = withCurve.spectra.at(1);
    EXPECT_EQ(withCurve.spectra[0].efficiencyFile, -1) << "the background comes before the record";
    ASSERT_EQ(sp.efficiencyFile, 0);
    ASSERT_EQ(sp.lines.size(), 2u);
    for (const JobLineResult& l : sp.lines) {
      EXPECT_EQ(l.efficiency, static_cast<float>(curve.efficiency(l.energy))) << c.what;
      EXPECT_DOUBLE_EQ(l.curveRelUnc, curve.lnEfficiencyUnc(l.energy)) << c.what;
      EXPECT_GT(l.curveRelUnc, 0.0);
    }
    const std::string rows = fitres(), table = fresExc();

    // The same efficiencies typed give the same rows, byte for byte.
    const JobResult plain =
        run(kLines + budget + "hatter, bg.mca, 0, 2000\nhatasfok, " + typed(sp.lines[0].efficiency) +
            ", " + typed(sp.lines[1].efficiency) + "\nter, a.mca, 0, 1000, 500\n");
    ASSERT_EQ(plain.end, JobResult::End::Completed) << plain.error;
    EXPECT_EQ(fitres(), rows) << c.what;
    EXPECT_EQ(fresExc(), table) << c.what;

    // The report adds the curve's share to each line and carries it whole
    // through the nuclide's mean.
    const JobReport a = buildReport(withCurve), b = buildReport(plain);
    const ReportSpectrum &ra = a.spectra.at(1), &rb = b.spectra.at(1);
    ASSERT_TRUE(ra.hasCurve);
    EXPECT_FALSE(rb.hasCurve);
    double common = 0;
    double sumW = 0;
    for (const ReportLine& l : ra.lines) sumW += 1 / l.estimate.independentVar;
    for (std::size_t i = 0; i < 2; ++i) {
      const ReportLine &la = ra.lines[i], &lb = rb.lines[i];
      ASSERT_TRUE(la.fitted && la.identified) << i;
      EXPECT_DOUBLE_EQ(la.activity, lb.activity);
      const double curvePart = la.activity * la.curveRelUnc;
      EXPECT_NEAR(la.activityUnc * la.activityUnc,
                  lb.activityUnc * lb.activityUnc + curvePart * curvePart,
                  1e-9 * la.activityUnc * la.activityUnc);
      EXPECT_GT(la.activityUnc, lb.activityUnc);
      EXPECT_DOUBLE_EQ(la.estimate.common[Estimate::Curve], curvePart);
      common += (1 / la.estimate.independentVar / sumW) * curvePart;
    }
    ASSERT_EQ(ra.nuclides.size(), 1u);
    const ReportNuclide &na = ra.nuclides[0], &nb = rb.nuclides[0];
    ASSERT_TRUE(na.valid && nb.valid);
    EXPECT_NEAR(na.estimate.common[Estimate::Curve], common, 1e-12 * std::fabs(common));
    EXPECT_NEAR(na.activityUnc * na.activityUnc, nb.activityUnc * nb.activityUnc + common * common,
                1e-9 * na.activityUnc * na.activityUnc);
    EXPECT_GT(na.limits.detectionLimit, nb.limits.detectionLimit);

    // The page names the file and where its curve came from.
    const std::string html = reportHtml(a);
    EXPECT_NE(html.find(name + ": from the spectrum mixed_source.mca and the certificate "
                               "cert_1234.txt (reference time 2023-06-01T00:00:00+00:00); "
                               "250–1500 keV"),
              std::string::npos)
        << c.what;
    EXPECT_NE(html.find("efficiency curve "), std::string::npos);
    EXPECT_NE(html.find("s2.l1.efficiencyCurveRelUnc = "), std::string::npos);
    EXPECT_EQ(reportHtml(b).find("Efficiency curve"), std::string::npos);
  }
}

// A "hatasfok" record after the file gives typed efficiencies again.
TEST_F(JobEfficiencyTest, TypedEfficienciesTakeOverFromTheCurve) {
  write("eff.json", efficiencyFileJson(smallCurve(250, 1500)));
  const JobResult r = run(kLines + "hatasfokfajl, eff.json\nter, a.mca, 0, 1000, 500\n"
                                   "hatasfok, 0.04, 0.01\nter, a.mca, 0, 1000, 500\n");
  ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
  ASSERT_EQ(r.spectra.size(), 2u);
  EXPECT_EQ(r.spectra[0].efficiencyFile, 0);
  EXPECT_EQ(r.spectra[1].efficiencyFile, -1);
  EXPECT_EQ(r.spectra[1].lines[0].efficiency, 0.04f);
  EXPECT_EQ(r.spectra[1].lines[0].curveRelUnc, 0.0);
}

// A line outside the curve's range, and a file that is no efficiency file,
// stop the job at their record, naming it and why; the spectra before stay.
TEST_F(JobEfficiencyTest, WhatTheCurveCannotGiveStopsTheJob) {
  const std::string job = folder + "job.ana, ";
  const struct Case {
    const char* what;
    std::string file;  // the content of eff.json; empty: no such file
    std::string stop;  // the message, after the folder
  } cases[] = {
      {"a line below the curve's range", efficiencyFileJson(smallCurve(400, 1500)),
       "job.ana, 8. sor, \"ter\" rekord: a(z) 1. vonal (300 keV) a hatásfokgörbe tartományán "
       "(400–1500 keV) kívül esik: eff.json"},
      {"a line above it", efficiencyFileJson(smallCurve(100, 600)),
       "job.ana, 8. sor, \"ter\" rekord: a(z) 2. vonal (661.7 keV) a hatásfokgörbe tartományán "
       "(100–600 keV) kívül esik: eff.json"},
      {"text that is not JSON", "{\"format\": \"spektrum-efficiency\", ",
       "job.ana, 7. sor, \"hatasfokfajl\" rekord: " + folder + "eff.json: a hatásfokfájl nem JSON"},
      {"another program's file", "{\"format\": \"other\"}",
       "job.ana, 7. sor, \"hatasfokfajl\" rekord: " + folder +
           "eff.json: nem Spektrum-hatásfokfájl"},
      {"a curve without its covariance", [] {
         std::string t = efficiencyFileJson(smallCurve(250, 1500));
         return t.replace(t.find("\"covariance\""), 12, "\"covariancX\"");
       }(),
       "job.ana, 7. sor, \"hatasfokfajl\" rekord: " + folder +
           "eff.json: sérült hatásfokfájl: hiányzik a(z) \"covariance\" mező"},
      {"no file", "",
       "job.ana, 7. sor, \"hatasfokfajl\" rekord: a hatásfokfájl nem olvasható: " + folder +
           "eff.json: "},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(dir / "eff.json", ec);
    if (!c.file.empty()) write("eff.json", c.file);
    ui.messages.clear();
    const JobResult r =
        run(kLines + "hatter, bg.mca, 0, 2000\nhatasfokfajl, eff.json\nter, a.mca, 0, 1000, 500\n");
    EXPECT_EQ(r.end, JobResult::End::Failed) << c.what;
    const std::string want = "az ana-fájl leállt: " + folder + c.stop;
    EXPECT_EQ(r.error.substr(0, want.size()), want) << c.what;
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, r.error);
    // The background before the record is evaluated and written; no sample.
    ASSERT_EQ(r.spectra.size(), 1u) << c.what;
    EXPECT_NE(fitres().find("bg.mca"), std::string::npos);
    EXPECT_EQ(fitres().find("a.mca"), std::string::npos) << c.what;
  }
}

// The samples' activities at the reference time: the activity at the start
// of the measurement (2024-01-15T12:00:00, UTC) times 2^(dt/T), dt = start -
// reference, T the half-life of the line's nuclide in the library (Ba-133
// 10.539 a, Cs-137 30.05 a, 1 a = 365.2422 d), worked out beforehand.
TEST_F(JobEfficiencyTest, ReferenceTimeDecayCorrectsTheSamples) {
  const std::string lines = kLines + "nuklid, Ba-133, 1, 1\nnuklid, Cs-137, 1, 2\n";
  const JobResult plain = run(lines + "hatter, bg.mca, 0, 2000\nter, a.mca, 0, 1000, 500\n");
  ASSERT_EQ(plain.end, JobResult::End::Completed) << plain.error;
  const std::string plainRows = fitres();
  const struct Case {
    const char* reference;
    double ba133, cs137;  // 2^(dt/T)
    double days;          // dt
  } cases[] = {
      // 3652 days before the start (2016 and 2020 leap years).
      {"2014-01-15T12:00:00Z", 1.9301955250377785, 1.2594032129161576, 3652},
      // The same moment written in another zone.
      {"2014-01-15T13:00:00+01:00", 1.9301955250377785, 1.2594032129161576, 3652},
      // 366 days after it.
      {"2025-01-15T12:00:00+00:00", 0.9362186888594447, 0.9771507695847205, -366},
  };
  for (const auto& c : cases) {
    const JobResult r = run(lines + "referencia, " + c.reference +
                            "\nhatter, bg.mca, 0, 2000\nter, a.mca, 0, 1000, 500\n");
    ASSERT_EQ(r.end, JobResult::End::Completed) << c.reference << ": " << r.error;
    // The background holds no source: it needs no start time and is not corrected.
    EXPECT_FALSE(r.spectra[0].decayCorrected);
    EXPECT_EQ(r.spectra[0].lines[0].decayCorrection, 1.0);
    const JobSpectrumResult& sp = r.spectra.at(1);
    ASSERT_TRUE(sp.decayCorrected);
    EXPECT_EQ(sp.startTime, "2024-01-15T12:00:00+00:00");
    const double want[] = {c.ba133, c.cs137};
    const double halfLife[] = {10.539, 30.05}, halfLifeUnc[] = {0.006, 0.08};
    for (std::size_t i = 0; i < 2; ++i) {
      const JobLineResult &l = sp.lines[i], &p = plain.spectra[1].lines[i];
      EXPECT_NEAR(l.decayCorrection, want[i], 1e-12) << c.reference << " line " << i + 1;
      EXPECT_NEAR(l.activity, p.activity * want[i], 1e-9 * std::fabs(l.activity));
      EXPECT_NEAR(l.activityErr, p.activityErr * want[i], 1e-9 * l.activityErr);
      // u(K) = K ln 2 |dt| / T * u(T) / T.
      const double years = c.days / 365.2422;
      EXPECT_NEAR(l.decayCorrectionUnc,
                  want[i] * std::log(2.0) * std::fabs(years) / halfLife[i] *
                      halfLifeUnc[i] / halfLife[i],
                  1e-12);
    }
    EXPECT_EQ(sp.lines[0].decayNuclide, "Ba-133");
    EXPECT_EQ(sp.lines[1].decayNuclide, "Cs-137");
    // The rows keep their layout: the background's row as before, the
    // sample's with the corrected activities.
    const std::string rows = fitres();
    EXPECT_EQ(rows.substr(0, rows.find("a.mca")), plainRows.substr(0, plainRows.find("a.mca")));
    EXPECT_NE(fitres(), plainRows);

    // The report's activities are the corrected ones, with the half-life's
    // share, and it names the reference time.
    const JobReport rep = buildReport(r), base = buildReport(plain);
    for (std::size_t i = 0; i < 2; ++i) {
      const ReportLine &l = rep.spectra[1].lines[i], &p = base.spectra[1].lines[i];
      EXPECT_NEAR(l.activity, p.activity * want[i], 1e-9 * std::fabs(l.activity));
      EXPECT_NEAR(l.limits.decisionThreshold, p.limits.decisionThreshold * want[i],
                  1e-9 * l.limits.decisionThreshold);
      EXPECT_GT(l.activityUnc, p.activityUnc * want[i]);
    }
    const std::string html = reportHtml(rep);
    EXPECT_NE(html.find(std::string("Reference time</td><td>") + sp.referenceTime +
                        ": activities decay-corrected from the start of the measurement, "
                        "2024-01-15T12:00:00+00:00"),
              std::string::npos)
        << c.reference;
    EXPECT_NE(html.find("s2.l2.decayCorrection = "), std::string::npos);
  }
}

// What the correction needs and lacks stops the job at that sample, naming
// it; a reference time without its zone is a bad record.
TEST_F(JobEfficiencyTest, ADecayCorrectionThatCannotBeMadeStopsTheJob) {
  const std::string ref = "referencia, 2014-01-15T12:00:00Z\n";
  const struct Case {
    const char* what;
    std::string records;  // after the line list and the calibration (lines 4 and 5)
    std::string error;    // the start of the job's message, after the folder
  } cases[] = {
      {"a spectrum without a start time",
       "nuklid, Ba-133, 1, 1\nnuklid, Cs-137, 1, 2\n" + ref + "ter, untimed.mca, 0, 1000, 500\n",
       "az ana-fájl leállt: @job.ana, 9. sor, \"ter\" rekord: a spektrumfájlban nincs a mérés "
       "kezdete, így az aktivitás nem számolható át a referenciaidőre (2014-01-15T12:00:00Z): "
       "@untimed.mca"},
      {"a nuclide not in the library",
       "nuklid, Ba-133, 1, 1\nnuklid, Xx-999, 1, 2\n" + ref + "ter, a.mca, 0, 1000, 500\n",
       "az ana-fájl leállt: @job.ana, 9. sor, \"ter\" rekord: a(z) 2. vonal (661.7 keV) "
       "nuklidja, Xx-999, nincs a nuklidkönyvtárban"},
      {"a line of no nuclide",
       "nuklid, Cs-137, 1, 2\n" + ref + "ter, a.mca, 0, 1000, 500\n",
       "az ana-fájl leállt: @job.ana, 8. sor, \"ter\" rekord: a(z) 1. vonal (300 keV) egyik "
       "nuklid rekordban sem szerepel"},
      {"a line of two nuclides",
       "nuklid, Ba-133, 2, 1, 2\nnuklid, Cs-137, 1, 2\n" + ref + "ter, a.mca, 0, 1000, 500\n",
       "az ana-fájl leállt: @job.ana, 9. sor, \"ter\" rekord: a(z) 2. vonal (661.7 keV) két "
       "nuklidhoz is tartozik (Ba-133, Cs-137)"},
      {"a reference time without a zone", "referencia, 2014-01-15T12:00:00\n",
       "hibás ana-fájl: @job.ana, 6. sor, \"referencia\" rekord: a referenciaidő nem "
       "ÉÉÉÉ-HH-NNTÓÓ:PP:MM±ÓÓ:PP alakú idő időzónával: \"2014-01-15T12:00:00\""},
      {"a reference that is no time", "referencia, tegnap\n",
       "hibás ana-fájl: @job.ana, 6. sor, \"referencia\" rekord: a referenciaidő nem"},
  };
  for (const Case& c : cases) {
    const JobResult r = run(kLines + c.records);
    EXPECT_EQ(r.end, JobResult::End::Failed) << c.what;
    std::string want = c.error;
    for (std::size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, folder);
    EXPECT_EQ(r.error.substr(0, want.size()), want) << c.what;
    EXPECT_EQ(fitres().find("a.mca"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace spk

namespace spk {
namespace {

// An efficiency file with a peak-to-total curve: a line of a cascade nuclide
// with a decay scheme takes the summing factor into its efficiency and its
// uncertainty, and the report shows it beside the line; a cascade nuclide
// without a scheme is not corrected and the report says why; a line free of
// summing is as before.
TEST_F(JobEfficiencyTest, CascadeLinesTakeTheSummingFactorOfTheCurvesFile) {
  EfficiencyFile f = smallCurve(250, 1500);
  PeakToTotalCurve pt;
  pt.ok = true;
  pt.e0 = 600;
  pt.b = {std::log(0.3), -0.5};
  pt.energyMin = 60;
  pt.energyMax = 1500;
  f.peakToTotal = pt;
  write("eff.json", efficiencyFileJson(f));
  const std::string lines =
      "vonal, 3, 0, 4000, 356.0129, 0.05, 0.6205, 338.32, 0.02, 0.1127, 661.7, 0.02, 0.85\nkalabc, 0.5, 0, 0\n"
      "nuklid, Ba-133, 1, 1\nnuklid, Ac-228, 1, 2\nnuklid, Cs-137, 1, 3\n";
  write("c.mca", mcaText("01/15/2024 12:00:00", 20, {{712.0258, 4, 20000}, {676.64, 4, 6000}, {1323.4, 4, 8000}}));
  const JobResult r = run(lines + "hatasfokfajl, eff.json\nter, c.mca, 0, 1000, 500\n");
  ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
  const JobSpectrumResult& sp = r.spectra.at(0);
  ASSERT_EQ(sp.lines.size(), 3u);
  const EfficiencyCurve curve = f.curve();
  const CoincidenceFactor ba = coincidenceFactor(*builtinNuclideLibrary().find("Ba-133"), 356.0129,
                                                 summingEfficiencies(curve, 250, 1500, pt));
  ASSERT_TRUE(ba.ok) << ba.why;
  ASSERT_LT(ba.factor, 1);
  const JobLineResult& l1 = sp.lines[0];
  ASSERT_TRUE(l1.coincidence.has_value());
  EXPECT_NEAR(*l1.coincidence, ba.factor, 1e-8);
  EXPECT_FLOAT_EQ(l1.efficiency, static_cast<float>(curve.efficiency(356.0129) * ba.factor));
  // The job's energies are 32-bit: agreement to that precision.
  EXPECT_NEAR(l1.curveRelUnc, std::hypot(curve.lnEfficiencyUnc(356.0129), ba.factorUnc / ba.factor), 1e-8);
  const JobLineResult& l2 = sp.lines[1];
  EXPECT_FALSE(l2.coincidence.has_value());
  EXPECT_EQ(l2.coincidenceNote, kNoSchemeReason);
  EXPECT_FLOAT_EQ(l2.efficiency, static_cast<float>(curve.efficiency(338.32)));
  const JobLineResult& l3 = sp.lines[2];
  EXPECT_FALSE(l3.coincidence.has_value());
  EXPECT_TRUE(l3.coincidenceNote.empty());

  const std::string html = reportHtml(buildReport(r));
  EXPECT_NE(html.find("Coincidence-summing factor"), std::string::npos);
  EXPECT_NE(html.find(kNoSchemeReason), std::string::npos);
  EXPECT_NE(html.find("s1.l1.coincidence = "), std::string::npos);

  // The same file without the curve: no factors, as before.
  f.peakToTotal.reset();
  write("eff.json", efficiencyFileJson(f));
  const JobResult plain = run(lines + "hatasfokfajl, eff.json\nter, c.mca, 0, 1000, 500\n");
  ASSERT_EQ(plain.end, JobResult::End::Completed) << plain.error;
  for (const JobLineResult& l : plain.spectra.at(0).lines) {
    EXPECT_FALSE(l.coincidence.has_value());
    EXPECT_TRUE(l.coincidenceNote.empty());
  }
  EXPECT_FLOAT_EQ(plain.spectra.at(0).lines[0].efficiency, static_cast<float>(curve.efficiency(356.0129)));
  EXPECT_EQ(reportHtml(buildReport(plain)).find("Coincidence-summing factor"), std::string::npos);
}

// "minta": samples denser than the curve's calibration source in the same
// container. Each line's efficiency is the curve's times the ratio of the
// two matrices' self-absorption, below 1 and rising with energy; the same
// matrix gives 1; the report shows the factor beside the line.
TEST_F(JobEfficiencyTest, ASampleMatrixTakesTheSelfAbsorptionRatio) {
  EfficiencyFile f = smallCurve(250, 1500);
  f.geometry.container = "pillbox";
  f.geometry.dimensions = {7.0, 3.0};
  f.geometry.density = 1.15;
  f.geometry.composition = {{"C", 72.1}, {"H", 6.0}, {"O", 21.9}};
  write("eff.json", efficiencyFileJson(f));
  const std::string resin = "\"C:72.1,H:6.0,O:21.9\"";
  const JobResult r =
      run(kLines + "hatasfokfajl, eff.json\nminta, 1.6, " + resin + "\nter, a.mca, 0, 1000, 500\n");
  ASSERT_EQ(r.end, JobResult::End::Completed) << r.error;
  Geometry dense = f.geometry;
  dense.density = 1.6;
  const MatrixCorrectionOutcome mc = matrixCorrection(f.geometry, dense);
  ASSERT_TRUE(mc.ok) << mc.why;
  const EfficiencyCurve curve = f.curve();
  const std::vector<JobLineResult>& lines = r.spectra.at(0).lines;
  ASSERT_EQ(lines.size(), 2u);
  double previous = 0;
  for (const JobLineResult& l : lines) {
    const Attenuation want = mc.correction.factor(l.energy);
    ASSERT_TRUE(want.ok) << want.why;
    ASSERT_TRUE(l.selfAttenuation.has_value()) << l.energy;
    EXPECT_DOUBLE_EQ(*l.selfAttenuation, want.value);
    EXPECT_LT(*l.selfAttenuation, 1) << l.energy;
    EXPECT_GT(*l.selfAttenuation, previous) << l.energy;
    previous = *l.selfAttenuation;
    EXPECT_FLOAT_EQ(l.efficiency, static_cast<float>(curve.efficiency(l.energy) * want.value));
  }
  const std::string html = reportHtml(buildReport(r));
  EXPECT_NE(html.find("Self-attenuation factor"), std::string::npos);
  EXPECT_NE(html.find("s1.l1.selfAttenuation = "), std::string::npos);

  // The calibration's own matrix: a factor of 1, the curve's efficiency.
  const JobResult same =
      run(kLines + "hatasfokfajl, eff.json\nminta, 1.15, " + resin + "\nter, a.mca, 0, 1000, 500\n");
  ASSERT_EQ(same.end, JobResult::End::Completed) << same.error;
  for (const JobLineResult& l : same.spectra.at(0).lines) {
    EXPECT_EQ(l.selfAttenuation, 1.0);
    EXPECT_FLOAT_EQ(l.efficiency, static_cast<float>(curve.efficiency(l.energy)));
  }
  // Without "minta" the lines carry no factor and the page shows none.
  const JobResult none = run(kLines + "hatasfokfajl, eff.json\nter, a.mca, 0, 1000, 500\n");
  ASSERT_EQ(none.end, JobResult::End::Completed) << none.error;
  for (const JobLineResult& l : none.spectra.at(0).lines) EXPECT_FALSE(l.selfAttenuation.has_value());
  EXPECT_EQ(reportHtml(buildReport(none)).find("Self-attenuation factor"), std::string::npos);
}

// A sample matrix the job cannot carry over stops it, saying why; nothing
// is evaluated with an efficiency it cannot stand behind.
TEST_F(JobEfficiencyTest, ASampleMatrixThatCannotBeCarriedOverStopsTheJob) {
  EfficiencyFile withGeometry = smallCurve(250, 1500);
  withGeometry.geometry.container = "pillbox";
  withGeometry.geometry.dimensions = {7.0, 3.0};
  withGeometry.geometry.density = 1.15;
  withGeometry.geometry.composition = {{"C", 72.1}, {"H", 6.0}, {"O", 21.9}};
  const std::string good = "minta, 1.6, \"C:72.1,H:6.0,O:21.9\"\n";
  const struct Case {
    const char* what;
    std::string file;     // eff.json
    std::string records;  // after the line list and the calibration (line 6 on)
    std::string stop;     // the message, after the folder
  } cases[] = {
      {"a curve without a geometry", efficiencyFileJson(smallCurve(250, 1500)),
       "hatasfokfajl, eff.json\n" + good + "ter, a.mca, 0, 1000, 500\n",
       "job.ana, 8. sor, \"ter\" rekord: a minta mátrixa (minta) nem vihető át: a hatásfokfájlban nincs "
       "geometria"},
      {"typed efficiencies", efficiencyFileJson(withGeometry),
       "hatasfok, 0.03, 0.02\n" + good + "ter, a.mca, 0, 1000, 500\n",
       "job.ana, 8. sor, \"ter\" rekord: a minta mátrixa (minta) csak hatásfokfájl (hatasfokfajl) "
       "görbéjére vihető át"},
      {"a composition short of 100 %", efficiencyFileJson(withGeometry),
       "hatasfokfajl, eff.json\nminta, 1.6, \"C:62.1,H:6.0,O:21.9\"\nter, a.mca, 0, 1000, 500\n",
       "job.ana, 7. sor, \"minta\" rekord: az összetétel tömegszázalékainak összege nem 100"},
      {"an unknown element", efficiencyFileJson(withGeometry),
       "hatasfokfajl, eff.json\nminta, 1.6, \"C:72.1,Xx:6.0,O:21.9\"\nter, a.mca, 0, 1000, 500\n",
       "job.ana, 7. sor, \"minta\" rekord: "},
      {"a density of 0", efficiencyFileJson(withGeometry),
       "hatasfokfajl, eff.json\nminta, 0, \"C:72.1,H:6.0,O:21.9\"\nter, a.mca, 0, 1000, 500\n",
       "job.ana, 7. sor, \"minta\" rekord: a minta sűrűsége nem pozitív szám: 0"},
  };
  for (const Case& c : cases) {
    write("eff.json", c.file);
    ui.messages.clear();
    const JobResult r = run(kLines + c.records);
    EXPECT_EQ(r.end, JobResult::End::Failed) << c.what;
    EXPECT_NE(r.error.find(folder + c.stop), std::string::npos) << c.what << ": " << r.error;
    EXPECT_EQ(fitres().find("a.mca"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace spk
