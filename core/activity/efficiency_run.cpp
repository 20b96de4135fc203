#include "core/activity/efficiency_run.h"

#include <algorithm>
#include <cmath>

#include "core/activity/nuclide_lines.h"
#include "core/text/format.h"

namespace spk {

EfficiencyCurve fitCurveChoosingDegree(const std::vector<EfficiencyPoint>& points, double e0,
                                       std::optional<int> degree) {
  if (degree) return fitEfficiencyCurve(points, *degree, e0);
  const int n = static_cast<int>(points.size());
  EfficiencyCurve best = fitEfficiencyCurve(points, std::min(1, std::max(n - 1, 0)), e0);
  if (!best.ok) return best;
  for (int d = 2; d <= 5 && n - (d + 1) >= 1; ++d) {
    const EfficiencyCurve next = fitEfficiencyCurve(points, d, e0);
    if (!next.ok) break;
    const double scale = std::max(1.0, next.chiSquare / next.dof);
    if (!(best.chiSquare - next.chiSquare > 4 * scale)) break;
    best = next;
  }
  return best;
}

namespace {

// The curve through the points marked used (their efficiency as it stands),
// with the range and the residuals. False with run.why when none is made.
bool fitUsedPoints(EfficiencyRun& run, std::optional<int> degree) {
  std::vector<EfficiencyPoint> used;
  double logSum = 0;
  for (const EfficiencyPointRecord& r : run.points) {
    if (!r.used) continue;
    EfficiencyPoint p;
    p.ok = true;
    p.energyKeV = r.energyKeV;
    p.efficiency = r.efficiency;
    p.uncertainty = r.efficiencyUnc;
    used.push_back(p);
    logSum += std::log(r.energyKeV);
  }
  if (used.size() < 2) {
    run.why = "a hatásfokgörbéhez legalább két használható pont kell (" + std::to_string(used.size()) + " van)";
    return false;
  }
  // E0 at the points' geometric mean keeps the powers of ln(E/E0) small.
  const double e0 = std::exp(logSum / static_cast<double>(used.size()));
  run.curve = fitCurveChoosingDegree(used, e0, degree);
  if (!run.curve.ok) {
    run.why = run.curve.why;
    return false;
  }
  run.energyMin = used.front().energyKeV;
  run.energyMax = used.front().energyKeV;
  for (const EfficiencyPoint& p : used) {
    run.energyMin = std::min(run.energyMin, p.energyKeV);
    run.energyMax = std::max(run.energyMax, p.energyKeV);
  }
  for (EfficiencyPointRecord& r : run.points) {
    r.residual.reset();
    if (r.measured && r.efficiencyUnc > 0)
      r.residual = (std::log(r.efficiency) - run.curve.lnEfficiency(r.energyKeV)) / (r.efficiencyUnc / r.efficiency);
  }
  return true;
}

std::string correctedReason(double factor) {
  return "koincidencia-összegződés korrigálva (C = " + generalFormat(std::round(factor * 10000) / 10000) + ")";
}

// The iteration of the header: factors from the curve, the curve from the
// corrected points, until the factors settle.
void correctForSumming(EfficiencyRun& run, const NuclideLibrary& lib, const PeakToTotalCurve& pt,
                       std::optional<int> degree) {
  run.peakToTotal = pt;
  const EfficiencyRun before = run;
  for (int round = 1; round <= 20; ++round) {
    const SummingEfficiencies eff = summingEfficiencies(run.curve, run.energyMin, run.energyMax, pt);
    double moved = 0;
    for (EfficiencyPointRecord& r : run.points) {
      if (!r.measured || !r.cascade) continue;
      const Nuclide* nuc = lib.find(r.nuclide);
      const CoincidenceFactor cf = coincidenceFactor(*nuc, r.energyKeV, eff);
      if (!cf.ok) {
        r.reason = cf.why;
        r.used = false;
        continue;
      }
      moved = std::max(moved, std::fabs(cf.factor - r.coincidence.value_or(1)));
      r.coincidence = cf.factor;
      r.coincidenceUnc = cf.factorUnc;
      r.efficiency = r.apparent / cf.factor;
      r.efficiencyUnc =
          r.efficiency * std::hypot(r.apparentUnc / r.apparent, cf.factorUnc / cf.factor);
      if (r.interfered) {
        r.reason = correctedReason(cf.factor) + "; " + r.interference;
        continue;
      }
      r.reason = correctedReason(cf.factor);
      r.used = true;
    }
    run.summingRounds = round;
    if (!fitUsedPoints(run, degree)) {
      // The corrected points make no curve: keep the one without them.
      const std::string why = run.why;
      run = before;
      run.messages.push_back("koincidencia-összegződés: a korrigált pontokkal nem készült görbe (" + why +
                             "), a korrekció elmaradt");
      return;
    }
    if (moved < 1e-5) {
      run.summingConverged = true;
      return;
    }
  }
  run.messages.push_back("koincidencia-összegződés: a korrekciós tényezők 20 lépésben sem álltak be");
}

}  // namespace

EfficiencyRun runEfficiency(const EfficiencyRunInput& in) {
  EfficiencyRun run;
  const NuclideLibrary& lib = *in.library;
  std::vector<std::string> certified;
  for (const CertifiedActivity& a : in.certificate.activities) certified.push_back(a.nuclide);

  for (const CertifiedActivity& a : in.certificate.activities) {
    const Nuclide* nuc = lib.find(a.nuclide);
    if (!nuc) continue;  // the certificate reader has refused such a file
    const DecayCorrection decay = sourceDecay(*nuc, in.certificate.reference, in.times);
    const std::vector<double> others = libraryLineEnergies(lib);
    bool anyInRange = false;
    for (const PeakLine& line : peakLinesOf(*nuc, in.source.cal)) {
      EfficiencyPointRecord rec;
      rec.nuclide = nuc->name;
      rec.energyKeV = line.energyKeV;
      rec.emission = line.emission;
      rec.emissionUnc = line.emissionUnc;
      rec.decayFactor = decay.combined;
      rec.decayFactorUnc = decay.combinedUnc;
      const double c = in.source.cal.channelOf(line.energyKeV);
      const int channels = static_cast<int>(in.source.counts.size()) - 1;
      if (!(c >= 1 && c <= channels)) continue;  // outside the spectrum: no point at all
      anyInRange = true;
      if (!decay.ok) {
        rec.reason = nuc->name + ": " + decay.why;
        run.points.push_back(rec);
        continue;
      }
      const LinePeak peak = fitLinePeak(in.source.view(), in.source.cal, line.energyKeV, others);
      if (!peak.ok) {
        rec.reason = peak.why;
        run.messages.push_back(nuc->name + ": " + peak.why);
        run.points.push_back(rec);
        continue;
      }
      rec.area = peak.area;
      rec.areaUnc = peak.areaUnc;
      if (in.background) {
        const BackgroundRate bg = backgroundRateAt(*in.background, line.energyKeV, others);
        if (!bg.ok) {
          rec.reason = bg.why;
          run.points.push_back(rec);
          continue;
        }
        rec.backgroundRate = bg.rate;
        rec.backgroundRateUnc = bg.rateUnc;
      }
      EfficiencyInput ei;
      ei.energyKeV = line.energyKeV;
      ei.netCounts = peak.area;
      ei.netCountsUnc = peak.areaUnc;
      ei.liveTime = in.times.liveTime;
      ei.backgroundRate = rec.backgroundRate;
      ei.backgroundRateUnc = rec.backgroundRateUnc;
      ei.activity = a.activity;
      ei.activityRelUnc = a.relUncPercent / 100;
      ei.decayFactor = decay.combined;
      ei.decayFactorUnc = decay.combinedUnc;
      ei.emission = line.emission;
      ei.emissionUnc = line.emissionUnc;
      const EfficiencyPoint p = efficiencyPoint(ei);
      if (!peak.found) {
        // A merged line's energy is a weighted mean: to the hundredth of a keV,
        // as the tables show energies.
        rec.reason = "nincs csúcs a(z) " + generalFormat(std::round(line.energyKeV * 100) / 100) + " keV vonalnál";
        run.points.push_back(rec);
        continue;
      }
      if (!p.ok) {
        rec.reason = p.why;
        run.points.push_back(rec);
        continue;
      }
      rec.measured = true;
      rec.efficiency = rec.apparent = p.efficiency;
      rec.efficiencyUnc = rec.apparentUnc = p.uncertainty;
      std::vector<std::string> interfering;
      for (const std::string& x : line.near)
        if (std::find(certified.begin(), certified.end(), x) != certified.end()) interfering.push_back(x);
      rec.cascade = line.cascade;
      rec.interfered = !interfering.empty();
      if (line.cascade) {
        rec.reason = kCascadeReason;
        if (rec.interfered) rec.interference = interferenceReason(interfering);
      } else if (!interfering.empty()) rec.reason = interferenceReason(interfering);
      else rec.used = true;
      run.points.push_back(rec);
    }
    if (!anyInRange)
      run.messages.push_back(nuc->name + ": egyik vonala sem esik a spektrum energiatartományába");
  }

  if (!fitUsedPoints(run, in.degree)) return run;
  if (in.peakToTotal) correctForSumming(run, lib, *in.peakToTotal, in.degree);
  run.ok = true;
  return run;
}

}  // namespace spk
