#include "cli/chain.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/activity/efficiency_evaluation.h"
#include "core/session/session.h"
#include "core/text/format.h"

namespace spk::cli {

void say(const std::string& text) { std::fprintf(stderr, "message: %s\n", oneLine(text).c_str()); }

std::string jsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string jsonNumber(const std::optional<double>& v) { return v ? jsonNumber(*v) : "null"; }

bool loadSpectrum(const std::string& file, const Given& typeOption,
                  const std::optional<std::vector<double>>& calib, const std::string& what,
                  LoadedSpectrum& out) {
  std::string type;
  spectrumType(typeOption, file, type);
  CliUi ui;
  Session s(&ui);
  if (!readSpectrumFile(s, file, type)) return false;
  out.path = file;
  out.name = std::filesystem::path(file).filename().string();
  out.info = s.fileInfo;
  const int channels = std::min<int>(s.channelCount, kMaxChannel);
  out.spectrum.counts.assign(s.spectrumCounts.begin(), s.spectrumCounts.begin() + channels + 1);
  out.spectrum.counts[0] = 0;
  // The decision is the core's, as the efficiency window takes it; the words
  // name the command line's option.
  std::optional<std::array<double, 3>> given;
  if (calib) given = std::array<double, 3>{(*calib)[0], (*calib)[1], (*calib)[2]};
  const ChosenCalibration chosen = chooseCalibration(given, s.fileInfo, channels);
  const Calibration& c = chosen.cal;
  switch (chosen.fault) {
    case CalibrationFault::None:
      break;
    case CalibrationFault::NotInFile:
      say(what + ": a fájlban nincs energiakalibráció; add meg: --calib AA,BB,CC");
      return false;
    case CalibrationFault::Unusable:
      say(what + ": " + (calib ? std::string("a --calib") : std::string("a fájl")) +
          " energiakalibrációja nem használható (E = " + generalFormat(c.bb) + " + " +
          generalFormat(c.aa) + "·c + " + generalFormat(c.cc) + "·c²); add meg: --calib AA,BB,CC");
      return false;
  }
  out.spectrum.cal = c;
  out.calibrationSource = chosen.source;
  return true;
}

std::string geometryOptions(const Given& container, const Given& density, const Given& composition,
                            Geometry& g) {
  const int given = (container ? 1 : 0) + (density ? 1 : 0) + (composition ? 1 : 0);
  if (given == 0) return {};
  if (given != 3) return "--container, --density and --composition go together";
  if (std::string why = parseContainer(container.text, g); !why.empty())
    return "--container: " + why;
  double d = 0;
  if (!parseNumber(density.text, d) || !(d > 0))
    return "--density must be a positive number (g/cm3)";
  g.density = d;
  if (std::string why = parseComposition(composition.text, g); !why.empty())
    return "--composition: " + why;
  return {};
}

std::string sampleOptions(const SampleArgs& a, SampleOptions& out) {
  if (std::string why = geometryOptions(a.container, a.density, a.composition, out.geometry);
      !why.empty())
    return why;
  return timeOptions(a.zone, a.start, a.live, out.times);
}

void addSampleOptions(CLI::App* command, SampleArgs& a) {
  addValue(command, "--measured-zone", a.zone);
  addValue(command, "--start", a.start);
  addValue(command, "--live", a.live);
  addValue(command, "--container", a.container);
  addValue(command, "--density", a.density);
  addValue(command, "--composition", a.composition);
}

bool loadBackground(const std::string& file, const Given& type,
                    const std::optional<std::vector<double>>& calib, LoadedSpectrum& bg) {
  if (!loadSpectrum(file, type, calib, "háttérspektrum", bg)) return false;
  if (!bg.info.liveTime || !(*bg.info.liveTime > 0)) {
    say(bg.name + ": a háttérspektrumban nincs élő idő");
    return false;
  }
  bg.spectrum.liveTime = *bg.info.liveTime;
  return true;
}

void useWidthOption(LoadedSpectrum& s, const std::vector<double>& width) {
  s.spectrum.cal.widthSlope = static_cast<float>(width[0]);
  s.spectrum.cal.widthConst = static_cast<float>(width[1]);
  s.widthSource = "option";
}

bool estimateWidthOf(LoadedSpectrum& s, const std::vector<double>& energies) {
  const WidthEstimate w = estimateWidth(s.spectrum.view(), s.spectrum.cal, energies);
  if (!w.ok) {
    say(s.name + ": " + w.why);
    return false;
  }
  s.spectrum.cal.widthSlope = static_cast<float>(w.slope);
  s.spectrum.cal.widthConst = static_cast<float>(w.constant);
  s.widthSource = "estimated";
  return true;
}

bool checkOrRecalibrate(LoadedSpectrum& s, const std::vector<double>& energies, bool refit,
                        const std::string& what) {
  const CalibrationStep step =
      spk::checkOrRecalibrate(s, energies, refit, what, "használd: --recalibrate vagy --calib");
  for (const std::string& m : step.said) say(m);
  if (!step.ok) say(step.why);
  return step.ok;
}

std::string timeOptions(const Given& zone, const Given& start, const Given& live, TimeOptions& t) {
  if (zone) {
    const auto z = parseZone(zone.text);
    if (!z) return "--measured-zone must be a zone such as +01:00";
    t.measuredZone = *z;
  }
  if (start) {
    if (!parseIsoTime(start.text)) return "--start must be a time YYYY-MM-DDTHH:MM:SS";
    t.start = start.text;
  }
  if (live) {
    double v = 0;
    if (!parseNumber(live.text, v) || !(v > 0))
      return "--live must be a positive number of seconds";
    t.live = v;
  }
  return {};
}

void addSpectraOptions(CLI::App* command, SpectraArgs& a) {
  addValue(command, "--background", a.background);
  addValue(command, "--type", a.type);
  addValue(command, "--calib", a.calib);
  addValue(command, "--background-calib", a.backgroundCalib);
  addValue(command, "--width", a.width);
}

std::string calibrationOptions(const SpectraArgs& a, CalibrationOptions& out) {
  std::vector<double> v;
  if (a.calib) {
    if (!parseNumbers(a.calib.text, 3, v)) return "--calib needs three numbers AA,BB,CC";
    out.calib = v;
  }
  if (a.backgroundCalib) {
    if (!a.background) return "--background-calib needs --background";
    if (!parseNumbers(a.backgroundCalib.text, 3, v))
      return "--background-calib needs three numbers AA,BB,CC";
    out.backgroundCalib = v;
  }
  if (a.width) {
    if (!parseNumbers(a.width.text, 2, v)) return "--width needs two numbers SLOPE,CONST";
    out.width = v;
  }
  return {};
}

}  // namespace spk::cli
