// The chain from a certified source's spectrum to activities: line fits,
// width and calibration from the peaks, the efficiency run and file, and the
// correlated mean of a nuclide's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/activity/activity.h"
#include "core/activity/calibration_check.h"
#include "core/activity/efficiency_file.h"
#include "core/activity/efficiency_run.h"
#include "support/activity_spectra.h"

namespace spk {
namespace {

using test::SyntheticDetector;

Calibration calibrationOf(const SyntheticDetector& d) {
  Calibration c{d.aa, d.bb, 0};
  c.widthSlope = static_cast<float>(d.widthSlope);
  c.widthConst = static_cast<float>(d.widthConst);
  return c;
}

ChannelCounts view(const std::vector<std::int32_t>& v) { return {v.data(), v.size()}; }

// 60 days after the reference, 20000 s.
constexpr double kElapsed = 60 * 86400.0, kLive = 20000;
const std::vector<std::pair<std::string, double>> kSource = {
    {"Am-241", 4000}, {"Co-57", 3000}, {"Ce-139", 2500}, {"Hg-203", 5000},
    {"Cs-137", 2000}, {"Mn-54", 2000}, {"Zn-65", 4000}};

TEST(LinePeak, FitsPresentAndAbsentLinesAndRefusesOnesOutside) {
  const SyntheticDetector d;
  const auto counts = test::syntheticCounts(d, {{"Cs-137", 2000}}, kLive, 0);
  const Calibration cal = calibrationOf(d);
  const double expected = 2000 * decayCorrection(30.05 * kSecondsPerYear, 0, 0, kLive).combined * 0.8499 *
                          d.efficiency(661.659) * kLive;
  const LinePeak cs = fitLinePeak(view(counts), cal, 661.659);
  ASSERT_TRUE(cs.ok) << cs.why;
  EXPECT_TRUE(cs.found);
  EXPECT_NEAR(cs.area, expected, 0.005 * expected);
  EXPECT_GT(cs.areaUnc, std::sqrt(expected));  // the floor under it adds to the counting
  EXPECT_NEAR(cs.centroidEnergy, 661.659, 0.02);
  // The spectrum holds each channel's share of the Gaussian; the fitted
  // model samples it at the channel's middle, so its width comes out wider
  // by a channel's own variance (1/12 channel^2).
  EXPECT_NEAR(cs.sigmaKeV, std::hypot(d.widthSlope * 661.659 + d.widthConst, d.aa / std::sqrt(12.0)), 0.005);

  // No peak at Mn-54's line: the held shape's area is zero within its spread.
  const LinePeak mn = fitLinePeak(view(counts), cal, 834.855);
  ASSERT_TRUE(mn.ok) << mn.why;
  EXPECT_FALSE(mn.found);
  EXPECT_LT(std::fabs(mn.area), 3 * mn.areaUnc);
  EXPECT_GT(mn.continuum, 0);

  struct Case {
    double energy;
    const char* says;
  } cases[] = {{3000, "energiatartományán kívül"}, {2.0, "túlnyúlik a spektrumon"}};
  for (const Case& c : cases) {
    const LinePeak p = fitLinePeak(view(counts), cal, c.energy);
    EXPECT_FALSE(p.ok) << c.energy;
    EXPECT_NE(p.why.find(c.says), std::string::npos) << p.why;
  }
}

TEST(LinePeak, WidthAndCalibrationComeBackFromThePeaks) {
  const SyntheticDetector d;
  const auto counts = test::syntheticCounts(d, kSource, kLive, kElapsed);
  std::vector<double> energies = {59.5409, 122.06079, 165.8575, 279.1952, 661.659, 834.855, 1115.539};
  Calibration guess{d.aa, d.bb, 0};
  guess.widthSlope = 0;
  guess.widthConst = 1.0f;  // two channels
  const WidthEstimate w = estimateWidth(view(counts), guess, energies);
  ASSERT_TRUE(w.ok) << w.why;
  EXPECT_EQ(w.peaks, 7);
  // Widths sampled at the channels' middles (see above): within 5 % of the
  // true function over the lines' energies.
  for (double e : {60.0, 1115.0}) {
    const double truth = d.widthSlope * e + d.widthConst;
    EXPECT_NEAR(w.slope * e + w.constant, truth, 0.05 * truth) << e;
  }

  // A gain 1 % high puts 661.66 keV 6.6 keV away: the check says so and the
  // refit finds the true calibration.
  Calibration off = calibrationOf(d);
  off.aa *= 1.01;
  const CalibrationCheck check = checkCalibration(view(counts), off, energies);
  EXPECT_TRUE(check.off);
  const Recalibration r = recalibrateFrom(check);
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_NEAR(r.aa + 2 * r.cc * 2000, d.aa, 2e-4);
  EXPECT_NEAR(Calibration({r.aa, r.bb, r.cc}).energyOf(d.channelOf(661.659)), 661.659, 0.05);
  EXPECT_FALSE(checkCalibration(view(counts), calibrationOf(d), energies).off);
}

TEST(CorrelatedMean, IndependentAndCommonPartsAsComputedByHand) {
  // Independent: (10/1 + 12/4) / (1 + 1/4) = 10.4, variance 1/1.25 = 0.8,
  // chi2 = 0.4^2/1 + 1.6^2/4 = 0.8.
  const std::vector<double> values{10, 12}, var{1, 4};
  const CorrelatedMean a = correlatedMean(values, var, {{0, 0}, {0, 0}});
  ASSERT_TRUE(a.ok);
  EXPECT_NEAR(a.mean, 10.4, 1e-12);
  EXPECT_NEAR(a.variance, 0.8, 1e-12);
  EXPECT_NEAR(a.chiSquare, 0.8, 1e-12);
  // A relative part common to both lines (c = 0.01) moves neither the mean
  // nor chi2 but adds mean^2 c to the variance.
  const CorrelatedMean b = correlatedMean(values, var, {{0.01, 0.01}, {0.01, 0.01}});
  ASSERT_TRUE(b.ok);
  EXPECT_NEAR(b.mean, 10.4, 1e-9);
  EXPECT_NEAR(b.variance, 0.8 + 10.4 * 10.4 * 0.01, 1e-9);
  EXPECT_NEAR(b.chiSquare, 0.8, 1e-9);
}

struct Chain {
  SyntheticDetector d;
  EfficiencyRun eff;
  Chain() {
    EfficiencyRunInput in;
    in.library = &builtinNuclideLibrary();
    in.certificate.reference = {0, 60, ZoneOrigin::Text};
    for (const auto& [n, a] : kSource) in.certificate.activities.push_back({n, a, 1.5, 0});
    in.source.counts = test::syntheticCounts(d, kSource, kLive, kElapsed);
    in.source.cal = calibrationOf(d);
    in.source.liveTime = kLive;
    in.times.start = {kElapsed, 60, ZoneOrigin::Text};
    in.times.liveTime = in.times.realTime = kLive;
    eff = runEfficiency(in);
  }
};

TEST(EfficiencyRun, PointsAndCurveFollowTheTrueEfficiency) {
  const Chain c;
  ASSERT_TRUE(c.eff.ok) << c.eff.why;
  int used = 0;
  for (const EfficiencyPointRecord& p : c.eff.points) {
    if (!p.used) continue;
    ++used;
    // Certificate 1.5 % and the fit: the point within its uncertainty.
    EXPECT_NEAR(p.efficiency, c.d.efficiency(p.energyKeV), 2 * p.efficiencyUnc) << p.nuclide << " " << p.energyKeV;
    EXPECT_GT(p.efficiencyUnc, 0.015 * p.efficiency);
  }
  EXPECT_GE(used, 7);
  EXPECT_LE(c.eff.curve.chiSquare, c.eff.curve.dof + 3 * std::sqrt(2.0 * c.eff.curve.dof));
  for (double e : {80.0, 300.0, 1000.0})
    EXPECT_NEAR(c.eff.curve.efficiency(e), c.d.efficiency(e), 2 * c.eff.curve.efficiencyUnc(e)) << e;
}

TEST(ActivityRun, RecoversASampleAndLeavesAnAbsentNuclideUndetected) {
  const Chain c;
  ASSERT_TRUE(c.eff.ok) << c.eff.why;
  ActivityRunInput in;
  in.library = &builtinNuclideLibrary();
  in.nuclides = {"Cs-137", "Co-57"};
  in.curve = c.eff.curve;
  in.energyMin = c.eff.energyMin;
  in.energyMax = c.eff.energyMax;
  in.sample.counts = test::syntheticCounts(c.d, {{"Cs-137", 700}}, kLive, 0);
  in.sample.cal = calibrationOf(c.d);
  in.sample.liveTime = kLive;
  in.times.start = {0, 60, ZoneOrigin::Text};
  in.times.liveTime = in.times.realTime = kLive;
  in.massKg = 0.5;
  const ActivityRun run = runActivity(in);
  ASSERT_TRUE(run.ok) << run.why;
  ASSERT_EQ(run.nuclides.size(), 2u);
  const NuclideActivity& cs = run.nuclides[0];
  ASSERT_TRUE(cs.evaluated) << cs.why;
  EXPECT_NEAR(cs.activity, 1400, 2 * cs.activityUnc);  // 700 Bq in 0.5 kg
  EXPECT_TRUE(cs.detected);
  ASSERT_TRUE(cs.detectionLimit.has_value());
  EXPECT_GT(*cs.detectionLimit, cs.decisionThreshold);
  const NuclideActivity& co = run.nuclides[1];
  ASSERT_TRUE(co.evaluated) << co.why;
  EXPECT_FALSE(co.detected);
  EXPECT_LT(co.activity, co.decisionThreshold);
  ASSERT_TRUE(co.consistency.has_value());  // two lines
}

TEST(ActivityRun, ShortLivedNuclideIsNotCarriedBackManyHalfLives) {
  const Chain c;
  ASSERT_TRUE(c.eff.ok) << c.eff.why;
  ActivityRunInput in;
  in.library = &builtinNuclideLibrary();
  in.nuclides = {"Cs-137", "In-113m"};
  in.curve = c.eff.curve;
  in.energyMin = c.eff.energyMin;
  in.energyMax = c.eff.energyMax;
  in.sample.counts = test::syntheticCounts(c.d, {{"Cs-137", 700}}, kLive, kElapsed);
  in.sample.cal = calibrationOf(c.d);
  in.sample.liveTime = kLive;
  in.times.start = {kElapsed, 60, ZoneOrigin::Text};
  in.times.liveTime = in.times.realTime = kLive;
  in.reference = Moment{0, 60, ZoneOrigin::Text};  // 60 days: 870 half-lives of In-113m
  const ActivityRun run = runActivity(in);
  ASSERT_TRUE(run.ok) << run.why;
  EXPECT_TRUE(run.nuclides[0].evaluated);
  EXPECT_NEAR(run.nuclides[0].activity, 700, 2 * run.nuclides[0].activityUnc);
  EXPECT_FALSE(run.nuclides[1].evaluated);
  EXPECT_NE(run.nuclides[1].why.find("felezési idő"), std::string::npos) << run.nuclides[1].why;
}

TEST(EfficiencyFile, WrittenAndReadBack) {
  const Chain c;
  ASSERT_TRUE(c.eff.ok);
  EfficiencyFile f;
  f.program = "spektrum test";
  f.e0 = c.eff.curve.e0;
  f.coefficients = c.eff.curve.a;
  f.covariance = c.eff.curve.cov;
  f.energyMin = c.eff.energyMin;
  f.energyMax = c.eff.energyMax;
  f.points.push_back({"Cs-137", 661.659, 0.02, 0.0004, true, "", 0.3, 0.094, 0.896, std::nullopt, std::nullopt});
  f.points.push_back(
      {"Cs-134", 604.7, std::nullopt, std::nullopt, false, "nincs csúcs", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt});
  ASSERT_EQ(parseContainer("marinelli:11.2,8.69,7.85,6.8", f.geometry), "");
  ASSERT_EQ(parseComposition("C:72.1,H:6.0,O:21.9", f.geometry), "");
  f.geometry.density = 1.15;
  const EfficiencyFileOutcome back = parseEfficiencyFile(efficiencyFileJson(f));
  ASSERT_TRUE(back.ok) << back.why;
  EXPECT_EQ(back.file.coefficients, f.coefficients);
  EXPECT_EQ(back.file.covariance, f.covariance);
  EXPECT_EQ(back.file.geometry, f.geometry);
  ASSERT_EQ(back.file.points.size(), 2u);
  EXPECT_FALSE(back.file.points[1].efficiency.has_value());
  EXPECT_EQ(back.file.points[1].reason, "nincs csúcs");
  EXPECT_EQ(back.file.points[0].attenuation, 0.094);
  EXPECT_EQ(back.file.points[0].selfAbsorption, 0.896);
  EXPECT_FALSE(back.file.points[1].selfAbsorption.has_value());
  EXPECT_DOUBLE_EQ(back.file.curve().efficiency(300), c.eff.curve.efficiency(300));

  // A file written before the calibration matrix was recorded reads as one
  // without it.
  nlohmann::json old = nlohmann::json::parse(efficiencyFileJson(f));
  for (nlohmann::json& p : old["points"]) {
    p.erase("attenuation");
    p.erase("selfAbsorption");
  }
  const EfficiencyFileOutcome older = parseEfficiencyFile(old.dump());
  ASSERT_TRUE(older.ok) << older.why;
  EXPECT_FALSE(older.file.points[0].attenuation.has_value());
  EXPECT_FALSE(older.file.points[0].selfAbsorption.has_value());
  EXPECT_EQ(older.file.points[0].residual, 0.3);
}

TEST(EfficiencyFile, RefusesDamagedAndForeignFiles) {
  EfficiencyFile f;
  f.e0 = 300;
  f.coefficients = {-3, -0.7};
  f.covariance = {{1e-4, 0}, {0, 1e-4}};
  f.energyMin = 60;
  f.energyMax = 1100;
  const std::string good = efficiencyFileJson(f);
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {"{\"format\": ", "nem JSON"},
      {"{\"coefficients\": [1]}", "nem Spektrum-hatásfokfájl"},
      {replaced("\"formatVersion\": 1", "\"formatVersion\": 2"), "más programváltozat"},
      {replaced("\"coefficients\"", "\"coefficientz\""), "\"coefficients\""},
      {replaced("\"E0\": 300.0", "\"E0\": \"300\""), "\"E0\" mező nem szám"},
      {replaced("\"covariance\": [", "\"covariance\": [[0.0001], "), "kovarianciamátrix"},
      {replaced("\"E0\": 300.0", "\"E0\": -1"), "E0"},
      // A number beyond a double: the JSON library throws another kind of
      // error for it, which once ended the program.
      {replaced("\"E0\": 300.0", "\"E0\": 1e400"), "nem JSON"},
  };
  ASSERT_TRUE(parseEfficiencyFile(good).ok);
  // The peak-to-total file is read the same way.
  EXPECT_NE(parsePeakToTotalFile("{\"format\": \"spektrum-peak-to-total\", \"thresholdKeV\": 1e999}").why.find("nem JSON"),
            std::string::npos);
  for (const Case& c : cases) {
    const EfficiencyFileOutcome o = parseEfficiencyFile(c.text);
    EXPECT_FALSE(o.ok) << c.text;
    EXPECT_NE(o.why.find(c.says), std::string::npos) << o.why;
  }
}

TEST(Geometry, ContainersAndCompositions) {
  struct Case {
    const char* container;
    const char* composition;
    bool ok;
  } cases[] = {
      {"pillbox:6.0,3.53", "C:72.1,H:6.0,O:21.9", true},
      {"marinelli:11.2,8.69,7.85,6.8", "H:11.2,O:88.8", true},
      {"pillbox:6.0", "C:100", false},                  // one size short
      {"marinelli:11.2,8.69,12,6.8", "C:100", false},   // the well wider than the filling
      {"beaker:1,2", "C:100", false},
      {"pillbox:6,-3", "C:100", false},
      {"pillbox:6,3", "C:72.1,H:6.0", false},           // 78.1 %
      {"pillbox:6,3", "c:100", false},
      {"pillbox:6,3", "C:50,C:50", false},
      {"pillbox:6,3", "Xx:50,O:50", false},             // no such element
      {"pillbox:6,3", "Np:50,O:50", false},             // beyond the attenuation data (H to U)
      {"marinelli:11.2,8.69,7.85,9", "C:100", false},   // the well deeper than the filling
  };
  for (const Case& c : cases) {
    Geometry g;
    const bool ok = parseContainer(c.container, g).empty() && parseComposition(c.composition, g).empty();
    EXPECT_EQ(ok, c.ok) << c.container << " " << c.composition;
  }
}

}  // namespace
}  // namespace spk
