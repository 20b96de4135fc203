#pragma once
// The energy calibration a spectrum file carries, turned into the program's
// calibration. Files number their channels from 0 at the first count; the
// program puts the first count at channel 1, so E(program channel c) is the
// file's E(c - 1).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/session/file_info.h"

namespace spk {

// What a file says about its energy scale, x counted from 0 at the first count.
struct EnergyScale {
  enum class Kind {
    None,        // the file carries no calibration
    Polynomial,  // E = c0 + c1 x + c2 x^2 + ... (keV)
    Points,      // (x, E) pairs: a line through two, least squares for more
    Column,      // an energy for every count (CSV): a line, or a parabola when a line misses
  };
  Kind kind = Kind::None;
  std::vector<double> coefficients;
  std::vector<std::pair<double, double>> points;  // (x, keV)
};

// The keV per channel that the calibration commands' nominal search windows
// imply. A window lo..hi holds its line E when the scale lies between E/hi and
// E/lo: 2614.53 keV in 3600..3990 needs 0.655..0.726 keV per channel, 1460.8 in
// 2050..2250 0.649..0.713, 609.32 in 830..950 0.641..0.734, 351.9 in 450..510
// 0.690..0.782, 344.28 in 450..500 0.689..0.765 and 1408 in 1950..2000
// 0.704..0.722. All of them hold between 0.704 and 0.713; the middle, 0.708,
// leaves the most room on both sides. (The 511 keV window 490..525 implies
// about 1 keV per channel and agrees with none of the others.)
constexpr double kNominalKeVPerChannel = 0.708;

// The program calibration of a file's energy scale over program channels
// 1..channelCount, or nullopt with the reason when the scale is not usable
// (not finite, all zero, of a degree above two, or not rising over the
// channels). whyNot stays empty when the file carries no calibration at all.
std::optional<FileCalibration> offeredCalibration(const EnergyScale& scale, int channelCount,
                                                  std::string& whyNot);

// The gain that moves the nominal calibration windows onto the lines under
// this calibration: the nominal keV per channel over the calibration's mean
// keV per channel across channels 1..channelCount.
double gainForCalibration(const FileCalibration& cal, int channelCount);

// E(x + shift) as a polynomial in x (for a file whose first count is channel
// `shift` of its own numbering). Up to degree two; higher terms are kept only
// when shift is 0.
std::vector<double> shiftedPolynomial(const std::vector<double>& c, double shift);

}  // namespace spk
