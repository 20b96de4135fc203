#include "core/activity/activity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/activity/interference.h"
#include "core/activity/nuclide_lines.h"
#include "core/activity/small_matrix.h"
#include "core/nuclide/decay.h"
#include "core/text/format.h"

namespace spk {

double sampleEfficiency(const ActivityRunInput& in, double keV) {
  double k = 1;
  if (in.matrix) {
    const Attenuation f = in.matrix->factor(keV);
    if (!f.ok) return std::nan("");
    k = f.value;
  }
  return in.curve.efficiency(keV) * k;
}

CorrelatedMean correlatedMean(const std::vector<double>& values, const std::vector<double>& independentVar,
                              const std::vector<std::vector<double>>& relativeCov) {
  CorrelatedMean m;
  const std::size_t n = values.size();
  if (n == 0) return m;
  // Start from the mean weighted by the independent variances alone.
  double sw = 0, swy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 1 / std::max(independentVar[i], 1e-300);
    sw += w;
    swy += w * values[i];
  }
  double mean = swy / sw;
  for (int pass = 0; pass < 4; ++pass) {
    Matrix v(n, std::vector<double>(n, 0));
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        v[i][j] = mean * mean * relativeCov[i][j] + (i == j ? independentVar[i] : 0);
    const auto inv = invertMatrix(v);
    if (!inv) return m;
    double total = 0;
    std::vector<double> row(n, 0);  // V^-1 1
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) row[i] += (*inv)[i][j];
      total += row[i];
    }
    if (!(total > 0)) return m;
    m.weights.assign(n, 0);
    double next = 0;
    for (std::size_t i = 0; i < n; ++i) {
      m.weights[i] = row[i] / total;
      next += m.weights[i] * values[i];
    }
    m.variance = 1 / total;
    m.chiSquare = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) m.chiSquare += (values[i] - next) * (*inv)[i][j] * (values[j] - next);
    const bool settled = std::fabs(next - mean) <= 1e-12 * std::fabs(next);
    mean = next;
    if (settled) break;
  }
  m.mean = mean;
  m.ok = std::isfinite(m.mean) && std::isfinite(m.variance);
  return m;
}

