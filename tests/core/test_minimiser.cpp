#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/fit/minimiser.h"
#include "core/session/session.h"
#include "fit_reference.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

using test::FakeUi;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Counts of a Gaussian on a line, rounded to whole counts (no noise).
void putPeak(Session& s, int lo, int hi, double area, double sigma, double centroid, double slope,
             double constant) {
  for (int ch = lo; ch <= hi; ++ch) {
    const double t = (ch - centroid) / sigma;
    const double m = constant + slope * ch + area * std::exp(-0.5 * t * t) / (2.50662827 * sigma);
    s.spectrumCounts[ch] = static_cast<std::int32_t>(std::lround(m));
  }
}

void setStart(Session& s, std::initializer_list<double> v) {
  int k = 1;
  for (double p : v) s.fitPar[k++] = p;
}

// Weighted reduced chi-square computed independently from the model.
double weightedRedChi2(Session& s, int lo, int hi) {
  double sum = 0;
  for (int ch = lo; ch <= hi; ++ch) {
    const double r = gaussModel(s, ch) - s.spectrumCounts[ch];
    const double w = std::sqrt(static_cast<double>(s.spectrumCounts[ch])) + 1;
    sum += r * r / (w * w);
  }
  return sum / (hi - lo + 1 - 5);
}

// sqrt of the diagonal of the inverse of J^T J at the current fitPar, by
// Gauss-Jordan elimination with partial pivoting (a different road from the
// fit's own solver).
std::vector<double> unweightedErrors(Session& s, int lo, int hi) {
  double a[5][10] = {};
  for (int ch = lo; ch <= hi; ++ch) {
    gaussModel(s, ch);
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k) a[j][k] += s.fitDeriv[j + 1] * s.fitDeriv[k + 1];
  }
  for (int j = 0; j < 5; ++j) a[j][5 + j] = 1;
  for (int c = 0; c < 5; ++c) {
    int piv = c;
    for (int r = c + 1; r < 5; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    for (int k = 0; k < 10; ++k) std::swap(a[c][k], a[piv][k]);
    const double d = a[c][c];
    for (int k = 0; k < 10; ++k) a[c][k] /= d;
    for (int r = 0; r < 5; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int k = 0; k < 10; ++k) a[r][k] -= f * a[c][k];
    }
  }
  std::vector<double> e(6);
  for (int j = 0; j < 5; ++j) e[j + 1] = std::sqrt(std::fabs(a[j][5 + j]));
  return e;
}

// ---------------------------------------------------------------- small pieces

TEST(CountSigma, SquareRootPlusOne) {
  struct Case {
    std::int32_t count;
    double expected;
  };
  const Case cases[] = {{0, 1.0}, {1, 2.0}, {4, 3.0}, {100, 11.0}, {-4, 3.0}, {-100, 11.0}};
  for (const auto& c : cases) EXPECT_EQ(countSigma(c.count), c.expected) << c.count;
  const double lowest = countSigma(std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(std::isfinite(lowest));
  EXPECT_GT(lowest, 46000.0);
}

TEST(GaussModel, ValueAndDerivativesMatchTheFormula) {
  Session s;
  setStart(s, {1000, 3, 50.5, 0.2, 7});
  const double x = 52;
  const double t = (x - 50.5) / 3;
  const double g = std::exp(-0.5 * t * t) / (2.50662827 * 3);
  EXPECT_EQ(gaussModel(s, x), 7 + (0.2 * x + 1000 * g));
  EXPECT_EQ(s.fitDeriv[1], g);
  EXPECT_EQ(s.fitDeriv[4], x);
  EXPECT_EQ(s.fitDeriv[5], 1.0);
  // Derivatives 1..3 against central differences of the model value.
  Session probe;
  for (int k = 1; k <= 3; ++k) {
    const double h = 1e-6 * std::fabs(s.fitPar[k]);
    probe.fitPar = s.fitPar;
    probe.fitPar[k] += h;
    const double up = gaussModel(probe, x);
    probe.fitPar = s.fitPar;
    probe.fitPar[k] -= h;
    const double down = gaussModel(probe, x);
    EXPECT_NEAR(s.fitDeriv[k], (up - down) / (2 * h), 1e-6 * std::fabs(s.fitDeriv[k]) + 1e-9) << k;
  }
}

TEST(GaussModel, ZeroSigmaBecomesOne) {
  Session s;
  setStart(s, {100, 0.0, 10, 0, 0});
  const double v = gaussModel(s, 10);
  EXPECT_EQ(s.fitPar[2], 1.0);
  EXPECT_EQ(v, 100 / 2.50662827);
}

TEST(SolveLinear, FactorsSolvesAndReusesTheFactors) {
  // A = [[4,1,2],[1,5,3],[2,3,6]], solution (1, 2, 3) -> b = (12, 20, 26).
  const double A[3][3] = {{4, 1, 2}, {1, 5, 3}, {2, 3, 6}};
  NormalMatrix M{};
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) M(c, r) = A[r - 1][c - 1];
  M(4, 1) = 12;
  M(4, 2) = 20;
  M(4, 3) = 26;
  int singular = 0;
  solveLinear(4, 3, M, 1, singular);
  EXPECT_EQ(singular, 0);
  EXPECT_NEAR(M(4, 1), 1, 1e-14);
  EXPECT_NEAR(M(4, 2), 2, 1e-14);
  EXPECT_NEAR(M(4, 3), 3, 1e-14);
  // Mode 2 with b = A * (-1, 0.5, 2) on the same factors.
  const double want[3] = {-1, 0.5, 2};
  for (int r = 1; r <= 3; ++r) {
    double b = 0;
    for (int c = 1; c <= 3; ++c) b += A[r - 1][c - 1] * want[c - 1];
    M(4, r) = b;
  }
  solveLinear(4, 3, M, 2, singular);
  EXPECT_EQ(singular, 0);
  for (int r = 1; r <= 3; ++r) EXPECT_NEAR(M(4, r), want[r - 1], 1e-14) << r;
}

