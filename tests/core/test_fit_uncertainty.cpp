// Counting-statistics uncertainties of a fitted peak: hand cases of the
// sandwich formula, the residual-variance scaling, and a synthetic peak
// redrawn with Poisson noise whose observed spread the stated figures match.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/fit/minimiser.h"
#include "core/fit/uncertainty.h"
#include "core/session/session.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

using test::FakeUi;

constexpr double kSqrtTwoPi = 2.50662827;

double modelValue(double x, double area, double sigma, double centroid, double slope,
                  double constant) {
  const double t = (x - centroid) / sigma;
  return constant + slope * x + area * std::exp(-0.5 * t * t) / (kSqrtTwoPi * sigma);
}

const std::array<bool, 6> kAllFree = {false, true, true, true, true, true};

TEST(PeakUncertainty, AreaOfALoneGaussianOfKnownShape) {
  // Only the area free, no background: m_i = a*g_i, A = sum g^2,
  // B = sum v_i g^2 with v_i = max(a g_i, 1), C = B / A^2.
  const double area = 5300, sigma = 3, centroid = 200;
  std::vector<double> x, y;
  double g2 = 0, g3 = 0;
  for (int ch = 170; ch <= 230; ++ch) {
    const double g = modelValue(ch, 1, sigma, centroid, 0, 0);
    x.push_back(ch);
    y.push_back(area * g);
    g2 += g * g;
    g3 += g * g * std::max(area * g, 1.0);  // v_i g_i^2, the floor in the far tails
  }
  const std::array<double, 6> par = {0, area, sigma, centroid, 0, 0};
  const std::array<bool, 6> onlyArea = {false, true, false, false, false, false};
  const PeakUncertainty u =
      peakUncertainty(par, onlyArea, x.data(), y.data(), static_cast<int>(x.size()));
  ASSERT_TRUE(u.valid);
  EXPECT_NEAR(u.area, std::sqrt(g3) / g2, 1e-9 * u.area);  // sqrt(B)/A
  // For a Gaussian the sums are close to the integrals: sum g^2 = 1/(2 sqrt(pi) s),
  // sum g^3 = 1/(2 pi sqrt(3) s^2), so C = a * 2/sqrt(3): an unweighted fit of
  // a known shape is a little worse than sqrt(a).
  EXPECT_NEAR(u.area / std::sqrt(area), std::sqrt(2 / std::sqrt(3.0)), 0.005);
}

TEST(PeakUncertainty, ScatterBeyondPoissonScalesTheUncertainties) {
  // Residuals of +-k*sqrt(m) in alternating channels: s2 = k^2 n/(n - 5),
  // and every uncertainty grows by sqrt(s2) against the noise-free data.
  const double area = 5300, sigma = 3, centroid = 200, constant = 100;
  std::vector<double> x, exact, rough;
  const double k = 3;
  for (int ch = 179; ch <= 221; ++ch) {
    const double m = modelValue(ch, area, sigma, centroid, 0, constant);
    x.push_back(ch);
    exact.push_back(m);
    rough.push_back(m + ((ch % 2) ? k : -k) * std::sqrt(m));
  }
  const int n = static_cast<int>(x.size());
  const std::array<double, 6> par = {0, area, sigma, centroid, 0, constant};
  const PeakUncertainty a = peakUncertainty(par, kAllFree, x.data(), exact.data(), n);
  const PeakUncertainty b = peakUncertainty(par, kAllFree, x.data(), rough.data(), n);
  ASSERT_TRUE(a.valid);
  ASSERT_TRUE(b.valid);
  EXPECT_DOUBLE_EQ(a.scale, 1.0);  // no scatter: Poisson alone, not shrunk
  const double s2 = k * k * n / (n - 5.0);
  EXPECT_NEAR(b.redChi2Poisson, s2, 1e-9 * s2);
  EXPECT_NEAR(b.area / a.area, std::sqrt(s2), 1e-9);
  EXPECT_NEAR(b.centroid / a.centroid, std::sqrt(s2), 1e-9);
  EXPECT_NEAR(b.sigma / a.sigma, std::sqrt(s2), 1e-9);
}

