#pragma once
// The calibration drift guard of a job: the strong natural lines (thorium's
// 2614.5, potassium's 1460.8, the uranium series' 609.3 and annihilation's
// 511 keV) are fitted in every spectrum of a job, and their positions and
// widths are compared with the job's first spectrum. A detector whose gain
// or resolution wandered during a series of measurements shows up here,
// even when each spectrum was calibrated again and the activities look sound.
//
// Every line is fitted by one rule in every spectrum, so that a difference
// between two spectra is the detector's and not the window's: the window is
// centred on the channel where the spectrum's calibration in force puts the
// line (for a line that the calibration itself fitted this is its fitted
// position, as the two- and three-point rules pass through them), six
// expected sigmas each side, fitted by the pure fit of counts; the centroid
// uncertainty is the residual-variance-scaled one of core/fit/uncertainty.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/session/calibration.h"

namespace spk {

// The lines the guard watches, keV, in the order they are reported.
inline constexpr std::array<double, 4> kDriftLineEnergies = {2614.5, 1460.8, 609.3, 511.0};

// Thresholds: a centroid shift beyond this many combined standard
// uncertainties, a relative width change beyond this fraction.
inline constexpr double kDriftShiftLimit = 3.0;
inline constexpr double kDriftWidthLimit = 0.30;

// One natural line as fitted in one spectrum.
struct NaturalLine {
  double energy = 0;    // nominal, keV
  bool found = false;   // a converged fit of a significant peak inside its window
  std::string why;      // why not found (shown in the report, which is in English)
  int lo = 0, hi = 0;   // window fitted (channels)
  double centroid = 0, centroidUnc = 0;  // channels, standard uncertainty
  double sigma = 0, sigmaUnc = 0;        // channels, standard uncertainty
  double widthKeV = 0;                   // sigma in keV under the calibration in force
  double area = 0, areaUnc = 0;          // counts
  double fittedEnergy = 0;               // keV of the centroid under the calibration in force
};

// The watched lines of one spectrum: counts[ch] is the count of channel ch,
// channels 1..channelCount hold the spectrum.
std::vector<NaturalLine> measureNaturalLines(std::span<const std::int32_t> counts,
                                             int channelCount, const Calibration& cal);

// One line of one spectrum compared with the same line of the first.
struct DriftComparison {
  enum class State { NotCompared, Steady, Drifted };
  State state = State::NotCompared;
  double energy = 0;
  std::string why;  // NotCompared: which spectrum did not show the line (report text)
  double shift = 0;         // centroid minus the first's, channels
  double combinedUnc = 0;   // sqrt(u1^2 + u2^2), channels
  double widthChange = 0;   // widthKeV / first's widthKeV - 1
  bool shiftFlagged = false, widthFlagged = false;
};

struct SpectrumDrift {
  std::string file;  // as written in the job
  int index = 0;     // place in the job, 1-based
  std::vector<DriftComparison> lines;
  bool drifted() const;
};

struct DriftInput {
  std::string file;
  std::vector<NaturalLine> lines;  // as measureNaturalLines gives them
};

// Every spectrum after the first compared with the first. Empty for fewer
// than two spectra.
std::vector<SpectrumDrift> compareDrift(const std::vector<DriftInput>& spectra);

// The stderr / message-box texts of the drifted lines of one spectrum, one
// per flag (a line may give two: position and width).
std::vector<std::string> driftMessages(const SpectrumDrift& d, const std::string& firstFile);

}  // namespace spk
