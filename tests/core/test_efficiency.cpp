// Efficiency points from a certified source and the weighted fit of
// ln eps = sum a_i (ln(E/E0))^i: cases worked by hand, a curve recovered
// from its own points, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/efficiency/efficiency.h"
#include "core/nuclide/certificate.h"

namespace spk {
namespace {

EfficiencyInput handCase() {
  EfficiencyInput in;
  in.energyKeV = 661.659;
  in.netCounts = 10000;
  in.netCountsUnc = 100;
  in.liveTime = 1000;
  in.backgroundRate = 0.5;
  in.backgroundRateUnc = 0.05;
  in.activity = 1000;
  in.activityRelUnc = 0.02;
  in.decayFactor = 0.9;
  in.decayFactorUnc = 0.009;
  in.emission = 0.5;
  in.emissionUnc = 0.005;
  return in;
}

// Worked by hand: net rate 10 - 0.5 = 9.5 /s, u = sqrt(0.1^2 + 0.05^2) = 0.1118034;
// photons 1000 * 0.9 * 0.5 = 450 /s, eps = 9.5 / 450 = 0.02111111;
// u(eps)/eps = sqrt((0.1118034/9.5)^2 + 0.02^2 + 0.01^2 + 0.01^2) = 0.02717543.
TEST(EfficiencyPoint, NetRateOverEmittedPhotonsByHand) {
  const EfficiencyPoint p = efficiencyPoint(handCase());
  ASSERT_TRUE(p.ok) << p.why;
  EXPECT_DOUBLE_EQ(p.energyKeV, 661.659);
  EXPECT_NEAR(p.netRate, 9.5, 1e-12);
  EXPECT_NEAR(p.netRateUnc, 0.1118034, 1e-7);
  EXPECT_NEAR(p.efficiency, 0.02111111, 1e-8);
  EXPECT_NEAR(p.uncertainty, 0.02111111 * 0.02717543, 1e-9);
}

TEST(EfficiencyPoint, RefusesWhatGivesNoEfficiency) {
  struct Case {
    void (*spoil)(EfficiencyInput&);
    const char* why;
  } cases[] = {
      {[](EfficiencyInput& i) { i.energyKeV = 0; }, "az energia nem pozitív"},
      {[](EfficiencyInput& i) { i.netCounts = NAN; }, "hibás nettó csúcsterület"},
      {[](EfficiencyInput& i) { i.liveTime = 0; }, "az élő idő nem pozitív"},
      {[](EfficiencyInput& i) { i.backgroundRateUnc = -1; }, "hibás háttér-beütésszám"},
      {[](EfficiencyInput& i) { i.activity = -1; }, "az aktivitás nem pozitív"},
      {[](EfficiencyInput& i) { i.decayFactor = 0; }, "hibás bomlási tényező"},
      {[](EfficiencyInput& i) { i.emission = 0; }, "a kibocsátási valószínűség nem pozitív"},
      {[](EfficiencyInput& i) { i.backgroundRate = 10; },
       "a háttérrel csökkentett beütésszám-sebesség nem pozitív (661.659 keV)"},
  };
  for (const Case& c : cases) {
    EfficiencyInput in = handCase();
    c.spoil(in);
    const EfficiencyPoint p = efficiencyPoint(in);
    EXPECT_FALSE(p.ok) << c.why;
    EXPECT_EQ(p.why.rfind(c.why, 0), 0u) << p.why;
  }
}

// The MARIC certificate's Cs-137 (reference 2002-11-01T12:00:00-05:00) and a
// measurement started 2002-11-22T14:08:39+01:00 with real time 245463 s: the
// case worked by hand in the decay tests (F = 0.998595194, u = 3.7373e-6).
TEST(SourceDecay, FromTheCertificateToTheMeasurement) {
  const CertificateOutcome cert =
      parseCertificate("reference 2002-11-01T12:00:00-05:00\nCs-137 1106 1.6\n", builtinNuclideLibrary());
  ASSERT_TRUE(cert.ok) << cert.why;
  SpectrumFileInfo file;
  file.startTime = "2002-11-22T14:08:39";
  file.liveTime = 228035;
  file.realTime = 245463;
  TimeOptions given;
  given.measuredZone = 60;
  const MeasurementTimesOutcome t = measurementTimes(file, given);
  ASSERT_TRUE(t.ok) << t.why;
  const DecayCorrection d = sourceDecay(*builtinNuclideLibrary().find("Cs-137"), cert.certificate.reference, t.times);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_NEAR(d.combined, 0.998595194, 1e-9);
  EXPECT_NEAR(d.combinedUnc, 3.7373e-6, 1e-9);
}

EfficiencyPoint point(double e, double eff, double u) {
  EfficiencyPoint p;
  p.ok = true;
  p.energyKeV = e;
  p.efficiency = eff;
  p.uncertainty = u;
  return p;
}

// Worked by hand: x = ln(E/E0) = -1, 0, 1, ln eps = -2.4, -3.0, -3.4, all
// with u(ln eps) = 0.1 (weight 100). X^T W X = 100 [[3, 0], [0, 2]], so
// a0 = -8.8/3, a1 = (2.4 - 3.4)/2 = -0.5, cov = [[1/300, 0], [0, 1/200]];
// residuals 1/30, -1/15, 1/30 give chi^2 = 100 * 6/900 = 2/3 with 1 degree of
// freedom; at x = 0.5, u(ln eps) = sqrt(1/300 + 0.25/200).
TEST(EfficiencyCurve, StraightLineByHand) {
  const double e0 = 500, e = std::exp(1.0);
  std::vector<EfficiencyPoint> pts;
  for (auto [x, y] : {std::pair{-1.0, -2.4}, {0.0, -3.0}, {1.0, -3.4}})
    pts.push_back(point(e0 * std::pow(e, x), std::exp(y), 0.1 * std::exp(y)));
  const EfficiencyCurve c = fitEfficiencyCurve(pts, 1, e0);
  ASSERT_TRUE(c.ok) << c.why;
  ASSERT_EQ(c.a.size(), 2u);
  EXPECT_NEAR(c.a[0], -8.8 / 3, 1e-12);
  EXPECT_NEAR(c.a[1], -0.5, 1e-12);
  EXPECT_NEAR(c.cov[0][0], 1.0 / 300, 1e-15);
  EXPECT_NEAR(c.cov[1][1], 1.0 / 200, 1e-15);
  EXPECT_NEAR(c.cov[0][1], 0, 1e-15);
  EXPECT_NEAR(c.cov[1][0], 0, 1e-15);
  EXPECT_NEAR(c.chiSquare, 2.0 / 3, 1e-12);
  EXPECT_EQ(c.dof, 1);
  const double eHalf = e0 * std::exp(0.5);
  EXPECT_NEAR(c.lnEfficiency(eHalf), -8.8 / 3 - 0.25, 1e-12);
  EXPECT_NEAR(c.lnEfficiencyUnc(eHalf), std::sqrt(1.0 / 300 + 0.25 / 200), 1e-12);
  EXPECT_NEAR(c.efficiencyUnc(eHalf), c.efficiency(eHalf) * std::sqrt(1.0 / 300 + 0.25 / 200), 1e-15);
}

// Points lying on a cubic in ln E are fitted back to its coefficients, for
// points spread over 45..2615 keV whose uncertainties differ; the covariance
// is the inverse of the weighted normal matrix.
TEST(EfficiencyCurve, RecoversTheCurveItsPointsLieOn) {
  const std::vector<double> truth = {-3.2, -0.85, -0.12, 0.03};
  const double e0 = 300;
  std::vector<EfficiencyPoint> pts;
  int k = 0;
  for (double energy : {46.5, 59.5, 88.0, 122.1, 165.9, 279.2, 391.7, 661.7, 834.8, 898.0, 1115.5, 1836.1, 2614.5}) {
    const double x = std::log(energy / e0);
    const double lnEff = truth[0] + truth[1] * x + truth[2] * x * x + truth[3] * x * x * x;
    const double rel = 0.01 + 0.005 * (k++ % 4);
    pts.push_back(point(energy, std::exp(lnEff), rel * std::exp(lnEff)));
  }
  const EfficiencyCurve c = fitEfficiencyCurve(pts, 3, e0);
  ASSERT_TRUE(c.ok) << c.why;
  for (std::size_t i = 0; i < truth.size(); ++i) EXPECT_NEAR(c.a[i], truth[i], 1e-10) << i;
  EXPECT_NEAR(c.chiSquare, 0, 1e-15);
  EXPECT_EQ(c.dof, 9);
  // cov * (X^T W X) = identity.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j) {
      double s = 0;
      for (std::size_t l = 0; l < 4; ++l) {
        double n = 0;
        for (const EfficiencyPoint& p : pts) {
          const double x = std::log(p.energyKeV / e0), w = std::pow(p.efficiency / p.uncertainty, 2);
          n += std::pow(x, static_cast<double>(l)) * std::pow(x, static_cast<double>(j)) * w;
        }
        s += c.cov[i][l] * n;
      }
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
    }
}

TEST(EfficiencyCurve, RefusesWhatCannotBeFitted) {
  const std::vector<EfficiencyPoint> three = {point(100, 0.05, 0.001), point(500, 0.02, 0.0005),
                                              point(1000, 0.01, 0.0003)};
  const std::vector<EfficiencyPoint> sameEnergy = {point(500, 0.02, 0.001), point(500, 0.021, 0.001),
                                                   point(500, 0.019, 0.001)};
  std::vector<EfficiencyPoint> zeroUnc = three;
  zeroUnc[1].uncertainty = 0;
  struct Case {
    std::vector<EfficiencyPoint> points;
    int degree;
    double e0;
    const char* why;
  } cases[] = {
      {three, 3, 300, "kevés pont: 3 pont 4 együtthatóhoz"},
      {{}, 0, 300, "kevés pont: 0 pont 1 együtthatóhoz"},
      {sameEnergy, 1, 300, "a pontok energiái nem határozzák meg a(z) 1. fokú polinomot"},
      {zeroUnc, 1, 300, "a pont energiája, hatásfoka és bizonytalansága pozitív kell legyen (500 keV)"},
      {three, -1, 300, "a polinom fokszáma 0 és 8 között lehet"},
      {three, 1, 0, "a referenciaenergia nem pozitív"},
  };
  for (const Case& c : cases) {
    const EfficiencyCurve r = fitEfficiencyCurve(c.points, c.degree, c.e0);
    EXPECT_FALSE(r.ok) << c.why;
    EXPECT_EQ(r.why, c.why);
  }
  // Degree 0 through points of one energy is a weighted mean, and sound: the
  // weights eps^2/u^2 are 400, 441 and 361, so var(a0) = 1/1202.
  const EfficiencyCurve mean = fitEfficiencyCurve(sameEnergy, 0, 300);
  ASSERT_TRUE(mean.ok) << mean.why;
  EXPECT_NEAR(mean.cov[0][0], 1.0 / 1202, 1e-15);
  EXPECT_NEAR(mean.a[0], (400 * std::log(0.02) + 441 * std::log(0.021) + 361 * std::log(0.019)) / 1202, 1e-14);
}

}  // namespace
}  // namespace spk
