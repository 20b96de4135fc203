// The measurement history at a lab's scale: 10,000 recorded spectra (five
// detectors, one spectrum each every 18 hours or so over four years, each with
// its four natural lines and a result), and the control charts of one detector
// over one year read from it: the series alone, and the whole page with its
// SVG charts. Recording itself: a run of 20 spectra in one transaction.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/history/history.h"
#include "core/history/qc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSpectra = 10000;
constexpr int kDetectors = 5;
constexpr int kPerRun = 20;  // spectra of one recorded job

std::string utcOf(double seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

spk::HistoryRun runOf(int first, std::mt19937& rng) {
  std::normal_distribution<double> noise(0, 1);
  spk::HistoryRun r;
  r.command = "analyse";
  r.version = "bench";
  r.recordedUtc = "2026-12-13T00:00:00Z";
  r.job = "weekly.ana";
  r.host = "bench";
  const double start = 1640995200;  // 2022-01-01T00:00:00Z
  const double step = 4 * 365.25 * 86400 / kSpectra;
  for (int i = first; i < first + kPerRun; ++i) {
    spk::HistorySpectrum s;
    s.role = "sample";
    s.name = "s" + std::to_string(i) + ".mca";
    s.sha256 = std::to_string(i);
    s.sha256.resize(64, '0');
    s.startUtc = utcOf(start + i * step);
    s.liveTime = 3600;
    s.realTime = 3620;
    s.detector = "HPGe-" + std::to_string(i % kDetectors + 1);
    for (const double e : {2614.5, 1460.8, 609.3, 511.0}) {
      spk::HistoryNaturalLine l;
      l.energy = e;
      l.found = true;
      l.centroid = e / 0.36 + 0.05 * noise(rng);
      l.centroidUnc = 0.05;
      l.centroidKeV = e;
      l.fwhm = 1.2 + 0.0006 * e + 0.01 * noise(rng);
      l.fwhmUnc = 0.01;
      l.area = 4000 + 60 * noise(rng);
      l.areaUnc = 60;
      s.naturalLines.push_back(l);
    }
    spk::HistoryResult res;
    res.kind = "nuclide";
    res.name = "K-40";
    res.value = 400 + 20 * noise(rng);
    res.valueUnc = 20;
    res.unit = "Bq/kg";
    s.results.push_back(res);
    r.spectra.push_back(std::move(s));
  }
  return r;
}

// The history file, made once per process in a temporary folder removed at exit.
struct Store {
  fs::path dir;
  std::string path;
  Store() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_bench_history_" + std::to_string(rd()));
    fs::create_directories(dir);
    path = (dir / "history.sqlite").string();
    spk::HistoryDb db;
    std::string why;
    if (!db.open(path, spk::HistoryDb::Mode::Write, &why)) return;
    std::mt19937 rng(7);
    for (int i = 0; i < kSpectra; i += kPerRun) db.record(runOf(i, rng), &why);
  }
  ~Store() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const Store& store() {
  static const Store s;
  return s;
}

spk::QcOptions yearOfOneDetector() {
  spk::QcOptions o;
  o.query.detector = "HPGe-3";
  o.query.from = "2024-01-01T00:00:00Z";
  o.query.to = "2024-12-31T23:59:59Z";
  return o;
}

void BM_QcSeriesYear(benchmark::State& state) {
  spk::HistoryDb db;
  std::string why;
  if (!db.open(store().path, spk::HistoryDb::Mode::Read, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  state.counters["spectra"] = static_cast<double>(db.spectrumCount());
  std::size_t points = 0;
  for (auto _ : state) {
    const spk::QcOutcome qc = spk::buildQc(db, yearOfOneDetector());
    points = 0;
    for (const spk::QcChart& c : qc.charts) points += c.series.points.size();
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_QcSeriesYear)->Unit(benchmark::kMillisecond);

// What `spektrum-cli qc --detector HPGe-3 --from 2024-01-01 --to 2024-12-31`
// does besides starting: open the file, read the year, draw the page.
void BM_QcPageYear(benchmark::State& state) {
  const std::string& path = store().path;
  std::size_t bytes = 0;
  for (auto _ : state) {
    spk::HistoryDb db;
    std::string why;
    if (!db.open(path, spk::HistoryDb::Mode::Read, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const spk::QcOptions o = yearOfOneDetector();
    const spk::QcOutcome qc = spk::buildQc(db, o);
    const std::string html = spk::qcHtml(qc, o, path);
    bytes = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  state.counters["pageBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QcPageYear)->Unit(benchmark::kMillisecond);

void BM_RecordRun(benchmark::State& state) {
  spk::HistoryDb db;
  std::string why;
  if (!db.open((store().dir / "record.sqlite").string(), spk::HistoryDb::Mode::Write, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::mt19937 rng(11);
  int i = 0;
  for (auto _ : state) {
    if (!db.record(runOf(i, rng), &why)) state.SkipWithError(why.c_str());
    i += kPerRun;
  }
}
BENCHMARK(BM_RecordRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
