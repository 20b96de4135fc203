#pragma once
// Spectra of the drift guard's natural lines (2614.5, 1460.8, 609.3 and
// 511 keV) on a falling continuum, for a detector of 0.75 keV per channel from
// zero with peaks 3 channels wide. Each peak is integrated over the channel's
// width, so a shift by a fraction of a channel moves the counts as a real
// shift would, rather than by whole-channel rounding.
#include <cmath>
#include <string>
#include <vector>

namespace spk::test {

inline constexpr double kNaturalKeVPerChannel = 0.75;
inline constexpr double kNaturalSigma = 3.0;  // channels

struct NaturalPeak {
  double energy, area;
};
inline const std::vector<NaturalPeak> kNaturalPeaks = {
    {2614.5, 4000}, {1460.8, 6000}, {609.3, 5000}, {511.0, 3000}};

// Counts of channels 1..4096 (element 0 is channel 1): every line moved by
// `shift` channels and widened by `widthFactor`; `skip` leaves out the line
// of that energy.
inline std::vector<double> naturalSpectrum(double shift, double widthFactor = 1, double skip = 0) {
  auto cdf = [](double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); };
  std::vector<double> v(4096);
  for (int ch = 1; ch <= 4096; ++ch) {
    double y = 5 + 300 * std::exp(-ch / 900.0);
    for (const NaturalPeak& l : kNaturalPeaks) {
      if (l.energy == skip) continue;
      const double c = l.energy / kNaturalKeVPerChannel + shift;
      const double s = kNaturalSigma * widthFactor;
      y += l.area * (cdf((ch + 0.5 - c) / s) - cdf((ch - 0.5 - c) / s));
    }
    v[static_cast<std::size_t>(ch - 1)] = y;
  }
  return v;
}

// The counts as an Amptek text spectrum, rounded to whole counts.
inline std::string naturalMca(const std::vector<double>& counts) {
  std::string t = "<<PMCA SPECTRUM>>\nTAG - natural lines\n<<DATA>>\n";
  for (double c : counts) t += std::to_string(std::lround(c)) + "\n";
  return t + "<<END>>\n";
}

// A job of two such spectra evaluated for the 1460.8 keV line, calibrated by
// `mode` after a "kalabc" record of the detector's calibration.
inline std::string naturalJob(int mode, const std::string& first = "first.mca",
                              const std::string& second = "second.mca") {
  const std::string m = std::to_string(mode);
  return "drift test\n\n\nvonal, 1, 0, 4000, 1460.8, 0.01, 0.107\nkalabc, " +
         std::to_string(kNaturalKeVPerChannel) + ", 0, 0\nter, " + first + ", " + m +
         ", 3600, 500\nter, " + second + ", " + m + ", 3600, 500\n";
}

}  // namespace spk::test
