#pragma once
// The model spectrum of a peak list: every peak a Gaussian of its height and
// width, sampled at x = lo, lo + 1, ... (lo keeps its fraction) and added at
// the channel nearest to x. A pure function of the peaks and the channel count.
#include <vector>

namespace spk::cslist {

struct CurvePeak {
  float channel = 0;  // centre, channels (not rounded)
  double height = 0;  // height of the curve at its centre
  double sigma = 0;   // width, channels
};

struct PeakCurveResult {
  // Values for channels 0..lastChannel (index 0 stays 0), 32-bit like the
  // curve they model.
  std::vector<float> values;
  // Peaks (0-based positions in the input) left out because their width is
  // 0, and because it is no finite number (a calibration without slope there).
  std::vector<int> zeroWidth;
  std::vector<int> noWidth;
};

// lastChannel is the spectrum's 16-bit channel count; values above 30000 or
// below 0 are held to the store's range.
PeakCurveResult peakCurve(const std::vector<CurvePeak>& peaks, int lastChannel);

}  // namespace spk::cslist
