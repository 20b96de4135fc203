#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "core/fit/calibration.h"
#include "core/session/session.h"

namespace spk {
namespace {

struct CalState {
  double aa, bb, cc;
  float ws, wc;
};

CalState stateOf(const Session& s) { return {s.aa, s.bb, s.cc, s.widthSlope, s.widthConst}; }

// A calibration and width function already in place, which a refused rule must keep.
void setEarlierCalibration(Session& s) {
  s.aa = 0.5;
  s.bb = 3;
  s.cc = 1e-6;
  s.widthSlope = 0.25f;
  s.widthConst = 0.75f;
}

void expectSameState(const CalState& a, const Session& s) {
  EXPECT_EQ(a.aa, s.aa);
  EXPECT_EQ(a.bb, s.bb);
  EXPECT_EQ(a.cc, s.cc);
  EXPECT_EQ(a.ws, s.widthSlope);
  EXPECT_EQ(a.wc, s.widthConst);
}

// ---------------------------------------------------------------- channelOfEnergy

TEST(ChannelOfEnergy, StartCalibrationIsTheIdentity) {
  Session s;
  EXPECT_EQ(channelOfEnergy(s, 661.6), 661.6f);
  EXPECT_EQ(s.bb + s.aa * 100 + s.cc * 100 * 100, 100.0);
}

TEST(ChannelOfEnergy, LinearCalibrationIsThePlainInverse) {
  Session s;
  s.aa = 0.5;
  s.bb = 10;
  EXPECT_EQ(channelOfEnergy(s, 60.0), 100.0f);
  EXPECT_EQ(channelOfEnergy(s, 10.0), 0.0f);
  EXPECT_EQ(channelOfEnergy(s, 0.0), -20.0f);
}

TEST(ChannelOfEnergy, QuadraticCalibrationInvertsTheEnergy) {
  Session s;
  s.aa = 0.8;
  s.bb = -5;
  s.cc = 1e-5;
  for (double ch : {1.0, 250.5, 1234.5, 8000.0}) {
    const double E = s.bb + s.aa * ch + s.cc * ch * ch;
    EXPECT_NEAR(channelOfEnergy(s, E), ch, 1e-6 * ch + 1e-4) << ch;
  }
}

TEST(ChannelOfEnergy, EnergyEqualToTheConstantGivesChannelZeroWithQuadraticTerm) {
  Session s;
  s.aa = 0.7;
  s.bb = 12.5;
  s.cc = 2e-6;
  EXPECT_EQ(channelOfEnergy(s, 12.5), 0.0f);
}

TEST(ChannelOfEnergy, NoRealAnswerGivesNoChannel) {
  struct Case {
    const char* what;
    double aa, bb, cc, E;
  };
  const Case cases[] = {
      {"zero slope, linear", 0.0, 0.0, 0.0, 100.0},
      {"zero slope, quadratic", 0.0, 0.0, 1e-4, 100.0},
      {"negative discriminant", 1.0, 0.0, -1e-3, 1000.0},  // 1 + q = 1 - 4 < 0
      {"beyond the float range", 1e-300, 0.0, 0.0, 1e10},
      {"NaN energy", 1.0, 0.0, 0.0, std::numeric_limits<double>::quiet_NaN()},
      {"infinite energy", 1.0, 0.0, 0.0, std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    Session s;
    s.aa = c.aa;
    s.bb = c.bb;
    s.cc = c.cc;
    const float ch = channelOfEnergy(s, c.E);
    EXPECT_EQ(ch, kNoChannel) << c.what;
    EXPECT_FALSE(std::isnan(ch)) << c.what;
    EXPECT_FALSE(channelInRange(ch)) << c.what;
  }
}

TEST(ChannelOfEnergy, ChannelInRangeCoversTheSpectrumStore) {
  EXPECT_TRUE(channelInRange(0.0f));
  EXPECT_TRUE(channelInRange(1234.5f));
  EXPECT_TRUE(channelInRange(30000.0f));
  EXPECT_FALSE(channelInRange(-0.5f));
  EXPECT_FALSE(channelInRange(30000.5f));
  EXPECT_FALSE(channelInRange(kNoChannel));
}

// ---------------------------------------------------------------- sigmaAt

TEST(SigmaAt, StartWidthFunctionIsTheIdentity) {
  Session s;
  for (double E : {0.02, 1.0, 661.6, 2614.5}) EXPECT_EQ(sigmaAt(s, E), static_cast<float>(E)) << E;
}

TEST(SigmaAt, NeverBelowTheFloor) {
  Session s;
  s.widthSlope = 0.0f;
  for (float c : {0.005f, 0.0f, -3.0f}) {
    s.widthConst = c;
    EXPECT_EQ(sigmaAt(s, 500.0), 0.01f) << c;
  }
  s.widthSlope = 1.0f;
  s.widthConst = 0.0f;
  EXPECT_EQ(sigmaAt(s, 0.01), 0.01f);  // exactly the floor comes back unchanged
  EXPECT_EQ(sigmaAt(s, -100.0), 0.01f);
  EXPECT_EQ(sigmaAt(s, std::numeric_limits<double>::quiet_NaN()), 0.01f);
}

TEST(SigmaAt, LinearWidthFunctionRoundedToSingle) {
  Session s;
  s.widthSlope = 0.002f;
  s.widthConst = 1.5f;
  const double w = static_cast<double>(0.002f) * 1000.0 + 1.5;
  EXPECT_EQ(sigmaAt(s, 1000.0), static_cast<float>(w));
}

// ---------------------------------------------------------------- det3

TEST(Det3, IdentityAndRowExchange) {
  EXPECT_EQ(det3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1.0f);
  const float d = det3(2, 1, 3, 0, 4, 5, 1, 0, 6);
  EXPECT_EQ(d, 2.0f * (24 - 0) - 1.0f * (0 - 5) + 3.0f * (0 - 4));
  EXPECT_EQ(det3(0, 4, 5, 2, 1, 3, 1, 0, 6), -d);  // rows 1 and 2 exchanged
  EXPECT_EQ(det3(1, 0, 6, 0, 4, 5, 2, 1, 3), -d);  // rows 1 and 3 exchanged
}

TEST(Det3, ResultIsASingle) {
  // The double determinant 1/3 comes back rounded to a single; beyond the
  // float range it is an infinity, never an undefined conversion.
  const double m = 1.0 / 3;
  EXPECT_EQ(det3(m, 0, 0, 0, 1, 0, 0, 0, 1), static_cast<float>(m));
  EXPECT_EQ(det3(1e200, 0, 0, 0, 1, 0, 0, 0, 1), std::numeric_limits<float>::infinity());
}

// ---------------------------------------------------------------- two-point rule

TEST(TwoPointRule, CalibratesFromTwoLines) {
  Session s;
  s.cc = 3e-6;  // a previous quadratic term is removed
  std::string why = "untouched";
  ASSERT_TRUE(applyTwoPointRule(s, {1000, 661.66, 2.0}, {2000, 1460.82, 3.0}, &why));
  EXPECT_EQ(why, "untouched");
  EXPECT_NEAR(s.aa, 0.79916, 1e-12);
  EXPECT_NEAR(s.bb, -137.50, 1e-9);
  EXPECT_EQ(s.cc, 0.0);
  const float slope = static_cast<float>((2.0 - 3.0) / (661.66 - 1460.82));
  EXPECT_EQ(s.widthSlope, slope);
  EXPECT_EQ(s.widthConst, static_cast<float>(2.0 - 661.66 * static_cast<double>(slope)));
}

TEST(TwoPointRule, RefusesAndKeepsTheCalibration) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    CalPoint a, b;
  };
  const Case cases[] = {
      {"equal positions", {1000, 661.66, 2}, {1000, 1460.82, 3}},
      {"equal energies", {1000, 661.66, 2}, {2000, 661.66, 3}},
      {"NaN position", {nan, 661.66, 2}, {2000, 1460.82, 3}},
      {"overflowing slope", {0, 1e308, 2}, {1e-300, -1e308, 3}},
  };
  for (const auto& c : cases) {
    Session s;
    setEarlierCalibration(s);
    const CalState before = stateOf(s);
    std::string why;
    EXPECT_FALSE(applyTwoPointRule(s, c.a, c.b, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    expectSameState(before, s);
  }
}

// ---------------------------------------------------------------- three-point rule

TEST(ThreePointRule, SolvesTheQuadraticByCramersRule) {
  Session s;
  std::string why;
  ASSERT_TRUE(applyThreePointRule(s, {100, 220, 1.0}, {200, 450, 9.0}, {300, 700, 2.0}, &why));
  EXPECT_NEAR(s.bb, 10, 1e-5);
  EXPECT_NEAR(s.aa, 2, 1e-6);
  EXPECT_NEAR(s.cc, 0.001, 1e-9);
  // The width function runs through the first and third lines; the middle one is ignored.
  const float slope = static_cast<float>((1.0 - 2.0) / (220.0 - 700.0));
  EXPECT_EQ(s.widthSlope, slope);
  EXPECT_EQ(s.widthConst, static_cast<float>(1.0 - 220.0 * static_cast<double>(slope)));
}

TEST(ThreePointRule, CoefficientsAreQuotientsOfSingleDeterminants) {
  Session s;
  const CalPoint a{123.4, 159.3, 1}, b{987.6, 1173.2, 2}, c{2345.6, 2614.5, 3};
  ASSERT_TRUE(applyThreePointRule(s, a, b, c, nullptr));
  const auto sq = [](double v) { return v * v; };
  const float D = det3(sq(a.position), a.position, 1, sq(b.position), b.position, 1, sq(c.position),
                       c.position, 1);
  const float Da =
      det3(sq(a.position), a.energy, 1, sq(b.position), b.energy, 1, sq(c.position), c.energy, 1);
  EXPECT_EQ(s.aa, static_cast<double>(Da) / D);
  // The calibration reproduces the three lines to single precision.
  for (const auto& p : {a, b, c})
    EXPECT_NEAR(s.bb + s.aa * p.position + s.cc * p.position * p.position, p.energy,
                1e-5 * p.energy);
}

TEST(ThreePointRule, RefusesAndKeepsTheCalibration) {
  struct Case {
    const char* what;
    CalPoint a, b, c;
    const char* reason;  // a word of the reason given
  };
  const Case cases[] = {
      {"equal positions", {100, 220, 1}, {100, 450, 2}, {300, 700, 3}, "helye azonos"},
      {"equal energies", {100, 220, 1}, {200, 450, 2}, {300, 220, 3}, "energiák azonosak"},
      // Distinct positions whose determinant vanishes as a single.
      {"singular as float", {1e-30, 220, 1}, {2e-30, 450, 2}, {3e-30, 700, 3}, "szinguláris"},
      {"infinite sigma", {100, 220, 1}, {200, 450, 2}, {300, 700, INFINITY}, "hibásak"},
  };
  for (const auto& c : cases) {
    Session s;
    setEarlierCalibration(s);
    const CalState before = stateOf(s);
    std::string why;
    EXPECT_FALSE(applyThreePointRule(s, c.a, c.b, c.c, &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    expectSameState(before, s);
  }
}

}  // namespace
}  // namespace spk
