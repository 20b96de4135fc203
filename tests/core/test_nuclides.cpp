// The nuclide library: the data built into the program against the evaluated
// values, the consistency of its flags, the reader's refusals naming the
// line, and the decay arithmetic against cases worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/nuclide/decay.h"
#include "core/nuclide/nuclide_library.h"

namespace spk {
namespace {

namespace fs = std::filesystem;

TEST(NuclideLibrary, BuiltInDataIsSound) {
  const NuclideLibraryOutcome r = parseNuclideLibrary(builtinNuclideText());
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_EQ(r.library.nuclides.size(), builtinNuclideLibrary().nuclides.size());
  for (const Nuclide& n : r.library.nuclides) {
    SCOPED_TRACE(n.name);
    EXPECT_FALSE(n.source.empty());
    EXPECT_TRUE(n.source.rfind("DDEP ", 0) == 0 || n.source.rfind("ENSDF ", 0) == 0) << n.source;
    EXPECT_FALSE(n.lines.empty());
    EXPECT_GT(n.halfLifeUnc, 0);
    EXPECT_LT(n.halfLifeUnc, n.halfLife * 0.05);
    for (const EmissionLine& l : n.lines) EXPECT_LT(l.percentUnc, l.percent);
  }
}

// Every nuclide the lab work needs: the natural series, fallout, and the
// nuclides of the two IAEA 2002 certificates.
TEST(NuclideLibrary, HoldsTheNuclidesOfTheSeriesAndTheCertificates) {
  const std::vector<std::string> needed = {
      "Th-234", "Pa-234m", "Ra-226", "Pb-214", "Bi-214", "Pb-210", "U-235",  "Ac-228",
      "Pb-212", "Bi-212",  "Tl-208", "K-40",   "Be-7",   "Cs-134", "Cs-137", "I-131",
      "Co-60",  "Am-241",  "Cd-109", "Ce-139", "Co-57",  "Hg-203", "Mn-54",  "Sn-113",
      "In-113m", "Y-88",   "Zn-65",  "Ba-133", "Eu-152", "Cr-51",  "Na-22"};
  for (const std::string& name : needed) EXPECT_NE(builtinNuclideLibrary().find(name), nullptr) << name;
}

// Values of the evaluations (DDEP recommended data; ENSDF where the library
// says so), typed here a second time from the tables, so that a slip in the
// data file shows. Half-life in its unit, line energy, photons per 100 decays.
struct Evaluated {
  const char* nuclide;
  double halfLife;
  double unit;  // seconds
  double energy, percent, percentUnc;
};

constexpr double kD = 86400, kA = kSecondsPerYear, kMin = 60;

// Checked against the evaluations' own files: Bi-214's half-life is DDEP
// 2007's 19.8(1) min, Tl-208's 2614.5 keV line DDEP 2011's 99.755 %, Y-88's
// 1836.1 keV line and half-life DDEP 2015's (KRI) 1836.070 keV, 99.346(25) %,
// 106.63(5) d, Cs-134's 604.7 keV line DDEP 2012's 604.7200 keV, 97.63(8) %.
TEST(NuclideLibrary, ValuesMatchTheEvaluations) {
  const Evaluated table[] = {
      {"Cs-137", 30.05, kA, 661.659, 84.99, 0.20},    {"Co-60", 1925.28, kD, 1332.492, 99.9826, 0.0006},
      {"Am-241", 432.6, kA, 59.5409, 35.92, 0.17},    {"Mn-54", 312.19, kD, 834.855, 99.9752, 0.0005},
      {"Co-57", 271.81, kD, 122.06079, 85.49, 0.14},  {"Cd-109", 461.9, kD, 88.0341, 3.66, 0.05},
      {"Eu-152", 13.522, kA, 1408.013, 20.85, 0.08},  {"Ba-133", 10.539, kA, 356.0129, 62.05, 0.19},
      {"Ra-226", 1600, kA, 186.211, 3.555, 0.019},    {"Bi-214", 19.8, kMin, 609.312, 45.49, 0.19},
      {"Tl-208", 3.058, kMin, 2614.511, 99.755, 0.004}, {"K-40", 1.248e9, kA, 1460.820, 10.66, 0.17},
      {"Pb-210", 22.20, kA, 46.539, 4.252, 0.040},    {"U-235", 7.038e8, kA, 185.720, 57.0, 0.3},
      {"Y-88", 106.63, kD, 1836.070, 99.346, 0.025},   {"Cs-134", 2.0644, kA, 604.7200, 97.63, 0.08},
  };
  for (const Evaluated& e : table) {
    SCOPED_TRACE(e.nuclide);
    const Nuclide* n = builtinNuclideLibrary().find(e.nuclide);
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->halfLife, e.halfLife * e.unit, e.halfLife * e.unit * 1e-12);
    const EmissionLine* l = n->lineAt(e.energy, 1e-9);
    ASSERT_NE(l, nullptr);
    EXPECT_DOUBLE_EQ(l->percent, e.percent);
    EXPECT_DOUBLE_EQ(l->percentUnc, e.percentUnc);
  }
  // Tl-208 comes from 35.94 % of the Bi-212 decays.
  const Nuclide* tl = builtinNuclideLibrary().find("Tl-208");
  ASSERT_TRUE(tl && tl->branch);
  EXPECT_EQ(tl->branch->parent, "Bi-212");
  EXPECT_DOUBLE_EQ(tl->branch->percent, 35.94);
}

// A "near" flag names a nuclide that has a line within a FWHM (2 keV at most
// for a germanium detector), and that nuclide's line names this one back.
TEST(NuclideLibrary, InterferenceFlagsAreMutualAndTrue) {
  const NuclideLibrary& lib = builtinNuclideLibrary();
  int flags = 0;
  for (const Nuclide& n : lib.nuclides)
    for (const EmissionLine& l : n.lines)
      for (const std::string& other : l.near) {
        SCOPED_TRACE(n.name + " " + std::to_string(l.energyKeV) + " near " + other);
        ++flags;
        const Nuclide* o = lib.find(other);
        ASSERT_NE(o, nullptr);
        const EmissionLine* back = o->lineAt(l.energyKeV, 2.0);
        ASSERT_NE(back, nullptr);
        EXPECT_NE(std::find(back->near.begin(), back->near.end(), n.name), back->near.end());
      }
  EXPECT_GE(flags, 2);  // at least the 186 keV pair of Ra-226 and U-235
  EXPECT_FALSE(lib.find("Ra-226")->lineAt(186.211, 0.01)->near.empty());
}

TEST(NuclideLibrary, CascadeFlagsOfKnownCases) {
  const NuclideLibrary& lib = builtinNuclideLibrary();
  struct Case {
    const char* nuclide;
    double energy;
    bool cascade;
  } cases[] = {{"Co-60", 1173.228, true},  {"Co-60", 1332.492, true}, {"Cs-134", 604.721, true},
               {"Y-88", 898.042, true},    {"Cs-137", 661.659, false}, {"Mn-54", 834.855, false},
               {"Am-241", 59.5409, false}, {"Tl-208", 583.187, true}};
  for (const Case& c : cases) {
    const EmissionLine* l = lib.find(c.nuclide)->lineAt(c.energy, 0.01);
    ASSERT_NE(l, nullptr) << c.nuclide;
    EXPECT_EQ(l->cascade, c.cascade) << c.nuclide << " " << c.energy;
  }
}

TEST(NuclideLibrary, LookupIgnoresLetterCaseAndPicksTheClosestLine) {
  const NuclideLibrary& lib = builtinNuclideLibrary();
  ASSERT_NE(lib.find("pa-234M"), nullptr);
  EXPECT_EQ(lib.find("pa-234M")->name, "Pa-234m");
  EXPECT_EQ(lib.find("Cs-13"), nullptr);
  EXPECT_EQ(lib.find(""), nullptr);
  const Nuclide* th = lib.find("Th-234");
  EXPECT_DOUBLE_EQ(th->lineAt(92.5, 1.0)->energyKeV, 92.38);
  EXPECT_DOUBLE_EQ(th->lineAt(92.7, 1.0)->energyKeV, 92.80);
  EXPECT_EQ(th->lineAt(70, 1.0), nullptr);
}

TEST(NuclideLibrary, ReadsTheFileForm) {
  const NuclideLibraryOutcome r = parseNuclideLibrary(
      "\xEF\xBB\xBF# a lab's own library\r\n"
      "nuclide Xx-1 2 0.5 h  lab 2026   # comment\r\n"
      "  line 100 50 1 g cascade near=Yy-2\r\n"
      "nuclide Yy-2 1 0 a lab\n"
      "  branch Xx-1 10 1\n"
      "  line 100.5 1.5 0.1 x near=Xx-1\n");
  ASSERT_TRUE(r.ok) << r.why;
  ASSERT_EQ(r.library.nuclides.size(), 2u);
  const Nuclide& x = r.library.nuclides[0];
  EXPECT_EQ(x.source, "lab 2026");
  EXPECT_EQ(x.halfLifeText, "2 0.5 h");
  EXPECT_DOUBLE_EQ(x.halfLife, 7200);
  EXPECT_DOUBLE_EQ(x.halfLifeUnc, 1800);
  EXPECT_DOUBLE_EQ(x.decayConstant(), std::log(2.0) / 7200);
  ASSERT_EQ(x.lines.size(), 1u);
  EXPECT_TRUE(x.lines[0].cascade);
  EXPECT_EQ(x.lines[0].kind, LineKind::Gamma);
  const Nuclide& y = r.library.nuclides[1];
  EXPECT_DOUBLE_EQ(y.halfLife, kSecondsPerYear);
  ASSERT_TRUE(y.branch);
  EXPECT_EQ(y.branch->parent, "Xx-1");
  EXPECT_EQ(y.lines[0].kind, LineKind::XRay);
  EXPECT_FALSE(y.lines[0].cascade);
}

// A damaged library is refused whole, with the line and the fault.
TEST(NuclideLibrary, RefusesDamagedTextNamingTheLine) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"line 100 50 1 g\n", "1. sor: a(z) line rekord előtt nincs nuclide rekord"},
      {"nuclide Xx-1 2 0.5 h src\nlines 1 2 3 g\n", "2. sor: ismeretlen rekord: lines"},
      {"nuclide Xx-1 2 0.5 h\n", "1. sor: a nuklid rekordja"},
      {"nuclide Xx1 2 0.5 h src\n", "1. sor: hibás nuklidnév: Xx1"},
      {"nuclide Xx-1 zwei 0.5 h src\n", "1. sor: hibás felezési idő: zwei"},
      {"nuclide Xx-1 0 0.5 h src\n", "1. sor: felezési idő nem pozitív: 0"},
      {"nuclide Xx-1 2 -1 h src\n", "1. sor: a felezési idő bizonytalansága nem lehet negatív: -1"},
      {"nuclide Xx-1 2 0.5 y src\n", "1. sor: ismeretlen időegység: y"},
      {"nuclide Xx-1 2 0.5 h src\n#\nnuclide xx-1 3 0 d src\n", "3. sor: a nuklid már szerepelt: xx-1"},
      {"nuclide Xx-1 2 0.5 h src\nline 100 50 1\n", "2. sor: a vonal rekordja"},
      {"nuclide Xx-1 2 0.5 h src\nline 1OO 50 1 g\n", "2. sor: hibás energia: 1OO"},
      {"nuclide Xx-1 2 0.5 h src\nline 100 250 1 g\n", "2. sor: a kibocsátási valószínűség 200-nál nagyobb"},
      {"nuclide Xx-1 2 0.5 h src\nline 100 50 nan g\n", "2. sor: hibás a valószínűség bizonytalansága: nan"},
      {"nuclide Xx-1 2 0.5 h src\nline 100 50 1 gamma\n", "2. sor: ismeretlen vonalfajta: gamma"},
      {"nuclide Xx-1 2 0.5 h src\nline 100 50 1 g summing\n", "2. sor: ismeretlen jelző: summing"},
      {"nuclide Xx-1 2 0.5 h src\nline 100 50 1 g near=\n", "2. sor: üres név a near= jelzőben"},
      {"nuclide Xx-1 2 0.5 h src\n\nline 100 50 1 g near=Zz-9\n", "3. sor: ismeretlen nuklidra hivatkozik: Zz-9"},
      {"nuclide Xx-1 2 0.5 h src\nbranch Zz-9 10 1\n", "2. sor: ismeretlen nuklidra hivatkozik: Zz-9"},
      {"nuclide Xx-1 2 0.5 h src\nbranch Xx-1 110 1\n", "2. sor: az ágarány 100 %-nál nagyobb"},
      {"nuclide Xx-1 2 0.5 h src\nbranch Xx-1 10 1\nbranch Xx-1 10 1\n", "3. sor: a nuklidnak már van ága"},
      {"# nothing\n\n", "a nuklidkönyvtárban nincs nuklid"},
  };
  for (const Case& c : cases) {
    const NuclideLibraryOutcome r = parseNuclideLibrary(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.why.rfind(c.why, 0), 0u) << c.text << "\n -> " << r.why;
    EXPECT_TRUE(r.library.nuclides.empty());
  }
}

