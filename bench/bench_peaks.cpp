// Speed of the whole peak search (width estimate, candidates, regions and
// multiplet fits) on a synthetic 8192-channel spectrum with 150 lines on a
// falling continuum, Poisson counts; with the width function given and
// estimated. Counter: peaks found.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/peaksearch/peak_search.h"

namespace {

// sigma^2 = 2 + 0.0008 ch channels^2, 150 lines of 50 to 50000 counts at
// random places (some of them doublets), continuum 300 exp(-ch/3000) + 5.
std::vector<std::int32_t> spectrum() {
  std::mt19937 rng(150);
  std::uniform_real_distribution<double> where(60, 8130), logArea(std::log(50.0), std::log(50000.0));
  std::vector<double> m(8192);
  for (int ch = 1; ch <= 8192; ++ch) m[static_cast<std::size_t>(ch - 1)] = 300 * std::exp(-ch / 3000.0) + 5;
  for (int k = 0; k < 150; ++k) {
    const double c = where(rng), a = std::exp(logArea(rng)), s = std::sqrt(2 + 0.0008 * c);
    for (int ch = static_cast<int>(c - 8 * s); ch <= static_cast<int>(c + 8 * s); ++ch) {
      const double t = (ch - c) / s;
      m[static_cast<std::size_t>(ch - 1)] += a * std::exp(-0.5 * t * t) / (2.5066282746 * s);
    }
  }
  std::vector<std::int32_t> y;
  for (double v : m) y.push_back(std::poisson_distribution<std::int32_t>(v)(rng));
  return y;
}

void BM_SearchWidthGiven(benchmark::State& state) {
  const std::vector<std::int32_t> y = spectrum();
  spk::PeakSearchOptions o;
  o.width = spk::WidthFunction::quadrature(2, 0.0008);
  std::size_t found = 0;
  for (auto _ : state) {
    const spk::PeakSearchResult r = spk::searchPeaks(y, 1, o);
    found = r.peaks.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["peaks"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchWidthGiven)->Unit(benchmark::kMillisecond);

void BM_SearchWidthEstimated(benchmark::State& state) {
  const std::vector<std::int32_t> y = spectrum();
  std::size_t found = 0;
  for (auto _ : state) {
    const spk::PeakSearchResult r = spk::searchPeaks(y, 1, {});
    found = r.peaks.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["peaks"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchWidthEstimated)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