TEST(PeakUncertainty, RefusedInputsGiveNoFigures) {
  std::vector<double> x = {1, 2, 3, 4, 5, 6}, y = {1, 2, 3, 4, 5, 6};
  struct Case {
    std::array<double, 6> par;
    int n;
  };
  const Case cases[] = {
      {{0, 100, 0, 3, 0, 1}, 6},             // sigma 0
      {{0, 100, 1, NAN, 0, 1}, 6},           // centroid not a number
      {{0, 100, 1, 3, 0, 1}, 5},             // no more points than parameters
      {{0, 100, 1, 3, 0, INFINITY}, 6},      // infinite background
      {{0, 100, 1e-300, 3, 0, 1}, 6},        // derivatives overflow
  };
  for (const Case& c : cases) {
    const PeakUncertainty u = peakUncertainty(c.par, kAllFree, x.data(), y.data(), c.n);
    EXPECT_FALSE(u.valid) << c.par[2] << " " << c.par[3] << " " << c.n;
  }
  FakeUi ui;
  Session s{&ui};
  EXPECT_FALSE(peakUncertaintyOf(s, 100, 50).valid);
  EXPECT_FALSE(peakUncertaintyOf(s, 0, 40000).valid);
}

TEST(PeakUncertainty, EnergyThroughTheCalibrationSlope) {
  FakeUi ui;
  Session s{&ui};
  s.aa = 0.5;
  s.cc = 1e-4;
  // dE/dc at c = 1000: 0.5 + 2e-4*1000 = 0.7 keV per channel.
  EXPECT_NEAR(energyUncertainty(s, 1000, 0.02), 0.7 * 0.02, 1e-15);
  s.aa = -0.5;
  s.cc = 0;
  EXPECT_NEAR(energyUncertainty(s, 1000, 0.02), 0.5 * 0.02, 1e-15);
}

// The synthetic peak of the complaint: area 5300, sigma 3 channels, on a flat
// background of 40 counts, redrawn 200 times with Poisson noise from a fixed
// seed and fitted each time by the fit itself. The stated uncertainties
// (their mean over the redraws) match the standard deviation of the fitted
// values within 15 %; the fit's own errors are far below it.
TEST(PeakUncertainty, MatchesTheSpreadOfPoissonRedraws) {
  const double area = 5300, sigma = 3, centroid = 250.4, constant = 40;
  const int lo = 229, hi = 271;  // centroid -/+ 7 sigma
  FakeUi ui;
  Session s{&ui};
  s.spectrumCounts.assign(512, 0);
  std::mt19937 rng(20261212);
  const int draws = 200;
  std::vector<double> areas, centroids, sigmas;
  double statedArea = 0, statedCentroid = 0, statedSigma = 0, fitErrCentroid = 0;
  for (int d = 0; d < draws; ++d) {
    for (int ch = lo; ch <= hi; ++ch) {
      std::poisson_distribution<int> pois(modelValue(ch, area, sigma, centroid, 0, constant));
      s.spectrumCounts[static_cast<std::size_t>(ch)] = pois(rng);
    }
    // Start values off the truth, as a driver would give them.
    s.fitPar[1] = area * 0.9;
    s.fitPar[2] = sigma * 1.1;
    s.fitPar[3] = centroid - 0.5;
    s.fitPar[4] = 0;
    s.fitPar[5] = constant * 1.2;
    double redChi2 = 0;
    int status = 0, iterations = 0;
    fitWindow(s, lo, hi, redChi2, status, iterations);
    ASSERT_TRUE(isConverged(status)) << "draw " << d;
    const PeakUncertainty u = peakUncertaintyOf(s, lo, hi);
    ASSERT_TRUE(u.valid) << "draw " << d;
    areas.push_back(s.fitPar[1]);
    sigmas.push_back(s.fitPar[2]);
    centroids.push_back(s.fitPar[3]);
    statedArea += u.area / draws;
    statedSigma += u.sigma / draws;
    statedCentroid += u.centroid / draws;
    fitErrCentroid += s.fitErr[3] / draws;
  }
  auto spread = [](const std::vector<double>& v) {
    double mean = 0;
    for (double a : v) mean += a / static_cast<double>(v.size());
    double ss = 0;
    for (double a : v) ss += (a - mean) * (a - mean);
    return std::sqrt(ss / static_cast<double>(v.size() - 1));
  };
  const double sArea = spread(areas), sCentroid = spread(centroids), sSigma = spread(sigmas);
  EXPECT_NEAR(statedArea / sArea, 1.0, 0.15) << statedArea << " vs " << sArea;
  EXPECT_NEAR(statedCentroid / sCentroid, 1.0, 0.15) << statedCentroid << " vs " << sCentroid;
  EXPECT_NEAR(statedSigma / sSigma, 1.0, 0.15) << statedSigma << " vs " << sSigma;
  // Counting statistics alone: sigma/sqrt(area) ~ 0.04 channels for the centroid.
  EXPECT_GT(statedCentroid, 0.5 * sigma / std::sqrt(area));
  // The unweighted errors are an order of magnitude too small.
  EXPECT_LT(fitErrCentroid * 5, sCentroid);
}

}  // namespace
}  // namespace spk
