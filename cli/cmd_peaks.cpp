// spektrum-cli peaks: the peak search and multiplet fit of a spectrum (or a
// range of it), every peak as one JSON object with the nuclide line it is
// identified with.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/numbers.h"
#include "core/peaksearch/peak_identify.h"
#include "core/peaksearch/peak_search.h"
#include "core/session/session.h"

namespace spk::cli {

namespace {

constexpr const char* kPeaksUsage =
    "usage: spektrum-cli peaks FILE [--type mca|spm|xds] [--calib AA,BB,CC]\n"
    "                          [--width SLOPE,CONST] [--lo E1 --hi E2] [--alpha A]\n"
    "  Finds the peaks of FILE, fits overlapping ones together as multiplets and\n"
    "  prints them as JSON. A peak is significant when its area lies above the\n"
    "  ISO 11929 decision threshold for the error probability A (default 0.05).\n"
    "  --calib sets energy = BB + AA*ch + CC*ch^2 (else the file's calibration,\n"
    "  else channels); --width sigma = SLOPE*E + CONST (else estimated from the\n"
    "  spectrum's strong single peaks); --lo and --hi limit the search, in keV\n"
    "  when calibrated, else in channels.\n"
    "  Exit status: 0 searched, 1 usage, 2 file not read or no search possible.\n";

int usageError(const std::string& why) { return cli::usageError("peaks", kPeaksUsage, why); }

struct PeaksArgs {
  std::string file;
  Given type, calib, width, lo, hi, alpha;
};

std::string num(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

int runPeaks(const PeaksArgs& a) {
  if (a.file.empty()) return usageError("no spectrum file given");
  std::vector<double> calib, width;
  if (a.calib && !parseNumbers(a.calib.text, 3, calib))
    return usageError("--calib needs three numbers AA,BB,CC");
  if (a.width && !parseNumbers(a.width.text, 2, width))
    return usageError("--width needs two numbers SLOPE,CONST");
  double lo = 0, hi = 0, alpha = 0.05;
  if (a.lo && !parseNumber(a.lo.text, lo)) return usageError("--lo must be a number");
  if (a.hi && !parseNumber(a.hi.text, hi)) return usageError("--hi must be a number");
  if (a.lo && a.hi && lo > hi) return usageError("--lo must not lie above --hi");
  if (a.alpha && (!parseNumber(a.alpha.text, alpha) || !(alpha > 0 && alpha <= 0.5)))
    return usageError("--alpha must be a probability above 0 and at most 0.5");
  std::string type;
  if (!spectrumType(a.type, a.file, type)) return usageError("--type must be mca, spm or xds");

  CliUi ui;
  Session s(&ui);
  if (!readSpectrumFile(s, a.file, type)) return kExitNotRead;

  Calibration cal;  // channels when nothing calibrates the file
  bool calibrated = false;
  if (a.calib) {
    cal.aa = calib[0];
    cal.bb = calib[1];
    cal.cc = calib[2];
    calibrated = true;
  } else if (s.fileInfo.fileCalibration) {
    cal.aa = s.fileInfo.fileCalibration->aa;
    cal.bb = s.fileInfo.fileCalibration->bb;
    cal.cc = s.fileInfo.fileCalibration->cc;
    calibrated = true;
  }
  if (calibrated && !(cal.slopeAt(1) > 0 && cal.slopeAt(s.channelCount) > 0)) {
    ui.message(kSearchCalibration, Buttons::Ok, "");
    return kExitNotRead;
  }

  PeakSearchOptions opt;
  opt.alpha = alpha;
  if (a.width) {
    Calibration w = cal;
    w.widthSlope = static_cast<float>(width[0]);
    w.widthConst = static_cast<float>(width[1]);
    opt.width = WidthFunction::fromCalibration(w);
  }
  const int last = s.channelCount;
  if (a.lo || a.hi) {
    const double chLo = a.lo ? cal.channelOf(lo) : 1;
    const double chHi = a.hi ? cal.channelOf(hi) : last;
    if (!std::isfinite(chLo) || !std::isfinite(chHi) || chHi < 1 || chLo > last) {
      ui.message(kSearchRange, Buttons::Ok, "");
      return kExitNotRead;
    }
    opt.lo = static_cast<int>(std::ceil(std::max(1.0, chLo)));
    opt.hi = static_cast<int>(std::floor(std::min<double>(last, chHi)));
    if (opt.lo > opt.hi) {
      ui.message(kSearchRange, Buttons::Ok, "");
      return kExitNotRead;
    }
  }
  const std::span<const std::int32_t> counts(s.spectrumCounts.data() + 1,
                                             static_cast<std::size_t>(std::max(0, last)));
  const PeakSearchResult r = searchPeaks(counts, 1, opt);
  if (!r.ok) {
    ui.message(r.why, Buttons::Ok, "");
    return kExitNotRead;
  }

  // Identification first, so a peak at a sum of a nuclide the list shows is
  // named as that nuclide's sum peak.
  const std::vector<PeakInUnits> units = peaksInUnits(r.peaks, cal, calibrated);

  std::string out = "{\"calibrated\": ";
  out += calibrated ? "true" : "false";
  out += ", \"peaks\": [";
  int significant = 0;
  for (std::size_t i = 0; i < r.peaks.size(); ++i) {
    const FoundPeak& p = r.peaks[i];
    const PeakInUnits& u = units[i];
    if (i) out += ",";
    out += "\n  {\"energy\": " + num(u.energy);
    out += ", \"energyUnc\": " + num(u.energyUnc);
    out += ", \"centroid\": " + num(p.centroid);
    out += ", \"centroidUnc\": " + num(p.centroidUnc);
    out += ", \"area\": " + num(p.area);
    out += ", \"areaUnc\": " + num(p.areaUnc);
    out += ", \"fwhm\": " + num(u.fwhm);
    out += ", \"continuum\": " + num(p.continuum);
    out += ", \"decisionThreshold\": " + num(p.decisionThreshold);
    out += ", \"significant\": ";
    out += p.significant ? "true" : "false";
    out += ", \"region\": " + std::to_string(p.region);
    out += ", \"nuclide\": " + (u.nuclide ? jsonString(*u.nuclide) : std::string("null"));
    out += ", \"sharedWith\": [";
    for (std::size_t k = 0; k < u.sharedWith.size(); ++k) out += (k ? ", " : "") + jsonString(u.sharedWith[k]);
    out += "]";
    out += ", \"sumOf\": " + (u.sumOf ? jsonString(*u.sumOf) : std::string("null"));
    out += "}";
    if (p.significant) ++significant;
  }
  out += r.peaks.empty() ? "]}\n" : "\n]}\n";
  std::fputs(out.c_str(), stdout);
  if (significant == 0) ui.message(kSearchNoPeak, Buttons::Ok, "");
  return kExitOk;
}

}  // namespace

void addPeaksCommand(CLI::App& app) {
  auto a = std::make_shared<PeaksArgs>();
  CLI::App* command = addCommand(app, "peaks", kPeaksUsage, [a] { return runPeaks(*a); });
  addFile(command, a->file);
  addValue(command, "--type", a->type);
  addValue(command, "--calib", a->calib);
  addValue(command, "--width", a->width);
  addValue(command, "--lo", a->lo);
  addValue(command, "--hi", a->hi);
  addValue(command, "--alpha", a->alpha);
}

}  // namespace spk::cli