TEST(SolveLinear, ZeroPivotIsSingularWithoutRowExchange) {
  struct Case {
    const char* what;
    double a11, a12, a21, a22;
  };
  // The first matrix is invertible, but this solver never exchanges rows.
  const Case cases[] = {{"zero first pivot", 0, 1, 1, 0}, {"zero last pivot", 1, 2, 2, 4}};
  for (const auto& c : cases) {
    NormalMatrix M{};
    M(1, 1) = c.a11;
    M(2, 1) = c.a12;
    M(1, 2) = c.a21;
    M(2, 2) = c.a22;
    M(3, 1) = 1;
    M(3, 2) = 1;
    int singular = 0;
    solveLinear(3, 2, M, 1, singular);
    EXPECT_EQ(singular, 1) << c.what;
  }
  NormalMatrix ok{};
  ok(1, 1) = 2;
  ok(2, 2) = 4;
  ok(3, 1) = 1;
  ok(3, 2) = 1;
  int singular = 7;  // left as the caller set it when nothing is singular
  solveLinear(3, 2, ok, 1, singular);
  EXPECT_EQ(singular, 7);
  EXPECT_EQ(ok(3, 1), 0.5);
  EXPECT_EQ(ok(3, 2), 0.25);
}

TEST(StopCodes, TextsAndConvergence) {
  Session s;
  EXPECT_EQ(stopText(s, 2), "minden DA<eps");
  EXPECT_EQ(stopText(s, 3), "rossz felé indult");
  EXPECT_EQ(stopText(s, 4), "chi2 beállt");
  EXPECT_EQ(stopText(s, 5), "maxiter");
  EXPECT_EQ(stopText(s, kArithmeticFault), "számolási hiba");
  EXPECT_EQ(stopText(s, 1), "");
  EXPECT_EQ(stopText(s, 99), "");
  for (int code = 0; code <= 7; ++code)
    EXPECT_EQ(isConverged(code), code == 2 || code == 4) << code;
}

// ---------------------------------------------------------------- whole fits

class FitWindow : public ::testing::Test {
 protected:
  FakeUi ui;
  Session s{&ui};
  double redChi2 = -1;
  int status = -1;
  int iterations = -1;
  void fit(int lo, int hi) { fitWindow(s, lo, hi, redChi2, status, iterations); }
};

