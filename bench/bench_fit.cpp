// needs: gsl
// Speed of the one-peak fit (fitWindow) on synthetic windows of 25, 61 and
// 201 channels, against GSL's Levenberg-Marquardt (gsl_multifit_nlinear) on
// the same windows and start values. Counters: fits per second, mean
// iterations, heap allocations per fit (counted by the global operator new
// below), and the ratios of our fits per second to GSL's and to the plain
// step-by-step fit of the tests (measured interleaved, see measureRatio).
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
#include "tests/core/fit_reference.h"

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

void makeWindows(Windows& w, int n) {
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
      const double m =
          120 - 0.02 * (ch - win.lo) + area * std::exp(-0.5 * t * t) / (2.50662827 * sigma);
      w.session.spectrumCounts[ch] = std::poisson_distribution<int>(m)(rng);
    }
    halfMaxStart(w.session, win);
    w.windows.push_back(win);
  }
}

Windows& windowsOf(int n) {
  static std::map<int, Windows> cache;
  // Built in place: a session is not copied or moved.
  auto [it, added] = cache.try_emplace(n);
  if (added) makeWindows(it->second, n);
  return it->second;
}

// Thread CPU time: other processes on the machine do not count in it.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// One fit of window k by fitWindow; returns the iteration count.
int ourFit(Windows& w, std::size_t k) {
  Session& s = w.session;
  const Window& win = w.windows[k];
  for (int j = 1; j <= 5; ++j) s.fitPar[j] = win.start[j];
  double redChi2;
  int status, iterations;
  spk::fitWindow(s, win.lo, win.hi, redChi2, status, iterations);
  benchmark::DoNotOptimize(redChi2);
  return iterations;
}

// One fit of window k by the plain step-by-step fit of the tests.
void plainFit(Windows& w, std::size_t k) {
  Session& s = w.session;
  const Window& win = w.windows[k];
  for (int j = 1; j <= 5; ++j) s.fitPar[j] = win.start[j];
  double redChi2;
  int status, iterations;
  spk::reference::fitWindow(s, win.lo, win.hi, redChi2, status, iterations);
  benchmark::DoNotOptimize(redChi2);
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
// parameter); gradient tolerance as small as GSL's examples use.
constexpr double kGslXtol = 0.00223607;
constexpr double kGslGtol = 1e-8;
constexpr double kGslFtol = 0.0;

// Levenberg-Marquardt with GSL's default trust-region parameters and the
// analytic Jacobian; the workspace is allocated once for all windows.
class GslFitter {
 public:
  explicit GslFitter(Windows& w) : w_(w) {
    const int n = w.windows.front().hi - w.windows.front().lo + 1;
    for (const Window& win : w.windows) {
      std::vector<double> x, y;
      for (int ch = win.lo; ch <= win.hi; ++ch) {
        x.push_back(ch);
        y.push_back(w.session.spectrumCounts[ch]);
      }
      xs_.push_back(x);
      ys_.push_back(y);
    }
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    ws_ = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, 5);
    p0_ = gsl_vector_alloc(5);
    data_.n = static_cast<std::size_t>(n);
    fdf_.f = gslF;
    fdf_.df = gslDf;
    fdf_.fvv = nullptr;
    fdf_.n = static_cast<std::size_t>(n);
    fdf_.p = 5;
    fdf_.params = &data_;
    fdf_.nevalf = fdf_.nevaldf = fdf_.nevalfvv = 0;
  }
  ~GslFitter() {
    gsl_vector_free(p0_);
    gsl_multifit_nlinear_free(ws_);
  }
  GslFitter(const GslFitter&) = delete;
  GslFitter& operator=(const GslFitter&) = delete;

  // Fits window k; returns the iteration count, the area in *area.
  int fit(std::size_t k, double* area = nullptr) {
    data_.x = xs_[k].data();
    data_.y = ys_[k].data();
    for (int j = 0; j < 5; ++j) gsl_vector_set(p0_, j, w_.windows[k].start[j + 1]);
    gsl_multifit_nlinear_init(p0_, &fdf_, ws_);
    int info = 0;
    gsl_multifit_nlinear_driver(100, kGslXtol, kGslGtol, kGslFtol, nullptr, nullptr, &info, ws_);
    benchmark::DoNotOptimize(gsl_vector_get(ws_->x, 0));
    if (area) *area = gsl_vector_get(ws_->x, 0);
    return static_cast<int>(gsl_multifit_nlinear_niter(ws_));
  }

 private:
  Windows& w_;
  std::vector<std::vector<double>> xs_, ys_;
  gsl_multifit_nlinear_workspace* ws_ = nullptr;
  gsl_vector* p0_ = nullptr;
  GslData data_{nullptr, nullptr, 0};
  gsl_multifit_nlinear_fdf fdf_{};
};

