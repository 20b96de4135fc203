// The job report's data: each spectrum and line of a JobResult with its
// characteristic limits, uncertainty budget, nuclide concentrations and the
// fit window's picture of every fit.
#include "core/report/report.h"
#include "core/report/report_words.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/fit/fit_plot.h"
#include "core/plot/svg.h"
#include "core/session/session.h"

namespace spk {

double normalQuantile(double p) {
  if (!(p > 0 && p <= 0.5)) return std::numeric_limits<double>::quiet_NaN();
  // Solve Q(k) = p, Q(k) = erfc(k/sqrt 2)/2 the upper tail, by Newton's method
  // from a start inside the tail; Q is convex there, so the steps never
  // overshoot and a few dozen suffice down to p = 1e-300.
  const double sqrt2 = std::sqrt(2.0), sqrt2pi = std::sqrt(2 * 3.14159265358979323846);
  double k = 0;
  for (int i = 0; i < 200; ++i) {
    const double q = 0.5 * std::erfc(k / sqrt2);
    const double density = std::exp(-0.5 * k * k) / sqrt2pi;
    if (!(density > 0)) break;
    const double step = (q - p) / density;
    k += step;
    if (std::fabs(step) <= 1e-15 * std::max(1.0, std::fabs(k))) break;
  }
  return k;
}

double Estimate::variance() const {
  double v = independentVar;
  for (double c : common) v += c * c;
  return v;
}

double Estimate::commonRel2() const {
  return commonRel[Curve] * commonRel[Curve] + commonRel[Decay] * commonRel[Decay];
}

Estimate combine(const std::vector<EstimateTerm>& terms) {
  // Y = sum c_i y_i. Independent parts add as c_i^2 u_i^2, common ones as
  // sum c_i s_i. For a true value Y~ each y~_i = g_i Y~, so
  //   u~^2(Y~) = sum c_i^2 (a0_i + a1_i g_i Y~ + a2_i g_i^2 Y~^2).
  Estimate e;
  for (const EstimateTerm& t : terms) {
    e.value += t.c * t.e->value;
    e.independentVar += t.c * t.c * t.e->independentVar;
    for (std::size_t k = 0; k < e.common.size(); ++k) {
      e.common[k] += t.c * t.e->common[k];
      // At a true value Y~ the term's own is g Y~, so its common part there
      // is c g Y~ times its relative figure.
      e.commonRel[k] += t.c * t.g * t.e->commonRel[k];
    }
    e.tilde.a0 += t.c * t.c * t.e->tilde.a0;
    e.tilde.a1 += t.c * t.c * t.g * t.e->tilde.a1;
    e.tilde.a2 += t.c * t.c * t.g * t.g * t.e->tilde.a2;
  }
  return e;
}

double identificationTolerance(double calibrationUnc, double centroidUncKeV, double sigmaKeV) {
  const double fwhm = 2 * std::sqrt(2 * std::log(2.0)) * std::fabs(sigmaKeV);
  const double statistical = kIdentificationK * std::hypot(calibrationUnc, centroidUncKeV);
  return std::max(statistical, fwhm / 2);
}

double ReportLine::netRate(double liveTime) const {
  return converged ? netArea / liveTime : 0.0;
}

double ReportLine::netRateUnc(double liveTime) const {
  return (converged ? netAreaUnc : std::sqrt(std::max(continuum, 0.0))) / liveTime;
}

bool ReportSpectrum::hasBudget() const {
  return budget.efficiency > 0 || budget.yield > 0 || budget.mass > 0 || budget.time > 0;
}

BuildingIndex buildingIndex(const Estimate& ra, const Estimate& th, const Estimate& k,
                            double commonRel2, double kAlpha, double kBeta) {
  BuildingIndex b;
  for (const Estimate* e : {&ra, &th, &k}) {
    if (!std::isfinite(e->value) || !std::isfinite(e->variance())) {
      b.why = "a concentration is not a number";
      return b;
    }
  }
  // Reference levels 300, 200 and 3000 Bq/kg of the index; 370 Bq/kg of
  // Ra-226 equal 259 of Th-232 and 4810 of K-40 in the radium equivalent
  // (370/259 = 1.43, 370/4810 = 0.077).
  auto weighted = [&](const std::array<double, 3>& c, double* value, double* unc,
                      CharacteristicLimits* limits) {
    const std::array<const Estimate*, 3> n{&ra, &th, &k};
    // A true value made of the nuclides in the measured proportions, or in
    // equal parts when one of them is not positive: nuclide i then holds
    // f_i Y~ / c_i of it.
    std::array<double, 3> f{1.0 / 3, 1.0 / 3, 1.0 / 3};
    const double total = c[0] * ra.value + c[1] * th.value + c[2] * k.value;
    if (ra.value > 0 && th.value > 0 && k.value > 0)
      for (std::size_t i = 0; i < 3; ++i) f[i] = c[i] * n[i]->value / total;
    std::vector<EstimateTerm> terms;
    for (std::size_t i = 0; i < 3; ++i) terms.push_back({c[i], f[i] / c[i], n[i]});
    Estimate e = combine(terms);
    *value = e.value;
    *unc = std::sqrt(e.variance());
    e.tilde.a2 += commonRel2 + e.commonRel2();
    *limits = limitsOf(e.value, *unc, e.tilde, kAlpha, kBeta);
  };
  weighted({1.0 / 300, 1.0 / 200, 1.0 / 3000}, &b.index, &b.indexUnc, &b.indexLimits);
  weighted({1.0, 1.43, 0.077}, &b.raEq, &b.raEqUnc, &b.raEqLimits);
  b.valid = true;
  return b;
}

BuildingIndex buildingIndex(double cRa, double uRa, double cTh, double uTh, double cK, double uK) {
  auto independent = [](double c, double u) {
    Estimate e;
    e.value = c;
    e.independentVar = u * u;
    return e;
  };
  BuildingIndex b =
      buildingIndex(independent(cRa, uRa), independent(cTh, uTh), independent(cK, uK));
  // Bare concentrations carry no uncertainty function to take limits from.
  b.indexLimits = b.raEqLimits = CharacteristicLimits{};
  b.indexLimits.why = b.raEqLimits.why = "no uncertainty function";
  return b;
}

namespace {

std::string calibrationHow(const JobSpectrumResult& sp) {
  // In the report's language (the scope of buildReport).
  static const char* const kModes[] = {"", "thorium-potassium", "uranium-thorium",
                                       "uranium-thorium-potassium", "potassium and 511 keV",
                                       "europium-152"};
  const bool byMode = sp.mode >= 1 && sp.mode <= 5;
  if (sp.calibrated)
    return reportWord("fitted from natural lines (mode ") + std::to_string(sp.mode) + ", " +
           reportWord(kModes[sp.mode]) + ")";
  std::string how = reportWord(sp.calibrationGiven ? "given in the job (\"kalabc\")" : "kept from before");
  if (byMode)
    how += reportWord("; the calibration by mode ") + std::to_string(sp.mode) + reportWord(" was not made");
  return how;
}

// Which of the index's nuclides a name means: 0 Ra-226, 1 Th-232, 2 K-40, -1 none.
int indexNuclide(const std::string& name) {
  std::string n;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (n == "ra226") return 0;
  if (n == "th232") return 1;
  if (n == "k40") return 2;
  return -1;
}

// Draws fits with the fit inspection window's own code, in a scratch session
// that holds only the counts of the window being drawn.
class FitPictures {
 public:
  explicit FitPictures(ReportLanguage language) : s_(nullptr) {
    // The axes' words in the report's language.
    s_.langIndex = static_cast<std::int16_t>(reportPictureLanguage(language));
    s_.spectrumCounts.assign(kMaxChannel + 1, 0);
    // About the fit window's plot on a screen: printed 8 cm wide, its
    // labels stay readable.
    s_.dialog1Axes.frame.width = 520;
    s_.dialog1Axes.frame.height = 330;
  }

