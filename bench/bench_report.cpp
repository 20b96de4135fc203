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

#include "bench/batch_spectra.h"
#include "core/analysis/job.h"
#include "core/report/report.h"
#include "core/session/session.h"

namespace {

namespace fs = std::filesystem;

using namespace bench_spectra;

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
