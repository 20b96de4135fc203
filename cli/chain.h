#pragma once
// What the `efficiency` and `activity` commands share: reading a spectrum
// with the calibration it is evaluated with, the number options, the
// geometry options, and finding or refitting the calibration and width.
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/numbers.h"
#include "core/activity/calibration_check.h"
#include "core/activity/efficiency_evaluation.h"
#include "core/activity/efficiency_file.h"
#include "core/activity/measured_spectrum.h"
#include "core/nuclide/measurement_times.h"
#include "core/session/file_info.h"

namespace spk::cli {

// The options of the spectra the chain commands read, as given: the
// background spectrum, the spectrum type and the calibration options.
struct SpectraArgs {
  Given background, type, calib, backgroundCalib, width;
};
// --background, --type, --calib, --background-calib, --width.
void addSpectraOptions(CLI::App* command, SpectraArgs& a);

// --calib, --background-calib and --width: the numbers given, each checked.
struct CalibrationOptions {
  std::optional<std::vector<double>> calib, backgroundCalib, width;
};
// Empty when sound; else the usage fault. --background-calib needs a
// --background.
std::string calibrationOptions(const SpectraArgs& a, CalibrationOptions& out);

// A spectrum as the chain reads it (core/activity/efficiency_evaluation.h).
using LoadedSpectrum = ChainSpectrum;

// Reads FILE and takes its calibration from `calib` (AA,BB,CC already
// checked) when given, else from the file when usable. False with the
// message said (`what` names the spectrum in it).
bool loadSpectrum(const std::string& file, const Given& type,
                  const std::optional<std::vector<double>>& calib, const std::string& what,
                  LoadedSpectrum& out);

// --container, --density and --composition together, or none. Empty when
// sound; else the usage fault.
std::string geometryOptions(const Given& container, const Given& density, const Given& composition,
                            Geometry& g);

// The options of a measured sample (`efficiency` and `activity`): its
// geometry and the times of its measurement. Empty when sound; else the
// usage fault.
struct SampleArgs {
  Given container, density, composition, zone, start, live;
};
struct SampleOptions {
  Geometry geometry;
  TimeOptions times;
};
std::string sampleOptions(const SampleArgs& a, SampleOptions& out);
// --measured-zone, --start, --live, --container, --density, --composition.
void addSampleOptions(CLI::App* command, SampleArgs& a);

// Reads the background spectrum FILE with its calibration (`calib` when
// given) and takes its live time, which scaling it to a spectrum needs:
// false, with the message said, when either fails.
bool loadBackground(const std::string& file, const Given& type,
                    const std::optional<std::vector<double>>& calib, LoadedSpectrum& bg);

// The width function --width SLOPE,CONST gave, for the spectrum.
void useWidthOption(LoadedSpectrum& s, const std::vector<double>& width);

// The energy calibration checked against the strong lines, refitted with
// --recalibrate: false, with the message said, when the refit fails.
// energies: the lines to check with.
bool checkOrRecalibrate(LoadedSpectrum& s, const std::vector<double>& energies, bool refit,
                        const std::string& what);

// The width function: estimated from the lines when not given; false with
// the message when it cannot be.
bool estimateWidthOf(LoadedSpectrum& s, const std::vector<double>& energies);

// A message on stderr in the program's form.
void say(const std::string& text);

// The reader of the command line's --measured-zone, --start and --live.
std::string timeOptions(const Given& zone, const Given& start, const Given& live, TimeOptions& t);

// A JSON number, or null for nothing.
std::string jsonNumber(double v);
std::string jsonNumber(const std::optional<double>& v);

}  // namespace spk::cli
