// The job report of a 100-spectrum job: the job runs once outside the timed
// loop; timed are building the report's data (limits, budget, the fit
// pictures drawn by the fit window's code), writing its HTML, and both with
// the file written beside the job; and the page check of --check on reports
// of 100 and 1200 spectra (the second about the size of the largest report a
// user met, 272 MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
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
#include "core/report/report_page.h"
#include "core/session/files.h"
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

// Peak resident memory of the process so far, MB.
double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024;
}

// What --check does with a report once the job has run again: its head read
// from the file, then its page compared with the rebuilt page, both in
// pieces. The report of N spectra repeats the 100 of the job; its file is
// written in pieces too, so the page is never held whole.
void BM_CheckReportPage(benchmark::State& state) {
  const Prepared& p = prepared();
  if (!usable(state, p)) return;
  spk::JobReport big = p.report;
  const auto spectra = static_cast<std::size_t>(state.range(0));
  while (big.spectra.size() < spectra)
    big.spectra.push_back(p.report.spectra[big.spectra.size() % p.report.spectra.size()]);
  const std::string path = (p.root / "big.html").string();
  std::size_t bytes = 0;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const spk::PageSource pieces = spk::reportHtmlPieces(big);
    for (std::string piece; pieces(piece); piece.clear()) {
      out << piece;
      bytes += piece.size();
    }
  }
  const double before = peakRssMb();
  for (auto _ : state) {
    spk::PieceReader head, page;
    if (!head.open(path) || !page.open(path)) {
      state.SkipWithError("the report cannot be read");
      return;
    }
    const spk::ReportHead h = spk::readReportHead([&](std::string& out) { return head.read(out); });
    const std::string d = spk::firstPageDifference([&](std::string& out) { return page.read(out); },
                                                   spk::reportHtmlPieces(big));
    if (!d.empty() || h.numbers.empty()) {
      state.SkipWithError("the page is not reproduced");
      return;
    }
    benchmark::DoNotOptimize(h.numbers.data());
  }
  state.counters["page_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_growth_MB"] = peakRssMb() - before;
  std::remove(path.c_str());
}
BENCHMARK(BM_CheckReportPage)->Arg(100)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