  std::string draw(const JobSpectrumResult& sp, const JobLineResult& l, const std::string& id) {
    if (l.counts.empty() || l.fitLo < 0 || l.fitHi > kMaxChannel) return {};
    s_.aa = sp.aa;
    s_.bb = sp.bb;
    s_.cc = sp.cc;
    for (std::size_t k = 1; k <= 5; ++k) s_.fitPar[k] = l.fitPar[k];
    for (std::size_t i = 0; i < l.counts.size(); ++i)
      s_.spectrumCounts[static_cast<std::size_t>(l.fitLo) + i] = l.counts[i];
    dialog1::rajzpic1(s_, l.fitLo, l.fitHi, 1.0, s_.spectrumCounts.data());
    for (std::size_t i = 0; i < l.counts.size(); ++i)
      s_.spectrumCounts[static_cast<std::size_t>(l.fitLo) + i] = 0;
    SvgOptions o;
    o.clipId = id;
    std::string svg = dialog1Svg(s_, o);
    // Inside HTML the picture needs no XML declaration.
    if (svg.rfind("<?xml", 0) == 0) svg.erase(0, svg.find('\n') + 1);
    return svg;
  }

 private:
  Session s_;
};

// useMultiplet: the line's multiplet component stands in for the one-peak
// fit (a sample's line only: a background's rate is the one the result files
// subtracted, from its one-peak fit).
ReportLine lineOf(const JobSpectrumResult& sp, const JobLineResult& l, const ReportOptions& o,
                  bool useMultiplet) {
  ReportLine r;
  r.line = l.line;
  r.energy = l.energy;
  r.fitted = l.fitted;
  if (!l.fitted) return r;
  r.channel = l.channel;
  r.centroidUnc = l.centroidUnc;
  r.fittedEnergy = l.fittedEnergy;
  r.sigmaKeV = l.sigmaKeV;
  r.netArea = l.netArea;
  r.netAreaUnc = l.netAreaErr;
  r.areaUnc = l.areaUnc;
  r.continuum = l.continuum;
  r.efficiency = l.efficiency;
  r.yield = l.yield;
  r.bkgRate = l.bkgRate;
  r.bkgRateUnc = l.bkgRateErr;
  r.activity = l.activity;
  r.activityUnc = l.activityErr;
  r.converged = l.converged;
  r.curveRelUnc = l.curveRelUnc;
  r.coincidence = l.coincidence;
  r.coincidenceUnc = l.coincidenceUnc;
  r.coincidenceNote = l.coincidenceNote;
  r.selfAttenuation = l.selfAttenuation;
  r.decayCorrection = l.decayCorrection;
  r.decayCorrectionUnc = l.decayCorrectionUnc;
  r.decayNuclide = l.decayNuclide;
  if (sp.background) return r;
  if (useMultiplet && l.multiplet) {
    const JobMultiplet& m = *l.multiplet;
    r.multiplet = true;
    r.multipletPeaks = m.peaks;
    r.multipletLo = m.lo;
    r.multipletHi = m.hi;
    r.singleArea = l.netArea;
    r.singleAreaUnc = l.netAreaErr;
    r.converged = true;
    r.channel = m.centroid;
    r.centroidUnc = m.centroidUnc;
    r.fittedEnergy = sp.bb + sp.aa * m.centroid + sp.cc * (m.centroid * m.centroid);
    r.sigmaKeV = m.sigma * std::fabs(sp.aa + 2 * sp.cc * m.centroid);
    r.netArea = m.area;
    r.netAreaUnc = m.areaUnc;
    r.areaUnc = m.areaUnc;
    r.continuum = m.continuum;
    // As the result files would give it from this area (the limits below
    // replace it when they can be taken).
    JobLineResult a;
    a.netArea = static_cast<float>(m.area);
    a.netAreaErr = static_cast<float>(m.areaUnc);
    a.bkgRate = l.bkgRate;
    a.bkgRateErr = l.bkgRateErr;
    a.efficiency = l.efficiency;
    a.yield = l.yield;
    a.decayCorrection = l.decayCorrection;
    evaluateActivity(a, sp.t, sp.m);
    r.activity = a.activity;
    r.activityUnc = a.activityErr;
  }

  // Characteristic limits of the specific activity (ISO 11929-1:2019, see
  // core/analysis/limits.h): the continuum under the peak is the fitted
  // background line over the net-area region; the background spectrum's
  // rate of the line carries the uncertainty of its own net area.
  LineActivityInput in;
  in.netCounts = r.netArea;
  in.continuumCounts = r.continuum;
  in.liveTime = sp.t;
  in.backgroundRate = std::max(0.0f, l.bkgRate);
  in.backgroundTime = l.bkgTime;
  in.backgroundRateVar = l.bkgRate != 0 ? l.bkgRateErr * l.bkgRateErr : 0;
  // The decay correction K multiplies every activity: it enters as the
  // efficiency eps / K, so that the limits and the budget take it along.
  in.efficiency = l.efficiency / l.decayCorrection;
  in.yield = l.yield;
  in.mass = sp.m / 1000;  // grams to kg: limits in Bq/kg
  const double urelDecay = l.decayCorrectionUnc / l.decayCorrection;
  in.urelEfficiency = l.curveRelUnc > 0 || urelDecay > 0
                          ? std::sqrt(sp.budget.efficiency * sp.budget.efficiency +
                                      l.curveRelUnc * l.curveRelUnc + urelDecay * urelDecay)
                          : sp.budget.efficiency;
  in.urelYield = sp.budget.yield;
  in.urelMass = sp.budget.mass;
  r.limits = lineActivityLimits(in, o.kAlpha, o.kBeta);
  if (!r.limits.valid) return r;
  // A background line whose net area came out negative has a negative rate;
  // the result files subtract it as it is, and so does the estimate here.
  // The limits take it as 0 (a rate is never below 0), which can only lower
  // the decision threshold by the tiny variance it would add.
  if (l.bkgRate < 0) {
    const double w = 1 / (in.efficiency * in.yield * in.mass);
    r.limits.value = w * (r.netArea / sp.t - l.bkgRate);
  }
  r.activity = r.limits.value;

  // The budget: y = w (n_n/t - r_0), w = 1/(eps p m). Each input's variance
  // contribution (sensitivity times its uncertainty, squared); they add up
  // to the combined variance, the inputs taken as independent.
  const NetRateInput n = netRateOf(in);
  const double w = n.w, t = sp.t, y = r.limits.value;
  const double gross = std::max(n.grossCounts, 0.0);
  r.budget = {
      {"counting", w * w * (gross + n.subtractedVar) / (t * t), 0},
      {"background", w * w * n.rate0Var, 0},
      {"efficiency", std::pow(y * sp.budget.efficiency, 2), 0},
      {"yield", std::pow(y * sp.budget.yield, 2), 0},
      {"mass", std::pow(y * sp.budget.mass, 2), 0},
      // dy/dt = -w n_n/t^2, u(t) = urel(t) t.
      {"time", std::pow(w * r.netArea / t * sp.budget.time, 2), 0},
  };
  if (sp.efficiencyFile >= 0) r.budget.push_back({"efficiency curve", std::pow(y * l.curveRelUnc, 2), 0});
  if (sp.decayCorrected) r.budget.push_back({"half-life", std::pow(y * urelDecay, 2), 0});
  double total = 0;
  for (const BudgetShare& b : r.budget) total += b.variance;
  for (BudgetShare& b : r.budget) b.share = total > 0 ? b.variance / total : 0;
  r.activityUnc = std::sqrt(total);

  // The same split by what the spectrum's other lines share.
  Estimate& e = r.estimate;
  e.value = y;
  e.independentVar = r.budget[0].variance + r.budget[1].variance + r.budget[3].variance;
  e.common[Estimate::Efficiency] = y * sp.budget.efficiency;
  e.common[Estimate::Mass] = y * sp.budget.mass;
  e.common[Estimate::Time] = w * r.netArea / t * sp.budget.time;
  e.common[Estimate::Curve] = y * l.curveRelUnc;
  e.common[Estimate::Decay] = y * urelDecay;
  e.commonRel[Estimate::Curve] = l.curveRelUnc;
  e.commonRel[Estimate::Decay] = urelDecay;
  e.tilde = uncertaintyFunctionOf(n);
  e.tilde.a2 = sp.budget.yield * sp.budget.yield;
  return r;
}

// The calibration's standard uncertainty near the lines (keV), from the
// natural lines found in the spectrum: each line's energy error under the
// calibration and its centroid's uncertainty, as a root mean square.
double calibrationUncertainty(const JobSpectrumResult& sp, int* used) {
  double sum = 0;
  int n = 0;
  for (const NaturalLine& nl : sp.naturalLines) {
    if (!nl.found) continue;
    const double slope = sp.aa + 2 * sp.cc * nl.centroid;
    const double error = nl.fittedEnergy - nl.energy, u = nl.centroidUnc * slope;
    if (!std::isfinite(error) || !std::isfinite(u)) continue;
    sum += error * error + u * u;
    ++n;
  }
  *used = n;
  return n > 0 ? std::sqrt(sum / n) : 0.0;
}

// A converged fit whose peak lies farther from the line than the tolerance
// is another peak.
void judgeIdentity(ReportLine& r, const JobSpectrumResult& sp, double calibrationUnc) {
  if (!r.fitted || !r.converged) return;
  const double slope = std::fabs(sp.aa + 2 * sp.cc * r.channel);
  r.energyTolerance = identificationTolerance(calibrationUnc, r.centroidUnc * slope, r.sigmaKeV);
  r.identified = std::fabs(r.fittedEnergy - r.energy) <= r.energyTolerance;
}

void addNuclides(ReportSpectrum& rs, const std::vector<JobNuclide>& nuclides,
                 const ReportOptions& o) {
  const double commonRel2 =
      rs.budget.efficiency * rs.budget.efficiency + rs.budget.mass * rs.budget.mass;
  std::array<const ReportNuclide*, 3> forIndex{};
  for (const JobNuclide& n : nuclides) {
    ReportNuclide rn;
    rn.name = n.name;
    rn.lines = n.lines;
    // Weights from the independent parts: the common part is the same for
    // every line and carried whole by the mean.
    std::vector<const ReportLine*> used;
    double sumW = 0;
    for (int k : n.lines) {
      for (const ReportLine& l : rs.lines) {
        if (l.line != k || !l.fitted) continue;
        if (!l.identified) {
          rn.notIdentified.emplace_back(l.line, l.fittedEnergy);
          continue;
        }
        const Estimate& e = l.estimate;
        if (!(e.independentVar > 0) || !std::isfinite(e.independentVar) ||
            !std::isfinite(e.value) || !l.limits.valid)
          continue;
        sumW += 1 / e.independentVar;
        used.push_back(&l);
      }
    }
    rn.used = static_cast<int>(used.size());
    if (sumW > 0) {
      std::vector<EstimateTerm> terms;
      for (const ReportLine* l : used)
        terms.push_back({1 / l->estimate.independentVar / sumW, 1.0, &l->estimate});
      rn.estimate = combine(terms);
      rn.valid = true;
      rn.activity = rn.estimate.value;
      rn.activityUnc = std::sqrt(rn.estimate.variance());
      UncertaintyFunction f = rn.estimate.tilde;
      f.a2 += commonRel2 + rn.estimate.commonRel2();
      rn.limits = limitsOf(rn.activity, rn.activityUnc, f, o.kAlpha, o.kBeta);
    }
    rs.nuclides.push_back(rn);
  }
  for (const ReportNuclide& rn : rs.nuclides) {
    const int k = indexNuclide(rn.name);
    if (k >= 0 && !forIndex[static_cast<std::size_t>(k)])
      forIndex[static_cast<std::size_t>(k)] = &rn;
  }
  if (!forIndex[0] || !forIndex[1] || !forIndex[2]) return;
  rs.hasBuilding = true;
  for (const ReportNuclide* n : forIndex) {
    if (!n->valid) {
      rs.building.why = n->name + " has no identified line with a result";
      return;
    }
  }
  rs.building = buildingIndex(forIndex[0]->estimate, forIndex[1]->estimate,
                              forIndex[2]->estimate, commonRel2, o.kAlpha, o.kBeta);
}

}  // namespace

JobReport buildReport(const JobResult& result, const ReportOptions& options) {
  const ReportLanguageScope language(options.language);
  JobReport rep;
  rep.jobPath = result.jobPath;
  rep.options = options;
  rep.efficiencyFiles = result.efficiencyFiles;
  switch (result.end) {
    case JobResult::End::Completed: rep.outcome = "completed"; break;
    case JobResult::End::Cancelled: rep.outcome = "cancelled"; break;
    case JobResult::End::Failed: rep.outcome = reportWord("stopped: ") + result.error; break;
  }
  FitPictures pictures(options.language);
  int index = 0;
  for (const JobSpectrumResult& sp : result.spectra) {
    ++index;
    ReportSpectrum rs;
    rs.file = sp.file;
    rs.keyword = sp.keyword;
    rs.background = sp.background;
    rs.liveTime = sp.t;
    rs.massGrams = sp.m;
    rs.aa = sp.aa;
    rs.bb = sp.bb;
    rs.cc = sp.cc;
    rs.mode = sp.mode;
    rs.calibrationHow = calibrationHow(sp);
    rs.budget = sp.budget;
    if (sp.efficiencyFile >= 0 &&
        static_cast<std::size_t>(sp.efficiencyFile) < result.efficiencyFiles.size()) {
      rs.hasCurve = true;
      rs.curve = result.efficiencyFiles[static_cast<std::size_t>(sp.efficiencyFile)];
    }
    rs.decayCorrected = sp.decayCorrected;
    rs.referenceTime = sp.referenceTime;
    rs.startTime = sp.startTime;
    rs.startZone = sp.startZone;
    rs.calibrationUnc = calibrationUncertainty(sp, &rs.calibrationLines);
    for (const JobLineResult& l : sp.lines) {
      // A multiplet's component is the line when it is identified as the
      // line; otherwise the line is judged on its one-peak fit as before.
      ReportLine rl = lineOf(sp, l, options, true);
      judgeIdentity(rl, sp, rs.calibrationUnc);
      if (rl.multiplet && !rl.identified) {
        rl = lineOf(sp, l, options, false);
        judgeIdentity(rl, sp, rs.calibrationUnc);
      }
      if (l.fitted)
        rl.svg = pictures.draw(sp, l, "fit-s" + std::to_string(index) + "-l" + std::to_string(l.line));
      rs.lines.push_back(std::move(rl));
      const bool known = std::any_of(rep.columns.begin(), rep.columns.end(),
                                     [&](const auto& c) { return c.first == l.line; });
      if (!known) rep.columns.emplace_back(l.line, l.energy);
    }
    if (!sp.background) addNuclides(rs, result.nuclides, options);
    rep.spectra.push_back(std::move(rs));
  }
  std::sort(rep.columns.begin(), rep.columns.end());
  addDrift(rep, result);
  return rep;
}

namespace {
// A nuclide's name as part of a key: letters, digits and single hyphens, so
// that a key never holds a blank, an "=" or the "--" that ends the comment.
std::string keyPart(const std::string& name) {
  std::string k;
  for (char c : name) {
    const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (word) k += c;
    else if (!k.empty() && k.back() != '-') k += '-';
  }
  while (!k.empty() && k.back() == '-') k.pop_back();
  return k.empty() ? "x" : k;
}
}  // namespace

std::vector<std::pair<std::string, double>> JobReport::numbers() const {
  std::vector<std::pair<std::string, double>> out;
  out.emplace_back("alpha", options.alpha);
  out.emplace_back("beta", options.beta);
  out.emplace_back("kAlpha", options.kAlpha);
  out.emplace_back("kBeta", options.kBeta);
  int si = 0;
  for (const ReportSpectrum& s : spectra) {
    const std::string sk = "s" + std::to_string(++si) + ".";
    out.emplace_back(sk + "liveTime", s.liveTime);
    out.emplace_back(sk + "mass", s.massGrams);
    out.emplace_back(sk + "aa", s.aa);
    out.emplace_back(sk + "bb", s.bb);
    out.emplace_back(sk + "cc", s.cc);
    out.emplace_back(sk + "calibrationUnc", s.calibrationUnc);
    for (const ReportLine& l : s.lines) {
      if (!l.fitted) continue;
      const std::string lk = sk + "l" + std::to_string(l.line) + ".";
      out.emplace_back(lk + "centroid", l.channel);
      out.emplace_back(lk + "centroidUnc", l.centroidUnc);
      out.emplace_back(lk + "energy", l.fittedEnergy);
      out.emplace_back(lk + "sigmaKeV", l.sigmaKeV);
      out.emplace_back(lk + "netArea", l.netArea);
      out.emplace_back(lk + "netAreaUnc", l.netAreaUnc);
      out.emplace_back(lk + "continuum", l.continuum);
      if (l.multiplet) {
        out.emplace_back(lk + "multipletPeaks", l.multipletPeaks);
        out.emplace_back(lk + "singleNetArea", l.singleArea);
        out.emplace_back(lk + "singleNetAreaUnc", l.singleAreaUnc);
      }
      if (s.background) {
        out.emplace_back(lk + "netRate", l.netRate(s.liveTime));
        out.emplace_back(lk + "netRateUnc", l.netRateUnc(s.liveTime));
        continue;
      }
      if (s.hasCurve) out.emplace_back(lk + "efficiencyCurveRelUnc", l.curveRelUnc);
      if (l.selfAttenuation) out.emplace_back(lk + "selfAttenuation", *l.selfAttenuation);
      if (l.coincidence) {
        out.emplace_back(lk + "coincidence", *l.coincidence);
        out.emplace_back(lk + "coincidenceUnc", l.coincidenceUnc);
      }
      if (s.decayCorrected) {
        out.emplace_back(lk + "decayCorrection", l.decayCorrection);
        out.emplace_back(lk + "decayCorrectionUnc", l.decayCorrectionUnc);
      }
      if (l.converged) {
        out.emplace_back(lk + "identified", l.identified ? 1 : 0);
        out.emplace_back(lk + "energyTolerance", l.energyTolerance);
      }
      if (!l.identified) continue;
      out.emplace_back(lk + "activity", l.activity);
      out.emplace_back(lk + "activityUnc", l.activityUnc);
      if (l.limits.valid) {
        out.emplace_back(lk + "decisionThreshold", l.limits.decisionThreshold);
        if (l.limits.detectionLimitExists)
          out.emplace_back(lk + "detectionLimit", l.limits.detectionLimit);
      }
    }
    auto limits = [&out](const std::string& key, const CharacteristicLimits& c) {
      if (!c.valid) return;
      out.emplace_back(key + "DecisionThreshold", c.decisionThreshold);
      if (c.detectionLimitExists) out.emplace_back(key + "DetectionLimit", c.detectionLimit);
    };
    for (const ReportNuclide& n : s.nuclides) {
      if (!n.valid) continue;
      const std::string nk = sk + "nuclide." + keyPart(n.name) + ".";
      out.emplace_back(nk + "activity", n.activity);
      out.emplace_back(nk + "activityUnc", n.activityUnc);
      limits(nk + "activity", n.limits);
    }
    if (s.hasBuilding && s.building.valid) {
      out.emplace_back(sk + "index", s.building.index);
      out.emplace_back(sk + "indexUnc", s.building.indexUnc);
      limits(sk + "index", s.building.indexLimits);
      out.emplace_back(sk + "raEq", s.building.raEq);
      out.emplace_back(sk + "raEqUnc", s.building.raEqUnc);
      limits(sk + "raEq", s.building.raEqLimits);
    }
  }
  appendDriftNumbers(*this, out);
  return out;
}

}  // namespace spk
