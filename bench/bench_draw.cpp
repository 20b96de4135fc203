// needs: qt
// Drawing a full 30000-channel spectrum: recording it (rajzpic1) and painting
// the recording into a 1600x900 image, the way the plot widget does.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <vector>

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

// Recording and painting on the log scale, each alone: the low-count scatter
// spans many more pixels there than on the linear scale.
void BM_RecordSpectrumLog(benchmark::State& state) {
  auto s = fullSession();
  s->logScale = true;
  for (auto _ : state) {
    spk::form1::rajzolfgv(*s);
    benchmark::DoNotOptimize(s->picture1.ops().data());
  }
}
BENCHMARK(BM_RecordSpectrumLog)->Unit(benchmark::kMillisecond);

void BM_PaintSpectrumLog(benchmark::State& state) {
  auto s = fullSession();
  s->logScale = true;
  spk::form1::rajzolfgv(*s);
  QImage img(1600, 900, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&img);
    spk::gui::paintDisplayList(p, s->picture1, QRectF(0, 0, 1600, 900), kColours);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_PaintSpectrumLog)->Unit(benchmark::kMillisecond);

// For comparison: the same recording as one polyline of every point.
void BM_PaintEveryPoint(benchmark::State& state) {
  auto s = fullSession();
  spk::form1::rajzolfgv(*s);
  QImage img(1600, 900, QImage::Format_RGB32);
  const spk::gui::PlotMapping map(s->picture1.scale(), QRectF(0, 0, 1600, 900));
  std::vector<QPointF> pts;
  for (const spk::DrawOp& op : s->picture1.ops())
    if (op.kind == spk::OpKind::LineTo) pts.push_back(map.toPixel(op.x2, op.y2));
  for (auto _ : state) {
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 0));
    p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_PaintEveryPoint)->Unit(benchmark::kMillisecond);

// The plot inside its axes, as the main window paints it: the recording with
// the axes drawn for the frame, then the axes over the whole image and the
// plot into the rectangle they leave (the axes themselves are drawn again
// only when the scale changes; BM_DrawAxes times that). The log scale puts
// each channel at the logarithm of its count on top.
void recordAndPaintFramed(benchmark::State& state, bool log) {
  auto s = fullSession();
  s->logScale = log;
  s->picture1Axes.frame = {1600, 900, 8, 15};
  QImage img(1600, 900, QImage::Format_RGB32);
  for (auto _ : state) {
    spk::form1::rajzolfgv(*s);
    QPainter p(&img);
    spk::gui::paintDisplayList(p, s->picture1Axes.list, QRectF(0, 0, 1600, 900), kColours);
    const spk::PixelRect& r = s->picture1Axes.plot;
    spk::gui::paintDisplayList(p, s->picture1, QRectF(r.left, r.top, r.width, r.height), kColours);
    p.end();
    benchmark::DoNotOptimize(img.constBits());
  }
  state.counters["labels"] = static_cast<double>(s->picture1Axes.list.texts().size());
}

void BM_RecordAndPaintWithAxes(benchmark::State& state) { recordAndPaintFramed(state, false); }
BENCHMARK(BM_RecordAndPaintWithAxes)->Unit(benchmark::kMillisecond);

void BM_RecordAndPaintLogWithAxes(benchmark::State& state) { recordAndPaintFramed(state, true); }
BENCHMARK(BM_RecordAndPaintLogWithAxes)->Unit(benchmark::kMillisecond);

// Drawing the axes alone (a resize draws only these), every time anew.
void BM_DrawAxes(benchmark::State& state) {
  auto s = fullSession();
  spk::form1::rajzolfgv(*s);
  double w = 1600;
  for (auto _ : state) {
    s->picture1Axes.frame.width = (w = w == 1600 ? 1601 : 1600);
    spk::form1::drawAxes(*s);
    benchmark::DoNotOptimize(s->picture1Axes.list.texts().data());
  }
}
BENCHMARK(BM_DrawAxes)->Unit(benchmark::kMicrosecond);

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

// Labels are painted in the application's fonts, which need the application.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