TEST(NuclideLibrary, ReadsAFileAndNamesItInItsFaults) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("spk_nuclides_" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  const std::string good = (dir / "good.txt").string(), bad = (dir / "bad.txt").string();
  std::ofstream(good) << "nuclide Xx-1 2 0.5 h lab\nline 100 50 1 g\n";
  std::ofstream(bad) << "nuclide Xx-1 2 0.5 h lab\nline 100 50 1 q\n";
  const NuclideLibraryOutcome g = readNuclideLibraryFile(good);
  EXPECT_TRUE(g.ok) << g.why;
  const NuclideLibraryOutcome b = readNuclideLibraryFile(bad);
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.why, bad + ", 2. sor: ismeretlen vonalfajta: q (g vagy x)");
  const NuclideLibraryOutcome m = readNuclideLibraryFile((dir / "missing.txt").string());
  EXPECT_FALSE(m.ok);
  EXPECT_FALSE(m.why.empty());
  fs::remove_all(dir);
}

// Worked by hand: two half-lives from the reference to the start, a counting
// time of one half-life, u(T)/T = 1 %.
//   D = 2^-2 = 0.25,                      u(D) = D * 2 ln 2 * 0.01
//   x = ln 2, C = ln 2 / (1 - 1/2) = 2 ln 2,
//   C'(x) = (q - x (1 - q)) / q^2 with q = 1/2: 2 (1 - ln 2),
//   u(C) = x C' * 0.01 = 2 ln 2 (1 - ln 2) * 0.01
//   F = D / C = 1 / (8 ln 2),             u(F) = F |2 ln 2 + (1 - ln 2)| * 0.01
//                                               = F (1 + ln 2) * 0.01
TEST(DecayCorrection, TwoHalfLivesAndOneHalfLifeOfCountingByHand) {
  const double T = 1000, ln2 = std::log(2.0);
  const DecayCorrection d = decayCorrection(T, 0.01 * T, 2 * T, T);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_NEAR(d.decayFactor, 0.25, 1e-15);
  EXPECT_NEAR(d.decayFactorUnc, 0.25 * 2 * ln2 * 0.01, 1e-15);
  EXPECT_NEAR(d.countingFactor, 2 * ln2, 1e-15);
  EXPECT_NEAR(d.countingFactorUnc, 2 * ln2 * (1 - ln2) * 0.01, 1e-15);
  EXPECT_NEAR(d.combined, 1 / (8 * ln2), 1e-15);
  EXPECT_NEAR(d.combinedUnc, (1 + ln2) * 0.01 / (8 * ln2), 1e-15);
}

