// The peak search and the multiplet fit: agreement with the one-peak fit of
// the windows, honest uncertainties under Poisson noise, the width function
// estimated from a spectrum, doublets split, and bad input refused with a
// message instead of a peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/fit/minimiser.h"
#include "core/fit/uncertainty.h"
#include "core/peaksearch/multiplet_fit.h"
#include "core/peaksearch/peak_search.h"

namespace spk {
namespace {

constexpr double kRootTwoPi = 2.5066282746310002;

struct Line {
  double area, centroid, sigma;
};

// Expected counts of channels 1..n: a straight continuum and Gaussian lines.
std::vector<double> expected(int n, double level, double slope, const std::vector<Line>& lines) {
  std::vector<double> m(static_cast<std::size_t>(n));
  for (int ch = 1; ch <= n; ++ch) {
    double v = level + slope * ch;
    for (const Line& l : lines) {
      const double t = (ch - l.centroid) / l.sigma;
      v += l.area * std::exp(-0.5 * t * t) / (kRootTwoPi * l.sigma);
    }
    m[static_cast<std::size_t>(ch - 1)] = std::max(v, 0.0);
  }
  return m;
}

std::vector<std::int32_t> poisson(const std::vector<double>& m, std::mt19937& rng) {
  std::vector<std::int32_t> y;
  for (double v : m) y.push_back(v > 0 ? std::poisson_distribution<std::int32_t>(v)(rng) : 0);
  return y;
}

std::vector<std::int32_t> rounded(const std::vector<double>& m) {
  std::vector<std::int32_t> y;
  for (double v : m) y.push_back(static_cast<std::int32_t>(std::lround(v)));
  return y;
}

MultipletInput regionOf(const std::vector<std::int32_t>& y, int lo, int hi,
                        std::vector<double> centroids, double sigma) {
  MultipletInput in;
  in.counts = y;
  in.firstChannel = 1;
  in.lo = lo;
  in.hi = hi;
  in.centroids = std::move(centroids);
  in.width = WidthFunction::quadrature(sigma * sigma, 0);
  return in;
}

// A search tests about one place per FWHM; alpha alone would let a fraction
// alpha of them pass as peaks. The candidates' own threshold keeps the false
// peaks to a tenth of that.
double falseAlarmBound(int channels, double fwhm) { return 0.05 * channels / fwhm / 10; }

// ---- the multiplet fit

struct AgreeCase {
  const char* what;
  double area, level, sigma;
};

class IsolatedPeak : public ::testing::TestWithParam<AgreeCase> {};

TEST_P(IsolatedPeak, AreaAgreesWithTheOnePeakFitWithinItsUncertainty) {
  const AgreeCase& c = GetParam();
  std::mt19937 rng(20261213);
  const double centroid = 300.3;
  const std::vector<std::int32_t> y =
      poisson(expected(600, c.level, 0, {{c.area, centroid, c.sigma}}), rng);
  const int lo = static_cast<int>(centroid - 5 * c.sigma), hi = static_cast<int>(centroid + 5 * c.sigma);

  const MultipletResult m = fitMultiplet(regionOf(y, lo, hi, {centroid - 0.6}, c.sigma));
  ASSERT_TRUE(m.converged) << c.what;
  ASSERT_EQ(m.peaks.size(), 1u);

  // The window fit: the one-peak minimiser with its start values at the truth.
  FitParams start{0, c.area, c.sigma, centroid, 0, c.level};
  FitWorkspace ws;
  const std::span<const std::int32_t> window(y.data() + (lo - 1), static_cast<std::size_t>(hi - lo + 1));
  const FitSummary one = fitCounts(window, lo, start, FitOptions{}, ws);
  ASSERT_TRUE(isConverged(one.status)) << c.what;

  const MultipletPeak& p = m.peaks[0];
  EXPECT_NEAR(p.area, one.params[1], p.areaUnc) << c.what;
  // The centroids of two estimators (Poisson likelihood, unweighted least
  // squares) of the same counts: within twice the stated uncertainty.
  EXPECT_NEAR(p.centroid, one.params[3], 2 * p.centroidUnc) << c.what;
  // And both near the truth, at the fit's stated uncertainty.
  EXPECT_NEAR(p.area, c.area, 3 * p.areaUnc) << c.what;
  EXPECT_GT(p.areaUnc, 0.5 * std::sqrt(c.area)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsolatedPeak,
    ::testing::Values(AgreeCase{"strong on a low continuum", 50000, 20, 2.5},
                      AgreeCase{"medium on a high continuum", 3000, 800, 2.0},
                      AgreeCase{"weak on a few counts", 300, 3, 3.0}));

TEST(MultipletFit, UncertaintiesMatchTheScatterOfRepeatedDoublets) {
  // A doublet one FWHM apart at a few counts a channel: over many Poisson
  // draws the areas are unbiased and their pulls have unit spread.
  const double sigma = 2.2, fwhm = 2.3548 * sigma;
  const std::vector<Line> truth = {{400, 200, sigma}, {250, 200 + fwhm, sigma}};
  const std::vector<double> m = expected(400, 4, 0.002, truth);
  std::mt19937 rng(7);
  const int draws = 300;
  // Index 2: the sum of the two areas, with totalAreaUnc.
  std::array<double, 3> pullSum{}, pull2Sum{};
  int converged = 0;
  for (int d = 0; d < draws; ++d) {
    const std::vector<std::int32_t> y = poisson(m, rng);
    const MultipletResult f = fitMultiplet(regionOf(y, 185, 222, {199.5, 205.0}, sigma));
    if (!f.converged) continue;
    ++converged;
    for (std::size_t k = 0; k < 3; ++k) {
      const double pull = k < 2 ? (f.peaks[k].area - truth[k].area) / f.peaks[k].areaUnc
                                : (f.peaks[0].area + f.peaks[1].area - truth[0].area - truth[1].area) / f.totalAreaUnc;
      pullSum[k] += pull;
      pull2Sum[k] += pull * pull;
    }
    // The areas of overlapping peaks are anticorrelated: their sum is known
    // better than the two in quadrature say.
    EXPECT_LT(f.totalAreaUnc, std::hypot(f.peaks[0].areaUnc, f.peaks[1].areaUnc));
  }
  ASSERT_GE(converged, draws * 95 / 100);
  for (std::size_t k = 0; k < 3; ++k) {
    const double mean = pullSum[k] / converged;
    const double sd = std::sqrt(pull2Sum[k] / converged - mean * mean);
    EXPECT_NEAR(mean, 0, 0.2) << "peak " << k;
    EXPECT_NEAR(sd, 1, 0.15) << "peak " << k;
  }
}

TEST(MultipletFit, AFitThatDidNotConvergeHasNoUncertainty) {
  const std::vector<std::int32_t> y = rounded(expected(200, 10, 0, {{2000, 100, 2}}));
  MultipletInput in = regionOf(y, 85, 115, {96}, 2);
  in.maxIterations = 1;
  const MultipletResult f = fitMultiplet(in);
  EXPECT_FALSE(f.converged);
  ASSERT_EQ(f.peaks.size(), 1u);
  EXPECT_TRUE(std::isnan(f.peaks[0].areaUnc));
  EXPECT_TRUE(std::isnan(f.peaks[0].centroidUnc));
  EXPECT_TRUE(std::isnan(f.widthScaleUnc));
  EXPECT_TRUE(std::isnan(f.totalAreaUnc));
}

TEST(MultipletFit, RefusesARegionItCannotFit) {
  const std::vector<std::int32_t> y = rounded(expected(200, 10, 0, {{2000, 100, 2}}));
  // Too few channels for the parameters, a start outside, a width that is not positive.
  EXPECT_FALSE(fitMultiplet(regionOf(y, 98, 103, {100}, 2)).converged);
  EXPECT_FALSE(fitMultiplet(regionOf(y, 85, 115, {150}, 2)).converged);
  MultipletInput bad = regionOf(y, 85, 115, {100}, 2);
  bad.width = WidthFunction::quadrature(-4, 0);
  EXPECT_FALSE(fitMultiplet(bad).converged);
  EXPECT_FALSE(fitMultiplet(regionOf(y, 150, 260, {200}, 2)).converged);  // beyond the counts
}

// ---- the width function

TEST(WidthEstimate, RecoversTheWidthLineAndLeavesOutABroadenedPeak) {
  // sigma^2 = 1.8 + 0.0009 ch over 8000 channels; one line twice as wide, as
  // an annihilation peak is.
  const double a = 1.8, b = 0.0009;
  std::vector<Line> lines;
  for (double c : {400.0, 1300.0, 2100.0, 3300.0, 4500.0, 5600.0, 7200.0})
    lines.push_back({20000, c, std::sqrt(a + b * c)});
  lines.push_back({20000, 2700, 2 * std::sqrt(a + b * 2700)});
  std::mt19937 rng(11);
  const std::vector<std::int32_t> y = poisson(expected(8000, 60, -0.005, lines), rng);
  const WidthEstimate w = estimateWidth(y, 1);
  ASSERT_TRUE(w.ok) << w.why;
  EXPECT_EQ(w.singlets, 7);
  for (double ch : {500.0, 4000.0, 7500.0})
    EXPECT_NEAR(w.width.sigmaAt(ch), std::sqrt(a + b * ch), 0.03 * std::sqrt(a + b * ch)) << ch;
}

TEST(WidthEstimate, NoStrongPeakNoWidth) {
  std::mt19937 rng(3);
  const std::vector<std::int32_t> y = poisson(expected(2000, 50, 0, {}), rng);
  const WidthEstimate w = estimateWidth(y, 1);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.why, kSearchNoWidth);
}

// ---- the search

TEST(PeakSearch, FindsTheLinesOfASpectrumAndSplitsADoublet) {
  const auto sigmaAt = [](double ch) { return std::sqrt(2.0 + 0.0008 * ch); };
  std::vector<Line> lines = {{30000, 500, 0}, {8000, 1500, 0}, {2500, 2600, 0},
                             {900, 3400, 0},  {15000, 4200, 0}, {6000, 5000, 0}};
  // A doublet 1.2 FWHM apart, the second a third of the first.
  const double d = 1.2 * 2.3548 * sigmaAt(3000);
  lines.push_back({9000, 3000, 0});
  lines.push_back({3000, 3000 + d, 0});
  for (Line& l : lines) l.sigma = sigmaAt(l.centroid);
  std::mt19937 rng(2026);
  const std::vector<std::int32_t> y = poisson(expected(6000, 80, -0.008, lines), rng);

  const PeakSearchResult r = searchPeaks(y, 1, {});
  ASSERT_TRUE(r.ok) << r.why;
  EXPECT_TRUE(r.widthEstimated);
  std::vector<const FoundPeak*> significant;
  for (const FoundPeak& p : r.peaks)
    if (p.significant) significant.push_back(&p);
  // Besides the lines, only what noise gives at the rate the search allows.
  EXPECT_LE(significant.size(), lines.size() + falseAlarmBound(6000, 2.3548 * sigmaAt(3000)));
  for (const Line& l : lines) {
    const auto it = std::find_if(significant.begin(), significant.end(), [&](const FoundPeak* p) {
      return std::fabs(p->centroid - l.centroid) < 0.5 * l.sigma;
    });
    ASSERT_NE(it, significant.end()) << "line at " << l.centroid;
    const FoundPeak& p = **it;
    EXPECT_NEAR(p.area, l.area, 3.5 * p.areaUnc) << "line at " << l.centroid;
    EXPECT_NEAR(p.centroid, l.centroid, 3.5 * p.centroidUnc) << "line at " << l.centroid;
    EXPECT_GT(p.area, p.decisionThreshold);
  }
  for (const FoundPeak* p : significant) {
    const bool line = std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
      return std::fabs(p->centroid - l.centroid) < 0.5 * l.sigma;
    });
    if (!line) {
      EXPECT_LT(p->area, 4 * p->areaUnc) << "a false peak at " << p->centroid << " that stands out";
    }
  }
  // The doublet shares one region.
  const auto at = [&](double c) {
    return std::find_if(r.peaks.begin(), r.peaks.end(),
                        [&](const FoundPeak& p) { return std::fabs(p.centroid - c) < 2; });
  };
  ASSERT_NE(at(3000), r.peaks.end());
  ASSERT_NE(at(3000 + d), r.peaks.end());
  EXPECT_EQ(at(3000)->region, at(3000 + d)->region);
}

