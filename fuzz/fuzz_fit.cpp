// A window of counts from the input through the fit: first the bare fit of a
// window, then the interactive driver with its start values and widening.
// Windows reach from 6 to 9000 channels (the most the minimiser takes) and
// may sit anywhere in the store, up against either end. Nothing may crash,
// hang, or store a NaN from a converged fit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/fit/drivers.h"
#include "core/fit/minimiser.h"
#include "core/session/session.h"

namespace {

constexpr int kChannels = spk::kMaxChannel;
constexpr int kMaxWindow = spk::kMaxFitPoints;

spk::Session& session() {
  static spk::Session s;  // a SilentUi answers every box
  return s;
}

void requireFinite(double v) {
  if (std::isnan(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Header: widen and mode, window start (two bytes), window width (two
  // bytes), width function (two bytes), then the counts.
  constexpr std::size_t kHeader = 7;
  if (size < kHeader + 2) return 0;
  spk::Session& s = session();
  const int widen = data[0] & 1;
  const int mode = (data[0] >> 1) % 4;
  const int width = 6 + (data[3] | data[4] << 8) % (kMaxWindow - 5);  // 6..9000 channels
  // Start anywhere a window of that width fits, the last channel included.
  const int lo = 1 + (data[1] | data[2] << 8) * 7919 % (kChannels - width + 1);
  const float slope = static_cast<float>(data[5]) / 64.0f;
  const float wconst = static_cast<float>(static_cast<std::int8_t>(data[6])) / 8.0f;
  const std::uint8_t* counts = data + kHeader;
  const int given = static_cast<int>((size - kHeader) / 2);

  // Counts: two bytes each, a few of them large or negative as a damaged file
  // may hold. A wide window stretches the given counts over its channels, so
  // a short input still shapes a wide peak.
  std::fill(s.spectrumCounts.begin(), s.spectrumCounts.end(), 0);
  for (int i = 0; i < width; ++i) {
    const int k = static_cast<int>(static_cast<long>(i) * given / width);
    std::int16_t c;
    std::memcpy(&c, counts + 2 * k, 2);
    std::int32_t v = c;
    if ((c & 0x7000) == 0x7000) v *= 1000;  // now and then a huge count
    s.spectrumCounts[static_cast<std::size_t>(lo + i)] = v;
  }
  s.channelCount = kChannels;
  s.channelCountShort = kChannels;
  s.spectrumLoaded = 1;
  s.aa = 0.5;
  s.bb = 1;
  s.cc = 0;
  s.widthSlope = slope;
  s.widthConst = wconst;
  s.peakCalMode = 0;

  // Bare fit of the window from simple start values.
  const int hi = lo + width - 1;
  double peak = 0;
  int at = lo;
  for (int ch = lo; ch <= hi; ++ch)
    if (s.spectrumCounts[ch] > peak) peak = s.spectrumCounts[ch], at = ch;
  s.fitPar = {};
  s.fitPar[1] = peak * 2.5;
  s.fitPar[2] = 2;
  s.fitPar[3] = at;
  s.fitPar[5] = s.spectrumCounts[lo];
  double redChi2 = 0;
  int status = 0, iterations = 0;
  spk::fitWindow(s, lo, hi, redChi2, status, iterations);
  if (iterations > 31) std::abort();
  if (spk::isConverged(status)) {
    for (int k = 1; k <= 5; ++k) {
      requireFinite(s.fitPar[k]);
      requireFinite(s.fitErr[k]);
    }
    requireFinite(redChi2);
  }

  // The interactive driver on the same window.
  s.windowIndex = 0;
  s.windowCount = 1;
  spk::FitWindowRecord& r = s.fitWindows[1];
  r = spk::FitWindowRecord{};
  r.lo = static_cast<std::int16_t>(lo);
  r.hi = static_cast<std::int16_t>(hi);
  r.fitMode = static_cast<std::int16_t>(mode);
  r.name = "fuzz";
  spk::fitgauss(s, widen);
  if (s.lastFit.fitted && spk::isConverged(s.lastFit.status)) {
    for (int j = 1; j <= 3; ++j) {
      requireFinite(r.par[static_cast<std::size_t>(j)]);
      requireFinite(r.parErr[static_cast<std::size_t>(j)]);
    }
    requireFinite(r.netArea);
    requireFinite(r.netAreaErr);
    requireFinite(r.sigmaKeV);
  }
  return 0;
}
