#include "core/attenuation/attenuation.h"

#include <xraylib.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "core/attenuation/xcom_table.h"

namespace spk {

namespace {

constexpr std::array<const char*, 92> kSymbols = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar", "K",
    "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr",
    "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La",
    "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os",
    "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U"};

std::string energyText(double keV) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", keV);
  return buf;
}

// Above xraylib's data: log-log interpolation in the NIST table.
double fromTable(int z, double keV) {
  const auto& row = kXcomMassAttenuation[static_cast<std::size_t>(z - 1)];
  const double mev = keV / 1000;
  std::size_t i = 0;
  while (i + 2 < kXcomEnergies && mev > kXcomEnergyMeV[i + 1]) ++i;
  const double x0 = std::log(kXcomEnergyMeV[i]), x1 = std::log(kXcomEnergyMeV[i + 1]);
  const double y0 = std::log(row[i]), y1 = std::log(row[i + 1]);
  return std::exp(y0 + (y1 - y0) * (std::log(mev) - x0) / (x1 - x0));
}

}  // namespace

int elementNumber(std::string_view symbol) {
  for (std::size_t i = 0; i < kSymbols.size(); ++i)
    if (symbol == kSymbols[i]) return static_cast<int>(i) + 1;
  return 0;
}

Attenuation massAttenuation(int z, double keV) {
  Attenuation out;
  if (z < 1 || z > static_cast<int>(kXcomElements)) {
    out.why = "ismeretlen elem (rendszám " + std::to_string(z) + ")";
    return out;
  }
  if (!(keV >= kAttenuationMinKeV && keV <= kAttenuationMaxKeV)) {
    out.why = "a gyengítési együttható " + energyText(kAttenuationMinKeV) + " keV és " +
              energyText(kAttenuationMaxKeV) + " keV között ismert, " + energyText(keV) + " keV-en nem";
    return out;
  }
  if (keV <= kXraylibMaxKeV) {
    xrl_error* err = nullptr;
    const double v = CS_Total(z, keV, &err);
    if (err) {
      out.why = std::string("xraylib: ") + err->message;
      xrl_error_free(err);
      return out;
    }
    out.value = v;
  } else {
    out.value = fromTable(z, keV);
  }
  out.ok = std::isfinite(out.value) && out.value > 0;
  if (!out.ok) out.why = "a gyengítési együttható nem pozitív (Z = " + std::to_string(z) + ", " + energyText(keV) + " keV)";
  return out;
}

Attenuation mixtureMassAttenuation(const std::vector<std::pair<std::string, double>>& massPercent, double keV) {
  Attenuation out;
  double total = 0, sum = 0;
  for (const auto& [symbol, pct] : massPercent) {
    const int z = elementNumber(symbol);
    if (z == 0) {
      out.why = "ismeretlen elem: " + symbol;
      return out;
    }
    if (!(pct > 0)) {
      out.why = "nem pozitív tömegszázalék: " + symbol;
      return out;
    }
    const Attenuation e = massAttenuation(z, keV);
    if (!e.ok) return e;
    sum += pct * e.value;
    total += pct;
  }
  if (!(total > 0)) {
    out.why = "üres összetétel";
    return out;
  }
  out.value = sum / total;
  out.ok = true;
  return out;
}

Attenuation linearAttenuation(const std::vector<std::pair<std::string, double>>& massPercent, double density,
                              double keV) {
  if (!(density > 0) || !std::isfinite(density)) return {false, 0, "a sűrűség nem pozitív"};
  Attenuation a = mixtureMassAttenuation(massPercent, keV);
  if (a.ok) a.value *= density;
  return a;
}

}  // namespace spk