// The MARIC certificate's Cs-137 (reference 2002-11-01T12:00:00-05:00, i.e.
// 17:00 UTC) measured from 2002-11-22T13:08:39 UTC, real time 245463 s:
// dt = 21 d - 3 h 51 min 21 s = 1800519 s; T = 30.05(8) a of 365.2422 d.
// Worked with a calculator: lambda = ln 2 / 948306044.6 s = 7.30937e-10 /s,
//   D = exp(-lambda dt) = 0.998684780, C = 1.000089713, F = 0.998595194,
//   u(D) = 3.4991e-6, u(C) = 2.3884e-7, u(F) = 3.7373e-6.
TEST(DecayCorrection, CertificateCaseWorkedByHand) {
  const DecayCorrection d = decayCorrection(30.05 * kSecondsPerYear, 0.08 * kSecondsPerYear, 1800519, 245463);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_NEAR(d.decayFactor, 0.998684780, 1e-9);
  EXPECT_NEAR(d.countingFactor, 1.000089713, 1e-9);
  EXPECT_NEAR(d.combined, 0.998595194, 1e-9);
  EXPECT_NEAR(d.decayFactorUnc, 3.4991e-6, 1e-9);
  EXPECT_NEAR(d.countingFactorUnc, 2.3884e-7, 1e-10);
  EXPECT_NEAR(d.combinedUnc, 3.7373e-6, 1e-9);
}

