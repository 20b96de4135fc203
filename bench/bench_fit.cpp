// needs: gsl
// Speed of the one-peak fit (fitWindow) on synthetic windows of 25, 61 and
// 201 channels, against GSL's Levenberg-Marquardt (gsl_multifit_nlinear) on
// the same windows and start values. Counters: fits per second, mean
// iterations, heap allocations per fit (counted by the global operator new
// below), and the ratio of our fits per second to GSL's.
#include <benchmark/benchmark.h>
#include <gsl/gsl_blas.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <vector>

#include "core/fit/minimiser.h"
#include "core/session/session.h"

// ---------------------------------------------------------------- allocation counter

namespace {
long gAllocations = 0;
}

// The replacements pair malloc with free; GCC cannot see that every
// operator delete here frees what these operator new calls returned.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using spk::Session;

// ---------------------------------------------------------------- synthetic windows

struct Window {
  int lo = 0, hi = 0;
  double start[6] = {};
};

constexpr int kWindowsPerSize = 64;
constexpr int kFirstChannel = 1000;

// Start values by the half-maximum rule of the fit drivers.
void halfMaxStart(const Session& s, Window& w) {
  int peak = w.lo;
  for (int ch = w.lo; ch <= w.hi; ++ch)
    if (s.spectrumCounts[ch] > s.spectrumCounts[peak]) peak = ch;
  const double edge = (s.spectrumCounts[w.lo] + s.spectrumCounts[w.hi]) / 2.0;
  const double height = s.spectrumCounts[peak] - edge;
  const double level = edge + height / 2;
  int total = 0;
  for (int ch = peak; ch >= 0 && s.spectrumCounts[ch] > level; --ch) ++total;
  for (int ch = peak; ch <= spk::kMaxChannel && s.spectrumCounts[ch] > level; ++ch) ++total;
  double sigma = (total - 1) / 2.65;
  if (sigma < 1.0) sigma = 1.0;
  w.start[1] = height * 2.50662827 * sigma;
  w.start[2] = sigma;
  w.start[3] = peak;
  w.start[4] = 0.0001;
  w.start[5] = edge;
}

// One session holding kWindowsPerSize windows of n channels each, side by
// side: a Gaussian (peak height about 1000 counts, about 12 sigma across the
// window) on a sloping background, with Poisson noise from a fixed seed.
struct Windows {
  Session session;
  std::vector<Window> windows;
};

Windows makeWindows(int n) {
  Windows w;
  std::mt19937 rng(12345u + static_cast<unsigned>(n));
  std::uniform_real_distribution<double> U(0, 1);
  const double sigma = n / 12.0;
  for (int k = 0; k < kWindowsPerSize; ++k) {
    Window win;
    win.lo = kFirstChannel + k * (n + 5);
    win.hi = win.lo + n - 1;
    const double centroid = win.lo + (n - 1) / 2.0 + (U(rng) - 0.5) * sigma;
    const double area = 1000 * 2.50662827 * sigma * (0.7 + 0.6 * U(rng));
    for (int ch = win.lo; ch <= win.hi; ++ch) {
      const double t = (ch - centroid) / sigma;
      const double m = 120 - 0.02 * (ch - win.lo) + area * std::exp(-0.5 * t * t) /
                                                        (2.50662827 * sigma);
      w.session.spectrumCounts[ch] = std::poisson_distribution<int>(m)(rng);
    }
    halfMaxStart(w.session, win);
    w.windows.push_back(win);
  }
  return w;
}

Windows& windowsOf(int n) {
  static std::map<int, Windows> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, makeWindows(n)).first;
  return it->second;
}

// Our fits per CPU second per size, measured by BM_FitWindow for the ratio.
// Thread CPU time, so that other processes on the machine do not tilt it.
std::map<int, double> gOurRate;

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// ---------------------------------------------------------------- fitWindow

