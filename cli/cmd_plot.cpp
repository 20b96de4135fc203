// spektrum-cli plot: the main window's plot of a spectrum as SVG.
#include <cmath>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/numbers.h"
#include "cli/peaklist_overlay.h"
#include "core/plot/spectrum_plot.h"
#include "core/plot/svg.h"
#include "core/session/session.h"
#include "core/text/format.h"

namespace spk::cli {
namespace {

constexpr const char* kPlotUsage =
    "usage: spektrum-cli plot FILE --out OUT.svg [--lo A --hi B] [--log] [--type mca|spm|xds]\n"
    "                         [--peaklist LIST.cs [--calib AA,BB,CC] [--sigma KEV]]\n"
    "  Reads FILE as the main window does, shows channels A..B (default: the\n"
    "  whole spectrum) and writes the plot with its axes as SVG to OUT.svg\n"
    "  (--log: counts on a logarithmic scale). Prints the shown range and\n"
    "  maximum as JSON. A and B lie within 0..30001.\n"
    "  --peaklist draws the known peaks of LIST.cs over the spectrum as the peak\n"
    "  list window does (each a Gaussian of width KEV, default 0.15; the tallest\n"
    "  reaches the shown maximum); the spectrum must be calibrated, by the file or\n"
    "  by --calib (energy = BB + AA*ch + CC*ch^2). The JSON then also gives\n"
    "  \"peaks\" and \"sigma\".\n"
    "  Exit status: 0 written, 1 usage, 2 file or list not read, spectrum not\n"
    "  calibrated, or SVG not written.\n";

int usageError(const std::string& why) { return cli::usageError("plot", kPlotUsage, why); }

struct PlotArgs {
  std::string file;
  Given out, lo, hi, type, peaklist, calib, sigma;
  bool log = false;
};

int runPlot(const PlotArgs& a) {
  const std::string& file = a.file;
  if (file.empty()) return usageError("no spectrum file given");
  const bool hasOut = a.out.present, hasLo = a.lo.present, hasHi = a.hi.present;
  const std::string& outPath = a.out.text;
  const std::string& loText = a.lo.text;
  const std::string& hiText = a.hi.text;
  if (!hasOut || outPath.empty()) return usageError("--out is required");
  if (hasLo != hasHi) return usageError("--lo and --hi go together");
  double lo = 0, hi = 0;
  if (hasLo && !parseNumber(loText, lo)) return usageError("--lo must be a channel number");
  if (hasHi && !parseNumber(hiText, hi)) return usageError("--hi must be a channel number");
  if (hasLo && !(lo < hi)) return usageError("--lo must be below --hi");
  // The store holds channels 0..30000 (the plot may show one more): a range
  // beyond it has nothing to draw and would not fit the drawing's integers.
  constexpr double kTop = kMaxChannel + 1;
  if (hasLo && (lo < 0 || hi > kTop))
    return usageError("--lo and --hi must lie within 0.." + std::to_string(kMaxChannel + 1));
  std::string type;
  if (!spectrumType(a.type, file, type)) return usageError("--type must be mca, spm or xds");
  std::vector<double> calib;
  if (a.calib && !parseNumbers(a.calib.text, 3, calib))
    return usageError("--calib needs three numbers AA,BB,CC");
  double sigma = 0;
  if (a.sigma && !parseSigma(a.sigma.text, sigma))
    return usageError("--sigma must be a width in keV above 0");
  if ((a.calib || a.sigma) && !a.peaklist) return usageError("--calib and --sigma go with --peaklist");
  if (a.peaklist && a.peaklist.text.empty()) return usageError("--peaklist needs a file");

  CliUi ui;
  Session s(&ui);
  std::vector<std::string> inputs{file};
  if (a.peaklist) inputs.push_back(a.peaklist.text);
  if (const std::string in = inputNamedBy(outPath, inputs); !in.empty()) {
    s.ui().message("a fájl nem írható: " + outPath + ": " + sameAsInput(in), Buttons::Ok);
    std::fprintf(stderr, "spektrum-cli plot: cannot write %s\n", oneLine(outPath).c_str());
    return kExitNotRead;
  }
  if (!readSpectrumFile(s, file, type)) return kExitNotRead;
  if (hasLo) {
    s.xmin = lo;
    s.xmax = hi;
  }
  if (a.calib) {
    s.aa = calib[0];
    s.bb = calib[1];
    s.cc = calib[2];
  }
  s.logScale = a.log;
  form1::rajzolfgv(s);
  OverlayResult overlay;
  if (a.peaklist) {
    overlay = drawPeakList(s, a.peaklist.text, a.sigma ? std::optional<double>(sigma) : std::nullopt);
    if (!overlay.drawn) return kExitNotRead;  // the window has said why
  }

  std::string why;
  if (!writeWholeFile(outPath, picture1FramedSvg(s), &why)) {
    s.ui().message("a fájl nem írható: " + outPath + ": " + why, Buttons::Ok);
    std::fprintf(stderr, "spektrum-cli plot: cannot write %s\n", oneLine(outPath).c_str());
    return kExitNotRead;
  }
  std::string out = "{\"out\": " + jsonString(outPath);
  out += ", \"xmin\": " + generalFormat(s.xmin);
  out += ", \"xmax\": " + generalFormat(s.xmax);
  out += ", \"ymax\": " + generalFormat(s.ymax);
  if (a.peaklist) {
    out += ", \"peaks\": " + generalFormat(overlay.peaks);
    out += ", \"sigma\": " + generalFormat(overlay.sigma);
  }
  out += "}\n";
  std::fputs(out.c_str(), stdout);
  return kExitOk;
}

}  // namespace

void addPlotCommand(CLI::App& app) {
  auto a = std::make_shared<PlotArgs>();
  CLI::App* command = addCommand(app, "plot", kPlotUsage, [a] { return runPlot(*a); });
  addFile(command, a->file);
  addValue(command, "--out", a->out);
  addValue(command, "--lo", a->lo);
  addValue(command, "--hi", a->hi);
  addValue(command, "--type", a->type);
  addValue(command, "--peaklist", a->peaklist);
  addValue(command, "--calib", a->calib);
  addValue(command, "--sigma", a->sigma);
  addFlag(command, "--log", a->log);
}

}  // namespace spk::cli