TEST_F(FitWindow, ExactGaussianOnALineConverges) {
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  setStart(s, {4000, 3, 129, 0.0001, 60});
  fit(100, 160);
  EXPECT_TRUE(status == 2 || status == 4) << status;
  EXPECT_GT(iterations, 0);
  EXPECT_LE(iterations, 31);
  EXPECT_NEAR(s.fitPar[1], 5000, 5);
  EXPECT_NEAR(s.fitPar[2], 4, 0.01);
  EXPECT_NEAR(s.fitPar[3], 130.3, 0.01);
  // Weighted with sqrt(count) + 1, divided by n - 5.
  EXPECT_DOUBLE_EQ(redChi2, weightedRedChi2(s, 100, 160));
  EXPECT_LT(redChi2, 0.01);  // only the rounding to whole counts is left
  // Errors: the unscaled diagonal of (J^T J)^-1, from the last iteration's
  // matrix, which was built at that iteration's start, a hair from the end.
  const auto e = unweightedErrors(s, 100, 160);
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(s.fitErr[k], e[k], 1e-4 * e[k]) << k;
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FitWindow, NoDecreaseRestoresTheStartAfterOneIteration) {
  // A start sigma far wider than the peak: no step along the full
  // Gauss-Newton direction or any of its seven shortenings lowers the sum of
  // squares (found by searching start values on this window).
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  setStart(s, {1220, 37.7, 146, 0.3, 86});
  const auto start = s.fitPar;
  const auto expectedErr = unweightedErrors(s, 100, 160);
  fit(100, 160);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(iterations, 1);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.fitPar[k], start[k]) << k;
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(s.fitErr[k], expectedErr[k], 1e-6 * expectedErr[k]) << k;
  EXPECT_DOUBLE_EQ(redChi2, weightedRedChi2(s, 100, 160));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FitWindow, SlowProgressStopsAfterThirtyOneIterations) {
  // Start far off the peak: the damped steps keep lowering the sum of
  // squares without settling within 30 iterations.
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  setStart(s, {29813, 13.3, 150, 0.1, 80});
  fit(100, 160);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(iterations, 31);
  EXPECT_FALSE(isConverged(status));
}

TEST_F(FitWindow, ZeroStartSigmaIsReplacedByOne) {
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  Session other;
  other.spectrumCounts = s.spectrumCounts;
  setStart(s, {4000, 0.0, 129, 0.0001, 60});
  setStart(other, {4000, 1.0, 129, 0.0001, 60});
  fit(100, 160);
  double c2;
  int st2, it2;
  fitWindow(other, 100, 160, c2, st2, it2);
  EXPECT_EQ(status, st2);
  EXPECT_EQ(iterations, it2);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(s.fitPar[k], other.fitPar[k]) << k;
  EXPECT_TRUE(isConverged(status));
}

TEST_F(FitWindow, SingularMatrixShowsItsMessageOnceAndKeepsTheErrors) {
  // A sigma so narrow that the Gaussian underflows to 0 at every channel:
  // the first pivot, the sum of g^2, is exactly 0.
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  setStart(s, {1000, 0.001, 130.5, 0.1, 50});
  for (int k = 1; k <= 5; ++k) s.fitErr[k] = 10 + k;  // the previous fit's errors
  const auto start = s.fitPar;
  fit(100, 160);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(iterations, 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "nullával osztott, változtass a paramétereken");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(s.fitPar[k], start[k]) << k;
    EXPECT_EQ(s.fitErr[k], 10 + k) << k;
  }
  EXPECT_DOUBLE_EQ(redChi2, weightedRedChi2(s, 100, 160));
}

TEST_F(FitWindow, ArithmeticFaultsStopWithoutCrashOrNaN) {
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  struct Case {
    const char* what;
    double a1, a2, a3, a4, a5;
  };
  const Case cases[] = {
      {"huge area overflows the sum of squares", 1e300, 4, 130, 0.1, 50},
      {"huge background", 5000, 4, 130, 1e305, 50},
      {"NaN start value", 5000, 4, kNaN, 0.1, 50},
      {"infinite start value", 5000, 4, 130, 0.1, INFINITY},
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    setStart(s, {c.a1, c.a2, c.a3, c.a4, c.a5});
    for (int k = 1; k <= 5; ++k) s.fitErr[k] = k;
    const auto start = s.fitPar;
    fit(100, 160);
    EXPECT_EQ(status, kArithmeticFault) << c.what;
    EXPECT_FALSE(isConverged(status)) << c.what;
    EXPECT_EQ(iterations, 0) << c.what;
    EXPECT_FALSE(std::isnan(redChi2)) << c.what;
    for (int k = 1; k <= 5; ++k) {
      if (std::isnan(start[k]))
        EXPECT_TRUE(std::isnan(s.fitPar[k])) << c.what;
      else
        EXPECT_EQ(s.fitPar[k], start[k]) << c.what << " " << k;
      EXPECT_EQ(s.fitErr[k], k) << c.what;
    }
    EXPECT_TRUE(ui.messages.empty()) << c.what;
  }
}

