// spektrum-cli peak-to-total: the detector's peak-to-total curve from spectra
// of single-line point sources, written as the peak-to-total file (JSON) that
// `efficiency --peak-to-total` takes for the coincidence-summing corrections.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/chain.h"
#include "core/activity/nuclide_lines.h"
#include "core/activity/peak_to_total.h"
#include "core/text/format.h"
#include "spektrum_version.h"

namespace spk::cli {
namespace {

constexpr const char* kPeakToTotalUsage =
    "usage: spektrum-cli peak-to-total FILE:NUCLIDE... [--background BG] [--type T]\n"
    "         [--calib AA,BB,CC] [--background-calib AA,BB,CC] [--width SLOPE,CONST]\n"
    "         [--threshold KEV] [--out PT.json]\n"
    "  Each FILE is the spectrum of a point source of NUCLIDE with one line (or\n"
    "  lines close together) above the threshold: its peak's net area over the\n"
    "  net counts of the whole spectrum from KEV up (40 unless given; the\n"
    "  continuum below is carried flat from the 20 keV above it) is one point of\n"
    "  the peak-to-total curve ln(P/T) = sum b_k (ln(E/E0))^k, k <= 2. The\n"
    "  background spectrum BG, scaled by the live times, is taken off both.\n"
    "  --calib / --background-calib set the energy calibrations (the same for\n"
    "  every FILE), else each file's own; --width sets sigma(E) = SLOPE*E + CONST\n"
    "  keV, else it is estimated from each source's line. The file (JSON) goes\n"
    "  to PT.json, else stdout.\n"
    "  Exit status: 0 done, 1 usage, 2 no curve made (the reason on stderr).\n";

int usageError(const std::string& why) {
  return cli::usageError("peak-to-total", kPeakToTotalUsage, why);
}

struct PeakToTotalArgs {
  std::vector<std::string> sources;
  Given threshold, out;
  SpectraArgs spectra;
};

int runPeakToTotal(const PeakToTotalArgs& a) {
  if (a.sources.empty()) return usageError("no spectrum file given");
  const NuclideLibrary& lib = builtinNuclideLibrary();
  std::vector<std::pair<std::string, const Nuclide*>> sources;
  for (const std::string& s : a.sources) {
    const std::size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == s.size())
      return usageError("each source is FILE:NUCLIDE: " + s);
    const Nuclide* n = lib.find(s.substr(colon + 1));
    if (!n) return usageError("no such nuclide in the library: " + s.substr(colon + 1));
    sources.emplace_back(s.substr(0, colon), n);
  }
  CalibrationOptions given;
  if (std::string why = calibrationOptions(a.spectra, given); !why.empty()) return usageError(why);
  const std::optional<std::vector<double>>&calib = given.calib, &width = given.width;
  double threshold = kDefaultPeakToTotalThresholdKeV;
  if (a.threshold && (!parseNumber(a.threshold.text, threshold) || !(threshold >= 0)))
    return usageError("--threshold must be a number of keV, 0 or more");
  if (a.out && a.out.text.empty()) return usageError("--out needs a file name");
  std::string type;
  if (!spectrumType(a.spectra.type, sources.front().first, type))
    return usageError("--type must be mca, spm or xds");

  std::optional<MeasuredSpectrum> background;
  if (a.spectra.background) {
    LoadedSpectrum bg;
    if (!loadBackground(a.spectra.background.text, a.spectra.type, given.backgroundCalib, bg))
      return kExitNotRead;
    background = bg.spectrum;
  }
  std::vector<PeakToTotalPoint> points;
  std::vector<std::string> names;
  for (const auto& [file, nuc] : sources) {
    LoadedSpectrum src;
    if (!loadSpectrum(file, a.spectra.type, calib, "spektrum", src)) return kExitNotRead;
    if (!src.info.liveTime || !(*src.info.liveTime > 0)) {
      say(src.name + ": a spektrumban nincs élő idő");
      return kExitNotRead;
    }
    src.spectrum.liveTime = *src.info.liveTime;
    if (width) {
      src.spectrum.cal.widthSlope = static_cast<float>((*width)[0]);
      src.spectrum.cal.widthConst = static_cast<float>((*width)[1]);
    } else {
      std::vector<double> lines;
      for (const EmissionLine& l : nuc->lines)
        if (l.percent >= 1 && l.energyKeV > threshold) lines.push_back(l.energyKeV);
      if (!estimateWidthOf(src, lines)) return kExitNotRead;
    }
    if (background) {
      background->cal.widthSlope = src.spectrum.cal.widthSlope;
      background->cal.widthConst = src.spectrum.cal.widthConst;
    }
    const PeakToTotalOutcome p = measurePeakToTotal(*nuc, src.spectrum, background, threshold);
    if (!p.ok) {
      say(src.name + ": " + nuc->name + ": " + p.why);
      return kExitNotRead;
    }
    if (!p.caveat.empty()) say(src.name + ": " + p.caveat);
    points.push_back(p.point);
    names.push_back(src.name);
  }
  PeakToTotalFile f;
  f.program = "spektrum " SPEKTRUM_VERSION;
  f.thresholdKeV = threshold;
  f.curve = fitPeakToTotal(points);
  f.spectra = names;
  if (!f.curve.ok) {
    say("nem készült csúcs/teljes görbe: " + f.curve.why);
    return kExitNotRead;
  }
  const std::string json = peakToTotalFileJson(f);
  if (a.out) {
    if (!writeWholeFile(a.out.text, json)) {
      say("a csúcs/teljes fájl nem írható: " + a.out.text);
      return kExitNotRead;
    }
  } else {
    std::fputs(json.c_str(), stdout);
  }
  return kExitOk;
}

}  // namespace

void addPeakToTotalCommand(CLI::App& app) {
  auto a = std::make_shared<PeakToTotalArgs>();
  CLI::App* command =
      addCommand(app, "peak-to-total", kPeakToTotalUsage, [a] { return runPeakToTotal(*a); });
  addPositionals(command, "FILE:NUCLIDE", a->sources);
  addSpectraOptions(command, a->spectra);
  addValue(command, "--threshold", a->threshold);
  addValue(command, "--out", a->out);
}

}  // namespace spk::cli
