// What the drift guard and the provenance add to a job: the four natural
// lines fitted in one 8192-channel spectrum, SHA-256 over a megabyte, and the
// provenance of a job of 100 spectrum files (each read and digested).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/analysis/drift.h"
#include "core/analysis/provenance.h"
#include "core/session/sha256.h"

namespace {

namespace fs = std::filesystem;

// The detector of the job benchmark: 0.36 keV per channel from 13.95 keV.
constexpr double kAa = 0.36, kBb = 13.95;
constexpr int kValues = 8192;

std::vector<std::int32_t> spectrum() {
  std::vector<std::int32_t> c(kValues + 1, 0);
  std::uint32_t noise = 2463534242u;
  for (int ch = 1; ch <= kValues; ++ch) {
    double v = 4000.0 * std::exp(-ch / 900.0) + 50.0 * std::exp(-ch / 5000.0) + 4.0;
    const double e = kBb + kAa * ch;
    for (double line : spk::kDriftLineEnergies) {
      const double sigma = (0.8 + 0.0005 * line) / kAa;
      const double z = (e - line) / kAa / sigma;
      if (std::fabs(z) < 12) v += 8000 * std::exp(-0.5 * z * z) / (2.50662827 * sigma);
    }
    noise = noise * 1664525u + 1013904223u;
    const double scatter = ((noise >> 16) % 2000) / 1000.0 - 1.0;
    c[static_cast<std::size_t>(ch)] =
        static_cast<std::int32_t>(std::max(0L, std::lround(v + scatter * std::sqrt(v))));
  }
  return c;
}

void BM_NaturalLines(benchmark::State& state) {
  const std::vector<std::int32_t> counts = spectrum();
  spk::Calibration cal;
  cal.aa = kAa;
  cal.bb = kBb;
  cal.widthSlope = 0.0005f;
  cal.widthConst = 0.8f;
  int found = 0;
  for (auto _ : state) {
    const auto lines = spk::measureNaturalLines(counts, kValues, cal);
    found = 0;
    for (const auto& l : lines) found += l.found ? 1 : 0;
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_NaturalLines)->Unit(benchmark::kMicrosecond);

void BM_Sha256(benchmark::State& state) {
  std::string data(1 << 20, '\0');
  std::mt19937 rng(1);
  for (char& c : data) c = static_cast<char>(rng());
  for (auto _ : state) benchmark::DoNotOptimize(spk::sha256(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

// 100 files of the size of an 8192-channel text spectrum.
void BM_Provenance100(benchmark::State& state) {
  std::random_device rd;
  const fs::path dir =
      fs::temp_directory_path() / ("spk_bench_prov_" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  const std::vector<std::int32_t> counts = spectrum();
  std::string text = "<<PMCA SPECTRUM>>\r\n<<DATA>>\r\n";
  for (int ch = 1; ch <= kValues; ++ch) text += std::to_string(counts[static_cast<std::size_t>(ch)]) + "\r\n";
  text += "<<END>>\r\n";
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    names.push_back("s" + std::to_string(i) + ".mca");
    std::ofstream((dir / names.back()).string(), std::ios::binary) << text << i << "\r\n";
  }
  std::ofstream((dir / "job.ana").string(), std::ios::binary) << "job\n\n\n";
  for (auto _ : state) {
    const spk::Provenance p =
        spk::collectProvenance("bench", "job.ana", dir.string() + "/", "job.ana", names);
    benchmark::DoNotOptimize(p.spectra.data());
  }
  state.counters["bytes_per_file"] = static_cast<double>(text.size());
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_Provenance100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
