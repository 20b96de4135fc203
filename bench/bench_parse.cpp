// Reading long text inputs: a job file of 10k, 40k and 160k records, and a
// known-peak list whose fields are spread over many megabytes of blank lines.
// Both readers name the line of what they read, which must not cost a pass
// over everything before it each time.
#include <benchmark/benchmark.h>

#include <string>

#include "core/analysis/job.h"
#include "core/peaklist/peaklist_file.h"

namespace {

// Three note lines, a list of five lines, then sample records with a
// background and a calibration now and then, as a long series would have.
std::string jobText(int records) {
  std::string t = "long series\nmade by the benchmark\n\n";
  t += "vonal, 5, 0, 4000, 238.6, 0.05, 0.43, 351.9, 0.04, 0.37, 609.3, 0.03, 0.45, "
       "911.2, 0.02, 0.26, 1460.8, 0.015, 0.107\n";
  for (int i = 1; i < records; ++i) {
    if (i % 50 == 0)
      t += "hatter, bg_" + std::to_string(i) + ".mca, 0, 86400\n";
    else if (i % 50 == 1)
      t += "kalabc, 0.36, 13.95, 0\n";
    else
      t += "ter, \"sample_" + std::to_string(i) + ".mca\", 0, 3600, 512.4\n";
  }
  return t;
}

void BM_ParseJob(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string text = jobText(records);
  std::size_t parsed = 0;
  for (auto _ : state) {
    const spk::ParsedJob job = spk::parseJob(text, 1, false);
    parsed = job.records.size();
    benchmark::DoNotOptimize(job.records.data());
  }
  if (parsed != static_cast<std::size_t>(records)) state.SkipWithError("records lost");
  state.counters["records"] = static_cast<double>(parsed);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseJob)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// A title, the count 100 and 100 peaks of five fields, each field followed
// by a run of blank lines so that the whole file is `megabytes` long.
std::string peakListText(int megabytes) {
  const std::size_t total = static_cast<std::size_t>(megabytes) * 1000000;
  const std::size_t gap = total / 501;
  const std::string blanks(gap, '\n');
  std::string t = "spread-out list\n100\n";
  t.reserve(total + 20000);
  for (int k = 1; k <= 100; ++k) {
    const std::string fields[] = {std::to_string(100 + 10 * k), "1", "0", "0", "0"};
    for (const std::string& f : fields) {
      t += blanks;
      t += f + ",";
    }
  }
  return t;
}

void BM_ParsePeakList(benchmark::State& state) {
  const std::string text = peakListText(static_cast<int>(state.range(0)));
  std::size_t peaks = 0;
  for (auto _ : state) {
    const spk::cslist::PeakListText list = spk::cslist::parsePeakList(text);
    peaks = list.peaks.size();
    benchmark::DoNotOptimize(list.peaks.data());
  }
  if (peaks != 100) state.SkipWithError("peaks lost");
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParsePeakList)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
