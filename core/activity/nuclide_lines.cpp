#include "core/activity/nuclide_lines.h"

#include <algorithm>
#include <cmath>

namespace spk {

std::vector<PeakLine> peakLinesOf(const Nuclide& n, const Calibration& cal) {
  std::vector<const EmissionLine*> lines;
  for (const EmissionLine& l : n.lines) lines.push_back(&l);
  std::sort(lines.begin(), lines.end(),
            [](const EmissionLine* a, const EmissionLine* b) { return a->energyKeV < b->energyKeV; });
  std::vector<PeakLine> out;
  double lastEnergy = 0;  // of the library line added last
  for (const EmissionLine* l : lines) {
    const double fwhm = 2.3548200450309493 * cal.sigmaAt(l->energyKeV);
    const double p = l->percent / 100, u = l->percentUnc / 100;
    if (!out.empty() && l->energyKeV - lastEnergy < fwhm) {
      PeakLine& g = out.back();
      g.energyKeV = (g.energyKeV * g.emission + l->energyKeV * p) / (g.emission + p);
      g.emission += p;
      g.emissionUnc = std::sqrt(g.emissionUnc * g.emissionUnc + u * u);
      g.cascade = g.cascade || l->cascade;
      for (const std::string& x : l->near)
        if (std::find(g.near.begin(), g.near.end(), x) == g.near.end()) g.near.push_back(x);
      ++g.merged;
    } else {
      out.push_back({l->energyKeV, p, u, l->cascade, l->near, 1});
    }
    lastEnergy = l->energyKeV;
  }
  return out;
}

std::vector<double> libraryLineEnergies(const NuclideLibrary& lib) {
  std::vector<double> e;
  for (const Nuclide& n : lib.nuclides)
    for (const EmissionLine& l : n.lines) e.push_back(l.energyKeV);
  return e;
}

std::vector<double> strongLineEnergies(const NuclideLibrary& lib, double minPercent) {
  std::vector<double> e;
  for (const Nuclide& n : lib.nuclides)
    for (const EmissionLine& l : n.lines)
      if (l.percent >= minPercent && std::find(e.begin(), e.end(), l.energyKeV) == e.end())
        e.push_back(l.energyKeV);
  std::sort(e.begin(), e.end());
  return e;
}

std::string interferenceReason(const std::vector<std::string>& interferingWith) {
  std::string s = "zavaró vonal: ";
  for (std::size_t i = 0; i < interferingWith.size(); ++i) s += (i ? ", " : "") + interferingWith[i];
  return s;
}

}  // namespace spk
