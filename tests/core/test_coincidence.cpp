// Coincidence summing: the factors of a level scheme against hand
// computations, the library's schemes, sum peaks, the peak-to-total curve,
// and the efficiency run that corrects cascade lines and iterates.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/activity/activity.h"
#include "core/activity/efficiency_file.h"
#include "core/activity/efficiency_run.h"
#include "core/activity/peak_to_total.h"
#include "core/efficiency/coincidence.h"
#include "core/peaksearch/sum_peaks.h"
#include "support/activity_spectra.h"

namespace spk {
namespace {

// Efficiencies given as tables: the value at the nearest tabulated energy.
SummingEfficiencies tabled(std::map<double, double> peak, std::map<double, double> total) {
  auto nearest = [](const std::map<double, double>& m, double e) {
    double best = 0, dist = 1e9;
    for (const auto& [k, v] : m)
      if (std::fabs(k - e) < dist) dist = std::fabs(k - e), best = v;
    return best;
  };
  return {[peak, nearest](double e) { return nearest(peak, e); },
          [total, nearest](double e) { return nearest(total, e); }};
}

const Nuclide& builtin(const char* name) {
  const Nuclide* n = builtinNuclideLibrary().find(name);
  EXPECT_NE(n, nullptr) << name;
  return *n;
}

// Co-60: 2505.7 keV fed in 99.87 % of the decays, 1332.5 keV in 0.13 %; the
// 1173.2 keV line loses what its partner 1332.5 keV leaves in the detector,
// the 1332.5 keV line what 1173.2 keV leaves when it came that way:
//   C(1173) = 1 - eps_t(1332)/(1 + a2),
//   C(1332) = 1 - 0.9987 eps_t(1173)/(1 + a1)    (a the conversion coefficients).
TEST(CoincidenceFactor, CobaltTwoStepCascadeAsComputedByHand) {
  const Nuclide& co = builtin("Co-60");
  const double a1 = 1.68e-4, a2 = 1.28e-4;
  struct Case {
    double peak1173, peak1332, total1173, total1332;
  };
  for (const Case c : {Case{0.02, 0.018, 0.10, 0.095}, Case{0.05, 0.045, 0.30, 0.28}, Case{0.001, 0.001, 0.0, 0.0},
                       Case{0.03, 0.03, 0.5, 0.2}}) {
    const SummingEfficiencies eff =
        tabled({{1173.2, c.peak1173}, {1332.5, c.peak1332}}, {{1173.2, c.total1173}, {1332.5, c.total1332}});
    const CoincidenceFactor f1 = coincidenceFactor(co, 1173.228, eff);
    const CoincidenceFactor f2 = coincidenceFactor(co, 1332.492, eff);
    ASSERT_TRUE(f1.ok) << f1.why;
    ASSERT_TRUE(f2.ok) << f2.why;
    EXPECT_NEAR(f1.factor, 1 - c.total1332 / (1 + a2), 1e-12);
    EXPECT_NEAR(f2.factor, 1 - 0.9987 * c.total1173 / (1 + a1), 1e-12);
    EXPECT_NEAR(f1.factorUnc, kCoincidenceRelUnc * (1 - f1.factor), 1e-12);
  }
}

// Na-22: 90.30 % of the decays reach 1274.5 keV by beta+, whose two
// annihilation photons fly apart (one at most is seen):
//   C(1274.5) = 1 - 2 * 90.30/99.944 * eps_t(511).
TEST(CoincidenceFactor, SodiumLosesToTheAnnihilationPhotons) {
  const SummingEfficiencies eff = tabled({{511, 0.05}, {1274.5, 0.02}}, {{511, 0.12}, {1274.5, 0.1}});
  const CoincidenceFactor f = coincidenceFactor(builtin("Na-22"), 1274.537, eff);
  ASSERT_TRUE(f.ok) << f.why;
  EXPECT_NEAR(f.factor, 1 - 2 * 90.30 / 99.944 * 0.12, 1e-12);
}

// Summing-in: a crossover gains from the cascade parallel to it,
//   C(cross) = 1 + b1 eps_p(E1) eps_p(E2) / (b3 eps_p(E3)),
// and the cascade's lines lose to each other.
TEST(CoincidenceFactor, CrossoverGainsFromTheParallelCascade) {
  const NuclideLibraryOutcome lib = parseNuclideLibrary(
      "nuclide Xx-100 1 0 d test\n"
      "  line 300 60 1 g cascade\n  line 200 60 1 g cascade\n  line 500 40 1 g cascade\n"
      "  scheme test scheme\n  level g 0 0\n  level b 200 0\n  level a 500 100\n"
      "  gamma 300 a b 60 0\n  gamma 200 b g 60 0\n  gamma 500 a g 40 0\n");
  ASSERT_TRUE(lib.ok) << lib.why;
  const Nuclide& n = lib.library.nuclides[0];
  const SummingEfficiencies eff = tabled({{200, 0.05}, {300, 0.04}, {500, 0.03}}, {{200, 0.2}, {300, 0.15}, {500, 0.12}});
  const CoincidenceFactor cross = coincidenceFactor(n, 500, eff);
  ASSERT_TRUE(cross.ok) << cross.why;
  EXPECT_NEAR(cross.factor, 1 + 0.6 * 0.04 * 0.05 / (0.4 * 0.03), 1e-12);
  EXPECT_GT(cross.factor, 1);
  EXPECT_NEAR(coincidenceFactor(n, 300, eff).factor, 1 - 0.2, 1e-12);
  EXPECT_NEAR(coincidenceFactor(n, 200, eff).factor, 1 - 0.15, 1e-12);
}

// K X-rays of an electron capture and of a conversion count as partners.
TEST(CoincidenceFactor, XRaysOfCaptureAndConversionAreSeen) {
  const NuclideLibraryOutcome lib = parseNuclideLibrary(
      "nuclide Xx-101 1 0 d test\n  line 100 50 1 g cascade\n"
      "  scheme test scheme\n  level g 0 0\n  level a 100 100 kx=70@30\n"
      "  gamma 100 a g 50 1.0 kx=40@30\n");
  ASSERT_TRUE(lib.ok) << lib.why;
  const SummingEfficiencies eff = tabled({{30, 0.1}, {100, 0.08}}, {{30, 0.2}, {100, 0.1}});
  const CoincidenceFactor f = coincidenceFactor(lib.library.nuclides[0], 100, eff);
  ASSERT_TRUE(f.ok) << f.why;
  EXPECT_NEAR(f.factor, 1 - 0.7 * 0.2, 1e-12);  // the line's own conversion X-ray is not its partner
}

TEST(CoincidenceFactor, NuclideWithoutSchemeGetsNoFactorAndSaysSo) {
  const SummingEfficiencies eff = tabled({{100, 0.05}}, {{100, 0.2}});
  for (const char* name : {"Ac-228", "I-131", "Pb-214"}) {
    const Nuclide& n = builtin(name);
    ASSERT_TRUE(n.scheme.empty()) << name;
    const CoincidenceFactor f = coincidenceFactor(n, n.lines.front().energyKeV, eff);
    EXPECT_FALSE(f.ok) << name;
    EXPECT_EQ(f.factor, 1) << name;
    EXPECT_EQ(f.why, kNoSchemeReason) << name;
  }
  const CoincidenceFactor off = coincidenceFactor(builtin("Co-60"), 826.1, eff);  // a line the scheme leaves out
  EXPECT_FALSE(off.ok);
  EXPECT_EQ(off.factor, 1);
  EXPECT_NE(off.why.find("nincs korrigálva"), std::string::npos) << off.why;
}

// The library's schemes: every cascade line of a nuclide with a scheme is
// one of its transitions, and the scheme, balanced by its feedings, gives
// back the line's emission probability within 5 %.
TEST(DecayScheme, LibrarySchemesHoldTheirLinesAndBalance) {
  int schemes = 0;
  for (const Nuclide& n : builtinNuclideLibrary().nuclides) {
    if (n.scheme.empty()) continue;
    ++schemes;
    EXPECT_FALSE(n.scheme.source.empty()) << n.name;
    double feeding = 0;
    for (const SchemeLevel& l : n.scheme.levels) feeding += l.feeding;
    EXPECT_NEAR(feeding, 100, 3) << n.name;
    // Unit efficiencies for the line alone, none for the rest: the factor is
    // 1 and the model's own emission equals the line's when balanced.
    for (const EmissionLine& l : n.lines) {
      if (!l.cascade) continue;
      const int g = n.scheme.gammaAt(l.energyKeV, 1.0);
      ASSERT_GE(g, 0) << n.name << " " << l.energyKeV;
      const SchemeGamma& x = n.scheme.gammas[static_cast<std::size_t>(g)];
      double out = 0, in = n.scheme.levels[static_cast<std::size_t>(x.from)].feeding;
      for (const SchemeGamma& y : n.scheme.gammas) {
        if (y.from == x.from) out += y.percent * (1 + y.alpha);
        if (y.to == x.from) in += y.percent * (1 + y.alpha);
      }
      EXPECT_NEAR(in / out, 1, 0.05) << n.name << " level of " << l.energyKeV;
    }
  }
  EXPECT_EQ(schemes, 8);  // Na-22, Co-60, Y-88, Ba-133, Cs-134, Eu-152, Bi-214, Tl-208
}

// Transitions of the library's schemes typed a second time from the
// evaluations' ENSDF-format files (intensity per 100 decays, total conversion
// coefficient, the level it leaves), so that a slip in the data file shows.
TEST(DecayScheme, LibraryTransitionsMatchTheEvaluations) {
  struct Case {
    const char* nuclide;
    double energy, percent, alpha, fromKeV;
  };
  for (const Case& c : std::vector<Case>{{"Na-22", 1274.537, 99.94, 6.71e-6, 1274.577},
                                         {"Co-60", 1173.228, 99.85, 1.68e-4, 2505.748},
                                         {"Y-88", 898.042, 93.7, 3.07e-4, 2734.137},
                                         {"Ba-133", 80.9979, 33.31, 1.703, 80.9979},
                                         {"Ba-133", 53.1622, 2.14, 5.66, 437.0113},
                                         {"Cs-134", 604.7200, 97.63, 0.00593, 604.7223},
                                         {"Cs-134", 569.330, 15.368, 0.00936, 1969.921},
                                         {"Eu-152", 121.7817, 28.41, 1.165, 121.7818},
                                         {"Eu-152", 443.965, 2.80, 0.00600, 1529.8073},  // the stronger of two
                                         {"Eu-152", 688.670, 0.841, 0.0434, 810.4474},
                                         {"Bi-214", 1120.287, 14.91, 0.01522, 1729.611},
                                         {"Tl-208", 277.37, 6.6, 0.529, 3475.078},
                                         {"Tl-208", 510.74, 22.5, 0.1019, 3708.451}}) {
    SCOPED_TRACE(std::string(c.nuclide) + " " + std::to_string(c.energy));
    const DecayScheme& s = builtin(c.nuclide).scheme;
    const int g = s.gammaAt(c.energy, 1e-6);
    ASSERT_GE(g, 0);
    const SchemeGamma& x = s.gammas[static_cast<std::size_t>(g)];
    EXPECT_DOUBLE_EQ(x.percent, c.percent);
    EXPECT_DOUBLE_EQ(x.alpha, c.alpha);
    EXPECT_DOUBLE_EQ(s.levels[static_cast<std::size_t>(x.from)].energyKeV, c.fromKeV);
  }
}

// The K X-ray yields of the levels (capture) and transitions (conversion)
// add up to the K X-rays the evaluations give per 100 decays (Cs 118.9,
// Sm 73.3, Pb 6.97); Tl-208's scheme leaves weak converted transitions out.
TEST(DecayScheme, KXraysAddUpToTheEvaluations) {
  struct Case {
    const char* nuclide;
    double evaluated, relTol;
  };
  for (const Case& c : {Case{"Ba-133", 118.89, 0.01}, Case{"Eu-152", 73.32, 0.01}, Case{"Tl-208", 6.973, 0.04}}) {
    const DecayScheme& s = builtin(c.nuclide).scheme;
    double kx = 0;
    for (const SchemeLevel& l : s.levels) kx += l.feeding * l.kx / 100;
    for (const SchemeGamma& g : s.gammas) kx += g.percent * (1 + g.alpha) * g.kx / 100;
    EXPECT_NEAR(kx / c.evaluated, 1, c.relTol) << c.nuclide << " " << kx;
  }
}

TEST(DecayScheme, DamagedRecordsAreRefusedNamingTheLine) {
  const std::string head = "nuclide Xx-1 2 0.5 h src\n";
  struct Case {
    std::string text, why;
  };
  for (const Case& c : std::vector<Case>{
           {head + "level a 10 100\n", "2. sor: a level rekord előtt nincs scheme rekord"},
           {head + "scheme s\nlevel g 0 0\ngamma 10 a g 5 0\n", "4. sor: ismeretlen szint: a"},
           {head + "scheme s\nlevel g 0 0\nlevel a 100 100\ngamma 90 a g 5 0\n",
            "5. sor: az átmenet energiája nem a szintek különbsége: 90"},
           {head + "scheme s\nlevel g 0 0\nlevel a 100 100\ngamma 100 g a 5 0\n",
            "5. sor: az átmenet nem lefelé vezet: g -> a"},
           {head + "scheme s\nlevel g 0 0\nlevel g 5 0\n", "4. sor: a szint már szerepelt: g"},
           {head + "scheme s\nlevel a 100 10 bplus=20\n", "3. sor: a béta+ hányad nagyobb a szint betáplálásánál: bplus=20"},
           {head + "scheme s\nlevel a 100 10 kx=5\n", "3. sor: a kx= jelző alakja: kx=SZÁZALÉK@ENERGIA"},
           {head + "scheme s\nscheme t\n", "3. sor: a nuklidnak már van bomlási sémája: Xx-1"},
       }) {
    const NuclideLibraryOutcome out = parseNuclideLibrary(c.text);
    EXPECT_FALSE(out.ok) << c.text;
    EXPECT_EQ(out.why, c.why) << c.text;
  }
}

TEST(SumPeaks, CascadeAndAnnihilationSumsOfTheLibrary) {
  struct Case {
    const char* nuclide;
    double energy;
  };
  for (const Case c : {Case{"Co-60", 2505.72}, Case{"Na-22", 1785.54}, Case{"Cs-134", 1400.59}}) {
    const std::vector<SumPeak> sums = sumPeaksOf(builtin(c.nuclide), kSumPeakMinStrength);
    bool found = false;
    for (const SumPeak& s : sums) found = found || std::fabs(s.energyKeV - c.energy) < 0.1;
    EXPECT_TRUE(found) << c.nuclide;
    // A sum never sits on a transition of the scheme itself (1365.2 = 569.3 + 795.9 is a line).
    for (const SumPeak& s : sums) EXPECT_LT(builtin(c.nuclide).scheme.gammaAt(s.energyKeV, 1.0), 0) << s.parts;
  }
  const NuclideLibrary& lib = builtinNuclideLibrary();
  const auto co = sumPeakAt(lib, {"Cs-137", "Co-60"}, 2505.4, 1.5);
  ASSERT_TRUE(co.has_value());
  EXPECT_EQ(sumPeakName(co->nuclide), "Co-60 (sum)");
  EXPECT_EQ(co->sum.parts, "1173.2+1332.5");
  // Only a nuclide the list shows makes sum peaks; none without a scheme.
  EXPECT_FALSE(sumPeakAt(lib, {"Cs-137"}, 2505.4, 1.5).has_value());
  EXPECT_FALSE(sumPeakAt(lib, {"Ac-228"}, 1880.0, 5).has_value());
}

TEST(PeakToTotal, CurveThroughPointsIsCappedAndExtended) {
  std::vector<PeakToTotalPoint> pts;
  // P/T = 0.3 (E/600)^-0.5, exactly.
  for (double e : {100.0, 300.0, 600.0, 1100.0}) pts.push_back({"X", e, 0.3 * std::pow(e / 600, -0.5), 0.005, 0, 0});
  const PeakToTotalCurve c = fitPeakToTotal(pts);
  ASSERT_TRUE(c.ok) << c.why;
  for (double e : {150.0, 800.0}) EXPECT_NEAR(c.at(e), 0.3 * std::pow(e / 600, -0.5), 1e-6) << e;
  EXPECT_NEAR(c.at(2200), 0.3 * std::pow(2200 / 600.0, -0.5), 1e-4);  // beyond: the end's slope
  EXPECT_EQ(c.at(5), 1.0);                                           // never above 1
  EXPECT_FALSE(fitPeakToTotal({pts[0]}).ok);
}

// A point source's spectrum: its peak on a Compton continuum that stops at
// the edge, the room's floor in source and background alike. The ratio is
// the peak over the peak plus the whole continuum (the part below the
// threshold carried flat from above it), the floor taken off.
TEST(PeakToTotal, PointFromASourceSpectrumAsComputedByHand) {
  const test::SyntheticDetector d;
  const double live = 1000, continuum = 30;  // counts per channel up to the edge
  const double edge = 477.3;                 // keV, Cs-137's Compton edge
  MeasuredSpectrum src, bg;
  src.counts = test::syntheticCounts(d, {{"Cs-137", 2000}}, live, 0);
  bg.counts = test::syntheticCounts(d, {}, live, 0);
  for (std::size_t ch = 1; ch < src.counts.size(); ++ch)
    if (d.bb + d.aa * static_cast<double>(ch) < edge) src.counts[ch] += static_cast<std::int32_t>(continuum);
  src.cal = bg.cal = Calibration{d.aa, d.bb, 0};
  src.cal.widthSlope = bg.cal.widthSlope = static_cast<float>(d.widthSlope);
  src.cal.widthConst = bg.cal.widthConst = static_cast<float>(d.widthConst);
  src.liveTime = bg.liveTime = live;
  const Nuclide& cs = builtin("Cs-137");
  const PeakToTotalOutcome p = measurePeakToTotal(cs, src, bg, kDefaultPeakToTotalThresholdKeV);
  ASSERT_TRUE(p.ok) << p.why;
  const double peak = 2000 * 0.8499 * d.efficiency(661.659) * live;
  const double total = peak + continuum * edge / d.aa;
  EXPECT_NEAR(p.point.peakCounts, peak, 3 * std::sqrt(peak));
  EXPECT_NEAR(p.point.ratio, peak / total, 0.01 * peak / total);
  EXPECT_NEAR(p.point.energyKeV, 661.659, 1e-9);
  EXPECT_GT(p.point.ratioUnc, 0);
  EXPECT_TRUE(p.caveat.empty());
  // Without a background the floor counts as continuum: a smaller ratio.
  EXPECT_LT(measurePeakToTotal(cs, src, std::nullopt, 40).point.ratio, p.point.ratio);
  // A source whose X-rays outnumber its gamma line is said to be a poor one.
  MeasuredSpectrum cd = bg;
  cd.counts = test::syntheticCounts(d, {{"Cd-109", 200000}}, live, 0);
  const PeakToTotalOutcome c = measurePeakToTotal(builtin("Cd-109"), cd, bg, 40);
  ASSERT_TRUE(c.ok) << c.why;
  EXPECT_NE(c.caveat.find("röntgensugárzása"), std::string::npos);
  // A spectrum without the line's peak gives no point.
  EXPECT_FALSE(measurePeakToTotal(cs, bg, std::nullopt, 40).ok);
}

// The iteration: a source whose Co-60 and Y-88 peaks lose counts as the
// true efficiency and a peak-to-total curve say; the run fits the curve
// through the lines free of summing, corrects, refits, and settles on the
// true factors, so the corrected cascade points lie on the true curve.
TEST(EfficiencyRun, CascadeLinesCorrectedIterativelyJoinTheCurve) {
  const test::SyntheticDetector d;
  PeakToTotalCurve pt;
  pt.ok = true;
  pt.e0 = 600;
  pt.b = {std::log(0.3), -0.5};
  pt.energyMin = 50;
  pt.energyMax = 2000;
  EfficiencyCurve truth;
  truth.ok = true;
  truth.e0 = 300;
  truth.a = {-3.2, -0.7, -0.2};
  truth.cov = std::vector<std::vector<double>>(3, std::vector<double>(3, 0));
  const SummingEfficiencies trueEff = summingEfficiencies(truth, 10, 3000, pt);
  std::map<double, double> trueFactor;
  for (const char* name : {"Co-60", "Y-88"})
    for (const EmissionLine& l : builtin(name).lines)
      trueFactor[l.energyKeV] = coincidenceFactor(builtin(name), l.energyKeV, trueEff).factor;
  const std::vector<std::pair<std::string, double>> source = {
      {"Am-241", 4000}, {"Co-57", 3000}, {"Ce-139", 2500}, {"Hg-203", 5000}, {"Cs-137", 2000},
      {"Mn-54", 2000},  {"Zn-65", 4000}, {"Co-60", 3000},  {"Y-88", 3000}};
  const double live = 40000;
  EfficiencyRunInput in;
  in.library = &builtinNuclideLibrary();
  in.certificate.reference = {0, 60, ZoneOrigin::Text};
  for (const auto& [n, a] : source) in.certificate.activities.push_back({n, a, 1.0, 0});
  in.source.counts = test::syntheticCountsWith(
      d, source, live, 0,
      [&](double e) {
        const auto it = trueFactor.find(e);
        return d.efficiency(e) * (it == trueFactor.end() ? 1.0 : it->second);
      },
      [](const std::string&, double) { return true; });
  in.source.cal = Calibration{d.aa, d.bb, 0};
  in.source.cal.widthSlope = static_cast<float>(d.widthSlope);
  in.source.cal.widthConst = static_cast<float>(d.widthConst);
  in.source.liveTime = live;
  in.times.start = {0, 60, ZoneOrigin::Text};
  in.times.liveTime = in.times.realTime = live;

  const EfficiencyRun plain = runEfficiency(in);
  ASSERT_TRUE(plain.ok) << plain.why;
  in.peakToTotal = pt;
  const EfficiencyRun run = runEfficiency(in);
  ASSERT_TRUE(run.ok) << run.why;
  EXPECT_TRUE(run.summingConverged);
  EXPECT_GE(run.summingRounds, 2);
  EXPECT_LE(run.summingRounds, 10);
  EXPECT_GT(run.energyMax, plain.energyMax);  // 1836.1 keV of Y-88 joins the curve
  int corrected = 0;
  for (const EfficiencyPointRecord& p : run.points) {
    if (p.nuclide != "Co-60" && p.nuclide != "Y-88") continue;
    ASSERT_TRUE(p.coincidence.has_value()) << p.nuclide << " " << p.energyKeV;
    EXPECT_TRUE(p.used) << p.reason;
    EXPECT_NE(p.reason.find("korrigálva (C = "), std::string::npos) << p.reason;
    EXPECT_NEAR(*p.coincidence, trueFactor[p.energyKeV], 0.01) << p.nuclide << " " << p.energyKeV;
    EXPECT_NEAR(p.efficiency, d.efficiency(p.energyKeV), 2 * p.efficiencyUnc) << p.nuclide << " " << p.energyKeV;
    EXPECT_NEAR(p.apparent / p.efficiency, *p.coincidence, 1e-12);
    ++corrected;
  }
  EXPECT_EQ(corrected, 4);
  // Without the correction the same lines stay out of the curve.
  for (const EfficiencyPointRecord& p : plain.points)
    if (p.nuclide == "Co-60") {
      EXPECT_FALSE(p.used);
      EXPECT_FALSE(p.coincidence.has_value());
    }

  // The activities: Co-60 of a sample counted the same way comes back whole.
  ActivityRunInput a;
  a.library = &builtinNuclideLibrary();
  a.nuclides = {"Co-60"};
  a.curve = run.curve;
  a.energyMin = run.energyMin;
  a.energyMax = run.energyMax;
  a.peakToTotal = pt;
  a.sample.counts = test::syntheticCountsWith(
      d, {{"Co-60", 500}}, live, 0,
      [&](double e) { return d.efficiency(e) * trueFactor[e]; }, [](const std::string&, double) { return true; });
  a.sample.cal = in.source.cal;
  a.sample.liveTime = live;
  a.times = in.times;
  const ActivityRun act = runActivity(a);
  ASSERT_TRUE(act.ok) << act.why;
  const NuclideActivity& co = act.nuclides[0];
  ASSERT_TRUE(co.evaluated) << co.why;
  EXPECT_NEAR(co.activity, 500, 2 * co.activityUnc);
  for (const ActivityLine& l : co.lines) {
    ASSERT_TRUE(l.coincidence.has_value());
    EXPECT_NEAR(*l.coincidence, trueFactor[l.energyKeV], 0.01);
  }
  a.peakToTotal.reset();
  const ActivityRun uncorrected = runActivity(a);
  ASSERT_TRUE(uncorrected.ok);
  EXPECT_LT(uncorrected.nuclides[0].activity, co.activity);
  EXPECT_FALSE(uncorrected.nuclides[0].lines[0].coincidence.has_value());
}

TEST(EfficiencyFile, FactorsAndPeakToTotalWrittenAndReadBack) {
  EfficiencyFile f;
  f.program = "test";
  f.e0 = 300;
  f.coefficients = {-3, -0.7};
  f.covariance = {{1e-4, 0}, {0, 1e-4}};
  f.energyMin = 60;
  f.energyMax = 1800;
  f.points.push_back({"Co-60", 1173.2, 0.01, 0.0002, true, "koincidencia-összegződés korrigálva (C = 0.9)", 0.1, std::nullopt, std::nullopt, 0.9, 0.01});
  f.points.push_back({"Cs-137", 661.7, 0.02, 0.0003, true, "", 0.2, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  PeakToTotalCurve pt;
  pt.ok = true;
  pt.e0 = 500;
  pt.b = {-1.2, -0.5};
  pt.energyMin = 59.5;
  pt.energyMax = 1115.5;
  pt.points.push_back({"Cs-137", 661.7, 0.25, 0.01, 1000, 4000});
  f.peakToTotal = pt;
  const EfficiencyFileOutcome back = parseEfficiencyFile(efficiencyFileJson(f));
  ASSERT_TRUE(back.ok) << back.why;
  ASSERT_EQ(back.file.points.size(), 2u);
  EXPECT_EQ(back.file.points[0].coincidence, 0.9);
  EXPECT_EQ(back.file.points[0].coincidenceUnc, 0.01);
  EXPECT_FALSE(back.file.points[1].coincidence.has_value());
  ASSERT_TRUE(back.file.peakToTotal.has_value());
  EXPECT_EQ(back.file.peakToTotal->b, pt.b);
  EXPECT_NEAR(back.file.peakToTotal->at(800), pt.at(800), 1e-15);
  // A file without the curve (written before the corrections) still reads.
  f.peakToTotal.reset();
  const EfficiencyFileOutcome old = parseEfficiencyFile(efficiencyFileJson(f));
  ASSERT_TRUE(old.ok) << old.why;
  EXPECT_FALSE(old.file.peakToTotal.has_value());

  PeakToTotalFile p;
  p.program = "test";
  p.thresholdKeV = 40;
  p.curve = pt;
  p.spectra = {"Cs137.spe"};
  const PeakToTotalFileOutcome pb = parsePeakToTotalFile(peakToTotalFileJson(p));
  ASSERT_TRUE(pb.ok) << pb.why;
  EXPECT_EQ(pb.file.spectra, p.spectra);
  EXPECT_EQ(pb.file.thresholdKeV, 40);
  EXPECT_FALSE(parsePeakToTotalFile("{\"format\": \"spektrum-efficiency\"}").ok);
  EXPECT_FALSE(parsePeakToTotalFile("not json").ok);
}

}  // namespace
}  // namespace spk
