#include "core/activity/efficiency_file.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/attenuation/attenuation.h"
#include "core/session/files.h"

namespace spk {

using Json = nlohmann::ordered_json;

namespace {

bool number(std::string_view t, double& out) {
  if (t.empty()) return false;
  const char* end = t.data() + t.size();
  const auto r = std::from_chars(t.data(), end, out);
  return r.ec == std::errc{} && r.ptr == end && std::isfinite(out);
}

std::vector<std::string_view> split(std::string_view t, char sep) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = t.find(sep, from);
    out.push_back(t.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

Json optionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

Json peakToTotalCurveJson(const PeakToTotalCurve& c) {
  Json j;
  j["form"] = "ln(P/T) = sum_k b_k (ln(E/E0))^k";
  j["E0"] = c.e0;
  j["coefficients"] = c.b;
  j["energyRange"] = {c.energyMin, c.energyMax};
  Json pts = Json::array();
  for (const PeakToTotalPoint& p : c.points)
    pts.push_back({{"nuclide", p.nuclide},
                   {"energy", p.energyKeV},
                   {"ratio", p.ratio},
                   {"ratioUnc", p.ratioUnc},
                   {"peakCounts", p.peakCounts},
                   {"totalCounts", p.totalCounts}});
  j["points"] = pts;
  return j;
}

}  // namespace

std::string parseContainer(std::string_view text, Geometry& g) {
  const std::size_t colon = text.find(':');
  const std::string_view kind = text.substr(0, colon);
  std::size_t want = 0;
  if (kind == "pillbox") want = 2;
  else if (kind == "marinelli") want = 4;
  else return "a tartály pillbox:D,H vagy marinelli:D,H,d,h lehet: " + std::string(text);
  std::vector<double> dims;
  if (colon != std::string_view::npos)
    for (std::string_view w : split(text.substr(colon + 1), ',')) {
      double v = 0;
      if (!number(w, v) || !(v > 0)) return "a tartály méretei pozitív számok (cm): " + std::string(text);
      dims.push_back(v);
    }
  if (dims.size() != want)
    return "a(z) " + std::string(kind) + " tartálynak " + std::to_string(want) + " mérete van: " + std::string(text);
  if (want == 4 && !(dims[2] < dims[0] && dims[3] < dims[1]))
    return "a Marinelli-edény kútja keskenyebb és sekélyebb a töltetnél: " + std::string(text);
  g.container = std::string(kind);
  g.dimensions = dims;
  return {};
}

std::string parseComposition(std::string_view text, Geometry& g) {
  std::vector<std::pair<std::string, double>> parts;
  double sum = 0;
  for (std::string_view w : split(text, ',')) {
    const std::size_t colon = w.find(':');
    const std::string_view sym = w.substr(0, colon);
    const bool symbolOk = (sym.size() == 1 || sym.size() == 2) && std::isupper(static_cast<unsigned char>(sym[0])) &&
                          (sym.size() == 1 || std::islower(static_cast<unsigned char>(sym[1])));
    double v = 0;
    if (!symbolOk || colon == std::string_view::npos || !number(w.substr(colon + 1), v) || !(v > 0))
      return "az összetétel ELEM:TÖMEG% párok vesszővel: " + std::string(text);
    for (const auto& p : parts)
      if (p.first == sym) return "az összetételben kétszer szerepel: " + std::string(sym);
    if (elementNumber(sym) == 0) return "ismeretlen elem az összetételben: " + std::string(sym);
    parts.emplace_back(std::string(sym), v);
    sum += v;
  }
  if (std::fabs(sum - 100) > 1)
    return "az összetétel tömegszázalékainak összege nem 100: " + std::string(text);
  g.composition = parts;
  return {};
}

EfficiencyCurve EfficiencyFile::curve() const {
  EfficiencyCurve c;
  c.ok = true;
  c.e0 = e0;
  c.a = coefficients;
  c.cov = covariance;
  c.chiSquare = chiSquare;
  c.dof = dof;
  return c;
}

std::string efficiencyFileJson(const EfficiencyFile& f) {
  Json j;
  j["format"] = kEfficiencyFormatName;
  j["formatVersion"] = kEfficiencyFormatVersion;
  j["program"] = f.program;
  j["form"] = "ln(efficiency) = sum_i a_i (ln(E/E0))^i";
  j["E0"] = f.e0;
  j["coefficients"] = f.coefficients;
  j["covariance"] = f.covariance;
  j["chiSquare"] = f.chiSquare;
  j["dof"] = f.dof;
  j["energyRange"] = {f.energyMin, f.energyMax};
  Json pts = Json::array();
  for (const EfficiencyFilePoint& p : f.points) {
    Json q;
    q["nuclide"] = p.nuclide;
    q["energy"] = p.energy;
    q["efficiency"] = optionalNumber(p.efficiency);
    q["efficiencyUnc"] = optionalNumber(p.efficiencyUnc);
    q["used"] = p.used;
    q["reason"] = p.reason;
    q["residual"] = optionalNumber(p.residual);
    q["attenuation"] = optionalNumber(p.attenuation);
    q["selfAbsorption"] = optionalNumber(p.selfAbsorption);
    if (p.coincidence) {
      q["coincidence"] = *p.coincidence;
      q["coincidenceUnc"] = optionalNumber(p.coincidenceUnc);
    }
    pts.push_back(q);
  }
  j["points"] = pts;
  Json geo;
  if (f.geometry.container.empty()) geo["container"] = nullptr;
  else geo["container"] = {{"kind", f.geometry.container}, {"dimensions", f.geometry.dimensions}};
  geo["density"] = optionalNumber(f.geometry.density);
  Json comp = Json::object();
  for (const auto& [el, pct] : f.geometry.composition) comp[el] = pct;
  geo["composition"] = comp;
  j["geometry"] = geo;
  j["source"] = {{"spectrum", f.spectrum},
                 {"spectrumSha256", f.spectrumSha256},
                 {"certificate", f.certificate},
                 {"certificateSha256", f.certificateSha256},
                 {"background", f.background.empty() ? Json(nullptr) : Json(f.background)},
                 {"backgroundSha256", f.background.empty() ? Json(nullptr) : Json(f.backgroundSha256)},
                 {"referenceTime", f.referenceTime},
                 {"startTime", f.startTime},
                 {"zone", f.zoneNote},
                 {"liveTime", f.liveTime},
                 {"realTime", f.realTime}};
  j["calibration"] = {{"aa", f.calibAa}, {"bb", f.calibBb}, {"cc", f.calibCc}, {"source", f.calibrationSource}};
  j["width"] = {{"slope", f.widthSlope}, {"const", f.widthConst}, {"source", f.widthSource}};
  j["peakToTotal"] = f.peakToTotal ? peakToTotalCurveJson(*f.peakToTotal) : Json(nullptr);
  return j.dump(2) + "\n";
}

namespace {

// Typed access that names the field it misses.
struct Reader {
  std::string why;
  const Json* field(const Json& o, const char* key) {
    if (!why.empty()) return nullptr;
    if (!o.is_object() || !o.contains(key)) {
      why = "hiányzik a(z) \"" + std::string(key) + "\" mező";
      return nullptr;
    }
    return &o.at(key);
  }
  double num(const Json& o, const char* key) {
    const Json* v = field(o, key);
    if (!v) return 0;
    if (!v->is_number() || !std::isfinite(v->get<double>())) {
      why = "a(z) \"" + std::string(key) + "\" mező nem szám";
      return 0;
    }
    return v->get<double>();
  }
  std::optional<double> optNum(const Json& o, const char* key) {
    const Json* v = field(o, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_number() || !std::isfinite(v->get<double>())) {
      why = "a(z) \"" + std::string(key) + "\" mező nem szám";
      return std::nullopt;
    }
    return v->get<double>();
  }
  std::string str(const Json& o, const char* key, bool nullable = false) {
    const Json* v = field(o, key);
    if (!v) return {};
    if (nullable && v->is_null()) return {};
    if (!v->is_string()) {
      why = "a(z) \"" + std::string(key) + "\" mező nem szöveg";
      return {};
    }
    return v->get<std::string>();
  }
  bool flag(const Json& o, const char* key) {
    const Json* v = field(o, key);
    if (!v) return false;
    if (!v->is_boolean()) {
      why = "a(z) \"" + std::string(key) + "\" mező nem logikai érték";
      return false;
    }
    return v->get<bool>();
  }
  std::vector<double> numbers(const Json& o, const char* key) {
    const Json* v = field(o, key);
    std::vector<double> out;
    if (!v) return out;
    if (!v->is_array()) {
      why = "a(z) \"" + std::string(key) + "\" mező nem számok listája";
      return out;
    }
    for (const Json& e : *v) {
      if (!e.is_number() || !std::isfinite(e.get<double>())) {
        why = "a(z) \"" + std::string(key) + "\" mező nem számok listája";
        return {};
      }
      out.push_back(e.get<double>());
    }
    return out;
  }
  // Each element of the list "points", read by readOne(element), until a
  // fault.
  template <class ReadOne>
  void points(const Json& o, ReadOne readOne) {
    const Json* pts = field(o, "points");
    if (!pts) return;
    if (!pts->is_array()) {
      why = "a \"points\" mező nem lista";
      return;
    }
    for (const Json& p : *pts) {
      if (!why.empty()) break;
      readOne(p);
    }
  }
};

PeakToTotalCurve readPeakToTotalCurve(Reader& r, const Json& j) {
  PeakToTotalCurve c;
  c.e0 = r.num(j, "E0");
  c.b = r.numbers(j, "coefficients");
  const std::vector<double> range = r.numbers(j, "energyRange");
  r.points(j, [&](const Json& p) {
    PeakToTotalPoint q;
    q.nuclide = r.str(p, "nuclide");
    q.energyKeV = r.num(p, "energy");
    q.ratio = r.num(p, "ratio");
    q.ratioUnc = r.num(p, "ratioUnc");
    q.peakCounts = r.num(p, "peakCounts");
    q.totalCounts = r.num(p, "totalCounts");
    c.points.push_back(q);
  });
  if (!r.why.empty()) return c;
  if (c.e0 > 0 && !c.b.empty() && c.b.size() <= 3 && range.size() == 2 && range[0] > 0 && range[1] >= range[0]) {
    c.energyMin = range[0];
    c.energyMax = range[1];
    c.ok = true;
  }
  return c;
}

// The text as JSON: empty when it is, else the library's reason. Not only a
// syntax error: a number beyond a double ("1e400") is thrown as out_of_range
// by the same parse, so every error of the library is caught.
std::string parseJson(std::string_view text, Json& j) {
  try {
    j = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return e.what();
  }
  return {};
}

// A file of one of the two kinds read whole, then parsed; `what` names the
// kind in the message of a file that cannot be read.
template <class Outcome, class Parse>
Outcome readJsonFile(const std::string& path, const char* what, Parse parse) {
  Outcome out;
  std::string text, why;
  if (!readWholeFile(path, text, &why)) {
    out.why = std::string(what) + " nem olvasható: " + path + ": " + why;
    return out;
  }
  out = parse(text);
  if (!out.ok) out.why = path + ": " + out.why;
  return out;
}

}  // namespace

std::string peakToTotalFileJson(const PeakToTotalFile& f) {
  Json j;
  j["format"] = kPeakToTotalFormatName;
  j["formatVersion"] = kPeakToTotalFormatVersion;
  j["program"] = f.program;
  j["thresholdKeV"] = f.thresholdKeV;
  Json c = peakToTotalCurveJson(f.curve);
  for (std::size_t i = 0; i < f.spectra.size() && i < c["points"].size(); ++i) c["points"][i]["spectrum"] = f.spectra[i];
  j["curve"] = c;
  return j.dump(2) + "\n";
}

PeakToTotalFileOutcome parsePeakToTotalFile(std::string_view text) {
  PeakToTotalFileOutcome out;
  Json j;
  if (const std::string bad = parseJson(text, j); !bad.empty()) {
    out.why = "a csúcs/teljes fájl nem JSON: " + bad;
    return out;
  }
  if (!j.is_object() || !j.contains("format") || j["format"] != kPeakToTotalFormatName) {
    out.why = "nem Spektrum csúcs/teljes fájl (hiányzik a \"format\": \"" + std::string(kPeakToTotalFormatName) +
              "\" mező)";
    return out;
  }
  Reader r;
  if (r.num(j, "formatVersion") != kPeakToTotalFormatVersion && r.why.empty()) {
    out.why = "más programváltozat csúcs/teljes fájlja (formátumváltozat " + j["formatVersion"].dump() + ")";
    return out;
  }
  out.file.program = r.str(j, "program");
  out.file.thresholdKeV = r.num(j, "thresholdKeV");
  if (const Json* c = r.field(j, "curve")) {
    out.file.curve = readPeakToTotalCurve(r, *c);
    if (r.why.empty() && c->contains("points") && (*c)["points"].is_array())
      for (const Json& p : (*c)["points"])
        out.file.spectra.push_back(p.contains("spectrum") && p["spectrum"].is_string() ? p["spectrum"].get<std::string>()
                                                                                       : std::string());
  }
  if (!r.why.empty()) {
    out.why = "sérült csúcs/teljes fájl: " + r.why;
    return out;
  }
  if (!out.file.curve.ok) {
    out.why = "sérült csúcs/teljes fájl: a görbe együtthatói vagy energiatartománya hibás";
    return out;
  }
  out.ok = true;
  return out;
}

PeakToTotalFileOutcome readPeakToTotalFile(const std::string& path) {
  return readJsonFile<PeakToTotalFileOutcome>(path, "a csúcs/teljes fájl", parsePeakToTotalFile);
}

EfficiencyFileOutcome parseEfficiencyFile(std::string_view text) {
  EfficiencyFileOutcome out;
  Json j;
  if (const std::string bad = parseJson(text, j); !bad.empty()) {
    out.why = "a hatásfokfájl nem JSON: " + bad;
    return out;
  }
  if (!j.is_object() || !j.contains("format") || j["format"] != kEfficiencyFormatName) {
    out.why = "nem Spektrum-hatásfokfájl (hiányzik a \"format\": \"" + std::string(kEfficiencyFormatName) + "\" mező)";
    return out;
  }
  Reader r;
  EfficiencyFile& f = out.file;
  const double version = r.num(j, "formatVersion");
  if (r.why.empty() && version != kEfficiencyFormatVersion) {
    out.why = "más programváltozat hatásfokfájlja (formátumváltozat " + j["formatVersion"].dump() + ", ez a program a(z) " +
              std::to_string(kEfficiencyFormatVersion) + ". változatot olvassa)";
    return out;
  }
  f.program = r.str(j, "program");
  f.e0 = r.num(j, "E0");
  f.coefficients = r.numbers(j, "coefficients");
  if (const Json* cov = r.field(j, "covariance")) {
    if (!cov->is_array()) r.why = "a \"covariance\" mező nem mátrix";
    else
      for (const Json& row : *cov) {
        if (!r.why.empty()) break;
        Json wrap = {{"row", row}};
        f.covariance.push_back(r.numbers(wrap, "row"));
      }
  }
  f.chiSquare = r.num(j, "chiSquare");
  f.dof = static_cast<int>(r.num(j, "dof"));
  const std::vector<double> range = r.numbers(j, "energyRange");
  r.points(j, [&](const Json& p) {
    EfficiencyFilePoint q;
    q.nuclide = r.str(p, "nuclide");
    q.energy = r.num(p, "energy");
    q.efficiency = r.optNum(p, "efficiency");
    q.efficiencyUnc = r.optNum(p, "efficiencyUnc");
    q.used = r.flag(p, "used");
    q.reason = r.str(p, "reason");
    q.residual = r.optNum(p, "residual");
    // Recorded since files carry the calibration matrix; older files lack them.
    if (p.contains("attenuation")) q.attenuation = r.optNum(p, "attenuation");
    if (p.contains("selfAbsorption")) q.selfAbsorption = r.optNum(p, "selfAbsorption");
    if (p.contains("coincidence")) {
      q.coincidence = r.optNum(p, "coincidence");
      q.coincidenceUnc = r.optNum(p, "coincidenceUnc");
    }
    f.points.push_back(q);
  });
  if (const Json* geo = r.field(j, "geometry")) {
    if (const Json* c = r.field(*geo, "container"); c && !c->is_null()) {
      f.geometry.container = r.str(*c, "kind");
      f.geometry.dimensions = r.numbers(*c, "dimensions");
    }
    f.geometry.density = r.optNum(*geo, "density");
    if (const Json* comp = r.field(*geo, "composition")) {
      if (!comp->is_object()) r.why = "a \"composition\" mező nem objektum";
      else
        for (const auto& [el, v] : comp->items()) {
          if (!v.is_number()) {
            r.why = "a \"composition\" mező értékei számok";
            break;
          }
          f.geometry.composition.emplace_back(el, v.get<double>());
        }
    }
  }
  if (const Json* s = r.field(j, "source")) {
    f.spectrum = r.str(*s, "spectrum");
    f.spectrumSha256 = r.str(*s, "spectrumSha256");
    f.certificate = r.str(*s, "certificate");
    f.certificateSha256 = r.str(*s, "certificateSha256");
    f.background = r.str(*s, "background", true);
    f.backgroundSha256 = r.str(*s, "backgroundSha256", true);
    f.referenceTime = r.str(*s, "referenceTime");
    f.startTime = r.str(*s, "startTime");
    f.zoneNote = r.str(*s, "zone");
    f.liveTime = r.num(*s, "liveTime");
    f.realTime = r.num(*s, "realTime");
  }
  if (const Json* c = r.field(j, "calibration")) {
    f.calibAa = r.num(*c, "aa");
    f.calibBb = r.num(*c, "bb");
    f.calibCc = r.num(*c, "cc");
    f.calibrationSource = r.str(*c, "source");
  }
  if (const Json* w = r.field(j, "width")) {
    f.widthSlope = r.num(*w, "slope");
    f.widthConst = r.num(*w, "const");
    f.widthSource = r.str(*w, "source");
  }
  // Files written before the summing corrections have no peak-to-total curve.
  if (j.contains("peakToTotal") && !j["peakToTotal"].is_null()) {
    f.peakToTotal = readPeakToTotalCurve(r, j["peakToTotal"]);
    if (r.why.empty() && !f.peakToTotal->ok) r.why = "a \"peakToTotal\" görbe nem értékelhető";
  }
  if (!r.why.empty()) {
    out.why = "sérült hatásfokfájl: " + r.why;
    return out;
  }
  // The curve must be one that can be evaluated.
  const std::size_t m = f.coefficients.size();
  bool square = m >= 1 && m <= 9 && f.covariance.size() == m;
  for (const auto& row : f.covariance) square = square && row.size() == m;
  for (std::size_t i = 0; square && i < m; ++i) square = f.covariance[i][i] >= 0;
  if (!square) {
    out.why = "sérült hatásfokfájl: az együtthatók és a kovarianciamátrix mérete nem illik össze";
    return out;
  }
  if (!(f.e0 > 0) || range.size() != 2 || !(range[0] > 0) || !(range[1] >= range[0])) {
    out.why = "sérült hatásfokfájl: az E0 vagy az energiatartomány nem pozitív";
    return out;
  }
  f.energyMin = range[0];
  f.energyMax = range[1];
  out.ok = true;
  return out;
}

EfficiencyFileOutcome readEfficiencyFile(const std::string& path) {
  return readJsonFile<EfficiencyFileOutcome>(path, "a hatásfokfájl", parseEfficiencyFile);
}

}  // namespace spk
