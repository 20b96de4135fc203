// spektrum-cli efficiency: an efficiency curve from the spectrum of a
// certified source, written as the efficiency file (JSON).
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/chain.h"
#include "cli/history_option.h"
#include "core/activity/efficiency_run.h"
#include "core/activity/matrix_correction.h"
#include "core/activity/nuclide_lines.h"
#include "core/history/history_from.h"
#include "core/nuclide/certificate.h"
#include "core/session/sha256.h"
#include "spektrum_version.h"

namespace spk::cli {
namespace {

constexpr const char* kEfficiencyUsage =
    "usage: spektrum-cli efficiency FILE --certificate CERT [--background BG] [--type T]\n"
    "         [--calib AA,BB,CC] [--background-calib AA,BB,CC] [--width SLOPE,CONST]\n"
    "         [--measured-zone Z] [--start T] [--live S] [--degree N]\n"
    "         [--container C --density D --composition C] [--recalibrate]\n"
    "         [--peak-to-total PT.json] [--out EFF.json]\n"
    "         [--detector NAME] [--history FILE | --no-history]\n"
    "  Fits every line of every nuclide of the certificate CERT in the spectrum FILE\n"
    "  of the calibration source, subtracts the background spectrum BG's rate at\n"
    "  each line, and makes an efficiency point of each; the points free of\n"
    "  coincidence summing and interference make the curve\n"
    "  ln eff = sum a_i (ln(E/E0))^i, i = 0..N (N <= 5 chosen by the data unless\n"
    "  --degree gives it). The efficiency file (JSON) goes to EFF.json, else stdout.\n"
    "  --calib / --background-calib set the spectra's energy calibrations\n"
    "  (E = BB + AA*ch + CC*ch^2), else the files' own; --width sets sigma(E) =\n"
    "  SLOPE*E + CONST keV, else it is estimated from the strong lines.\n"
    "  --recalibrate refits the energy calibrations from the lines found.\n"
    "  Times without a zone are read in --measured-zone (+HH:MM), else in the\n"
    "  computer's zone; --start and --live stand for a file's missing times.\n"
    "  --container pillbox:D,H or marinelli:D,H,d,h (cm), --density g/cm3 and\n"
    "  --composition EL:MASS%,... record the geometry in the file.\n"
    "  --peak-to-total PT.json (from `spektrum-cli peak-to-total`) corrects the\n"
    "  lines in coincidence cascades for summing, so they join the curve; the\n"
    "  file then holds each line's factor and the peak-to-total curve.\n"
    "  --detector NAME names the detector in the measurement history (else the\n"
    "  file's own name of it). The run is recorded there (--history FILE, else\n"
    "  $XDG_DATA_HOME/spektrum/history.sqlite; none with --no-history) after its\n"
    "  output; a history that cannot be written is a 'message:' line and leaves\n"
    "  the exit status alone.\n"
    "  Exit status: 0 done, 1 usage, 2 no curve made (the reason on stderr).\n";

int usageError(const std::string& why) {
  return cli::usageError("efficiency", kEfficiencyUsage, why);
}

struct EfficiencyArgs {
  std::string file;
  Given certificate, degree, peakToTotal, out;
  SpectraArgs spectra;
  SampleArgs sample;
  bool recalibrate = false;
  Given detector;
  HistoryArgs history;
};

int runEfficiency(const EfficiencyArgs& a) {
  if (a.file.empty()) return usageError("no spectrum file given");
  if (!a.certificate || a.certificate.text.empty())
    return usageError("--certificate CERT is required");
  if (const std::string fault = recordingOptionsFault(a.history, a.detector); !fault.empty())
    return usageError(fault);
  CalibrationOptions given;
  if (std::string why = calibrationOptions(a.spectra, given); !why.empty()) return usageError(why);
  const std::optional<std::vector<double>>&calib = given.calib, &width = given.width;
  std::optional<int> degree;
  if (a.degree) {
    int d = -1;
    if (!parseWhole(a.degree.text, 0, 5, d))
      return usageError("--degree must be a whole number 0..5");
    degree = d;
  }
  SampleOptions sample;
  if (std::string why = sampleOptions(a.sample, sample); !why.empty()) return usageError(why);
  const Geometry& geometry = sample.geometry;
  const TimeOptions& topt = sample.times;
  if (a.out && a.out.text.empty()) return usageError("--out needs a file name");
  std::string type;
  if (!spectrumType(a.spectra.type, a.file, type))
    return usageError("--type must be mca, spm or xds");

  if (a.peakToTotal && a.peakToTotal.text.empty())
    return usageError("--peak-to-total needs a file name");
  const NuclideLibrary& lib = builtinNuclideLibrary();
  std::optional<PeakToTotalCurve> peakToTotal;
  if (a.peakToTotal) {
    const PeakToTotalFileOutcome pt = readPeakToTotalFile(a.peakToTotal.text);
    if (!pt.ok) {
      say(pt.why);
      return kExitNotRead;
    }
    peakToTotal = pt.file.curve;
  }
  const CertificateOutcome cert = readCertificateFile(a.certificate.text, lib);
  if (!cert.ok) {
    say(a.certificate.text + ": " + cert.why);
    return kExitNotRead;
  }
  LoadedSpectrum src;
  if (!loadSpectrum(a.file, a.spectra.type, calib, "spektrum", src)) return kExitNotRead;
  const MeasurementTimesOutcome times = measurementTimes(src.info, topt);
  if (!times.ok) {
    say(src.name + ": " + times.why);
    return kExitNotRead;
  }
  if (width) useWidthOption(src, *width);
  src.spectrum.liveTime = times.times.liveTime;
  const std::vector<double> strong = certificateEnergies(cert.certificate, lib, 5);
  if (!checkOrRecalibrate(src, strong, a.recalibrate, src.name)) return kExitNotRead;
  if (!width && !estimateWidthOf(src, certificateEnergies(cert.certificate, lib, 0)))
    return kExitNotRead;

  EfficiencyRunInput in;
  in.library = &lib;
  in.certificate = cert.certificate;
  in.source = src.spectrum;
  in.times = times.times;
  in.degree = degree;
  in.peakToTotal = peakToTotal;
  LoadedSpectrum bg;
  if (a.spectra.background) {
    if (!loadBackground(a.spectra.background.text, a.spectra.type, given.backgroundCalib, bg))
      return kExitNotRead;
    // The same detector: the source's width function holds for it.
    bg.spectrum.cal.widthSlope = src.spectrum.cal.widthSlope;
    bg.spectrum.cal.widthConst = src.spectrum.cal.widthConst;
    if (!checkOrRecalibrate(bg, strongLineEnergies(lib, 10), a.recalibrate, bg.name))
      return kExitNotRead;
    in.background = bg.spectrum;
  }
  const EfficiencyRun run = runEfficiency(in);
  for (const std::string& m : run.messages) say(m);
  if (!run.ok) {
    say("nem készült hatásfokgörbe: " + run.why);
    return kExitNotRead;
  }

  EfficiencyFile f =
      efficiencyFileOf(run, "spektrum " SPEKTRUM_VERSION, src, a.certificate.text, cert.certificate,
                       times.times, a.spectra.background ? &bg : nullptr);
  f.geometry = geometry;
  recordCalibrationMatrix(f);
  const std::string json = efficiencyFileJson(f);
  if (a.out) {
    if (!writeWholeFile(a.out.text, json)) {
      say("a hatásfokfájl nem írható: " + a.out.text);
      return kExitNotRead;
    }
  } else {
    std::fputs(json.c_str(), stdout);
    std::fflush(stdout);
  }
  recordHistory(a.history,
                historyOfEfficiency(SPEKTRUM_VERSION, src, times.times,
                                    a.spectra.background ? &bg : nullptr, a.detector.text,
                                    a.certificate.text, run, a.out ? a.out.text : std::string()),
                say);
  return kExitOk;
}

}  // namespace

void addEfficiencyCommand(CLI::App& app) {
  auto a = std::make_shared<EfficiencyArgs>();
  CLI::App* command =
      addCommand(app, "efficiency", kEfficiencyUsage, [a] { return runEfficiency(*a); });
  addFile(command, a->file);
  addSpectraOptions(command, a->spectra);
  addValue(command, "--certificate", a->certificate);
  addValue(command, "--degree", a->degree);
  addValue(command, "--peak-to-total", a->peakToTotal);
  addValue(command, "--out", a->out);
  addValue(command, "--detector", a->detector);
  addSampleOptions(command, a->sample);
  addHistoryOptions(command, a->history);
  addFlag(command, "--recalibrate", a->recalibrate);
}

}  // namespace spk::cli
