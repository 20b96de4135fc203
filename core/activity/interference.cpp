#include "core/activity/interference.h"

#include <algorithm>
#include <cmath>

#include "core/peaksearch/multiplet_fit.h"
#include "core/text/format.h"

namespace spk {

namespace {

double sq(double v) { return v * v; }

constexpr double kFwhmPerSigma = 2.3548200450309493;

// d ln eps / d a: the powers of ln(E / e0).
std::vector<double> curveGradient(const EfficiencyCurve& c, double energyKeV) {
  std::vector<double> g;
  const double x = std::log(energyKeV / c.e0);
  double xi = 1;
  for (std::size_t k = 0; k < c.a.size(); ++k, xi *= x) g.push_back(xi);
  return g;
}

double curveCov(const EfficiencyCurve& c, const std::vector<double>& gi, const std::vector<double>& gj) {
  double v = 0;
  for (std::size_t a = 0; a < gi.size(); ++a)
    for (std::size_t b = 0; b < gj.size(); ++b) v += gi[a] * c.cov[a][b] * gj[b];
  return v;
}

std::string joinNames(const std::vector<std::string>& names, const char* sep) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) s += (i ? sep : "") + names[i];
  return s;
}

}  // namespace

InterfererRule interfererRuleFor(const std::string& nuclide) {
  InterfererRule r;
  r.nuclide = nuclide;
  if (nuclide == "Ra-226") {
    r.from = {"Pb-214", "Bi-214"};
    r.basis = "a Pb-214 és a Bi-214 vonalaiból, szekuláris egyensúlyt feltételezve";
  } else if (nuclide == "U-235") {
    r.from = {"Pa-234m"};
    r.ratio = kNaturalU235PerU238;
    r.ratioRelUnc = kNaturalU235PerU238RelUnc;
    r.basis = "a Pa-234m 1001 keV vonalából, a természetes U-235/U-238 aktivitásaránnyal (" +
              generalFormat(kNaturalU235PerU238) + ")";
  } else {
    r.from = {nuclide};
    r.basis = "a(z) " + nuclide + " zavarmentes vonalaiból";
  }
  return r;
}

InterfererCounts interfererCounts(const InterfererRule& rule, const PeakLine& bLine, const ActivityRunInput& in,
                                  const std::vector<double>& neighbours) {
  InterfererCounts out;
  const int channels = static_cast<int>(in.sample.counts.size()) - 1;
  const double t = in.times.liveTime;
  // Each line k: a_k = (N_k / t - r_b,k) / (eps_k P_k), B's (or the stand-in's)
  // activity during the counting.
  std::vector<double> energies, values, countVar, yieldRel2;
  std::vector<double> absentVar;  // lines in range that the data do not show
  for (const std::string& name : rule.from) {
    const Nuclide* src = in.library->find(name);
    if (!src) continue;
    for (const PeakLine& pl : peakLinesOf(*src, in.sample.cal)) {
      // A line some other nuclide shares cannot estimate anything; nor can
      // one in the annihilation peak, which no library entry carries (every
      // positron emitter and pair production feed it: Tl-208's 510.8 keV).
      if (!pl.near.empty()) continue;
      if (std::fabs(pl.energyKeV - kAnnihilationKeV) <= kFwhmPerSigma * in.sample.cal.sigmaAt(pl.energyKeV)) continue;
      if (!(pl.energyKeV >= in.energyMin && pl.energyKeV <= in.energyMax)) continue;
      const double c = in.sample.cal.channelOf(pl.energyKeV);
      if (!(c >= 1 && c <= channels)) continue;
      const LinePeak peak = fitLinePeak(in.sample.view(), in.sample.cal, pl.energyKeV, neighbours);
      if (!peak.ok) continue;
      double bgRate = 0, bgRateUnc = 0;
      if (in.background) {
        const BackgroundRate bg = backgroundRateAt(*in.background, pl.energyKeV, neighbours);
        if (!bg.ok) continue;
        bgRate = bg.rate;
        bgRateUnc = bg.rateUnc;
      }
      const double ep = sampleEfficiency(in, pl.energyKeV) * pl.emission;
      if (!std::isfinite(ep)) continue;
      const double value = (peak.area / t - bgRate) / ep;
      const double var = (sq(peak.areaUnc / t) + sq(bgRateUnc)) / sq(ep);
      // Only a line that is there: an absent line's fixed-shape area, scaled
      // up by a weak line's small emission probability, would put noise (or a
      // neighbour's tail) into the shared peak.
      const bool detected = peak.found && value > in.kAlpha * std::sqrt(var);
      if (!detected) {
        absentVar.push_back(var);
        continue;
      }
      energies.push_back(pl.energyKeV);
      values.push_back(value);
      countVar.push_back(var);
      yieldRel2.push_back(sq(pl.emissionUnc / pl.emission));
    }
  }
  // Only a partner judged by its own lines: where it stands in for another
  // (Ra-226 through its daughters, U-235 through U-238) the stand-in's absence
  // says nothing sure of the partner (radon escapes an unsealed sample).
  const bool ownLines = rule.from.size() == 1 && rule.from[0] == rule.nuclide && rule.ratio == 1;
  if (energies.empty() && !absentVar.empty() && ownLines) {
    // Its clean lines are in range and none is detected: the partner is not
    // there to the data's knowledge. Nothing is subtracted, but what it could
    // hide (the most precise of its lines, in counts of the shared peak) goes
    // into the uncertainty, so a sample without the partner (potassium
    // without thorium) still gets its line. Where that is not small beside
    // the shared peak's own uncertainty, the caller leaves the line unused.
    const double best = *std::min_element(absentVar.begin(), absentVar.end());
    const double k = sampleEfficiency(in, bLine.energyKeV) * bLine.emission * t * rule.ratio;
    out.counts = 0;
    out.countsVar = sq(k) * best;
    out.absent = true;
    out.basis = rule.basis + ": egyik vonala sem kimutatható, járuléka nullának véve";
    out.ok = std::isfinite(out.countsVar);
    if (!out.ok) out.why = "a becslés nem véges";
    return out;
  }
  if (energies.empty()) {
    out.why = "a becsléséhez (" + joinNames(rule.from, ", ") +
              ") nincs zavarmentes, kimutatott vonal a hatásfokgörbe tartományában";
    return out;
  }
  const std::size_t n = energies.size();
  std::vector<std::vector<double>> g(n);
  for (std::size_t i = 0; i < n; ++i) g[i] = curveGradient(in.curve, energies[i]);
  std::vector<std::vector<double>> rel(n, std::vector<double>(n, 0));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) rel[i][j] = curveCov(in.curve, g[i], g[j]) + (i == j ? yieldRel2[i] : 0);
  const CorrelatedMean m = correlatedMean(values, countVar, rel);
  if (!m.ok) {
    out.why = "a becslés vonalainak kovarianciamátrixa nem invertálható";
    return out;
  }
  const double a = m.mean;
  const double k = sampleEfficiency(in, bLine.energyKeV) * bLine.emission * t * rule.ratio;
  out.counts = k * a;
  // Counting and emission probabilities of the lines, independent.
  double indep = 0;
  for (std::size_t i = 0; i < n; ++i) indep += sq(m.weights[i]) * (countVar[i] + sq(a) * yieldRel2[i]);
  // Lines that scatter more than their uncertainties say widen it, as in the chain.
  if (n >= 2) indep *= std::max(1.0, m.chiSquare / static_cast<double>(n - 1));
  // The curve: var(ln eps_B - sum w_k ln eps_k).
  const std::vector<double> gb = curveGradient(in.curve, bLine.energyKeV);
  double lnRatioVar = curveCov(in.curve, gb, gb);
  for (std::size_t i = 0; i < n; ++i) {
    lnRatioVar -= 2 * m.weights[i] * curveCov(in.curve, gb, g[i]);
    for (std::size_t j = 0; j < n; ++j) lnRatioVar += m.weights[i] * m.weights[j] * curveCov(in.curve, g[i], g[j]);
  }
  out.countsVar = sq(k) * (indep + sq(a) * std::max(0.0, lnRatioVar)) +
                  sq(out.counts) * (sq(bLine.emissionUnc / bLine.emission) + sq(rule.ratioRelUnc));
  std::vector<std::string> used;
  for (double e : energies) used.push_back(generalFormat(e));
  out.basis = rule.basis + ": " + joinNames(used, ", ") + " keV";
  out.ok = std::isfinite(out.counts) && std::isfinite(out.countsVar);
  if (!out.ok) out.why = "a becslés nem véges";
  return out;
}

