// Speed of the certificate-to-activity chain in process, on 4096-channel
// synthetic spectra (tests/support/activity_spectra.h): what `efficiency`
// and `activity` do after reading their files — the width estimate and the
// calibration check of each spectrum, the efficiency points and curve of a
// seven-nuclide source with a background spectrum, and the activities of a
// sample for two named nuclides and for every library nuclide in the curve's
// range.
#include <benchmark/benchmark.h>

#include "core/activity/activity.h"
#include "core/activity/calibration_check.h"
#include "core/activity/efficiency_run.h"
#include "core/activity/nuclide_lines.h"
#include "tests/support/activity_spectra.h"

namespace {

using namespace spk;

constexpr double kLive = 20000, kElapsed = 60 * 86400.0;
const std::vector<std::pair<std::string, double>> kSource = {
    {"Am-241", 4000}, {"Co-57", 3000}, {"Ce-139", 2500}, {"Hg-203", 5000},
    {"Cs-137", 2000}, {"Mn-54", 2000}, {"Zn-65", 4000}};

struct Inputs {
  test::SyntheticDetector d;
  std::vector<std::int32_t> source, sample, background;
  Inputs()
      : source(test::syntheticCounts(d, kSource, kLive, kElapsed)),
        sample(test::syntheticCounts(d, {{"Cs-137", 700}, {"Co-60", 300}}, kLive, kElapsed)),
        background(test::syntheticCounts(d, {}, kLive, 0)) {}
};

Calibration prepared(const std::vector<std::int32_t>& counts, const test::SyntheticDetector& d,
                     const std::vector<double>& energies) {
  Calibration cal{d.aa, d.bb, 0};
  cal.widthSlope = 0;
  cal.widthConst = static_cast<float>(2 * d.aa);
  const ChannelCounts v{counts.data(), counts.size()};
  benchmark::DoNotOptimize(checkCalibration(v, cal, energies));
  const WidthEstimate w = estimateWidth(v, cal, energies);
  cal.widthSlope = static_cast<float>(w.slope);
  cal.widthConst = static_cast<float>(w.constant);
  return cal;
}

void chain(benchmark::State& state, bool allNuclides) {
  const Inputs in;
  const NuclideLibrary& lib = builtinNuclideLibrary();
  const std::vector<double> certLines = {59.5409, 122.06079, 136.47374, 165.8575, 279.1952, 661.659, 834.855, 1115.539};
  const std::vector<double> strong = strongLineEnergies(lib, 10);
  std::size_t nuclides = 0;
  for (auto _ : state) {
    EfficiencyRunInput e;
    e.library = &lib;
    e.certificate.reference = {0, 60, ZoneOrigin::Text};
    for (const auto& [n, a] : kSource) e.certificate.activities.push_back({n, a, 1.5, 0});
    e.source.counts = in.source;
    e.source.cal = prepared(in.source, in.d, certLines);
    e.source.liveTime = kLive;
    e.times.start = {kElapsed, 60, ZoneOrigin::Text};
    e.times.liveTime = e.times.realTime = kLive;
    e.background = MeasuredSpectrum{in.background, e.source.cal, kLive};
    const EfficiencyRun eff = runEfficiency(e);
    if (!eff.ok) state.SkipWithError(eff.why.c_str());

    ActivityRunInput a;
    a.library = &lib;
    if (!allNuclides) a.nuclides = {"Cs-137", "Co-60"};
    a.curve = eff.curve;
    a.energyMin = eff.energyMin;
    a.energyMax = eff.energyMax;
    a.sample.counts = in.sample;
    a.sample.cal = prepared(in.sample, in.d, strong);
    a.sample.liveTime = kLive;
    a.times = e.times;
    a.background = e.background;
    const ActivityRun act = runActivity(a);
    nuclides = act.nuclides.size();
    benchmark::DoNotOptimize(act);
  }
  state.counters["nuclides"] = static_cast<double>(nuclides);
}

void BM_EfficiencyAndActivity_TwoNuclides(benchmark::State& s) { chain(s, false); }
void BM_EfficiencyAndActivity_AllNuclides(benchmark::State& s) { chain(s, true); }
BENCHMARK(BM_EfficiencyAndActivity_TwoNuclides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EfficiencyAndActivity_AllNuclides)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