TEST_F(FitWindow, FaultAfterGoodIterationsKeepsTheirParameters) {
  // A vanishing start area: the first step is accepted, the second
  // overflows (found by searching start values on this window).
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  setStart(s, {1.3909225212006078e-75, 10.125289602530005, 129.67161193818058,
               4.6608194695865964e-80, -1.3916299727694576e-94});
  for (int k = 1; k <= 5; ++k) s.fitErr[k] = k;
  double startChi2 = 0;
  for (int ch = 100; ch <= 160; ++ch) {
    const double r = gaussModel(s, ch) - s.spectrumCounts[ch];
    startChi2 += r * r;
  }
  const auto start = s.fitPar;
  fit(100, 160);
  EXPECT_EQ(status, kArithmeticFault);
  EXPECT_GE(iterations, 1);
  EXPECT_TRUE(std::isfinite(redChi2));
  EXPECT_NE(s.fitPar, start);  // the accepted iteration is kept, not the start
  double keptChi2 = 0;
  for (int ch = 100; ch <= 160; ++ch) {
    const double r = gaussModel(s, ch) - s.spectrumCounts[ch];
    keptChi2 += r * r;
  }
  EXPECT_LT(keptChi2, startChi2);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_TRUE(std::isfinite(s.fitPar[k])) << k;
    EXPECT_EQ(s.fitErr[k], k) << k;
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FitWindow, WindowsOutsideThePreconditionsAreNotFitted) {
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  struct Case {
    int lo, hi;
  };
  const Case cases[] = {{0, 60}, {100, 104}, {29990, 30001}, {100, 100 + kMaxFitPoints}};
  for (const auto& c : cases) {
    setStart(s, {4000, 3, 129, 0.0001, 60});
    const auto start = s.fitPar;
    fit(c.lo, c.hi);
    EXPECT_EQ(status, kArithmeticFault) << c.lo << ".." << c.hi;
    EXPECT_EQ(iterations, 0);
    EXPECT_EQ(s.fitPar, start);
  }
}

TEST_F(FitWindow, NegativeCountsAreWeightedByTheirMagnitude) {
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.0, 0.0);
  s.spectrumCounts[101] = -9;  // a damaged channel
  setStart(s, {4000, 3, 129, 0.0001, 1});
  fit(100, 160);
  EXPECT_TRUE(std::isfinite(redChi2));
  EXPECT_NE(status, kArithmeticFault);
  EXPECT_DOUBLE_EQ(redChi2, [&] {
    double sum = 0;
    for (int ch = 100; ch <= 160; ++ch) {
      const double r = gaussModel(s, ch) - s.spectrumCounts[ch];
      const double w = countSigma(s.spectrumCounts[ch]);
      sum += r * r / (w * w);
    }
    return sum / 56;
  }());
}

TEST_F(FitWindow, RecoversAKnownPeakFromNoisyCounts) {
  const double area = 20000, sigma = 3.5, centroid = 1000.4, slope = -0.05, constant = 150;
  std::mt19937 rng(20240611);
  for (int ch = 970; ch <= 1030; ++ch) {
    const double t = (ch - centroid) / sigma;
    const double m = constant + slope * ch + area * std::exp(-0.5 * t * t) / (2.50662827 * sigma);
    s.spectrumCounts[ch] = std::poisson_distribution<int>(m)(rng);
  }
  setStart(s, {15000, 3, 999, 0.0001, 100});
  fit(970, 1030);
  ASSERT_TRUE(isConverged(status)) << status;
  // The errors are those of unit weights; scaled by the residual variance
  // per point they are the statistical errors of the parameters.
  double ss = 0;
  for (int ch = 970; ch <= 1030; ++ch) {
    const double r = gaussModel(s, ch) - s.spectrumCounts[ch];
    ss += r * r;
  }
  const double scale = std::sqrt(ss / (61 - 5));
  EXPECT_NEAR(s.fitPar[1], area, 4 * scale * s.fitErr[1]);
  EXPECT_NEAR(s.fitPar[2], sigma, 4 * scale * s.fitErr[2]);
  EXPECT_NEAR(s.fitPar[3], centroid, 4 * scale * s.fitErr[3]);
  EXPECT_LT(scale * s.fitErr[1], 0.05 * area);  // the errors are meaningful, not huge
  EXPECT_NEAR(redChi2, 1.0, 0.6);
}

