#pragma once
// The whole efficiency evaluation from files, as a window asks for it: the
// calibration source's spectrum, its certificate and an optional background
// read, their energy calibrations chosen, the width estimated, the lines
// evaluated (efficiency_run.h) and the efficiency file's content made. Every
// refusal comes back as a reason; nothing is said on the way.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/activity/efficiency_file.h"
#include "core/activity/efficiency_run.h"
#include "core/activity/measured_spectrum.h"
#include "core/nuclide/certificate.h"
#include "core/nuclide/measurement_times.h"
#include "core/nuclide/nuclide_library.h"
#include "core/session/file_info.h"

namespace spk {

// Which energy calibration a spectrum is evaluated with: the one given, else
// the one its file carries. Either must rise over the channels and span more
// than a keV, or it cannot place a line.
enum class CalibrationFault { None, NotInFile, Unusable };
struct ChosenCalibration {
  CalibrationFault fault = CalibrationFault::None;
  std::string source;  // "option" (given) or "file"
  Calibration cal;     // aa, bb, cc; a first width guess of two channels
};
ChosenCalibration chooseCalibration(const std::optional<std::array<double, 3>>& given, const SpectrumFileInfo& info,
                                    int channels);

// A spectrum read for the chain, without touching any session's store.
struct ChainSpectrum {
  std::string path, name;  // as given, and the file name alone
  MeasuredSpectrum spectrum;
  SpectrumFileInfo info;
  std::string calibrationSource;  // "option", "file" or "recalibrated"
  std::string widthSource;        // "option" or "estimated"
  std::vector<std::string> notes;  // what the reader said about the file
};
// Reads the spectrum file at path with the type the chooser would take ("mca",
// "spm", "xds"; empty: from the name). False with the reader's reason.
bool readChainSpectrum(const std::string& path, const std::string& type, ChainSpectrum& out, std::string& why);

// The energies of the certificate nuclides' lines of at least minPercent
// photons per 100 decays: what the width and the calibration are checked with.
std::vector<double> certificateEnergies(const Certificate& cert, const NuclideLibrary& lib, double minPercent);

// A spectrum's energy calibration checked against the lines at `energies`,
// and refitted from the peaks found when `refit`. `who` names the spectrum in
// what is said; `advice` ends the warning of a calibration that is off (how to
// refit or give one).
struct CalibrationStep {
  bool ok = false;  // false: the refit failed (why)
  std::string why;
  std::vector<std::string> said;  // the refit made, or the calibration being off
};
CalibrationStep checkOrRecalibrate(ChainSpectrum& s, const std::vector<double>& energies, bool refit,
                                   const std::string& who, const std::string& advice);

// The efficiency file's content from a run that made a curve: the curve and
// its points, the files it came from (their names and digests), the times and
// the source's calibration and width. The geometry is left to the caller.
EfficiencyFile efficiencyFileOf(const EfficiencyRun& run, const std::string& program, const ChainSpectrum& source,
                                const std::string& certificatePath, const Certificate& certificate,
                                const MeasurementTimes& times, const ChainSpectrum* background);

struct EfficiencyRequest {
  std::string spectrum, certificate, background;  // paths; background empty: none
  std::string type;                               // empty: from each file's name
  std::optional<std::array<double, 3>> calibration, backgroundCalibration;  // AA, BB, CC
  std::optional<std::array<double, 2>> width;     // sigma(E) = SLOPE*E + CONST keV
  std::optional<int> degree;                      // else chosen by the data
  TimeOptions times;
  bool recalibrate = false;  // refit the energy calibrations from the lines found
  std::string program;       // name and version for the file
};

struct EfficiencyEvaluation {
  bool ok = false;
  std::string why;                    // when not ok
  std::vector<std::string> messages;  // said besides, in order
  EfficiencyRun run;
  EfficiencyFile file;                // when ok: what the efficiency file holds
};

EfficiencyEvaluation evaluateEfficiency(const EfficiencyRequest& request);

}  // namespace spk
