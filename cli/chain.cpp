#include "cli/chain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/session/session.h"
#include "core/text/format.h"

namespace spk::cli {

void say(const std::string& text) { std::fprintf(stderr, "message: %s\n", text.c_str()); }

bool parseNumber(const std::string& text, double& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool parseNumbers(const std::string& text, std::size_t count, std::vector<double>& out) {
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    double v = 0;
    if (!parseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v))
      return false;
    out.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out.size() == count;
}

std::string jsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string jsonNumber(const std::optional<double>& v) { return v ? jsonNumber(*v) : "null"; }

bool loadSpectrum(const std::string& file, const Given& typeOption, const std::optional<std::vector<double>>& calib,
                  const std::string& what, LoadedSpectrum& out) {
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
  if (calib) {
    out.spectrum.cal.aa = (*calib)[0];
    out.spectrum.cal.bb = (*calib)[1];
    out.spectrum.cal.cc = (*calib)[2];
    out.calibrationSource = "option";
  } else if (const auto& fc = s.fileInfo.fileCalibration) {
    out.spectrum.cal.aa = fc->aa;
    out.spectrum.cal.bb = fc->bb;
    out.spectrum.cal.cc = fc->cc;
    out.calibrationSource = "file";
  } else {
    say(what + ": a fájlban nincs energiakalibráció; add meg: --calib AA,BB,CC");
    return false;
  }
  // A calibration that does not rise over the channels, or spans less than a
  // keV over the whole spectrum, cannot place a line.
  const Calibration& c = out.spectrum.cal;
  const bool rising = c.slopeAt(1) > 0 && c.slopeAt(channels) > 0 && c.energyOf(channels) - c.energyOf(1) > 1;
  if (!rising) {
    say(what + ": " + (calib ? std::string("a --calib") : std::string("a fájl")) +
        " energiakalibrációja nem használható (E = " + generalFormat(c.bb) + " + " + generalFormat(c.aa) + "·c + " +
        generalFormat(c.cc) + "·c²); add meg: --calib AA,BB,CC");
    return false;
  }
  // A first guess of the width for its estimate: two channels.
  out.spectrum.cal.widthSlope = 0;
  out.spectrum.cal.widthConst = static_cast<float>(2 * c.slopeAt(channels / 2.0));
  return true;
}

std::string geometryOptions(const Given& container, const Given& density, const Given& composition, Geometry& g) {
  const int given = (container ? 1 : 0) + (density ? 1 : 0) + (composition ? 1 : 0);
  if (given == 0) return {};
  if (given != 3) return "--container, --density and --composition go together";
  if (std::string why = parseContainer(container.text, g); !why.empty()) return "--container: " + why;
  double d = 0;
  if (!parseNumber(density.text, d) || !(d > 0)) return "--density must be a positive number (g/cm3)";
  g.density = d;
  if (std::string why = parseComposition(composition.text, g); !why.empty()) return "--composition: " + why;
  return {};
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

bool checkOrRecalibrate(LoadedSpectrum& s, const std::vector<double>& energies, bool refit, const std::string& what) {
  const CalibrationCheck check = checkCalibration(s.spectrum.view(), s.spectrum.cal, energies);
  if (refit) {
    const Recalibration r = recalibrateFrom(check);
    if (!r.ok) {
      say(what + ": " + r.why);
      return false;
    }
    s.spectrum.cal.aa = r.aa;
    s.spectrum.cal.bb = r.bb;
    s.spectrum.cal.cc = r.cc;
    s.calibrationSource = "recalibrated";
    say(what + ": az energiakalibráció újraillesztve " + std::to_string(r.peaks) + " vonalból: E = " +
        generalFormat(r.bb) + " + " + generalFormat(r.aa) + "·c + " + generalFormat(r.cc) +
        "·c² (legnagyobb eltérés " + generalFormat(r.worstResidualKeV) + " keV)");
    return true;
  }
  if (check.off)
    say(what + ": az erős vonalak csúcsai átlagosan " + generalFormat(check.medianOffsetKeV) +
        " keV-re vannak onnan, ahová az energiakalibráció teszi őket (több a FWHM felénél, " +
        generalFormat(check.medianFwhmKeV) + " keV); használd: --recalibrate vagy --calib");
  return true;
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
    if (!parseNumber(live.text, v) || !(v > 0)) return "--live must be a positive number of seconds";
    t.live = v;
  }
  return {};
}

}  // namespace spk::cli