SharedPeakArea sharedPeakArea(const MeasuredSpectrum& s, const std::vector<double>& lineEnergies,
                              const std::vector<double>& neighbours) {
  SharedPeakArea out;
  const Calibration& cal = s.cal;
  const int channels = static_cast<int>(s.counts.size()) - 1;
  if (lineEnergies.empty() || channels < 1) return out;
  std::vector<double> cs;
  double sigma = 0;  // channels, the widest line's
  for (double e : lineEnergies) {
    const double c = cal.channelOf(e);
    const double slope = cal.slopeAt(c);
    if (!(c >= 1 && c <= channels) || !(slope > 0)) return out;
    cs.push_back(c);
    sigma = std::max(sigma, cal.sigmaAt(e) / slope);
  }
  if (!(sigma > 0) || !std::isfinite(sigma)) return out;
  const double first = *std::min_element(cs.begin(), cs.end()), last = *std::max_element(cs.begin(), cs.end());
  double lo = first - 6 * sigma, hi = last + 6 * sigma;
  for (double e : neighbours) {
    const double c = cal.channelOf(e);
    bool own = false;
    for (double x : cs) own = own || std::fabs(c - x) <= kFwhmPerSigma * sigma / 2;
    if (own) continue;
    if (c < first) lo = std::max(lo, std::min(c + 3 * sigma, first - 3 * sigma));
    if (c > last) hi = std::min(hi, std::max(c - 3 * sigma, last + 3 * sigma));
  }
  MultipletInput in;
  in.counts = std::span<const std::int32_t>(s.counts.data(), s.counts.size());
  in.firstChannel = 0;
  in.lo = std::max(1, static_cast<int>(std::floor(lo)));
  in.hi = std::min(channels, static_cast<int>(std::ceil(hi)));
  in.centroids = cs;
  in.width = WidthFunction::fromCalibration(cal);
  const MultipletResult r = fitMultiplet(in);
  if (!r.converged || !std::isfinite(r.totalAreaUnc)) return out;
  for (const MultipletPeak& p : r.peaks) out.area += p.area;
  out.areaUnc = r.totalAreaUnc;
  out.ok = std::isfinite(out.area);
  return out;
}

}  // namespace spk
