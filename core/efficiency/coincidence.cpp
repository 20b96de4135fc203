#include "core/efficiency/coincidence.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/text/format.h"

namespace spk {

namespace {

using Index = std::size_t;

// The scheme as the recursions walk it: each level's transitions out, with
// their branching, and the levels from the highest down.
struct Walk {
  const DecayScheme& s;
  std::vector<std::vector<Index>> out;  // transitions out of each level
  std::vector<double> branch;           // of each transition, within its level
  std::vector<Index> topDown;           // level indices by falling energy

  explicit Walk(const DecayScheme& scheme) : s(scheme), out(scheme.levels.size()), branch(scheme.gammas.size(), 0) {
    for (Index g = 0; g < s.gammas.size(); ++g) out[static_cast<Index>(s.gammas[g].from)].push_back(g);
    for (Index i = 0; i < out.size(); ++i) {
      double sum = 0;
      for (Index g : out[i]) sum += intensity(g);
      for (Index g : out[i]) branch[g] = sum > 0 ? intensity(g) / sum : 0;
    }
    topDown.resize(s.levels.size());
    std::iota(topDown.begin(), topDown.end(), Index{0});
    std::stable_sort(topDown.begin(), topDown.end(),
                     [&](Index a, Index b) { return s.levels[a].energyKeV > s.levels[b].energyKeV; });
  }
  double intensity(Index g) const { return s.gammas[g].percent * (1 + s.gammas[g].alpha); }
  double gammaShare(Index g) const { return 1 / (1 + s.gammas[g].alpha); }
};

}  // namespace

CoincidenceFactor coincidenceFactor(const Nuclide& nuclide, double energyKeV, const SummingEfficiencies& eff) {
  CoincidenceFactor out;
  const DecayScheme& s = nuclide.scheme;
  if (s.empty()) {
    out.why = kNoSchemeReason;
    return out;
  }
  const int gi = s.gammaAt(energyKeV, 1.0);
  if (gi < 0) {
    out.why = "koincidencia-összegződés: a(z) " + generalFormat(energyKeV) + " keV vonal nincs a(z) " + nuclide.name +
              " bomlási sémájában, nincs korrigálva";
    return out;
  }
  const Walk w(s);
  const std::size_t nl = s.levels.size();
  const double tAnn = eff.total(kAnnihilationKeV);
  auto traceOf = [&](Index g) {
    const SchemeGamma& x = s.gammas[g];
    double d = eff.total(x.energyKeV) * w.gammaShare(g);
    if (x.kx > 0) d += x.kx / 100 * eff.total(x.kxEnergyKeV);
    return std::clamp(d, 0.0, 1.0);
  };
  std::vector<double> trace(s.gammas.size());
  for (Index g = 0; g < trace.size(); ++g) trace[g] = traceOf(g);

  // Population and unseen arrival, from the top down.
  std::vector<double> pop(nl, 0), unseen(nl, 0);
  for (Index i : w.topDown) {
    const SchemeLevel& l = s.levels[i];
    double feedSeen = 0;
    if (l.kx > 0) feedSeen += l.kx / 100 * l.feeding / 100 * eff.total(l.kxEnergyKeV);
    if (l.betaPlus > 0) feedSeen += 2 * l.betaPlus / 100 * tAnn;
    pop[i] += l.feeding / 100;
    unseen[i] += std::max(0.0, l.feeding / 100 - feedSeen);
    for (Index g : w.out[i]) {
      const Index to = static_cast<Index>(s.gammas[g].to);
      pop[to] += pop[i] * w.branch[g];
      unseen[to] += unseen[i] * w.branch[g] * (1 - trace[g]);
    }
  }
  // Unseen departure, from the bottom up.
  std::vector<double> quiet(nl, 1);
  for (auto it = w.topDown.rbegin(); it != w.topDown.rend(); ++it) {
    const Index i = *it;
    if (w.out[i].empty()) continue;
    double q = 0;
    for (Index g : w.out[i]) q += w.branch[g] * (1 - trace[g]) * quiet[static_cast<Index>(s.gammas[g].to)];
    quiet[i] = q;
  }
  // Whole absorption from the line's upper level down to its lower one.
  const SchemeGamma& line = s.gammas[static_cast<Index>(gi)];
  const Index top = static_cast<Index>(line.from), bottom = static_cast<Index>(line.to);
  std::vector<double> whole(nl, 0);
  whole[bottom] = 1;
  for (auto it = w.topDown.rbegin(); it != w.topDown.rend(); ++it) {
    const Index i = *it;
    if (s.levels[i].energyKeV <= s.levels[bottom].energyKeV || i == bottom) continue;
    double v = 0;
    for (Index g : w.out[i]) {
      const Index to = static_cast<Index>(s.gammas[g].to);
      if (whole[to] != 0) v += w.branch[g] * w.gammaShare(g) * eff.peak(s.gammas[g].energyKeV) * whole[to];
    }
    whole[i] = v;
  }
  const double alone = pop[top] * w.branch[static_cast<Index>(gi)] * w.gammaShare(static_cast<Index>(gi)) *
                       eff.peak(line.energyKeV);
  if (!(alone > 0) || !std::isfinite(alone)) {
    out.why = "koincidencia-összegződés: a(z) " + generalFormat(energyKeV) +
              " keV vonal szintjét a séma nem táplálja, vagy a hatásfok nem pozitív; nincs korrigálva";
    return out;
  }
  const double seen = unseen[top] * whole[top] * quiet[bottom];
  out.factor = seen / alone;
  if (!std::isfinite(out.factor) || !(out.factor > 0)) {
    out.factor = 1;
    out.why = "koincidencia-összegződés: a tényező nem számolható; nincs korrigálva";
    return out;
  }
  out.factorUnc = kCoincidenceRelUnc * std::fabs(1 - out.factor);
  out.ok = true;
  return out;
}

std::vector<SumPeak> sumPeaksOf(const Nuclide& nuclide, double minStrength) {
  std::vector<SumPeak> out;
  const DecayScheme& s = nuclide.scheme;
  if (s.empty()) return out;
  const Walk w(s);
  std::vector<double> pop(s.levels.size(), 0);
  for (Index i : w.topDown) {
    pop[i] += s.levels[i].feeding / 100;
    for (Index g : w.out[i]) pop[static_cast<Index>(s.gammas[g].to)] += pop[i] * w.branch[g];
  }
  auto add = [&](double e, double strength, std::string parts) {
    if (strength * 100 < minStrength) return;
    if (s.gammaAt(e, 1.0) >= 0) return;  // a line of its own sits there
    for (SumPeak& p : out)
      if (std::fabs(p.energyKeV - e) <= 1.0) {
        if (strength * 100 > p.strength) p = {e, strength * 100, std::move(parts)};
        return;
      }
    out.push_back({e, strength * 100, std::move(parts)});
  };
  auto keV = [](double e) { return generalFormat(std::round(e * 10) / 10); };
  for (Index g = 0; g < s.gammas.size(); ++g) {
    const SchemeGamma& a = s.gammas[g];
    const double first = pop[static_cast<Index>(a.from)] * w.branch[g] * w.gammaShare(g);
    for (Index h : w.out[static_cast<Index>(a.to)]) {
      const SchemeGamma& b = s.gammas[h];
      add(a.energyKeV + b.energyKeV, first * w.branch[h] * w.gammaShare(h), keV(a.energyKeV) + "+" + keV(b.energyKeV));
    }
  }
  for (Index i = 0; i < s.levels.size(); ++i) {
    const double bp = s.levels[i].betaPlus / 100;
    if (bp <= 0) continue;
    for (Index g : w.out[i])
      add(s.gammas[g].energyKeV + kAnnihilationKeV, bp * w.branch[g] * w.gammaShare(g),
          keV(s.gammas[g].energyKeV) + "+511");
  }
  std::sort(out.begin(), out.end(), [](const SumPeak& a, const SumPeak& b) { return a.energyKeV < b.energyKeV; });
  return out;
}

double PeakToTotalCurve::at(double energyKeV) const {
  auto poly = [&](double e) {
    const double x = std::log(e / e0);
    double v = 0, xi = 1;
    for (double c : b) v += c * xi, xi *= x;
    return v;
  };
  auto slope = [&](double e) {
    const double x = std::log(e / e0);
    double v = 0, xi = 1;
    for (std::size_t k = 1; k < b.size(); ++k) v += static_cast<double>(k) * b[k] * xi, xi *= x;
    return v;
  };
  double ln = 0;
  if (energyKeV < energyMin) ln = poly(energyMin) + slope(energyMin) * std::log(energyKeV / energyMin);
  else if (energyKeV > energyMax) ln = poly(energyMax) + slope(energyMax) * std::log(energyKeV / energyMax);
  else ln = poly(energyKeV);
  return std::min(1.0, std::exp(ln));
}

PeakToTotalCurve fitPeakToTotal(const std::vector<PeakToTotalPoint>& points) {
  PeakToTotalCurve c;
  c.points = points;
  std::vector<EfficiencyPoint> pts;
  double logSum = 0;
  for (const PeakToTotalPoint& p : points) {
    if (!(p.energyKeV > 0 && p.ratio > 0 && p.ratioUnc > 0)) continue;
    EfficiencyPoint q;
    q.ok = true;
    q.energyKeV = p.energyKeV;
    q.efficiency = p.ratio;
    q.uncertainty = p.ratioUnc;
    pts.push_back(q);
    logSum += std::log(p.energyKeV);
  }
  if (pts.size() < 2) {
    c.why = "a csúcs/teljes görbéhez legalább két mért pont kell (" + std::to_string(pts.size()) + " van)";
    return c;
  }
  // The same weighted least squares in ln-ln as the efficiency curve.
  c.e0 = std::exp(logSum / static_cast<double>(pts.size()));
  const EfficiencyCurve fit = fitEfficiencyCurve(pts, pts.size() >= 4 ? 2 : 1, c.e0);
  if (!fit.ok) {
    c.why = fit.why;
    return c;
  }
  c.b = fit.a;
  c.energyMin = c.energyMax = pts.front().energyKeV;
  for (const EfficiencyPoint& p : pts) {
    c.energyMin = std::min(c.energyMin, p.energyKeV);
    c.energyMax = std::max(c.energyMax, p.energyKeV);
  }
  c.ok = true;
  return c;
}

double extendedEfficiency(const EfficiencyCurve& curve, double energyMin, double energyMax, double energyKeV) {
  if (energyKeV >= energyMin && energyKeV <= energyMax) return curve.efficiency(energyKeV);
  const double edge = energyKeV < energyMin ? energyMin : energyMax;
  // The slope at the end, d ln eps / d ln E, from the polynomial itself.
  const double x = std::log(edge / curve.e0);
  double slope = 0, xi = 1;
  for (std::size_t k = 1; k < curve.a.size(); ++k) slope += static_cast<double>(k) * curve.a[k] * xi, xi *= x;
  return std::exp(curve.lnEfficiency(edge) + slope * std::log(energyKeV / edge));
}

SummingEfficiencies summingEfficiencies(const EfficiencyCurve& curve, double energyMin, double energyMax,
                                        const PeakToTotalCurve& pt) {
  SummingEfficiencies e;
  e.peak = [curve, energyMin, energyMax](double E) { return extendedEfficiency(curve, energyMin, energyMax, E); };
  e.total = [curve, energyMin, energyMax, pt](double E) {
    return std::min(1.0, extendedEfficiency(curve, energyMin, energyMax, E) / pt.at(E));
  };
  return e;
}

}  // namespace spk