// ---------------------------------------------------------------- minimiseChi2 itself

struct Points {
  std::vector<double> x, y;
};

Points pointsOf(const Session& s, int lo, int hi) {
  Points p;
  for (int ch = lo; ch <= hi; ++ch) {
    p.x.push_back(ch);
    p.y.push_back(s.spectrumCounts[ch]);
  }
  return p;
}

FitParams paramsOf(std::initializer_list<double> v) {
  FitParams p{};
  int k = 1;
  for (double d : v) p[k++] = d;
  return p;
}

TEST(Minimise, StopsAfterMaxIterPlusOneIterations) {
  Session a;
  putPeak(a, 100, 160, 5000, 4, 130.3, 0.1, 50);
  const Points p = pointsOf(a, 100, 160);
  FitOptions opt;
  opt.maxIter = 2;
  FitWorkspace ws;
  const FitSummary r = minimise(p.x, p.y, paramsOf({29813, 13.3, 150, 0.1, 80}), opt, ws);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.iterations, 3);
  EXPECT_TRUE(r.errorsSet);
  EXPECT_FALSE(r.singular);
}

TEST(Minimise, StepLimitsShortenTheStep) {
  // A negative limit caps the absolute change of a parameter per step, a
  // positive one its relative change; one iteration (maxIter 0) each.
  struct Case {
    int param;
    double limit;
    double allowed;  // largest change of that parameter
  };
  const Case cases[] = {{3, -0.1, 0.1}, {1, 0.01, 0.01 * 4000}};
  Session s;
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  const Points p = pointsOf(s, 100, 160);
  const FitParams start = paramsOf({4000, 3, 128, 0.0001, 60});
  FitWorkspace ws;
  for (const auto& c : cases) {
    FitOptions none;
    none.maxIter = 0;
    FitOptions capped = none;
    capped.stepLimit[c.param] = c.limit;
    const FitSummary free = minimise(p.x, p.y, start, none, ws);
    const double freeChange = std::fabs(free.params[c.param] - start[c.param]);
    ASSERT_GT(freeChange, c.allowed) << "the unlimited step must be larger for this test";
    const FitSummary r = minimise(p.x, p.y, start, capped, ws);
    EXPECT_EQ(r.iterations, 1);
    EXPECT_LE(std::fabs(r.params[c.param] - start[c.param]), c.allowed * (1 + 1e-12)) << c.param;
  }
}

TEST(Minimise, IsTheSessionFitWithoutTheSession) {
  // The same window through fitCounts (no session, own workspace) and through
  // fitWindow: the same numbers to the bit; a singular matrix is reported in
  // the summary and said by the session's fit only.
  FakeUi ui;
  Session s(&ui);
  putPeak(s, 100, 160, 5000, 4, 130.3, 0.1, 50);
  struct Case {
    const char* what;
    FitParams start;
    int status;
  };
  const Case cases[] = {{"converges", paramsOf({4000, 3, 129, 0.0001, 60}), 0},
                        {"singular", paramsOf({1000, 0.001, 130.5, 0.1, 50}), kWrongWay}};
  FitWorkspace ws;
  for (const Case& c : cases) {
    ui.messages.clear();
    const std::span<const std::int32_t> counts(s.spectrumCounts.data() + 100, 61);
    const FitSummary r = fitCounts(counts, 100, c.start, windowFitOptions(s.paramFree), ws);
    EXPECT_TRUE(ui.messages.empty()) << c.what;
    for (int k = 1; k <= 5; ++k) s.fitPar[k] = c.start[k];
    for (int k = 1; k <= 5; ++k) s.fitErr[k] = -k;
    double redChi2;
    int status, iterations;
    fitWindow(s, 100, 160, redChi2, status, iterations);
    EXPECT_EQ(r.status, status) << c.what;
    EXPECT_EQ(r.iterations, iterations) << c.what;
    EXPECT_EQ(r.redChi2, redChi2) << c.what;
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(r.params[k], s.fitPar[k]) << c.what << " " << k;
      EXPECT_EQ(r.errorsSet ? r.errors[k] : -k, s.fitErr[k]) << c.what << " " << k;
    }
    if (c.status == kWrongWay) {
      EXPECT_TRUE(r.singular);
      EXPECT_EQ(ui.messages.size(), 1u);
    } else {
      EXPECT_TRUE(isConverged(r.status));
      EXPECT_TRUE(ui.messages.empty());
    }
  }
}

