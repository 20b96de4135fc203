// needs: qt
// Drawing a full 30000-channel spectrum: recording it (rajzpic1) and painting
// the recording into a 1600x900 image, the way the plot widget does.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "gui/plot_paint.h"

namespace {

// A gamma spectrum shape: falling continuum, a few peaks, some scatter.
std::unique_ptr<spk::Session> fullSession() {
  auto s = std::make_unique<spk::Session>();
  const int n = spk::kMaxChannel;
  for (int i = 1; i <= n; ++i) {
    const double continuum = 2000.0 * std::exp(-i / 6000.0);
    const double peaks = 5000.0 * std::exp(-std::pow((i - 4400) / 9.0, 2)) +
                         1500.0 * std::exp(-std::pow((i - 11200) / 14.0, 2)) +
                         800.0 * std::exp(-std::pow((i - 19900) / 20.0, 2));
    s->spectrumCounts[i] = static_cast<std::int32_t>(continuum + peaks + (i * 7919) % 37);
  }
  s->channelCount = n;
  s->xmin = 0;
  s->xmax = n;
  return s;
}

const spk::gui::PlotColours kColours{Qt::black, Qt::white};

void BM_RecordSpectrum(benchmark::State& state) {
  auto s = fullSession();
  for (auto _ : state) {
    spk::form1::rajzolfgv(*s);
    benchmark::DoNotOptimize(s->picture1.ops().data());
  }
  state.counters["ops"] = static_cast<double>(s->picture1.ops().size());
}
BENCHMARK(BM_RecordSpectrum)->Unit(benchmark::kMillisecond);

void BM_PaintSpectrum(benchmark::State& state) {
  auto s = fullSession();
  spk::form1::rajzolfgv(*s);
  QImage img(1600, 900, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&img);
    spk::gui::paintDisplayList(p, s->picture1, QRectF(0, 0, 1600, 900), kColours);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_PaintSpectrum)->Unit(benchmark::kMillisecond);

// What a redraw costs the user: record and paint.
void BM_RecordAndPaint(benchmark::State& state) {
  auto s = fullSession();
  QImage img(1600, 900, QImage::Format_RGB32);
  for (auto _ : state) {
    spk::form1::rajzolfgv(*s);
    QPainter p(&img);
    spk::gui::paintDisplayList(p, s->picture1, QRectF(0, 0, 1600, 900), kColours);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_RecordAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
