// What an Amptek header tells beyond the counts: "LIVE_TIME - s",
// "REAL_TIME - s", "START_TIME - MM/DD/YYYY HH:MM:SS" and the CALIBRATION
// section ("LABEL - ..." and then one "channel energy" pair per line, the
// channel counted from 0 at the first count). The label's unit word (eV, keV
// or MeV) gives the unit of the energies. Nothing here can fail a read: a
// line that is not understood is passed over, a negative time is said.
#include <cctype>

#include "core/io/format_text.h"

namespace spk {
namespace {

// The value of a "KEY - value" line, or nullopt when the line is another key.
std::optional<std::string_view> keyed(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  line = fmt::trim(line);
  if (line.empty() || line.front() != '-') return std::nullopt;
  line.remove_prefix(1);
  return fmt::trim(line);
}

// keV per unit of the energies a calibration label names: the label's words
// (letters only, any case) are looked at for "eV", "keV" or "MeV"; a label
// naming none of them ("Channel", "Level") keeps keV, the format's own unit.
double unitOfLabel(std::string_view label) {
  std::size_t p = 0;
  while (p < label.size()) {
    while (p < label.size() && !std::isalpha(static_cast<unsigned char>(label[p]))) ++p;
    std::size_t e = p;
    while (e < label.size() && std::isalpha(static_cast<unsigned char>(label[e]))) ++e;
    std::string w(label.substr(p, e - p));
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (w == "ev") return 0.001;
    if (w == "kev") return 1;
    if (w == "mev") return 1000;
    p = e;
  }
  return 1;
}

// A time of the header; a negative one is not taken, and said.
std::optional<double> time(std::string_view v, std::string_view key, ParsedSpectrum& p) {
  const auto t = fmt::number(v);
  if (t && *t < 0) {
    p.notes.push_back("negatív " + std::string(key) + " a fejlécben (" + fmt::shown(v) +
                      "), a program nem vette át");
    return std::nullopt;
  }
  return t;
}

}  // namespace

void readAmptekHeader(std::string_view data, ParsedSpectrum& p) {
  bool inCalibration = false;
  double unit = 1;  // keV per the file's energy unit
  // The header is a few dozen lines before tens of thousands of counts: walk
  // it line by line and stop at the data instead of splitting the whole file.
  for (std::string_view rest = data; !rest.empty();) {
    const std::string_view line = fmt::trim(fmt::takeLine(rest));
    if (line.starts_with("<<DATA>>")) break;
    if (line.starts_with("<<")) {
      inCalibration = line.starts_with("<<CALIBRATION>>");
      continue;
    }
    if (inCalibration) {
      if (const auto label = keyed(line, "LABEL")) {
        unit = unitOfLabel(*label);
        continue;
      }
      const auto w = fmt::words(line);
      const auto ch = w.size() == 2 ? fmt::number(w[0]) : std::nullopt;
      const auto e = w.size() == 2 ? fmt::number(w[1]) : std::nullopt;
      if (ch && e) {
        p.energy.kind = EnergyScale::Kind::Points;
        p.energy.points.emplace_back(*ch, *e * unit);
      }
      continue;
    }
    if (const auto v = keyed(line, "LIVE_TIME")) {
      p.liveTime = time(*v, "LIVE_TIME", p);
    } else if (const auto v = keyed(line, "REAL_TIME")) {
      p.realTime = time(*v, "REAL_TIME", p);
    } else if (const auto v = keyed(line, "START_TIME")) {
      const auto w = fmt::words(*v);
      if (w.size() >= 2) p.startTime = fmt::isoFromUsDate(w[0], w[1]);
    }
  }
}

}  // namespace spk