namespace {

double sq(double v) { return v * v; }

std::string threeDigits(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

// sigma to FWHM.
constexpr double kFwhmPerSigma = 2.3548200450309493;

// A near nuclide's line in this line's peak.
struct Share {
  std::string nuclide;
  PeakLine line;
};

struct LineWork {
  ActivityLine line;
  bool interfered = false;
  bool candidate = false;  // measurable: has an estimate
  double w = 0;            // 1 / (eps P F m)
  double countVar = 0;     // u^2 of the line's activity from the counts
  double summingRel2 = 0;  // urel^2 of its summing factor
  UncertaintyFunction f;   // of the counts, in activity units
};

NuclideActivity evaluateNuclide(const Nuclide& nuc, const ActivityRunInput& in, const Moment& reference,
                                const std::vector<std::string>& evaluated, std::vector<std::string>& messages) {
  NuclideActivity out;
  out.nuclide = nuc.name;
  const double elapsed = in.times.start.utc - reference.utc;
  // Twenty half-lives multiply the result by a million: a short-lived
  // nuclide (a daughter that lives on its parent) cannot be carried back so
  // far as if it were alone.
  if (std::fabs(elapsed) > kMaxHalfLivesCorrected * nuc.halfLife) {
    out.why = "a referenciaidő és a mérés kezdete között " + threeDigits(std::fabs(elapsed) / nuc.halfLife) +
              " felezési idő telt el (több mint " + std::to_string(kMaxHalfLivesCorrected) +
              "); az aktivitás nem vetíthető a referenciaidőre";
    return out;
  }
  const DecayCorrection decay = decayCorrection(nuc.halfLife, nuc.halfLifeUnc, elapsed, in.times.realTime);
  if (!decay.ok) {
    out.why = decay.why;
    return out;
  }
  const double mass = in.massKg.value_or(1.0);
  const double commonRel2 = sq(decay.combinedUnc / decay.combined);
  const std::vector<double> others = libraryLineEnergies(*in.library);
  const int channels = static_cast<int>(in.sample.counts.size()) - 1;
  std::optional<SummingEfficiencies> summing;
  if (in.peakToTotal && in.peakToTotal->ok)
    summing = summingEfficiencies(in.curve, in.energyMin, in.energyMax, *in.peakToTotal);
  std::vector<LineWork> work;
  bool anyRefused = false;  // a line given up for an interferer that cannot be estimated
  for (const PeakLine& pl : peakLinesOf(nuc, in.sample.cal)) {
    const double c = in.sample.cal.channelOf(pl.energyKeV);
    if (!(c >= 1 && c <= channels)) continue;
    LineWork lw;
    ActivityLine& l = lw.line;
    l.energyKeV = pl.energyKeV;
    l.yield = pl.emission;
    l.yieldUnc = pl.emissionUnc;
    std::string matrixWhy;
    if (in.matrix) {
      const Attenuation f = in.matrix->factor(pl.energyKeV);
      if (f.ok) l.selfAttenuation = f.value;
      else {
        l.selfAttenuation.reset();
        matrixWhy = "az önabszorpciós korrekció nem számolható: " + f.why;
      }
    }
    std::vector<std::string> near;
    for (const std::string& x : pl.near)
      if (std::find(evaluated.begin(), evaluated.end(), x) != evaluated.end() || evaluated.empty()) near.push_back(x);
    // A near nuclide with a line within a FWHM here shares the peak: its part
    // is subtracted (interference.h). One whose lines this detector resolves
    // only makes the line second choice, as before.
    const double fwhm = kFwhmPerSigma * in.sample.cal.sigmaAt(pl.energyKeV);
    std::vector<Share> shares;
    std::vector<std::string> unsplit;
    std::string notAsked;  // partners in the peak that were not asked for: said, not subtracted
    for (const std::string& x : pl.near) {
      const Nuclide* b = in.library->find(x);
      std::optional<PeakLine> best;
      if (b)
        for (const PeakLine& bl : peakLinesOf(*b, in.sample.cal))
          if (std::fabs(bl.energyKeV - pl.energyKeV) <= fwhm &&
              (!best || std::fabs(bl.energyKeV - pl.energyKeV) < std::fabs(best->energyKeV - pl.energyKeV)))
            best = bl;
      if (std::find(near.begin(), near.end(), x) == near.end()) {
        if (best)
          notAsked += std::string(notAsked.empty() ? "" : "; ") + "a(z) " + x + " " +
                      generalFormat(best->energyKeV) + " keV vonala is ebbe a csúcsba esik, de a(z) " + x +
                      " nincs a kért nuklidok között: nincs levonva";
        continue;
      }
      if (best) shares.push_back({x, *best});
      else unsplit.push_back(x);
    }
    // A partner's line within a FWHM is no neighbour for the window to stop
    // short of: it is in this peak (split off below), or the partner was not
    // asked for and is taken as absent.
    std::vector<double> neighbours = others;
    for (const std::string& x : pl.near)
      if (const Nuclide* b = in.library->find(x))
        for (const EmissionLine& bl : b->lines)
          if (std::fabs(bl.energyKeV - pl.energyKeV) <= fwhm)
            neighbours.erase(std::remove(neighbours.begin(), neighbours.end(), bl.energyKeV), neighbours.end());
    const bool inRange = pl.energyKeV >= in.energyMin && pl.energyKeV <= in.energyMax;
    const LinePeak peak = fitLinePeak(in.sample.view(), in.sample.cal, pl.energyKeV, neighbours);
    if (!inRange) {
      l.reason = "a hatásfokgörbe tartományán (" + generalFormat(in.energyMin) + "–" + generalFormat(in.energyMax) +
                 " keV) kívül";
    } else if (!peak.ok) {
      l.reason = peak.why;
    } else if (!matrixWhy.empty()) {
      l.reason = matrixWhy;
    }
    if (peak.ok) {
      l.area = peak.area;
      l.areaUnc = peak.areaUnc;
      l.peakFound = peak.found;
    }
    if (!inRange || !peak.ok || !matrixWhy.empty()) {
      work.push_back(lw);
      continue;
    }
    double cont = peak.continuum;
    if (in.background) {
      const BackgroundRate bg = backgroundRateAt(*in.background, pl.energyKeV, neighbours);
      if (!bg.ok) {
        l.reason = bg.why;
        work.push_back(lw);
        continue;
      }
      l.backgroundRate = bg.rate;
      l.backgroundRateUnc = bg.rateUnc;
    }
    // The curve's efficiency in the sample's matrix; the summing factor on top.
    const double curveEps = in.curve.efficiency(pl.energyKeV) * l.selfAttenuation.value_or(1);
    const double lnU = in.curve.lnEfficiencyUnc(pl.energyKeV);
    l.efficiency = curveEps;
    l.efficiencyUnc = curveEps * lnU;
    double eps = curveEps, summingRel2 = 0;
    std::string summingReason;
    if (pl.cascade && summing) {
      const CoincidenceFactor cf = coincidenceFactor(nuc, pl.energyKeV, *summing);
      if (cf.ok) {
        l.coincidence = cf.factor;
        l.coincidenceUnc = cf.factorUnc;
        eps *= cf.factor;
        summingRel2 = lw.summingRel2 = sq(cf.factorUnc / cf.factor);
        summingReason = "koincidencia-összegződés korrigálva (C = " +
                        generalFormat(std::round(cf.factor * 10000) / 10000) + ")";
      } else {
        summingReason = cf.why;
      }
    }
    // The partners' counts in the peak; a partner that cannot be estimated
    // takes the line away from this nuclide too.
    double shared = 0, sharedVar = 0;
    std::string subtracted, refused;
    for (const Share& sh : shares) {
      const std::string which = sh.nuclide + " " + generalFormat(sh.line.energyKeV) + " keV";
      const InterfererCounts ic = interfererCounts(interfererRuleFor(sh.nuclide), sh.line, in, others);
      if (!ic.ok) {
        refused += std::string(refused.empty() ? "" : "; ") + "közös csúcs a(z) " + which + " vonalával, a(z) " +
                   sh.nuclide + " nem becsülhető: " + ic.why;
        continue;
      }
      // A partner the data do not show is taken as absent only where what it
      // could hide is small beside the peak's own counting uncertainty;
      // otherwise taking it as zero would give its counts to this nuclide.
      if (ic.absent && !(3 * std::sqrt(ic.countsVar) <= peak.areaUnc)) {
        refused += std::string(refused.empty() ? "" : "; ") + "közös csúcs a(z) " + which + " vonalával, a(z) " +
                   sh.nuclide + " (" + ic.basis + ") akár " +
                   threeDigits(3 * std::sqrt(ic.countsVar)) + " beütést is adhat a csúcshoz (a csúcs bizonytalansága " +
                   threeDigits(peak.areaUnc) + ")";
        continue;
      }
      shared += ic.counts;
      sharedVar += ic.countsVar;
      subtracted += std::string(subtracted.empty() ? "" : "; ") + "a(z) " + which + " vonalának járuléka levonva (" +
                    threeDigits(ic.counts) + " ± " + threeDigits(std::sqrt(ic.countsVar)) + " beütés, " + ic.basis +
                    ")";
    }
    if (!refused.empty()) {
      l.reason = refused + "; a vonal nem használható";
      anyRefused = true;
      work.push_back(lw);
      continue;
    }
    // Lines more than half a FWHM apart make a peak no Gaussian fits well:
    // one Gaussian per line gives its area.
    double peakArea = peak.area, peakAreaUnc = peak.areaUnc;
    std::vector<double> lineEnergies = {pl.energyKeV};
    bool apart = false;
    for (const Share& sh : shares) {
      lineEnergies.push_back(sh.line.energyKeV);
      apart = apart || std::fabs(sh.line.energyKeV - pl.energyKeV) > fwhm / 2;
    }
    if (apart) {
      const SharedPeakArea whole = sharedPeakArea(in.sample, lineEnergies, neighbours);
      if (whole.ok) {
        peakArea = whole.area;
        peakAreaUnc = whole.areaUnc;
      }
    }
    const double area = peakArea - shared;
    const double areaUnc = shares.empty() ? peak.areaUnc : std::sqrt(sq(peakAreaUnc) + sharedVar);
    l.area = area;
    l.areaUnc = areaUnc;
    const double t = in.times.liveTime;
    lw.w = 1 / (eps * pl.emission * decay.combined * mass);
    const double rate = area / t - l.backgroundRate;
    l.activity = lw.w * rate;
    lw.countVar = sq(lw.w) * (sq(areaUnc / t) + sq(l.backgroundRateUnc));
    const double rel2 = sq(lnU) + sq(pl.emissionUnc / pl.emission) + summingRel2 + commonRel2;
    l.activityUnc = std::sqrt(lw.countVar + sq(*l.activity) * rel2);
    NetRateInput nr;
    nr.grossCounts = peakArea + cont;
    nr.liveTime = t;
    nr.subtractedCounts = cont + shared;
    nr.subtractedVar = cont + sharedVar;
    nr.rate0 = l.backgroundRate;
    nr.rate0Var = sq(l.backgroundRateUnc);
    nr.w = lw.w;
    lw.f = uncertaintyFunctionOf(nr);
    lw.candidate = true;
    lw.interfered = !unsplit.empty();
    if (lw.interfered) l.reason = interferenceReason(unsplit);
    else if (pl.cascade) l.reason = summingReason.empty() ? kCascadeReason : summingReason;
    if (!subtracted.empty()) l.reason = subtracted + (l.reason.empty() ? "" : "; ") + l.reason;
    if (!notAsked.empty()) l.reason = notAsked + (l.reason.empty() ? "" : "; ") + l.reason;
    if (!peak.found) l.reason += std::string(l.reason.empty() ? "" : "; ") + "nincs csúcs, rögzített alakú illesztés";
    if (rate < 0)
      messages.push_back(nuc.name + ": a(z) " + generalFormat(pl.energyKeV) +
                         " keV vonal háttérrel csökkentett beütésszám-sebessége negatív");
    work.push_back(lw);
  }
  // Lines free of interference; only when there are none, the interfered ones
  // (their reason says so).
  bool anyClean = false;
  for (const LineWork& lw : work) anyClean = anyClean || (lw.candidate && !lw.interfered);
  std::vector<LineWork*> use;
  for (LineWork& lw : work)
    if (lw.candidate && (!lw.interfered || !anyClean)) {
      lw.line.used = true;
      use.push_back(&lw);
    }
  for (const LineWork& lw : work) out.lines.push_back(lw.line);
  if (use.empty()) {
    out.why = work.empty() ? "egyik vonala sem esik a spektrum energiatartományába"
              : anyRefused ? "kiértékelhető vonalai más nukliddal közös csúcsban vannak, és annak járuléka nem becsülhető"
                           : "nincs a hatásfokgörbe tartományában kiértékelhető vonala";
    return out;
  }
  const std::size_t n = use.size();
  std::vector<double> values(n), indep(n);
  std::vector<std::vector<double>> rel(n, std::vector<double>(n, 0));
  // The curve's covariance between the lines' ln eps.
  std::vector<std::vector<double>> g(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = std::log(use[i]->line.energyKeV / in.curve.e0);
    double xi = 1;
    for (std::size_t k = 0; k < in.curve.a.size(); ++k, xi *= x) g[i].push_back(xi);
  }
  for (std::size_t i = 0; i < n; ++i) {
    values[i] = *use[i]->line.activity;
    indep[i] = use[i]->countVar;
    for (std::size_t j = 0; j < n; ++j) {
      double c = 0;
      for (std::size_t a = 0; a < g[i].size(); ++a)
        for (std::size_t b = 0; b < g[j].size(); ++b) c += g[i][a] * in.curve.cov[a][b] * g[j][b];
      rel[i][j] = c + (i == j ? sq(use[i]->line.yieldUnc / use[i]->line.yield) + use[i]->summingRel2 : 0);
    }
  }
  const CorrelatedMean m = correlatedMean(values, indep, rel);
  if (!m.ok) {
    out.why = "a vonalak kovarianciamátrixa nem invertálható";
    return out;
  }
  out.evaluated = true;
  out.activity = m.mean;
  double var = m.variance + sq(m.mean) * commonRel2;
  if (n >= 2) {
    out.consistency = m.chiSquare / static_cast<double>(n - 1);
    if (*out.consistency > 1) var *= *out.consistency;
    // chi^2/nu scatters with a standard deviation of sqrt(2/nu).
    if (*out.consistency > 1 + 3 * std::sqrt(2.0 / static_cast<double>(n - 1)))
      messages.push_back(nuc.name + ": a vonalak aktivitásai nem egyeznek (χ²/ν = " +
                         threeDigits(*out.consistency) + ")");
  }
  out.activityUnc = std::sqrt(var);
  UncertaintyFunction f;
  double wcw = 0;
  for (std::size_t i = 0; i < n; ++i) {
    f.a0 += sq(m.weights[i]) * use[i]->f.a0;
    f.a1 += sq(m.weights[i]) * use[i]->f.a1;
    for (std::size_t j = 0; j < n; ++j) wcw += m.weights[i] * rel[i][j] * m.weights[j];
  }
  f.a2 = std::max(0.0, wcw) + commonRel2;
  const CharacteristicLimits lim = limitsOf(out.activity, out.activityUnc, f, in.kAlpha, in.kBeta);
  if (lim.valid) {
    out.decisionThreshold = lim.decisionThreshold;
    if (lim.detectionLimitExists) out.detectionLimit = lim.detectionLimit;
    out.detected = lim.recognised();
  } else {
    out.why = lim.why;
  }
  return out;
}

}  // namespace

ActivityRun runActivity(const ActivityRunInput& in) {
  ActivityRun run;
  run.reference = in.reference.value_or(in.times.start);
  const NuclideLibrary& lib = *in.library;
  std::vector<const Nuclide*> chosen;
  if (in.nuclides.empty()) {
    const int channels = static_cast<int>(in.sample.counts.size()) - 1;
    for (const Nuclide& n : lib.nuclides)
      for (const EmissionLine& l : n.lines) {
        const double c = in.sample.cal.channelOf(l.energyKeV);
        if (l.energyKeV >= in.energyMin && l.energyKeV <= in.energyMax && c >= 1 && c <= channels) {
          chosen.push_back(&n);
          break;
        }
      }
  } else {
    for (const std::string& name : in.nuclides) {
      const Nuclide* n = lib.find(name);
      if (!n) {
        run.why = "ismeretlen nuklid: " + name;
        return run;
      }
      chosen.push_back(n);
    }
  }
  std::vector<std::string> names;
  if (!in.nuclides.empty())
    for (const Nuclide* n : chosen) names.push_back(n->name);
  for (const Nuclide* n : chosen) {
    NuclideActivity a = evaluateNuclide(*n, in, run.reference, names, run.messages);
    if (!a.evaluated) run.messages.push_back(n->name + ": " + a.why);
    run.ok = run.ok || a.evaluated;
    run.nuclides.push_back(std::move(a));
  }
  if (!run.ok) run.why = chosen.empty() ? "nincs nuklid, amelynek vonala a hatásfokgörbe tartományába esik"
                                        : "egyik nuklid aktivitása sem számolható";
  return run;
}

}  // namespace spk