void BM_FitWindow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Windows& w = windowsOf(n);
  Session& s = w.session;
  long fits = 0, iterationsSum = 0, allocations = 0;
  std::size_t k = 0;
  const double t0 = threadSeconds();
  for (auto _ : state) {
    const Window& win = w.windows[k];
    k = (k + 1) % w.windows.size();
    for (int j = 1; j <= 5; ++j) s.fitPar[j] = win.start[j];
    double redChi2;
    int status, iterations;
    const long before = gAllocations;
    spk::fitWindow(s, win.lo, win.hi, redChi2, status, iterations);
    allocations += gAllocations - before;
    benchmark::DoNotOptimize(redChi2);
    ++fits;
    iterationsSum += iterations;
  }
  const double seconds = threadSeconds() - t0;
  gOurRate[n] = fits / seconds;
  state.counters["fits/s"] = benchmark::Counter(static_cast<double>(fits), benchmark::Counter::kIsRate);
  state.counters["mean_iter"] = static_cast<double>(iterationsSum) / fits;
  state.counters["allocs/fit"] = static_cast<double>(allocations) / fits;
}

// ---------------------------------------------------------------- GSL

struct GslData {
  const double* x;
  const double* y;
  std::size_t n;
};

// Residuals model - y of the same model (same constant) as fitWindow.
int gslF(const gsl_vector* p, void* data, gsl_vector* f) {
  const auto* d = static_cast<const GslData*>(data);
  const double a1 = gsl_vector_get(p, 0), a2 = gsl_vector_get(p, 1), a3 = gsl_vector_get(p, 2),
               a4 = gsl_vector_get(p, 3), a5 = gsl_vector_get(p, 4);
  for (std::size_t i = 0; i < d->n; ++i) {
    const double t = (d->x[i] - a3) / a2;
    const double g = std::exp(-0.5 * t * t) / (2.50662827 * a2);
    gsl_vector_set(f, i, a5 + a4 * d->x[i] + a1 * g - d->y[i]);
  }
  return GSL_SUCCESS;
}

int gslDf(const gsl_vector* p, void* data, gsl_matrix* J) {
  const auto* d = static_cast<const GslData*>(data);
  const double a1 = gsl_vector_get(p, 0), a2 = gsl_vector_get(p, 1), a3 = gsl_vector_get(p, 2);
  for (std::size_t i = 0; i < d->n; ++i) {
    const double t = (d->x[i] - a3) / a2;
    const double g = std::exp(-0.5 * t * t) / (2.50662827 * a2);
    const double peak = a1 * g;
    gsl_matrix_set(J, i, 0, g);
    gsl_matrix_set(J, i, 1, (t * t - 1) * peak / a2);
    gsl_matrix_set(J, i, 2, t * peak / a2);
    gsl_matrix_set(J, i, 3, d->x[i]);
    gsl_matrix_set(J, i, 4, 1.0);
  }
  return GSL_SUCCESS;
}

// Step tolerance of the same size as the fit's own (0.001 * sqrt(5) of each
// parameter); gradient tolerance as GSL recommends.
constexpr double kGslXtol = 0.00223607;
constexpr double kGslGtol = 1e-8;
constexpr double kGslFtol = 0.0;

