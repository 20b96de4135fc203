// spektrum-cli activity: activities of nuclides in a sample from its spectrum
// and an efficiency file, printed as one JSON object.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/chain.h"
#include "cli/history_option.h"
#include "core/activity/activity.h"
#include "core/activity/nuclide_lines.h"
#include "core/history/history_from.h"
#include "core/report/report.h"
#include "core/text/format.h"
#include "spektrum_version.h"

namespace spk::cli {
namespace {

constexpr const char* kActivityUsage =
    "usage: spektrum-cli activity FILE --efficiency EFF.json [--background BG] [--nuclides "
    "A,B,...]\n"
    "         [--reference-time T] [--mass KG] [--measured-zone Z] [--start T] [--live S]\n"
    "         [--alpha A --beta B] [--container C --density D --composition C] [--type T]\n"
    "         [--calib AA,BB,CC] [--background-calib AA,BB,CC] [--width SLOPE,CONST]\n"
    "         [--recalibrate] [--detector NAME] [--history FILE | --no-history]\n"
    "  Fits the lines of each nuclide (--nuclides, else every library nuclide with\n"
    "  a line in the efficiency curve's range) in the sample spectrum FILE,\n"
    "  subtracts the background spectrum BG's rate, and prints as JSON each\n"
    "  nuclide's activity (the mean of its lines, the curve's covariance taken as\n"
    "  correlated), decision threshold and detection limit (ISO 11929, error\n"
    "  probabilities --alpha and --beta, default 0.05), at --reference-time (else\n"
    "  at the start of the measurement); in Bq/kg with --mass, else Bq.\n"
    "  A geometry given must be in the efficiency file's container; another density\n"
    "  or composition scales each line's efficiency by the ratio of the two matrices'\n"
    "  self-absorption (selfAttenuation).\n"
    "  --detector NAME names the detector in the measurement history (else the\n"
    "  file's own name of it). The run is recorded there (--history FILE, else\n"
    "  $XDG_DATA_HOME/spektrum/history.sqlite; none with --no-history) after its\n"
    "  output; a history that cannot be written is a 'message:' line and leaves\n"
    "  the exit status alone.\n"
    "  Exit status: 0 done, 1 usage, 2 nothing computed (the reason on stderr).\n";

int usageError(const std::string& why) { return cli::usageError("activity", kActivityUsage, why); }

struct ActivityArgs {
  std::string file;
  Given efficiency, nuclides, reference, mass, alpha, beta;
  SpectraArgs spectra;
  SampleArgs sample;
  bool recalibrate = false;
  Given detector;
  HistoryArgs history;
};

std::vector<std::string> splitNames(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

std::string lineJson(const ActivityLine& l) {
  std::string o = "{\"energy\": " + jsonNumber(l.energyKeV);
  o += ", \"area\": " + jsonNumber(l.area) + ", \"areaUnc\": " + jsonNumber(l.areaUnc);
  o += ", \"efficiency\": " + jsonNumber(l.efficiency) +
       ", \"efficiencyUnc\": " + jsonNumber(l.efficiencyUnc);
  o += ", \"selfAttenuation\": " + jsonNumber(l.selfAttenuation);
  o += ", \"coincidence\": " + jsonNumber(l.coincidence) +
       ", \"coincidenceUnc\": " + jsonNumber(l.coincidenceUnc);
  o += ", \"yield\": " + jsonNumber(l.yield);
  o += ", \"activity\": " + jsonNumber(l.activity) +
       ", \"activityUnc\": " + jsonNumber(l.activityUnc);
  o += std::string(", \"used\": ") + (l.used ? "true" : "false");
  o += ", \"reason\": " + jsonString(l.reason) + "}";
  return o;
}

std::string nuclideJson(const NuclideActivity& n) {
  const auto value = [&](double v) { return n.evaluated ? jsonNumber(v) : std::string("null"); };
  std::string o = "{\"nuclide\": " + jsonString(n.nuclide);
  o += ", \"activity\": " + value(n.activity) + ", \"activityUnc\": " + value(n.activityUnc);
  o += ", \"decisionThreshold\": " + value(n.decisionThreshold);
  o +=
      ", \"detectionLimit\": " + (n.evaluated ? jsonNumber(n.detectionLimit) : std::string("null"));
  o += std::string(", \"detected\": ") + (n.evaluated ? (n.detected ? "true" : "false") : "null");
  o += ", \"consistency\": " + jsonNumber(n.consistency);
  o += ", \"reason\": " + jsonString(n.why);
  o += ", \"lines\": [";
  for (std::size_t i = 0; i < n.lines.size(); ++i) o += (i ? ", " : "") + lineJson(n.lines[i]);
  return o + "]}";
}

int runActivity(const ActivityArgs& a) {
  if (a.file.empty()) return usageError("no spectrum file given");
  if (!a.efficiency || a.efficiency.text.empty())
    return usageError("--efficiency EFF.json is required");
  if (const std::string fault = recordingOptionsFault(a.history, a.detector); !fault.empty())
    return usageError(fault);
  CalibrationOptions given;
  if (std::string why = calibrationOptions(a.spectra, given); !why.empty()) return usageError(why);
  const std::optional<std::vector<double>>&calib = given.calib, &width = given.width;
  SampleOptions sample;
  if (std::string why = sampleOptions(a.sample, sample); !why.empty()) return usageError(why);
  const Geometry& geometry = sample.geometry;
  const TimeOptions& topt = sample.times;
  std::optional<double> mass;
  if (a.mass) {
    double m = 0;
    if (!parseNumber(a.mass.text, m) || !(m > 0))
      return usageError("--mass must be a positive number (kg)");
    mass = m;
  }
  double kAlpha = kDefaultK, kBeta = kDefaultK;
  for (const auto& [opt, k, name] :
       {std::tuple{&a.alpha, &kAlpha, "--alpha"}, std::tuple{&a.beta, &kBeta, "--beta"}}) {
    if (!*opt) continue;
    double p = 0;
    if (!parseNumber(opt->text, p) || !(p > 0 && p <= 0.5))
      return usageError(std::string(name) + " must be a probability in (0, 0.5]");
    *k = normalQuantile(p);
  }
  const NuclideLibrary& lib = builtinNuclideLibrary();
  std::vector<std::string> names;
  if (a.nuclides) {
    for (const std::string& n : splitNames(a.nuclides.text)) {
      const Nuclide* nuc = lib.find(n);
      if (!nuc) return usageError("--nuclides: unknown nuclide '" + n + "'");
      names.push_back(nuc->name);
    }
  }
  std::string type;
  if (!spectrumType(a.spectra.type, a.file, type))
    return usageError("--type must be mca, spm or xds");

  const EfficiencyFileOutcome eff = readEfficiencyFile(a.efficiency.text);
  if (!eff.ok) {
    say(eff.why);
    return kExitNotRead;
  }
  std::optional<MatrixCorrection> matrix;
  if (!geometry.container.empty()) {
    MatrixCorrectionOutcome mc = matrixCorrection(eff.file.geometry, geometry);
    if (!mc.ok) {
      say(mc.why);
      return kExitNotRead;
    }
    matrix = std::move(mc.correction);
  } else if (!eff.file.geometry.container.empty()) {
    say("a minta geometriája nincs megadva: a hatásfokfájl mátrixát feltételezem, önabszorpciós "
        "korrekció nélkül");
  }
  LoadedSpectrum smp;
  if (!loadSpectrum(a.file, a.spectra.type, calib, "spektrum", smp)) return kExitNotRead;
  const MeasurementTimesOutcome times = measurementTimes(smp.info, topt);
  if (!times.ok) {
    say(smp.name + ": " + times.why);
    return kExitNotRead;
  }
  std::optional<Moment> reference;
  if (a.reference) {
    reference = resolveTime(a.reference.text, topt.measuredZone);
    if (!reference)
      return usageError("--reference-time must be a time YYYY-MM-DDTHH:MM:SS[+HH:MM]");
  }
  smp.spectrum.liveTime = times.times.liveTime;
  const std::vector<double> strong = strongLineEnergies(lib, 10);
  if (width) useWidthOption(smp, *width);
  if (!checkOrRecalibrate(smp, strong, a.recalibrate, smp.name)) return kExitNotRead;
  if (!width) {
    const WidthEstimate w = estimateWidth(smp.spectrum.view(), smp.spectrum.cal, strong);
    // Too few strong peaks in a sample: the calibration spectrum's width
    // (the same detector) stands for it.
    const bool own = w.ok && w.peaks >= 2;
    smp.spectrum.cal.widthSlope = static_cast<float>(own ? w.slope : eff.file.widthSlope);
    smp.spectrum.cal.widthConst = static_cast<float>(own ? w.constant : eff.file.widthConst);
    smp.widthSource = own ? "estimated" : "efficiency file";
  }

  ActivityRunInput in;
  in.library = &lib;
  in.nuclides = names;
  in.curve = eff.file.curve();
  in.energyMin = eff.file.energyMin;
  in.peakToTotal = eff.file.peakToTotal;
  in.energyMax = eff.file.energyMax;
  in.sample = smp.spectrum;
  in.times = times.times;
  in.reference = reference;
  in.massKg = mass;
  in.kAlpha = kAlpha;
  in.kBeta = kBeta;
  in.matrix = std::move(matrix);
  LoadedSpectrum bg;
  if (a.spectra.background) {
    if (!loadBackground(a.spectra.background.text, a.spectra.type, given.backgroundCalib, bg))
      return kExitNotRead;
    bg.spectrum.cal.widthSlope = smp.spectrum.cal.widthSlope;
    bg.spectrum.cal.widthConst = smp.spectrum.cal.widthConst;
    if (!checkOrRecalibrate(bg, strong, a.recalibrate, bg.name)) return kExitNotRead;
    in.background = bg.spectrum;
  }
  const ActivityRun run = runActivity(in);
  for (const std::string& m : run.messages) say(m);
  if (!run.ok) {
    say("nem számolható aktivitás: " + run.why);
    return kExitNotRead;
  }
  std::string o = "{\"unit\": ";
  o += mass ? "\"Bq/kg\"" : "\"Bq\"";
  o +=
      ", \"referenceTime\": " + jsonString(isoText(run.reference.utc, run.reference.offsetMinutes));
  o += ", \"startTime\": " +
       jsonString(isoText(times.times.start.utc, times.times.start.offsetMinutes));
  o += ", \"zone\": " + jsonString(zoneNote(times.times.start));
  o += ", \"efficiencyFile\": " +
       jsonString(std::filesystem::path(a.efficiency.text).filename().string());
  o += ", \"calibration\": {\"aa\": " + jsonNumber(smp.spectrum.cal.aa) +
       ", \"bb\": " + jsonNumber(smp.spectrum.cal.bb) +
       ", \"cc\": " + jsonNumber(smp.spectrum.cal.cc) +
       ", \"source\": " + jsonString(smp.calibrationSource) + "}";
  o += ", \"width\": {\"slope\": " + jsonNumber(smp.spectrum.cal.widthSlope) +
       ", \"const\": " + jsonNumber(smp.spectrum.cal.widthConst) +
       ", \"source\": " + jsonString(smp.widthSource) + "}";
  o += ", \"nuclides\": [";
  for (std::size_t i = 0; i < run.nuclides.size(); ++i)
    o += (i ? ",\n  " : "\n  ") + nuclideJson(run.nuclides[i]);
  o += "]}\n";
  std::fputs(o.c_str(), stdout);
  std::fflush(stdout);
  recordHistory(
      a.history,
      historyOfActivity(SPEKTRUM_VERSION, smp, times.times, a.spectra.background ? &bg : nullptr,
                        a.detector.text, run, mass ? "Bq/kg" : "Bq", a.efficiency.text),
      say);
  return kExitOk;
}

}  // namespace

void addActivityCommand(CLI::App& app) {
  auto a = std::make_shared<ActivityArgs>();
  CLI::App* command = addCommand(app, "activity", kActivityUsage, [a] { return runActivity(*a); });
  addFile(command, a->file);
  addSpectraOptions(command, a->spectra);
  addValue(command, "--efficiency", a->efficiency);
  addValue(command, "--nuclides", a->nuclides);
  addValue(command, "--reference-time", a->reference);
  addValue(command, "--mass", a->mass);
  addValue(command, "--alpha", a->alpha);
  addValue(command, "--beta", a->beta);
  addValue(command, "--detector", a->detector);
  addSampleOptions(command, a->sample);
  addHistoryOptions(command, a->history);
  addFlag(command, "--recalibrate", a->recalibrate);
}

}  // namespace spk::cli
