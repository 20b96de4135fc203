#pragma once
// The synthetic spectra of the job benchmarks: 100 Amptek text files of 8192
// counts with a falling continuum, ten natural lines (sigma growing with
// energy) and scatter from a fixed linear congruential sequence, so every run
// writes the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace bench_spectra {

constexpr int kValues = 8192;
constexpr int kSpectra = 100;
// 0.36 keV per channel from 13.95 keV: thorium 2614.5 keV at channel 7224.
constexpr double kAa = 0.36, kBb = 13.95;
// The lines (keV) and their areas in the spectra (counts).
constexpr double kLines[10] = {238.6, 295.2, 351.9, 583.2, 609.3, 911.2, 1120.3, 1460.8, 1764.5,
                               2614.5};
constexpr double kAreas[10] = {9000, 7000, 15000, 5000, 13000, 4000, 3500, 9000, 3000, 4500};

inline std::string spectrumText(int index) {
  std::string s =
      "<<PMCA SPECTRUM>>\r\nTAG - live_data_rev0\r\nDESCRIPTION - batch benchmark\r\n"
      "LIVE_TIME - 3600\r\n<<DATA>>\r\n";
  std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(index) * 7919u;
  const double scale = 0.6 + 0.008 * index;
  for (int ch = 1; ch <= kValues; ++ch) {
    double v = 4000.0 * std::exp(-ch / 900.0) + 50.0 * std::exp(-ch / 5000.0) + 4.0;
    const double e = kBb + kAa * ch;
    for (int k = 0; k < 10; ++k) {
      const double sigma = (0.8 + 0.0005 * kLines[k]) / kAa;
      const double z = (e - kLines[k]) / kAa / sigma;
      if (std::fabs(z) < 12) v += scale * kAreas[k] * std::exp(-0.5 * z * z) / (2.50662827 * sigma);
    }
    noise = noise * 1664525u + 1013904223u;
    const double scatter = ((noise >> 16) % 2000) / 1000.0 - 1.0;
    s += std::to_string(std::max(0L, std::lround(v + scatter * std::sqrt(v)))) + "\r\n";
  }
  return s + "<<END>>\r\n";
}

}  // namespace bench_spectra
