// The job report of a 100-spectrum job: the job runs once outside the timed
// loop; timed are building the report's data (limits, budget, the fit
// pictures drawn by the fit window's code), writing its HTML, and both with
// the file written beside the job.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/analysis/job.h"
#include "core/report/report.h"
#include "core/session/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kValues = 8192;
constexpr int kSpectra = 100;
// 0.36 keV per channel from 13.95 keV; ten natural lines and their areas.
constexpr double kAa = 0.36, kBb = 13.95;
constexpr double kLines[10] = {238.6, 295.2, 351.9, 583.2, 609.3, 911.2, 1120.3, 1460.8, 1764.5,
                               2614.5};
constexpr double kAreas[10] = {9000, 7000, 15000, 5000, 13000, 4000, 3500, 9000, 3000, 4500};

// An Amptek text spectrum: falling continuum, the ten lines, scatter from a
// fixed sequence (the same files every run).
std::string spectrumText(int index) {
  std::string s = "<<PMCA SPECTRUM>>\r\nTAG - live_data_rev0\r\nLIVE_TIME - 3600\r\n<<DATA>>\r\n";
  std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(index) * 7919u;
  const double scale = 0.6 + 0.008 * index;
  for (int ch = 1; ch <= kValues; ++ch) {
    double v = 4000.0 * std::exp(-ch / 900.0) + 50.0 * std::exp(-ch / 5000.0) + 4.0;
    const double e = kBb + kAa * ch;
    for (int k = 0; k < 10; ++k) {
      const double sigma = (0.8 + 0.0005 * kLines[k]) / kAa;
      const double z = (e - kLines[k]) / kAa / sigma;
      if (std::fabs(z) < 12) v += scale * kAreas[k] * std::exp(-0.5 * z * z) / (2.50662827 * sigma);
    }
    noise = noise * 1664525u + 1013904223u;
    const double scatter = ((noise >> 16) % 2000) / 1000.0 - 1.0;
    s += std::to_string(std::max(0L, std::lround(v + scatter * std::sqrt(v)))) + "\r\n";
  }
  return s + "<<END>>\r\n";
}

// Ten lines, a budget and the three nuclides of the building-material index.
std::string jobText() {
  std::string j = "report benchmark\n100 spectra\n10 lines\nvonal, 10, 0, 7282";
  for (double e : kLines) j += ", " + std::to_string(e) + ", 0.02, 0.5";
  j += "\nnuklid, Ra-226, 2, 3, 5\nnuklid, Th-232, 3, 1, 6, 10\nnuklid, K-40, 1, 8\n";
  j += "bizonytalansag, 0.05, 0.01, 0.001, 0\n";
  for (int i = 1; i <= kSpectra; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "s_%03d.mca", i);
    j += std::string("ter, ") + name + ", 3, 3600, 500\n";
  }
  return j;
}

struct Prepared {
  fs::path root;
  spk::JobResult result;
  spk::JobReport report;
  Prepared() {
    root = fs::temp_directory_path() / ("spk_bench_report_" + std::to_string(::getpid()));
    fs::create_directories(root);
    for (int i = 1; i <= kSpectra; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "s_%03d.mca", i);
      std::ofstream(root / name, std::ios::binary) << spectrumText(i);
    }
    std::ofstream(root / "job.ana", std::ios::binary) << jobText();
    spk::Session s;
    s.jobFolder = root.string() + "/";
    s.jobFileName = "job.ana";
    result = spk::runJob(s);
    report = spk::buildReport(result);
  }
  ~Prepared() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Prepared& prepared() {
  static const Prepared p;
  return p;
}

bool usable(benchmark::State& state, const Prepared& p) {
  if (!p.result.ok() || static_cast<int>(p.result.spectra.size()) != kSpectra) {
    state.SkipWithError("the job did not run to its end");
    return false;
  }
  return true;
}

void BM_BuildReport(benchmark::State& state) {
  const Prepared& p = prepared();
  if (!usable(state, p)) return;
  for (auto _ : state) benchmark::DoNotOptimize(spk::buildReport(p.result));
}
BENCHMARK(BM_BuildReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportHtml(benchmark::State& state) {
  const Prepared& p = prepared();
  if (!usable(state, p)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string html = spk::reportHtml(p.report);
    bytes = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  state.counters["html_kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_ReportHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// What --report adds to a job: the data, the page and the file.
void BM_WriteReportFile(benchmark::State& state) {
  const Prepared& p = prepared();
  if (!usable(state, p)) return;
  const std::string path = (p.root / "report.html").string();
  for (auto _ : state) {
    if (!spk::writeReport(path, spk::buildReport(p.result))) {
      state.SkipWithError("the report was not written");
      return;
    }
  }
  int lines = 0;
  for (const auto& sp : p.result.spectra) lines += sp.fittedCount();
  state.counters["lines_fitted"] = lines;
}
BENCHMARK(BM_WriteReportFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
