// A peak two nuclides share: K-40 1460.8 keV with Ac-228 1459.1 keV, Ra-226
// 186.2 keV with U-235 185.7 keV. Noise-free spectra at known activities under
// a flat efficiency; the partner's counts come off the shared peak when its
// other lines are there, and the line is left unused when they are not.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/activity/activity.h"
#include "core/activity/interference.h"
#include "core/activity/nuclide_lines.h"
#include "core/nuclide/decay.h"
#include "support/activity_spectra.h"

namespace spk {
namespace {

using test::SyntheticDetector;

constexpr double kLive = 20000;
constexpr double kEff = 0.02;  // flat, known to 2 %

EfficiencyCurve flatCurve() {
  EfficiencyCurve c;
  c.ok = true;
  c.e0 = 300;
  c.a = {std::log(kEff)};
  c.cov = {{0.02 * 0.02}};
  return c;
}

// Which lines a spectrum carries: every line of the named nuclides, less the
// (nuclide, energy) pairs left out.
struct Omit {
  std::set<std::pair<std::string, double>> lines;
  bool operator()(const std::string& n, double e) const {
    for (const auto& [name, energy] : lines)
      if (name == n && std::fabs(energy - e) < 0.5) return false;
    return true;
  }
};

ActivityRunInput inputFor(const SyntheticDetector& d, const std::vector<std::pair<std::string, double>>& activities,
                          const Omit& omit, const std::vector<std::string>& nuclides, double eMin = 50,
                          double eMax = 2000) {
  ActivityRunInput in;
  in.library = &builtinNuclideLibrary();
  in.nuclides = nuclides;
  in.curve = flatCurve();
  in.energyMin = eMin;
  in.energyMax = eMax;
  in.sample.counts = test::syntheticCountsWith(d, activities, kLive, 0, [](double) { return kEff; }, omit);
  in.sample.cal = Calibration{d.aa, d.bb, 0};
  in.sample.cal.widthSlope = static_cast<float>(d.widthSlope);
  in.sample.cal.widthConst = static_cast<float>(d.widthConst);
  in.sample.liveTime = kLive;
  in.times.start = {0, 60, ZoneOrigin::Text};
  in.times.liveTime = in.times.realTime = kLive;
  return in;
}

const NuclideActivity& nuclideOf(const ActivityRun& run, const std::string& name) {
  for (const NuclideActivity& n : run.nuclides)
    if (n.nuclide == name) return n;
  throw std::runtime_error("no " + name);
}

const ActivityLine& lineOf(const NuclideActivity& n, double energy) {
  for (const ActivityLine& l : n.lines)
    if (std::fabs(l.energyKeV - energy) < 0.5) return l;
  throw std::runtime_error("no line at " + std::to_string(energy));
}

// Counts a nuclide's line puts in the spectrum (as the generator makes them).
double trueCounts(const std::string& nuclide, double activity, double energy) {
  const Nuclide* n = builtinNuclideLibrary().find(nuclide);
  const DecayCorrection f = decayCorrection(n->halfLife, n->halfLifeUnc, 0, kLive);
  return activity * f.combined * n->lineAt(energy, 0.01)->percent / 100 * kEff * kLive;
}

// A short-lived daughter in equilibrium keeps its activity through the
// counting: the generator's activity at the start that gives it.
double steady(const std::string& nuclide, double activity) {
  const Nuclide* n = builtinNuclideLibrary().find(nuclide);
  return activity / decayCorrection(n->halfLife, n->halfLifeUnc, 0, kLive).combined;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr double kK40 = 100, kAc228 = 300;

TEST(Interference, K40GetsTheDoubletLessAc228FromIts911And969KeVLines) {
  const SyntheticDetector d;
  const ActivityRun run = runActivity(inputFor(d, {{"K-40", kK40}, {"Ac-228", kAc228}}, {}, {"K-40", "Ac-228"}));
  ASSERT_TRUE(run.ok) << run.why;
  const NuclideActivity& k = nuclideOf(run, "K-40");
  ASSERT_TRUE(k.evaluated) << k.why;
  EXPECT_NEAR(k.activity, kK40, k.activityUnc);
  const ActivityLine& l = lineOf(k, 1460.82);
  EXPECT_TRUE(l.used);
  EXPECT_TRUE(has(l.reason, "Ac-228 1459.138 keV")) << l.reason;
  EXPECT_TRUE(has(l.reason, "levonva")) << l.reason;
  EXPECT_TRUE(has(l.reason, "911.204") && has(l.reason, "968.971")) << l.reason;
  // The area is K-40's own, and the doublet's whole area would be far off it.
  const double own = trueCounts("K-40", kK40, 1460.82);
  const double ac = trueCounts("Ac-228", kAc228, 1459.138);
  EXPECT_NEAR(l.area, own, l.areaUnc);
  EXPECT_GT(ac, 4 * l.areaUnc);
  // The subtraction's uncertainty is in the area's: more than counting alone.
  EXPECT_GT(l.areaUnc, std::sqrt(own + ac));

  // Ac-228 has its own lines; its 1459.1 keV line cannot be split (K-40 has
  // no other line) and is not used, with the reason.
  const NuclideActivity& ac228 = nuclideOf(run, "Ac-228");
  ASSERT_TRUE(ac228.evaluated) << ac228.why;
  EXPECT_NEAR(ac228.activity, kAc228, 2 * ac228.activityUnc);
  const ActivityLine& al = lineOf(ac228, 1459.138);
  EXPECT_FALSE(al.used);
  EXPECT_TRUE(has(al.reason, "K-40") && has(al.reason, "nem becsülhető")) << al.reason;
}

// Ac-228's other lines outside the curve's range: Ac-228 cannot be
// estimated, and the doublet is given to neither nuclide.
TEST(Interference, WithoutTheOtherLinesInRangeTheSharedLineIsUnused) {
  const SyntheticDetector d;
  const ActivityRun run =
      runActivity(inputFor(d, {{"K-40", kK40}, {"Ac-228", kAc228}}, {}, {"K-40", "Ac-228"}, 1400, 1550));
  const NuclideActivity& k = nuclideOf(run, "K-40");
  EXPECT_FALSE(k.evaluated);
  EXPECT_TRUE(has(k.why, "közös csúcs")) << k.why;
  const ActivityLine& l = lineOf(k, 1460.82);
  EXPECT_FALSE(l.used);
  EXPECT_TRUE(has(l.reason, "Ac-228") && has(l.reason, "nem használható")) << l.reason;
  EXPECT_FALSE(lineOf(nuclideOf(run, "Ac-228"), 1459.138).used);
}

// A partner judged by its own lines, which are in range and not detected, is
// taken as absent where what it could hide is small beside the peak's
// uncertainty: potassium without thorium keeps its line, nothing subtracted.
// Where the partner stands in through another nuclide (Ra-226 through its
// daughters), its stand-in's absence proves nothing and the line stays unused
// (Ra226WithoutPa234mLeavesThe186KeVLineUnused).
TEST(Interference, APartnerWhoseOwnLinesAreAbsentIsTakenAsAbsent) {
  const SyntheticDetector d;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> sample;
    std::string nuclide, partner;
    double energy;
  };
  const std::vector<Case> cases = {
      {"K-40 without thorium", {{"K-40", kK40}}, "K-40", "Ac-228", 1460.82},
      {"Ba-133 without Tl-208", {{"Ba-133", 200}}, "Ba-133", "Tl-208", 276.3989},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ActivityRun run = runActivity(inputFor(d, c.sample, {}, {c.nuclide, c.partner}));
    ASSERT_TRUE(run.ok) << run.why;
    const NuclideActivity& n = nuclideOf(run, c.nuclide);
    ASSERT_TRUE(n.evaluated) << n.why;
    EXPECT_NEAR(n.activity, c.sample[0].second, 2 * n.activityUnc);
    const ActivityLine& l = lineOf(n, c.energy);
    EXPECT_TRUE(l.used) << l.reason;
    EXPECT_TRUE(has(l.reason, c.partner) && has(l.reason, "nullának véve")) << l.reason;
    EXPECT_NEAR(l.area, trueCounts(c.nuclide, c.sample[0].second, c.energy), 2 * l.areaUnc);
  }
}

// A peak at 511 keV is the annihilation peak's as much as Tl-208's 510.8 keV
// line: it cannot estimate Tl-208 for Ba-133's 276.4 keV line, which is left
// unused when Tl-208's other lines are not in the curve's range.
TEST(Interference, TheAnnihilationPeakEstimatesNothing) {
  const SyntheticDetector d;
  const ActivityRun run =
      runActivity(inputFor(d, {{"Ba-133", 200}, {"Tl-208", 2000}}, {}, {"Ba-133", "Tl-208"}, 50, 570));
  const NuclideActivity& ba = nuclideOf(run, "Ba-133");
  ASSERT_TRUE(ba.evaluated) << ba.why;
  const ActivityLine& l = lineOf(ba, 276.3989);
  EXPECT_FALSE(l.used);
  EXPECT_TRUE(has(l.reason, "Tl-208") && has(l.reason, "nem becsülhető")) << l.reason;
  EXPECT_NEAR(ba.activity, 200, 2 * ba.activityUnc);
}

// Ra-226 and U-235 at 186 keV: U-235 from U-238's Pa-234m 1001 keV line by the
// natural ratio for Ra-226; Ra-226 from Pb-214/Bi-214 for U-235.
TEST(Interference, Ra226AndU235SplitTheir186KeVPeak) {
  const SyntheticDetector d;
  constexpr double ra = 40, u238 = 100, u235 = u238 * kNaturalU235PerU238;
  const std::vector<std::pair<std::string, double>> sample = {
      {"Ra-226", ra},
      {"Pb-214", steady("Pb-214", ra)},
      {"Bi-214", steady("Bi-214", ra)},
      {"Pa-234m", steady("Pa-234m", u238)},
      {"U-235", u235}};
  const ActivityRun run = runActivity(inputFor(d, sample, {}, {"Ra-226", "U-235"}));
  ASSERT_TRUE(run.ok) << run.why;
  const NuclideActivity& r = nuclideOf(run, "Ra-226");
  ASSERT_TRUE(r.evaluated) << r.why;
  EXPECT_NEAR(r.activity, ra, r.activityUnc);
  const ActivityLine& rl = lineOf(r, 186.211);
  EXPECT_TRUE(rl.used);
  EXPECT_TRUE(has(rl.reason, "U-235 185.72 keV") && has(rl.reason, "Pa-234m") && has(rl.reason, "természetes"))
      << rl.reason;
  // Given whole to Ra-226, the peak would be well off.
  EXPECT_GT(trueCounts("U-235", u235, 185.72), 4 * rl.areaUnc);

  const NuclideActivity& u = nuclideOf(run, "U-235");
  ASSERT_TRUE(u.evaluated) << u.why;
  EXPECT_NEAR(u.activity, u235, 2 * u.activityUnc);
  const ActivityLine& ul = lineOf(u, 185.72);
  EXPECT_TRUE(ul.used);
  EXPECT_TRUE(has(ul.reason, "Ra-226") && has(ul.reason, "egyensúly")) << ul.reason;
  EXPECT_NEAR(ul.area, trueCounts("U-235", u235, 185.72), ul.areaUnc);
}

TEST(Interference, Ra226WithoutPa234mLeavesThe186KeVLineUnused) {
  const SyntheticDetector d;
  constexpr double ra = 40, u235 = 100 * kNaturalU235PerU238;
  // No Pa-234m (nor Pb-214/Bi-214): neither partner can be estimated.
  const ActivityRun run = runActivity(inputFor(d, {{"Ra-226", ra}, {"U-235", u235}}, {}, {"Ra-226", "U-235"}));
  const NuclideActivity& r = nuclideOf(run, "Ra-226");
  EXPECT_FALSE(r.evaluated);
  const ActivityLine& rl = lineOf(r, 186.211);
  EXPECT_FALSE(rl.used);
  EXPECT_TRUE(has(rl.reason, "U-235") && has(rl.reason, "Pa-234m") && has(rl.reason, "nem használható")) << rl.reason;
  // U-235 keeps its clean lines; its share of the peak is not used.
  const NuclideActivity& u = nuclideOf(run, "U-235");
  ASSERT_TRUE(u.evaluated) << u.why;
  EXPECT_FALSE(lineOf(u, 185.72).used);
  EXPECT_TRUE(lineOf(u, 143.767).used);
  EXPECT_NEAR(u.activity, u235, 2 * u.activityUnc);
}

// A nuclide without a shared line: the line's own fit and the chain's
// formula, exactly. K-40 asked for alone (Ac-228 taken as absent, and its
// reason says so) in a sample without thorium: its line whole, as before
// Ac-228's 1459.1 keV line was in the library.
TEST(Interference, LinesWithoutAPartnerAreMeasuredAsBefore) {
  const SyntheticDetector d;
  {
    const ActivityRunInput in = inputFor(d, {{"Cs-137", 50}, {"Ac-228", kAc228}}, {}, {"Cs-137"});
    const ActivityRun run = runActivity(in);
    ASSERT_TRUE(run.ok) << run.why;
    const LinePeak p =
        fitLinePeak(in.sample.view(), in.sample.cal, 661.657, libraryLineEnergies(builtinNuclideLibrary()));
    ASSERT_TRUE(p.ok);
    const ActivityLine& l = lineOf(run.nuclides.at(0), 661.657);
    EXPECT_TRUE(l.used);
    EXPECT_EQ(l.reason, "");
    // The same fit (to the minimiser's last bits).
    EXPECT_NEAR(l.area, p.area, 1e-9 * p.area);
    EXPECT_NEAR(l.areaUnc, p.areaUnc, 1e-9 * p.areaUnc);
    const Nuclide* cs = builtinNuclideLibrary().find("Cs-137");
    const DecayCorrection f = decayCorrection(cs->halfLife, cs->halfLifeUnc, 0, kLive);
    const double expected = p.area / kLive / (kEff * cs->lineAt(661.657, 0.01)->percent / 100 * f.combined);
    EXPECT_NEAR(run.nuclides[0].activity, expected, 1e-9 * expected);
  }
  {
    const ActivityRunInput in = inputFor(d, {{"K-40", kK40}}, {}, {"K-40"});
    const ActivityRun run = runActivity(in);
    ASSERT_TRUE(run.ok) << run.why;
    const ActivityLine& l = lineOf(run.nuclides.at(0), 1460.82);
    EXPECT_TRUE(l.used);
    // Not silently: the reason says Ac-228 was taken as absent.
    EXPECT_TRUE(has(l.reason, "Ac-228 1459.138 keV") && has(l.reason, "nincs levonva")) << l.reason;
    EXPECT_NEAR(l.area, trueCounts("K-40", kK40, 1460.82), l.areaUnc);
    EXPECT_LT(l.areaUnc, 1.2 * std::sqrt(l.area + 12 * d.floor));  // counting alone
    EXPECT_NEAR(run.nuclides[0].activity, kK40, run.nuclides[0].activityUnc);
  }
}

}  // namespace
}  // namespace spk
