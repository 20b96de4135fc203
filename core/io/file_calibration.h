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
// imply: their centres put 2614.53 keV at channel 3795, 1460.8 keV at 2150 and
// 609.32 keV at 890; the least-squares line through the origin over these is
// 0.687 keV per channel.
constexpr double kNominalKeVPerChannel = 0.687;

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
