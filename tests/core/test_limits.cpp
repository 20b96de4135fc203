// Decision threshold and detection limit: the worked example 1(a) of
// ISO 11929 (figures as published with the standard's examples), a gamma
// line computed by hand, the iteration against the closed form, and inputs
// that give no limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/analysis/limits.h"

namespace spk {
namespace {

// ISO 11929 example 1(a): activity concentration of a liquid,
//   c = (n_b/t_b - n_0/t_0) / (V eps f),
// n_b = 2591 counts in t_b = 360 s, background n_0 = 41782 counts in
// t_0 = 7200 s, V = 0.5 L (u 0.005), eps = 0.3 (u 0.015), f = 0.6 (rectangular
// of half-width 0.2, u = 0.2/sqrt(3) = 0.11547), k = 1.645.
// Published: c = 15.4907 Bq/L, u(c) = 3.47550, y* = 2.37791, y# = 5.42076.
NetRateInput isoExample1a() {
  NetRateInput in;
  in.grossCounts = 2591;
  in.liveTime = 360;
  in.rate0 = 41782.0 / 7200;
  in.rate0Var = 41782.0 / (7200.0 * 7200.0);
  in.w = 1 / (0.5 * 0.3 * 0.6);
  const double uV = 0.005 / 0.5, uEps = 0.015 / 0.3, uF = 0.11547 / 0.6;
  in.urelW = std::sqrt(uV * uV + uEps * uEps + uF * uF);
  return in;
}

TEST(CharacteristicLimits, IsoExample1a) {
  const CharacteristicLimits r = netRateLimits(isoExample1a());
  ASSERT_TRUE(r.valid) << r.why;
  EXPECT_NEAR(r.value, 15.4907, 15.4907 * 2e-5);
  EXPECT_NEAR(r.uncertainty, 3.47550, 3.47550 * 2e-5);
  EXPECT_NEAR(r.decisionThreshold, 2.37791, 2.37791 * 2e-5);
  ASSERT_TRUE(r.detectionLimitExists);
  EXPECT_NEAR(r.detectionLimit, 5.42076, 5.42076 * 2e-5);
  EXPECT_TRUE(r.recognised());
  // The iteration lands on the closed form of equal k values.
  EXPECT_NEAR(r.detectionLimit, detectionLimitClosedForm(isoExample1a(), kDefaultK), 1e-10);
  EXPECT_GT(r.iterations, 1);
}

// A gamma line, by hand: n_n = 150 net counts over n_c = 400 continuum counts
// (u^2(n_c) = n_c), t = 3600 s; background peak rate r_0 = 0.01/s from
// t_0 = 36000 s; eps = 0.05 (5 %), p = 0.85 (1 %), m = 0.5 kg (0.2 %).
//   w        = 1/(0.05*0.85*0.5) = 47.0588 Bq/kg per 1/s,  w^2 = 2214.53
//   urel^2(w)= 0.05^2 + 0.01^2 + 0.002^2 = 0.002604
//   u~^2(0)  = w^2 (r_0/t + 2 n_c/t^2 + r_0/t_0)
//            = 2214.53 * (2.7778e-6 + 6.1728e-5 + 2.7778e-7) = 0.143466
//   y*       = 1.645 * sqrt(0.143466) = 1.645 * 0.378770 = 0.62308
//   y#       = (2 y* + k^2 w/t) / (1 - k^2 urel^2(w))
//            = (1.24615 + 2.706025*0.0130719) / (1 - 0.0070465) = 1.28152/0.992953 = 1.29062
//   a        = w (n_n/t - r_0) = 47.0588 * 0.0316667 = 1.49020 Bq/kg
//   u^2(a)   = w^2 ((n_n + 2 n_c)/t^2 + r_0/t_0) + a^2 urel^2(w)
//            = 2214.53 * 7.35802e-5 + 2.22069 * 0.002604 = 0.162946 + 0.005783,  u = 0.41077
LineActivityInput gammaLine() {
  LineActivityInput in;
  in.netCounts = 150;
  in.continuumCounts = 400;
  in.liveTime = 3600;
  in.backgroundRate = 0.01;
  in.backgroundTime = 36000;
  in.efficiency = 0.05;
  in.yield = 0.85;
  in.mass = 0.5;
  in.urelEfficiency = 0.05;
  in.urelYield = 0.01;
  in.urelMass = 0.002;
  return in;
}

TEST(CharacteristicLimits, GammaLineByHand) {
  const CharacteristicLimits r = lineActivityLimits(gammaLine());
  ASSERT_TRUE(r.valid) << r.why;
  EXPECT_NEAR(r.decisionThreshold, 0.62308, 1e-5);
  ASSERT_TRUE(r.detectionLimitExists);
  EXPECT_NEAR(r.detectionLimit, 1.29062, 1e-5);
  EXPECT_NEAR(r.value, 1.49020, 1e-5);
  EXPECT_NEAR(r.uncertainty, 0.41077, 1e-5);
  EXPECT_TRUE(r.recognised());

  // A continuum known better (fitted over many channels) lowers both limits;
  // without the background spectrum's peak both fall further.
  LineActivityInput better = gammaLine();
  better.continuumVar = 40;
  const CharacteristicLimits b = lineActivityLimits(better);
  EXPECT_LT(b.decisionThreshold, r.decisionThreshold);
  EXPECT_LT(b.detectionLimit, r.detectionLimit);
  LineActivityInput noBackground = better;
  noBackground.backgroundRate = 0;
  noBackground.backgroundTime = 0;
  const CharacteristicLimits c = lineActivityLimits(noBackground);
  ASSERT_TRUE(c.valid) << c.why;
  EXPECT_LT(c.decisionThreshold, b.decisionThreshold);

  // A net count that is a fluctuation of the continuum is not recognised.
  LineActivityInput weak = gammaLine();
  weak.netCounts = 40;  // a = 47.0588 * (40/3600 - 0.01) = 0.0523 < y*
  const CharacteristicLimits w = lineActivityLimits(weak);
  EXPECT_NEAR(w.value, 47.0588235 * (40.0 / 3600 - 0.01), 1e-6);
  EXPECT_FALSE(w.recognised());
  EXPECT_DOUBLE_EQ(w.decisionThreshold, r.decisionThreshold);  // limits do not depend on n_n
}

TEST(CharacteristicLimits, UnequalKSolvesTheDefiningEquation) {
  // k(1-alpha) = 2.326 (alpha 1 %), k(1-beta) = 1.282 (beta 10 %): no closed
  // form here; y# must satisfy y# = y* + k(1-beta) u~(y#), with u~ written out.
  const NetRateInput in = isoExample1a();
  const double kA = 2.326, kB = 1.282;
  const CharacteristicLimits r = netRateLimits(in, kA, kB);
  ASSERT_TRUE(r.valid && r.detectionLimitExists);
  const double t = in.liveTime, w = in.w;
  const double u0sq = w * w * (in.rate0 / t + in.rate0Var);
  EXPECT_NEAR(r.decisionThreshold, kA * std::sqrt(u0sq), 1e-12);
  const double y = r.detectionLimit;
  const double uy = std::sqrt(u0sq + y * w / t + y * y * in.urelW * in.urelW);
  EXPECT_NEAR(y, r.decisionThreshold + kB * uy, 1e-9 * y);
}

TEST(CharacteristicLimits, NoDetectionLimitWhenTheCalibrationIsTooUncertain) {
  // k urel(w) >= 1: the equation for y# has no solution; y* still exists.
  NetRateInput in = isoExample1a();
  in.urelW = 0.61;  // 1.645 * 0.61 = 1.003
  const CharacteristicLimits r = netRateLimits(in);
  ASSERT_TRUE(r.valid) << r.why;
  EXPECT_NEAR(r.decisionThreshold, 2.37791, 2.37791 * 2e-5);  // urel(w) plays no part in y*
  EXPECT_FALSE(r.detectionLimitExists);
  EXPECT_TRUE(std::isnan(detectionLimitClosedForm(in, kDefaultK)));
  in.urelW = 0.6;  // 0.987: exists, and large
  const CharacteristicLimits s = netRateLimits(in);
  ASSERT_TRUE(s.detectionLimitExists);
  EXPECT_NEAR(s.detectionLimit, detectionLimitClosedForm(in, kDefaultK), 1e-8 * s.detectionLimit);
}

TEST(CharacteristicLimits, NothingSubtractedStillHasALimit) {
  // No continuum and no background: y* = 0, and y# = k^2 w / t
  // (one count's worth of rate times k^2).
  NetRateInput in;
  in.liveTime = 100;
  in.w = 2;
  const CharacteristicLimits r = netRateLimits(in);
  ASSERT_TRUE(r.valid) << r.why;
  EXPECT_EQ(r.decisionThreshold, 0.0);
  ASSERT_TRUE(r.detectionLimitExists);
  EXPECT_NEAR(r.detectionLimit, kDefaultK * kDefaultK * 2 / 100, 1e-12);
}

TEST(CharacteristicLimits, RefusedInputs) {
  struct Case {
    const char* what;
    LineActivityInput in;
    double kA, kB;
  };
  auto with = [](auto change) {
    LineActivityInput in = gammaLine();
    change(in);
    return in;
  };
  const Case cases[] = {
      {"live time 0", with([](LineActivityInput& i) { i.liveTime = 0; }), kDefaultK, kDefaultK},
      {"efficiency 0", with([](LineActivityInput& i) { i.efficiency = 0; }), kDefaultK, kDefaultK},
      {"negative yield", with([](LineActivityInput& i) { i.yield = -0.5; }), kDefaultK, kDefaultK},
      {"mass NaN", with([](LineActivityInput& i) { i.mass = NAN; }), kDefaultK, kDefaultK},
      {"background without time", with([](LineActivityInput& i) { i.backgroundTime = 0; }),
       kDefaultK, kDefaultK},
      {"negative continuum", with([](LineActivityInput& i) { i.continuumCounts = -5; }),
       kDefaultK, kDefaultK},
      {"net counts infinite", with([](LineActivityInput& i) { i.netCounts = INFINITY; }),
       kDefaultK, kDefaultK},
      {"negative uncertainty", with([](LineActivityInput& i) { i.urelYield = -0.1; }), kDefaultK,
       kDefaultK},
      {"k alpha 0", gammaLine(), 0, kDefaultK},
      {"k beta NaN", gammaLine(), kDefaultK, NAN},
  };
  for (const Case& c : cases) {
    const CharacteristicLimits r = lineActivityLimits(c.in, c.kA, c.kB);
    EXPECT_FALSE(r.valid) << c.what;
    EXPECT_FALSE(r.why.empty()) << c.what;
    EXPECT_FALSE(r.recognised()) << c.what;
  }
}

}  // namespace
}  // namespace spk
