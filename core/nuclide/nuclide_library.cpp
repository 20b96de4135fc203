#include "core/nuclide/nuclide_library.h"

#include <cctype>
#include <cmath>

#include "core/io/format_text.h"
#include "core/nuclide/record_text.h"
#include "core/session/files.h"

namespace spk {

double Nuclide::decayConstant() const { return std::log(2.0) / halfLife; }

const EmissionLine* Nuclide::lineAt(double energyKeV, double toleranceKeV) const {
  const EmissionLine* best = nullptr;
  for (const EmissionLine& l : lines) {
    const double d = std::fabs(l.energyKeV - energyKeV);
    if (d <= toleranceKeV && (!best || d < std::fabs(best->energyKeV - energyKeV))) best = &l;
  }
  return best;
}

int DecayScheme::gammaAt(double energyKeV, double toleranceKeV) const {
  int best = -1;
  for (std::size_t i = 0; i < gammas.size(); ++i) {
    const double d = std::fabs(gammas[i].energyKeV - energyKeV);
    if (d <= toleranceKeV && (best < 0 || d < std::fabs(gammas[static_cast<std::size_t>(best)].energyKeV - energyKeV)))
      best = static_cast<int>(i);
  }
  return best;
}

const Nuclide* NuclideLibrary::find(std::string_view name) const {
  for (const Nuclide& n : nuclides)
    if (records::sameName(n.name, name)) return &n;
  return nullptr;
}

namespace {

// Seconds per unit of a half-life; 0 when the unit is not one of these.
double unitSeconds(std::string_view u) {
  if (u == "s") return 1;
  if (u == "min") return 60;
  if (u == "h") return 3600;
  if (u == "d") return kSecondsPerDay;
  if (u == "a") return kSecondsPerYear;
  return 0;
}

// A nuclide's name: element symbol, "-", mass number, an optional "m".
bool soundName(std::string_view s) {
  const std::size_t dash = s.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 2) return false;
  for (std::size_t i = 0; i < dash; ++i)
    if (!std::isalpha(static_cast<unsigned char>(s[i]))) return false;
  std::size_t i = dash + 1, digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (digits == 0 || digits > 3) return false;
  if (i < s.size() && (s[i] == 'm' || s[i] == 'M')) ++i;
  return i == s.size();
}

struct Reference {  // a name another record refers to, checked when all are read
  std::size_t line;
  std::string name;
};

// Each reader returns the fault of its record, empty when sound.
std::string readNuclide(const std::vector<std::string_view>& w, NuclideLibrary& lib) {
  if (w.size() < 6) return "a nuklid rekordja: név, felezési idő, bizonytalanság, egység, forrás";
  Nuclide n;
  n.name = std::string(w[1]);
  if (!soundName(n.name)) return "hibás nuklidnév: " + n.name;
  if (lib.find(n.name)) return "a nuklid már szerepelt: " + n.name;
  double t = 0, ut = 0;
  if (auto e = records::positive(w[2], "felezési idő", t); !e.empty()) return e;
  if (auto e = records::nonNegative(w[3], "a felezési idő bizonytalansága", ut); !e.empty()) return e;
  const double unit = unitSeconds(w[4]);
  if (unit == 0) return "ismeretlen időegység: " + std::string(w[4]) + " (s, min, h, d vagy a)";
  n.halfLife = t * unit;
  n.halfLifeUnc = ut * unit;
  n.halfLifeText = records::joinFrom({w[2], w[3], w[4]}, 0);
  n.source = records::joinFrom(w, 5);
  lib.nuclides.push_back(std::move(n));
  return {};
}

std::string readBranch(const std::vector<std::string_view>& w, Nuclide& n, std::size_t line,
                       std::vector<Reference>& refs) {
  if (w.size() != 4) return "az ág rekordja: anyanuklid, százalék, bizonytalanság";
  if (n.branch) return "a nuklidnak már van ága: " + n.name;
  Branch b;
  b.parent = std::string(w[1]);
  if (auto e = records::positive(w[2], "ágarány", b.percent); !e.empty()) return e;
  if (b.percent > 100) return "az ágarány 100 %-nál nagyobb: " + std::string(w[2]);
  if (auto e = records::nonNegative(w[3], "az ágarány bizonytalansága", b.percentUnc); !e.empty()) return e;
  refs.push_back({line, b.parent});
  n.branch = std::move(b);
  return {};
}

std::string readLine(const std::vector<std::string_view>& w, Nuclide& n, std::size_t line,
                     std::vector<Reference>& refs) {
  if (w.size() < 5) return "a vonal rekordja: energia, valószínűség, bizonytalanság, fajta";
  EmissionLine l;
  if (auto e = records::positive(w[1], "energia", l.energyKeV); !e.empty()) return e;
  if (auto e = records::positive(w[2], "kibocsátási valószínűség", l.percent); !e.empty()) return e;
  // Annihilation photons come two per positron, so 200 per 100 decays is the bound.
  if (l.percent > 200) return "a kibocsátási valószínűség 200-nál nagyobb: " + std::string(w[2]);
  if (auto e = records::nonNegative(w[3], "a valószínűség bizonytalansága", l.percentUnc); !e.empty())
    return e;
  if (w[4] == "g") l.kind = LineKind::Gamma;
  else if (w[4] == "x") l.kind = LineKind::XRay;
  else return "ismeretlen vonalfajta: " + std::string(w[4]) + " (g vagy x)";
  for (std::size_t i = 5; i < w.size(); ++i) {
    if (w[i] == "cascade") {
      l.cascade = true;
      continue;
    }
    if (w[i].substr(0, 5) != "near=") return "ismeretlen jelző: " + std::string(w[i]) + " (cascade vagy near=...)";
    std::string_view rest = w[i].substr(5);
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string other(rest.substr(0, comma));
      if (other.empty()) return "üres név a near= jelzőben";
      l.near.push_back(other);
      refs.push_back({line, other});
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  n.lines.push_back(std::move(l));
  return {};
}

// "kx=P@E": P K X-rays per 100 (feedings or transitions) of mean energy E keV.
std::string readKx(std::string_view word, double& p, double& e) {
  const std::size_t at = word.find('@');
  if (word.substr(0, 3) != "kx=" || at == std::string_view::npos) return "a kx= jelző alakja: kx=SZÁZALÉK@ENERGIA";
  if (auto why = records::nonNegative(word.substr(3, at - 3), "röntgenhozam", p); !why.empty()) return why;
  return records::positive(word.substr(at + 1), "röntgenenergia", e);
}

int levelIndex(const DecayScheme& s, std::string_view name) {
  for (std::size_t i = 0; i < s.levels.size(); ++i)
    if (s.levels[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string readScheme(const std::vector<std::string_view>& w, Nuclide& n) {
  if (w.size() < 2) return "a séma rekordja: forrás";
  if (!n.scheme.source.empty()) return "a nuklidnak már van bomlási sémája: " + n.name;
  n.scheme.source = records::joinFrom(w, 1);
  return {};
}

std::string readLevel(const std::vector<std::string_view>& w, Nuclide& n) {
  if (n.scheme.source.empty()) return "a level rekord előtt nincs scheme rekord";
  if (w.size() < 4) return "a szint rekordja: név, energia, betáplálás";
  SchemeLevel l;
  l.name = std::string(w[1]);
  if (levelIndex(n.scheme, l.name) >= 0) return "a szint már szerepelt: " + l.name;
  if (auto e = records::nonNegative(w[2], "szintenergia", l.energyKeV); !e.empty()) return e;
  if (auto e = records::nonNegative(w[3], "betáplálás", l.feeding); !e.empty()) return e;
  if (l.feeding > 100) return "a betáplálás 100 %-nál nagyobb: " + std::string(w[3]);
  for (std::size_t i = 4; i < w.size(); ++i) {
    if (w[i].substr(0, 6) == "bplus=") {
      if (auto e = records::nonNegative(w[i].substr(6), "béta+ hányad", l.betaPlus); !e.empty()) return e;
      if (l.betaPlus > l.feeding) return "a béta+ hányad nagyobb a szint betáplálásánál: " + std::string(w[i]);
    } else if (w[i].substr(0, 3) == "kx=") {
      if (auto e = readKx(w[i], l.kx, l.kxEnergyKeV); !e.empty()) return e;
    } else {
      return "ismeretlen jelző: " + std::string(w[i]) + " (bplus= vagy kx=)";
    }
  }
  n.scheme.levels.push_back(std::move(l));
  return {};
}

std::string readGamma(const std::vector<std::string_view>& w, Nuclide& n) {
  if (n.scheme.source.empty()) return "a gamma rekord előtt nincs scheme rekord";
  if (w.size() < 6) return "az átmenet rekordja: energia, kiinduló szint, végszint, valószínűség, konverziós együttható";
  SchemeGamma g;
  if (auto e = records::positive(w[1], "energia", g.energyKeV); !e.empty()) return e;
  g.from = levelIndex(n.scheme, w[2]);
  g.to = levelIndex(n.scheme, w[3]);
  if (g.from < 0) return "ismeretlen szint: " + std::string(w[2]);
  if (g.to < 0) return "ismeretlen szint: " + std::string(w[3]);
  const SchemeLevel& a = n.scheme.levels[static_cast<std::size_t>(g.from)];
  const SchemeLevel& b = n.scheme.levels[static_cast<std::size_t>(g.to)];
  // A transition goes down, and its energy is the levels' difference (the
  // recoil aside): a slip in a level's name shows here.
  if (!(a.energyKeV > b.energyKeV)) return "az átmenet nem lefelé vezet: " + std::string(w[2]) + " -> " + std::string(w[3]);
  if (std::fabs(a.energyKeV - b.energyKeV - g.energyKeV) > 1.0)
    return "az átmenet energiája nem a szintek különbsége: " + std::string(w[1]);
  if (auto e = records::positive(w[4], "gamma-valószínűség", g.percent); !e.empty()) return e;
  if (auto e = records::nonNegative(w[5], "konverziós együttható", g.alpha); !e.empty()) return e;
  for (std::size_t i = 6; i < w.size(); ++i) {
    if (auto e = readKx(w[i], g.kx, g.kxEnergyKeV); !e.empty()) return e;
  }
  n.scheme.gammas.push_back(g);
  return {};
}

NuclideLibraryOutcome refused(std::size_t line, const std::string& why) {
  NuclideLibraryOutcome out;
  out.why = fmt::lineTag(line) + why;
  return out;
}

}  // namespace

NuclideLibraryOutcome parseNuclideLibrary(std::string_view text) {
  NuclideLibraryOutcome out;
  std::vector<Reference> refs;
  for (const records::Record& r : records::recordsOf(text)) {
    const auto& w = r.words;
    std::string why;
    if (w[0] == "nuclide") {
      why = readNuclide(w, out.library);
    } else if (w[0] != "line" && w[0] != "branch" && w[0] != "scheme" && w[0] != "level" && w[0] != "gamma") {
      why = "ismeretlen rekord: " + std::string(w[0]) + " (nuclide, branch, line, scheme, level vagy gamma)";
    } else if (out.library.nuclides.empty()) {
      why = "a(z) " + std::string(w[0]) + " rekord előtt nincs nuclide rekord";
    } else if (w[0] == "line") {
      why = readLine(w, out.library.nuclides.back(), r.line, refs);
    } else if (w[0] == "scheme") {
      why = readScheme(w, out.library.nuclides.back());
    } else if (w[0] == "level") {
      why = readLevel(w, out.library.nuclides.back());
    } else if (w[0] == "gamma") {
      why = readGamma(w, out.library.nuclides.back());
    } else {
      why = readBranch(w, out.library.nuclides.back(), r.line, refs);
    }
    if (!why.empty()) return refused(r.line, why);
  }
  for (const Reference& r : refs)
    if (!out.library.find(r.name)) return refused(r.line, "ismeretlen nuklidra hivatkozik: " + r.name);
  if (out.library.nuclides.empty()) {
    out.why = "a nuklidkönyvtárban nincs nuklid";
    return out;
  }
  out.ok = true;
  return out;
}

NuclideLibraryOutcome readNuclideLibraryFile(const std::string& path) {
  std::string text, why;
  if (!readWholeFile(path, text, &why)) {
    NuclideLibraryOutcome out;
    out.why = why;
    return out;
  }
  NuclideLibraryOutcome out = parseNuclideLibrary(text);
  if (!out.ok) out.why = path + ", " + out.why;
  return out;
}

const NuclideLibrary& builtinNuclideLibrary() {
  static const NuclideLibrary lib = parseNuclideLibrary(builtinNuclideText()).library;
  return lib;
}

}  // namespace spk