TEST(PeakSearch, FalsePeaksInPureNoiseStayRare) {
  // A continuum of a few counts and one of a thousand, no lines: whatever
  // passes the decision threshold is a false alarm, which alpha bounds.
  const WidthFunction width = WidthFunction::quadrature(4, 0);
  for (double level : {3.0, 1000.0}) {
    int falsePeaks = 0, tested = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
      std::mt19937 rng(seed);
      const std::vector<std::int32_t> y = poisson(expected(4000, level, 0, {}), rng);
      PeakSearchOptions o;
      o.width = width;
      const PeakSearchResult r = searchPeaks(y, 1, o);
      ASSERT_TRUE(r.ok) << r.why;
      for (const FoundPeak& p : r.peaks) falsePeaks += p.significant ? 1 : 0;
      tested += 4000;
    }
    EXPECT_LE(falsePeaks, falseAlarmBound(tested, 2.3548 * 2)) << "level " << level;
  }
}

TEST(PeakSearch, RangeLimitsWherePeaksAreReported) {
  const std::vector<std::int32_t> y =
      rounded(expected(3000, 40, 0, {{20000, 800, 2.5}, {20000, 2000, 2.5}}));
  PeakSearchOptions o;
  o.lo = 1500;
  o.hi = 2500;
  const PeakSearchResult r = searchPeaks(y, 1, o);
  ASSERT_TRUE(r.ok) << r.why;
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_NEAR(r.peaks[0].centroid, 2000, 0.05);
}