TEST(Minimise, RefusesWindowsOutsideItsBounds) {
  FitWorkspace ws;
  const std::vector<double> none;
  EXPECT_EQ(minimise(none, none, FitParams{}, FitOptions{}, ws).status, kArithmeticFault);
  const std::vector<std::int32_t> five(5, 10), tooMany(kMaxFitPoints + 1, 10);
  EXPECT_EQ(fitCounts(five, 1, FitParams{}, FitOptions{}, ws).status, kArithmeticFault);
  EXPECT_EQ(fitCounts(tooMany, 1, FitParams{}, FitOptions{}, ws).status, kArithmeticFault);
}

// ---------------------------------------------------------------- the plain transcription

// The restructured fit must give what the plain step-by-step fit gives, to
// the bit: parameters, errors, reduced chi-square, stop code, iterations.
TEST(FitEquivalence, MatchesThePlainTranscriptionOnManyWindows) {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> U(0, 1);
  int seen[8] = {};
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  FakeUi ui1, ui2;
  Session fast(&ui1), plain(&ui2);
  for (int run = 0; run < 3000; ++run) {
    ui1.messages.clear();
    ui2.messages.clear();
    fast.paramFree[4] = plain.paramFree[4] = 1;
    const int n = run % 100 == 0 ? 1000 + static_cast<int>(U(rng) * 8000)
                                 : 6 + static_cast<int>(U(rng) * 250);
    const int lo = 1 + static_cast<int>(U(rng) * 20000);
    const int hi = std::min(lo + n - 1, kMaxChannel);
    const double sig = 0.4 + U(rng) * n / 6, cen = lo + U(rng) * n;
    const double area = std::pow(10, 1 + U(rng) * 5), b = U(rng) * 200, sl = (U(rng) - 0.5) * 0.1;
    for (int ch = lo; ch <= hi; ++ch) {
      const double t = (ch - cen) / sig;
      const double m =
          std::max(0.0, b + sl * (ch - lo) + area * std::exp(-0.5 * t * t) / (2.50662827 * sig));
      fast.spectrumCounts[ch] = plain.spectrumCounts[ch] =
          std::poisson_distribution<int>(m + 1e-9)(rng);
    }
    double start[6] = {0,
                       area * std::pow(10, (U(rng) - 0.5) * 2),
                       sig * std::pow(10, (U(rng) - 0.5) * 1.5),
                       cen + (U(rng) - 0.5) * sig * 4,
                       (U(rng) - 0.5) * 2,
                       b * U(rng) * 2};
    if (run % 37 == 0) start[2] = 0;           // replaced by 1.0
    if (run % 53 == 0) start[1] *= 1e300;      // arithmetic fault
    if (run % 41 == 0) start[2] = 1e-3;        // singular matrix
    if (run % 29 == 0) fast.paramFree[4] = 0;  // a fixed background slope
    if (run % 29 == 0) plain.paramFree[4] = 0;
    for (int k = 1; k <= 5; ++k) fast.fitPar[k] = plain.fitPar[k] = start[k];
    for (int k = 1; k <= 5; ++k) fast.fitErr[k] = plain.fitErr[k] = -k;

    double c1, c2;
    int s1, s2, i1, i2;
    fitWindow(fast, lo, hi, c1, s1, i1);
    reference::fitWindow(plain, lo, hi, c2, s2, i2);
    ASSERT_EQ(s1, s2) << "run " << run;
    ASSERT_EQ(i1, i2) << "run " << run;
    ASSERT_TRUE(same(c1, c2)) << "run " << run << ": " << c1 << " vs " << c2;
    for (int k = 1; k <= 5; ++k) {
      ASSERT_TRUE(same(fast.fitPar[k], plain.fitPar[k])) << "run " << run << " par " << k;
      ASSERT_TRUE(same(fast.fitErr[k], plain.fitErr[k])) << "run " << run << " err " << k;
    }
    ASSERT_EQ(ui1.texts(), ui2.texts()) << "run " << run;
    ++seen[s1];
    for (int ch = lo; ch <= hi; ++ch) fast.spectrumCounts[ch] = plain.spectrumCounts[ch] = 0;
  }
  // The comparison covered every way a fit ends.
  for (int code : {2, 3, 4, 5, 6}) EXPECT_GT(seen[code], 0) << "stop code " << code;
}

}  // namespace
}  // namespace spk