// The uncertainties are first derivatives with respect to the half-life:
// compare them with central differences over a range of cases, including a
// measurement before the reference time and a counting time of many half-lives.
TEST(DecayCorrection, UncertaintiesAreTheHalfLifeDerivatives) {
  struct Case {
    double T, dt, treal;
  } cases[] = {{1000, 3000, 500}, {1000, -700, 2000}, {1e6, 5e5, 10}, {50, 20, 600}, {3e9, 1e8, 1e6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.T) + " " + std::to_string(c.dt) + " " + std::to_string(c.treal));
    const double u = 1e-3 * c.T, h = 1e-5 * c.T;
    const DecayCorrection d = decayCorrection(c.T, u, c.dt, c.treal);
    const DecayCorrection p = decayCorrection(c.T + h, 0, c.dt, c.treal);
    const DecayCorrection m = decayCorrection(c.T - h, 0, c.dt, c.treal);
    ASSERT_TRUE(d.ok && p.ok && m.ok);
    EXPECT_NEAR(d.decayFactorUnc, std::fabs(p.decayFactor - m.decayFactor) / (2 * h) * u, 1e-7 * d.decayFactor);
    EXPECT_NEAR(d.countingFactorUnc, std::fabs(p.countingFactor - m.countingFactor) / (2 * h) * u,
                1e-7 * d.countingFactor);
    EXPECT_NEAR(d.combinedUnc, std::fabs(p.combined - m.combined) / (2 * h) * u, 1e-7 * d.combined);
  }
}