struct BadCase {
  const char* what;
  std::vector<std::int32_t> counts;
  PeakSearchOptions options;
  const char* why;  // nullptr: searched, and no peak may be significant
};

std::vector<BadCase> badCases() {
  const std::vector<std::int32_t> withPeak = rounded(expected(1000, 30, 0, {{5000, 500, 2}}));
  PeakSearchOptions given;
  given.width = WidthFunction::quadrature(4, 0);
  PeakSearchOptions negativeWidth;
  Calibration c;
  c.widthSlope = -0.001f;
  c.widthConst = 0.5f;
  negativeWidth.width = WidthFunction::fromCalibration(c);  // negative above channel 500
  PeakSearchOptions zeroWidth;
  zeroWidth.width = WidthFunction::quadrature(0, 0);
  PeakSearchOptions outside;
  outside.lo = 2000;
  outside.hi = 3000;
  PeakSearchOptions reversed;
  reversed.lo = 600;
  reversed.hi = 400;
  PeakSearchOptions badAlpha;
  badAlpha.alpha = 0.7;
  std::vector<std::int32_t> negative = withPeak;
  negative[700] = -5;
  std::vector<std::int32_t> clipped = rounded(expected(1000, 30, 0, {{5000000, 500, 2}}));
  for (std::int32_t& v : clipped) v = std::min(v, 65535);
  return {
      {"empty", {}, {}, kSearchEmpty},
      {"single channel", {1000}, {}, kSearchNoWidth},
      {"single channel, width given", {1000}, given, nullptr},
      {"all zero", std::vector<std::int32_t>(1000, 0), {}, kSearchNoWidth},
      {"all zero, width given", std::vector<std::int32_t>(1000, 0), given, nullptr},
      {"flat", std::vector<std::int32_t>(1000, 250), given, nullptr},
      {"saturated", std::vector<std::int32_t>(1000, INT32_MAX), given, nullptr},
      {"negative counts", negative, given, kSearchNegative},
      {"range outside", withPeak, outside, kSearchRange},
      {"range reversed", withPeak, reversed, kSearchRange},
      {"width negative", withPeak, negativeWidth, kSearchBadWidth},
      {"width zero", withPeak, zeroWidth, kSearchBadWidth},
      {"alpha", withPeak, badAlpha, kSearchAlpha},
      {"clipped peak", clipped, given, nullptr},
  };
}

TEST(PeakSearch, BadInputGivesAMessageOrNothingUnsupported) {
  for (const BadCase& c : badCases()) {
    const PeakSearchResult r = searchPeaks(c.counts, 1, c.options);
    if (c.why == nullptr) {
      EXPECT_TRUE(r.ok) << c.what << ": " << r.why;
      for (const FoundPeak& p : r.peaks) EXPECT_FALSE(p.significant) << c.what << " at " << p.centroid;
    } else {
      EXPECT_FALSE(r.ok) << c.what;
      EXPECT_EQ(r.why, c.why) << c.what;
      EXPECT_TRUE(r.peaks.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace spk
