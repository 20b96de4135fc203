// What a matrix correction costs `activity`: the self-absorption kernel of a
// container (built once per run) and one line's factor (two matrices' mu and
// F at its energy).
#include <benchmark/benchmark.h>

#include "core/activity/matrix_correction.h"

namespace {

spk::Geometry geometry(const char* container, double density) {
  spk::Geometry g;
  spk::parseContainer(container, g);
  spk::parseComposition("C:72.1,H:6.0,O:21.9", g);
  g.density = density;
  return g;
}

void kernel(benchmark::State& state, const char* container) {
  const spk::SampleVolume v = spk::sampleVolumeOf(geometry(container, 1.15));
  for (auto _ : state) benchmark::DoNotOptimize(spk::selfAbsorptionKernel(v, spk::defaultDetector(v)));
}
BENCHMARK_CAPTURE(kernel, Pillbox, "pillbox:6.0,3.53")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernel, Marinelli, "marinelli:11.2,8.69,7.85,6.8")->Unit(benchmark::kMillisecond);

void lineFactor(benchmark::State& state) {
  const char* c = "marinelli:11.2,8.69,7.85,6.8";
  const spk::MatrixCorrectionOutcome m = spk::matrixCorrection(geometry(c, 1.15), geometry(c, 1.6));
  double e = 40;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.correction.factor(e));
    e = e < 2900 ? e * 1.1 : 40;  // lines across the range, xraylib's and the table's
  }
}
BENCHMARK(lineFactor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
