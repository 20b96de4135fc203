// spektrum-cli fit: one Gaussian peak through the interactive driver, the
// result record printed as one JSON object.
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/numbers.h"
#include "core/analysis/peak_eval.h"
#include "core/fit/drivers.h"
#include "core/fit/minimiser.h"
#include "core/fit/uncertainty.h"
#include "core/plot/svg.h"
#include "core/session/session.h"

namespace spk::cli {

namespace {

constexpr const char* kFitUsage =
    "usage: spektrum-cli fit FILE --lo L --hi H [--mode M] [--widen W] [--type mca|spm|xds]\n"
    "                        [--calib AA,BB,CC] [--width SLOPE,CONST] [--svg OUT.svg]\n"
    "       spektrum-cli fit FILE --energy E [--type mca|spm|xds] [--calib AA,BB,CC]\n"
    "                        [--width SLOPE,CONST] [--svg OUT.svg]\n"
    "  Fits one Gaussian peak on a straight background in channels L..H of FILE\n"
    "  (fit mode M, default 3; widen W, default 1) and prints the result as JSON.\n"
    "  --energy fits the window of ten sigmas around the energy E (keV) under the\n"
    "  calibration, in fit mode 1, instead of L..H.\n"
    "  --calib sets energy = BB + AA*ch + CC*ch^2, --width sigma = SLOPE*E + CONST.\n"
    "  --svg writes the fit window's picture of the fit, with its axes, to OUT.svg.\n"
    "  Exit status: 0 fitted, 1 usage, 2 file not read, window refused, fit not\n"
    "  converged (the JSON is still printed, its results null) or SVG not written.\n";

int usageError(const std::string& why) { return cli::usageError("fit", kFitUsage, why); }

struct FitArgs {
  std::string file;
  Given lo, hi, mode, widen, type, calib, width, energy, svg;
};

// A whole number that fits a 16-bit field.
bool parseInt16(const std::string& text, int& out) {
  return parseWhole(text, int{std::numeric_limits<std::int16_t>::min()},
                    int{std::numeric_limits<std::int16_t>::max()}, out);
}

// A 32-bit stored value with 9 significant digits (enough to read the float
// back exactly); JSON has no infinity or NaN, so those print as null.
std::string floatJson(float v) {
  if (!std::isfinite(v)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

std::string doubleJson(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

int runFit(const FitArgs& a) {
  const std::string& file = a.file;
  if (file.empty()) return usageError("no spectrum file given");

  const bool hasLo = a.lo.present, hasHi = a.hi.present, hasMode = a.mode.present,
             hasWiden = a.widen.present, hasCalib = a.calib.present, hasWidth = a.width.present;
  const std::string& loText = a.lo.text;
  const std::string& hiText = a.hi.text;
  const std::string& modeText = a.mode.text;
  const std::string& widenText = a.widen.text;
  const std::string& calibText = a.calib.text;
  const std::string& widthText = a.width.text;

  int lo = 0, hi = 0, mode = 3, widen = 1;
  double energy = 0;
  const bool byEnergy = a.energy.present;
  if (byEnergy) {
    // The energy's window and fit mode come with it.
    if (hasLo || hasHi || hasMode || hasWiden)
      return usageError("--energy replaces --lo, --hi, --mode and --widen");
    if (!parseNumber(a.energy.text, energy) || std::fabs(energy) > 3.0e38)
      return usageError("--energy must be a number (keV)");
  } else {
    if (!hasLo || !hasHi) return usageError("--lo and --hi (or --energy) are required");
    if (!parseInt16(loText, lo)) return usageError("--lo must be a whole channel number");
    if (!parseInt16(hiText, hi)) return usageError("--hi must be a whole channel number");
  }
  if (a.svg && a.svg.text.empty()) return usageError("--svg needs a file name");
  if (hasMode && !parseInt16(modeText, mode)) return usageError("--mode must be a whole number");
  if (hasWiden && !parseInt16(widenText, widen))
    return usageError("--widen must be a whole number");
  std::vector<double> calib, width;
  if (hasCalib && !parseNumbers(calibText, 3, calib))
    return usageError("--calib needs three numbers AA,BB,CC");
  if (hasWidth && !parseNumbers(widthText, 2, width))
    return usageError("--width needs two numbers SLOPE,CONST");

  std::string type;
  if (!spectrumType(a.type, file, type)) return usageError("--type must be mca, spm or xds");

  CliUi ui;
  Session s(&ui);
  if (a.svg) {
    if (const std::string in = inputNamedBy(a.svg.text, {file}); !in.empty()) {
      s.ui().message("a fájl nem írható: " + a.svg.text + ": " + sameAsInput(in), Buttons::Ok);
      std::fprintf(stderr, "spektrum-cli fit: cannot write %s\n", oneLine(a.svg.text).c_str());
      return kExitNotRead;
    }
  }
  if (!readSpectrumFile(s, file, type)) return kExitNotRead;

  // Given after the read, so they win over what an xds file brings.
  if (hasCalib) {
    s.aa = calib[0];
    s.bb = calib[1];
    s.cc = calib[2];
  }
  if (hasWidth) {
    s.widthSlope = static_cast<float>(width[0]);
    s.widthConst = static_cast<float>(width[1]);
  }

  if (byEnergy) {
    s.displayMode = 1;
    // An energy outside the calibrated range is refused with a message.
    if (!egycsucsatenergy(s, static_cast<float>(energy), "cli")) return kExitNotRead;
  } else {
    fitOneWindow(s, static_cast<std::int16_t>(lo), static_cast<std::int16_t>(hi), "cli", mode,
                 widen);
  }
  const FitWindowRecord& rec = s.fitWindows[1];
  if (!s.lastFit.fitted) return kExitNotRead;  // the driver has said why
  std::string why;
  if (a.svg && !writeWholeFile(a.svg.text, dialog1Svg(s), &why)) {
    s.ui().message("a fájl nem írható: " + a.svg.text + ": " + why, Buttons::Ok);
    std::fprintf(stderr, "spektrum-cli fit: cannot write %s\n", oneLine(a.svg.text).c_str());
    return kExitNotRead;
  }

  const LastFitInfo& f = s.lastFit;
  // A fit that did not converge stopped somewhere that is no peak: its
  // parameters are shown as they stood, but nothing derived from them (an
  // energy, a width in keV, a net area, any uncertainty) is printed as if it
  // were a result.
  const bool converged = isConverged(f.status);
  const float noFloat = std::numeric_limits<float>::quiet_NaN();
  const auto result = [&](float v) { return floatJson(converged ? v : noFloat); };
  std::string out = "{";
  out += "\"lo\": " + std::to_string(rec.lo);
  out += ", \"hi\": " + std::to_string(rec.hi);
  out += ", \"area\": " + floatJson(rec.par[1]);
  out += ", \"sigma\": " + floatJson(rec.par[2]);
  out += ", \"centroid\": " + floatJson(rec.par[3]);
  out += ", \"areaErr\": " + result(rec.parErr[1]);
  out += ", \"sigmaErr\": " + result(rec.parErr[2]);
  out += ", \"centroidErr\": " + result(rec.parErr[3]);
  out += ", \"netArea\": " + result(rec.netArea);
  out += ", \"netAreaErr\": " + result(rec.netAreaErr);
  out += ", \"sigmaKeV\": " + result(rec.sigmaKeV);
  out += ", \"redChi2\": " + doubleJson(f.redChi2);
  out += ", \"status\": " + std::to_string(f.status);
  out += ", \"statusText\": " + jsonString(stopText(s, f.status));
  out += ", \"iterations\": " + std::to_string(f.iterations);
  // The calibrated energy of the stored centroid, so a script need not
  // compute it again.
  const double c = rec.par[3];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  out += ", \"energy\": " + doubleJson(converged ? s.energyOf(c) : nan);
  // Counting-statistics uncertainties beside the fit's own errors (see
  // core/fit/uncertainty.h); null when they cannot be formed.
  const PeakUncertainty u =
      converged ? peakUncertaintyOf(s, f.lo, f.hi) : PeakUncertainty{};
  out += ", \"areaUnc\": " + doubleJson(u.valid ? u.area : nan);
  out += ", \"sigmaUnc\": " + doubleJson(u.valid ? u.sigma : nan);
  out += ", \"centroidUnc\": " + doubleJson(u.valid ? u.centroid : nan);
  out += ", \"energyUnc\": " + doubleJson(u.valid ? energyUncertainty(s, c, u.centroid) : nan);
  out += ", \"converged\": " + std::string(converged ? "true" : "false");
  out += "}\n";
  std::fputs(out.c_str(), stdout);
  if (!converged) {
    // The JSON says where the fit stopped; the exit status says it gave no result.
    s.ui().message("az illesztés nem konvergált (" + std::to_string(f.status) + ": " +
                   stopText(s, f.status) + "), nincs eredmény",
               Buttons::Ok);
    return kExitNotRead;
  }
  return kExitOk;
}

}  // namespace

void addFitCommand(CLI::App& app) {
  auto a = std::make_shared<FitArgs>();
  CLI::App* command = addCommand(app, "fit", kFitUsage, [a] { return runFit(*a); });
  addFile(command, a->file);
  addValue(command, "--lo", a->lo);
  addValue(command, "--hi", a->hi);
  addValue(command, "--mode", a->mode);
  addValue(command, "--widen", a->widen);
  addValue(command, "--type", a->type);
  addValue(command, "--calib", a->calib);
  addValue(command, "--width", a->width);
  addValue(command, "--energy", a->energy);
  addValue(command, "--svg", a->svg);
}

}  // namespace spk::cli
