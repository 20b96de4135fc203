// The known-peak list reader and the model built from what it reads. The
// input is the "*.cs" text; its first bytes also choose a calibration slope,
// width and channel count, so odd calibrations meet odd lists.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/peaklist/peak_curve.h"
#include "core/peaklist/peaklist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const spk::cslist::PeakListText list = spk::cslist::parsePeakList(text);
  if (list.ok && (list.peaks.empty() || list.peaks.size() > spk::cslist::kMaxListPeaks)) std::abort();
  if (!list.ok && (list.why.empty() || !list.peaks.empty())) std::abort();

  // Slope and width from the first bytes (any double, NaN and infinities too).
  double slope = 0.5, width = 0.15;
  if (size >= 16) {
    std::memcpy(&slope, data, sizeof slope);
    std::memcpy(&width, data + 8, sizeof width);
  }
  const int last = size >= 18 ? (data[16] | (data[17] << 8)) : 4096;
  std::vector<spk::cslist::CurvePeak> peaks;
  for (const auto& p : list.peaks) {
    const double ch = p.energy / slope;
    const float fch = std::isfinite(ch) && std::fabs(ch) < 1e30 ? static_cast<float>(ch) : -1e9f;
    peaks.push_back({fch, p.height, width / slope});
  }
  const spk::cslist::PeakCurveResult r = spk::cslist::peakCurve(peaks, last);
  if (r.values.empty()) std::abort();
  return 0;
}