void BM_GslLevenbergMarquardt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Windows& w = windowsOf(n);
  const Session& s = w.session;
  // Data of every window prepared once, as fitWindow's set-up is inside its timing
  // anyway and is negligible.
  std::vector<std::vector<double>> xs, ys;
  for (const Window& win : w.windows) {
    std::vector<double> x, y;
    for (int ch = win.lo; ch <= win.hi; ++ch) {
      x.push_back(ch);
      y.push_back(s.spectrumCounts[ch]);
    }
    xs.push_back(x);
    ys.push_back(y);
  }
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  gsl_multifit_nlinear_workspace* ws =
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, 5);
  gsl_vector* p0 = gsl_vector_alloc(5);
  GslData data{nullptr, nullptr, static_cast<std::size_t>(n)};
  gsl_multifit_nlinear_fdf fdf;
  fdf.f = gslF;
  fdf.df = gslDf;
  fdf.fvv = nullptr;
  fdf.n = static_cast<std::size_t>(n);
  fdf.p = 5;
  fdf.params = &data;
  fdf.nevalf = fdf.nevaldf = fdf.nevalfvv = 0;

  long fits = 0, iterationsSum = 0;
  std::size_t k = 0;
  const double t0 = threadSeconds();
  for (auto _ : state) {
    const Window& win = w.windows[k];
    data.x = xs[k].data();
    data.y = ys[k].data();
    k = (k + 1) % w.windows.size();
    for (int j = 0; j < 5; ++j) gsl_vector_set(p0, j, win.start[j + 1]);
    gsl_multifit_nlinear_init(p0, &fdf, ws);
    int info = 0;
    gsl_multifit_nlinear_driver(100, kGslXtol, kGslGtol, kGslFtol, nullptr, nullptr, &info, ws);
    benchmark::DoNotOptimize(gsl_vector_get(ws->x, 0));
    ++fits;
    iterationsSum += static_cast<long>(gsl_multifit_nlinear_niter(ws));
  }
  const double seconds = threadSeconds() - t0;
  const double gslRate = fits / seconds;
  state.counters["fits/s"] = benchmark::Counter(static_cast<double>(fits), benchmark::Counter::kIsRate);
  state.counters["mean_iter"] = static_cast<double>(iterationsSum) / fits;
  if (gOurRate.count(n)) state.counters["ours/gsl"] = gOurRate[n] / gslRate;
  gsl_vector_free(p0);
  gsl_multifit_nlinear_free(ws);
}

// The two fits must agree before their speeds mean anything: both from the
// same start values, both converged, areas within 1 %.
void BM_CheckAgreement(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Windows& w = windowsOf(n);
  Session& s = w.session;
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  gsl_multifit_nlinear_workspace* ws =
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, 5);
  gsl_vector* p0 = gsl_vector_alloc(5);
  double worst = 0;
  int converged = 0;
  for (auto _ : state) {
    worst = 0;
    converged = 0;
    for (const Window& win : w.windows) {
      std::vector<double> x, y;
      for (int ch = win.lo; ch <= win.hi; ++ch) {
        x.push_back(ch);
        y.push_back(s.spectrumCounts[ch]);
      }
      GslData data{x.data(), y.data(), x.size()};
      gsl_multifit_nlinear_fdf fdf{gslF, gslDf, nullptr, x.size(), 5, &data, 0, 0, 0};
      for (int j = 0; j < 5; ++j) gsl_vector_set(p0, j, win.start[j + 1]);
      gsl_multifit_nlinear_init(p0, &fdf, ws);
      int info = 0;
      gsl_multifit_nlinear_driver(100, kGslXtol, kGslGtol, kGslFtol, nullptr, nullptr, &info, ws);
      for (int j = 1; j <= 5; ++j) s.fitPar[j] = win.start[j];
      double redChi2;
      int status, iterations;
      spk::fitWindow(s, win.lo, win.hi, redChi2, status, iterations);
      if (spk::isConverged(status)) ++converged;
      const double gslArea = gsl_vector_get(ws->x, 0);
      worst = std::max(worst, std::fabs(s.fitPar[1] - gslArea) / gslArea);
    }
  }
  state.counters["converged"] = converged;
  state.counters["max_area_diff"] = worst;
  if (worst > 0.01 || converged != static_cast<int>(w.windows.size()))
    state.SkipWithError("fitWindow and GSL disagree on these windows");
  gsl_vector_free(p0);
  gsl_multifit_nlinear_free(ws);
}

}  // namespace

BENCHMARK(BM_CheckAgreement)->Arg(25)->Arg(61)->Arg(201)->Iterations(1);
BENCHMARK(BM_FitWindow)->Arg(25)->Arg(61)->Arg(201);
BENCHMARK(BM_GslLevenbergMarquardt)->Arg(25)->Arg(61)->Arg(201);

BENCHMARK_MAIN();