// Near x = 0 the closed forms cancel; the factor and its slope must stay
// smooth across the switch to the series and reach C(0) = 1, C'(0) = 1/2.
TEST(DecayCorrection, CountingFactorIsAccurateForShortCountingTimes) {
  EXPECT_EQ(countingFactorOf(0), 1.0);
  EXPECT_DOUBLE_EQ(countingFactorSlope(0), 0.5);
  for (double x : {1e-12, 1e-8, 1e-5, 1e-3, 0.00999, 0.01001, 0.1, 1.0, 5.0}) {
    SCOPED_TRACE(x);
    const double series = 1 + x / 2 + x * x / 12 - x * x * x * x / 720;
    if (x < 0.02) {
      EXPECT_NEAR(countingFactorOf(x), series, 1e-15);
    }
    const double h = 1e-4 * std::max(x, 1e-3);
    const double numeric = (countingFactorOf(x + h) - countingFactorOf(x - h)) / (2 * h);
    EXPECT_NEAR(countingFactorSlope(x), numeric, 1e-8);
  }
  const DecayCorrection none = decayCorrection(1000, 10, 0, 0);
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.combined, 1.0);
  EXPECT_EQ(none.combinedUnc, 0.0);
}

TEST(DecayCorrection, RefusesInputsOutOfRange) {
  const double inf = INFINITY, nan = NAN;
  struct Case {
    double T, uT, dt, treal;
    const char* why;
  } cases[] = {
      {0, 1, 0, 0, "a felezési idő nem pozitív szám"},
      {-5, 1, 0, 0, "a felezési idő nem pozitív szám"},
      {nan, 1, 0, 0, "a felezési idő nem pozitív szám"},
      {10, -1, 0, 0, "a felezési idő bizonytalansága nem nemnegatív szám"},
      {10, 1, nan, 0, "a referenciaidő óta eltelt idő nem szám"},
      {10, 1, inf, 0, "a referenciaidő óta eltelt idő nem szám"},
      {10, 1, 0, -1, "a valós mérési idő nem nemnegatív szám"},
      {10, 1, -1e6, 0, "a bomlási tényező nem ábrázolható"},
      {10, 1, 1e6, 0, "a bomlási tényező nem ábrázolható"},
  };
  for (const Case& c : cases) {
    const DecayCorrection d = decayCorrection(c.T, c.uT, c.dt, c.treal);
    EXPECT_FALSE(d.ok) << c.why;
    EXPECT_EQ(d.why.rfind(c.why, 0), 0u) << d.why;
  }
}

}  // namespace
}  // namespace spk
