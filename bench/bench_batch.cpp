// An analysis job over 100 synthetic 8192-channel spectra with 10 lines each,
// silent: the job in process (spectra per second and the share of reading,
// calibrating, fitting and writing), the same job through spektrum-cli
// analyse, and ten such jobs with --jobs 2 against --jobs 1.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/batch_spectra.h"
#include "core/analysis/job.h"
#include "core/session/session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kJobs = 10;
using namespace bench_spectra;

// The job: ten lines, silent, gain 7282 / 4000 (the calibration windows of
// an 8192-channel spectrum), every spectrum calibrated on uranium, thorium
// and potassium (mode 3) before its lines are fitted.
std::string jobText() {
  std::string j = "batch benchmark\n100 spectra\n10 lines\nvonal, 10, 0, 7282";
  for (double e : kLines) j += ", " + std::to_string(e) + ", 0.02, 0.5";
  j += "\n";
  for (int i = 1; i <= kSpectra; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "s_%03d.mca", i);
    j += std::string("ter, ../spectra/") + name + ", 3, 3600, 500\n";
  }
  return j;
}

// spectra/ with the 100 files and job_1 .. job_10, each with the same job.
struct Workspace {
  fs::path root;
  Workspace() {
    root = fs::temp_directory_path() / ("spk_bench_batch_" + std::to_string(::getpid()));
    fs::create_directories(root / "spectra");
    for (int i = 1; i <= kSpectra; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "s_%03d.mca", i);
      std::ofstream(root / "spectra" / name, std::ios::binary) << spectrumText(i);
    }
    for (int k = 1; k <= kJobs; ++k) {
      const fs::path d = root / ("job_" + std::to_string(k));
      fs::create_directories(d);
      std::ofstream(d / "job.ana", std::ios::binary) << jobText();
    }
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string folder(int k) const { return (root / ("job_" + std::to_string(k))).string() + "/"; }
};

const Workspace& workspace() {
  static const Workspace w;
  return w;
}

// The job in process: forReport false runs it as `analyse --no-history` does
// without a report (the result files only), true as for a report or a
// recorded run (the multiplet search at every fitted line as well).
void jobInProcess(benchmark::State& state, bool forReport) {
  const Workspace& w = workspace();
  spk::Session s;
  spk::JobTimings total;
  int fitted = 0;
  spk::JobOptions options;
  options.findMultiplets = forReport;
  for (auto _ : state) {
    s.jobFolder = w.folder(1);
    s.jobFileName = "job.ana";
    const spk::JobResult r = spk::runJob(s, options);
    if (!r.ok() || static_cast<int>(r.spectra.size()) != kSpectra) {
      state.SkipWithError("the job did not run to its end");
      return;
    }
    total.read += r.timings.read;
    total.calibrate += r.timings.calibrate;
    total.fit += r.timings.fit;
    total.write += r.timings.write;
    for (const auto& sp : r.spectra) fitted += sp.fittedCount();
  }
  const double phases = total.read + total.calibrate + total.fit + total.write;
  state.counters["spectra_per_s"] =
      benchmark::Counter(static_cast<double>(kSpectra) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["read_share"] = total.read / phases;
  state.counters["calibrate_share"] = total.calibrate / phases;
  state.counters["fit_share"] = total.fit / phases;
  state.counters["write_share"] = total.write / phases;
  state.counters["job_ms_phases"] = 1000 * phases / static_cast<double>(state.iterations());
  state.counters["lines_fitted"] =
      static_cast<double>(fitted) / static_cast<double>(state.iterations());
}
void BM_JobInProcess(benchmark::State& state) { jobInProcess(state, false); }
BENCHMARK(BM_JobInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_JobInProcessForReport(benchmark::State& state) { jobInProcess(state, true); }
BENCHMARK(BM_JobInProcessForReport)->Unit(benchmark::kMillisecond)->UseRealTime();

// spektrum-cli analyse --quiet with the given job folders; the exit status.
// The child's processor time (user + system, s) is added to *cpu: on a
// machine shared with other work the wall time says little, the processor
// time what the command itself costs.
int runCli(const std::vector<std::string>& extra, int jobs, double* cpu) {
  // The analysis alone: no measurement history is written.
  std::vector<std::string> args = {SPEKTRUM_CLI, "analyse", "--quiet", "--no-history"};
  args.insert(args.end(), extra.begin(), extra.end());
  for (int k = 1; k <= jobs; ++k) args.push_back(workspace().folder(k) + "job.ana");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, SPEKTRUM_CLI, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  struct rusage use {};
  if (wait4(pid, &status, 0, &use) != pid) return -1;
  *cpu += static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
          static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_CliOneJob(benchmark::State& state) {
  workspace();
  double cpu = 0;
  for (auto _ : state)
    if (runCli({}, 1, &cpu) != 0) state.SkipWithError("spektrum-cli analyse failed");
  state.counters["child_cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
  state.counters["spectra_per_s"] =
      benchmark::Counter(static_cast<double>(kSpectra) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CliOneJob)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten jobs, N at a time (the argument).
void BM_CliTenJobs(benchmark::State& state) {
  workspace();
  const std::string n = std::to_string(state.range(0));
  double cpu = 0;
  for (auto _ : state)
    if (runCli({"--jobs", n}, kJobs, &cpu) != 0) state.SkipWithError("spektrum-cli analyse failed");
  state.counters["child_cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
  state.counters["spectra_per_s"] = benchmark::Counter(
      static_cast<double>(kSpectra * kJobs) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CliTenJobs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