// ---------------------------------------------------------------- benchmarks

void BM_FitWindow(benchmark::State& state) {
  Windows& w = windowsOf(static_cast<int>(state.range(0)));
  long fits = 0, iterationsSum = 0, allocations = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    const long before = gAllocations;
    iterationsSum += ourFit(w, k);
    allocations += gAllocations - before;
    k = (k + 1) % w.windows.size();
    ++fits;
  }
  state.counters["fits/s"] =
      benchmark::Counter(static_cast<double>(fits), benchmark::Counter::kIsRate);
  state.counters["mean_iter"] = static_cast<double>(iterationsSum) / fits;
  state.counters["allocs/fit"] = static_cast<double>(allocations) / fits;
}

void BM_GslLevenbergMarquardt(benchmark::State& state) {
  Windows& w = windowsOf(static_cast<int>(state.range(0)));
  GslFitter gsl(w);
  long fits = 0, iterationsSum = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    iterationsSum += gsl.fit(k);
    k = (k + 1) % w.windows.size();
    ++fits;
  }
  state.counters["fits/s"] =
      benchmark::Counter(static_cast<double>(fits), benchmark::Counter::kIsRate);
  state.counters["mean_iter"] = static_cast<double>(iterationsSum) / fits;
}

// The ratios are measured interleaved: each benchmark iteration fits one
// window with the other method and a batch of the same windows with
// fitWindow, timing both parts in thread CPU time, so that a machine that
// slows down in between tilts both sides alike.
constexpr int kOurBatch = 8;

template <class OtherFit>
void measureRatio(benchmark::State& state, Windows& w, OtherFit other, const char* name) {
  double ourSeconds = 0, otherSeconds = 0;
  long ourFits = 0, otherFits = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    const double t0 = threadSeconds();
    other(k);
    const double t1 = threadSeconds();
    for (int b = 0; b < kOurBatch; ++b)
      ourFit(w, (k + static_cast<std::size_t>(b)) % w.windows.size());
    const double t2 = threadSeconds();
    otherSeconds += t1 - t0;
    ourSeconds += t2 - t1;
    ++otherFits;
    ourFits += kOurBatch;
    k = (k + 1) % w.windows.size();
  }
  state.counters[name] = (ourFits / ourSeconds) / (otherFits / otherSeconds);
}

void BM_RatioToGsl(benchmark::State& state) {
  Windows& w = windowsOf(static_cast<int>(state.range(0)));
  GslFitter gsl(w);
  measureRatio(
      state, w, [&](std::size_t k) { gsl.fit(k); }, "ours/gsl");
}

void BM_RatioToPlain(benchmark::State& state) {
  Windows& w = windowsOf(static_cast<int>(state.range(0)));
  measureRatio(
      state, w, [&](std::size_t k) { plainFit(w, k); }, "ours/plain");
}

// The two fits must agree before their speeds mean anything: both from the
// same start values, both converged, areas within 1 %.
void BM_CheckAgreement(benchmark::State& state) {
  Windows& w = windowsOf(static_cast<int>(state.range(0)));
  GslFitter gsl(w);
  double worst = 0;
  int converged = 0;
  for (auto _ : state) {
    worst = 0;
    converged = 0;
    for (std::size_t k = 0; k < w.windows.size(); ++k) {
      double gslArea = 0;
      gsl.fit(k, &gslArea);
      Session& s = w.session;
      const Window& win = w.windows[k];
      for (int j = 1; j <= 5; ++j) s.fitPar[j] = win.start[j];
      double redChi2;
      int status, iterations;
      spk::fitWindow(s, win.lo, win.hi, redChi2, status, iterations);
      if (spk::isConverged(status)) ++converged;
      worst = std::max(worst, std::fabs(s.fitPar[1] - gslArea) / gslArea);
    }
  }
  state.counters["converged"] = converged;
  state.counters["max_area_diff"] = worst;
  if (worst > 0.01 || converged != static_cast<int>(w.windows.size()))
    state.SkipWithError("fitWindow and GSL disagree on these windows");
}

}  // namespace

BENCHMARK(BM_CheckAgreement)->Arg(25)->Arg(61)->Arg(201)->Iterations(1);
BENCHMARK(BM_FitWindow)->Arg(25)->Arg(61)->Arg(201);
BENCHMARK(BM_GslLevenbergMarquardt)->Arg(25)->Arg(61)->Arg(201);
BENCHMARK(BM_RatioToGsl)->Arg(25)->Arg(61)->Arg(201);
BENCHMARK(BM_RatioToPlain)->Arg(25)->Arg(61)->Arg(201);

BENCHMARK_MAIN();
