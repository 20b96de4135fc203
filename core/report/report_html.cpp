// The job report as one HTML page: inline CSS and SVG only (no script, no
// file or address outside it), laid out for A4 paper, one section function
// per part of the page.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/plot/svg.h"
#include "core/report/report.h"
#include "core/report/report_check.h"
#include "core/report/report_page.h"
#include "core/report/report_words.h"
#include "core/session/files.h"

namespace spk {

namespace {

std::string esc(const std::string& s) { return xmlText(s); }

// A word or sentence of the page in the report's language.
std::string T(const std::string& english) { return reportWord(english); }

// Numbers are written without the C library's locale (a window program runs
// under the user's, whose decimal mark may be a comma): 'g' as %g, 'f' as %f.
// A negative number takes the minus sign, not the hyphen.
std::string fmt(char style, int precision, double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "–" : (v > 0 ? "∞" : "−∞");
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v,
                               style == 'f' ? std::chars_format::fixed : std::chars_format::general,
                               precision);
  std::string t(buf, r.ptr);
  if (!t.empty() && t[0] == '-') {
    // A value that rounds to zero has no sign ("0.00", not "−0.00").
    const bool zero = t.find_first_of("123456789") == std::string::npos;
    t = zero ? t.substr(1) : "−" + t.substr(1);
  }
  return t;
}
std::string fmtG(double v) { return fmt('g', 6, v); }

// A value for reading: four significant figures, as the uncertainties are
// given with two to three.
std::string num(double v) {
  return std::fabs(v) >= 1000 && std::fabs(v) < 1e12 ? fmt('f', 0, v) : fmt('g', 4, v);
}

// The decimal place of a figure given to two significant digits (negative:
// tens, hundreds), after rounding: 0.0996 is 0.10, two decimals.
int twoDigitPlace(double u) {
  int d = 1 - static_cast<int>(std::floor(std::log10(u)));
  const double rounded = std::round(u * std::pow(10.0, d)) / std::pow(10.0, d);
  if (rounded >= std::pow(10.0, 2 - d)) --d;
  return std::clamp(d, -300, 15);
}
// v at decimal place d, fixed notation (d < 0 rounds to tens, hundreds...).
std::string atPlace(double v, int d) {
  if (d >= 0) return fmt('f', d, v);
  const double unit = std::pow(10.0, -d);
  return fmt('f', 0, std::round(v / unit) * unit);
}
// A limit or other single figure: two significant digits.
std::string sig2(double v) {
  if (!std::isfinite(v) || v == 0) return fmt('g', 2, v);
  return atPlace(v, twoDigitPlace(std::fabs(v)));
}

}  // namespace

std::string valueWithUncertainty(double v, double u) {
  if (!std::isfinite(v)) return num(v);
  // No figure for an uncertainty that is not known: never "± 0".
  if (!(std::isfinite(u) && u > 0)) return num(v) + " ± —";
  const int d = twoDigitPlace(u);
  return atPlace(v, d) + " ± " + atPlace(u, d);
}

namespace {

std::string pm(double v, double u) { return valueWithUncertainty(v, u); }
std::string percent(double f) { return fmt('f', 1, 100 * f) + " %"; }

constexpr const char* kStyle = R"(<style>
@page { size: A4; margin: 15mm 12mm; }
* { box-sizing: border-box; }
body { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; font-size: 9.5pt; color: #000;
       max-width: 186mm; margin: 0 auto; }
h1 { font-size: 15pt; margin: 0 0 4pt 0; }
h2 { font-size: 12pt; margin: 10pt 0 4pt 0; border-bottom: 1px solid #888; }
h3 { font-size: 10pt; margin: 8pt 0 3pt 0; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; margin: 3pt 0 6pt 0; }
th, td { border: 1px solid #aaa; padding: 1.5pt 3pt; text-align: right; overflow-wrap: anywhere;
         vertical-align: top; }
th { background: #eee; }
td.name, th.name { text-align: left; }
.below { color: #555; font-style: italic; }
.flag { color: #a00; font-weight: bold; }
.meta td { text-align: left; }
.meta td:first-child { width: 30%; background: #f6f6f6; }
section.spectrum { break-before: page; }
.line { break-inside: avoid; display: flex; gap: 6pt; margin: 4pt 0; }
.line table { width: 58%; }
.line .fit { width: 42%; }
.line svg { width: 100%; height: auto; border: 1px solid #ccc; }
.note { color: #333; font-size: 8.5pt; }
/* A short table stays whole with its heading; a long one breaks between rows. */
.block { break-inside: avoid; }
h2, h3 { break-after: avoid; }
tr { break-inside: avoid; }
.files th.size, .files td:nth-child(2) { width: 14%; }
.files th:first-child { width: 26%; }
.hash { font-family: "DejaVu Sans Mono", monospace; font-size: 8pt; }
td.drifted { background: #fbe4e4; }
</style>
)";

// The spectra evaluated with counting statistics alone ("bizonytalansag"
// missing or all zero), by name.
std::vector<std::string> countingOnly(const JobReport& r) {
  std::vector<std::string> names;
  for (const ReportSpectrum& s : r.spectra)
    if (!s.background && !s.hasBudget() && !s.hasCurve) names.push_back(s.file);
  return names;
}

// An efficiency file and where its curve came from.
std::string efficiencyFileText(const JobEfficiencyFile& f) {
  std::string t = esc(f.given) + T(": from the spectrum ") + esc(f.spectrum) + T(" and the certificate ") +
                  esc(f.certificate);
  if (!f.certificateReference.empty()) t += T(" (reference time ") + esc(f.certificateReference) + ")";
  return t + "; " + fmtG(f.energyMin) + "–" + fmtG(f.energyMax) + " keV";
}

void headerSection(std::string& out, const JobReport& r) {
  out += "<h1>" + T("Analysis report") + "</h1>\n";
  const std::vector<std::string> bare = countingOnly(r);
  if (!bare.empty()) {
    bool all = true;
    for (const ReportSpectrum& s : r.spectra)
      all = all && (s.background || (!s.hasBudget() && !s.hasCurve));
    std::string which;
    if (!all) {
      for (const std::string& n : bare) which += (which.empty() ? "" : ", ") + esc(n);
      which = " (" + which + ")";
    }
    out += "<p class=\"flag\" id=\"counting-only\">" + T("Only the counting uncertainty is included") +
           which +
           T(": the job gives no relative uncertainties of efficiency, emission probability, mass "
             "and live time (no \"bizonytalansag\" record), so every ± below understates the "
             "uncertainty of the result.") + "</p>\n";
  }
  out += "<table class=\"meta\">\n";
  out += "<tr><td>" + T("Job file") + "</td><td>" + esc(r.jobPath) + "</td></tr>\n";
  out += "<tr><td>" + T("Job") + "</td><td>" + esc(reportWordIfKnown(r.outcome)) + "</td></tr>\n";
  out += "<tr><td>" + T("Uncertainties") + "</td><td>" +
         T("x ± u: u is the combined standard uncertainty (k = 1), given to two significant digits") +
         "</td></tr>\n";
  out += "<tr><td>" + T("Characteristic limits") + "</td><td>ISO 11929-1:2019, α = " +
         fmtG(r.options.alpha) + " (k = " + fmtG(r.options.kAlpha) + "), β = " +
         fmtG(r.options.beta) + " (k = " + fmtG(r.options.kBeta) + ")</td></tr>\n";
  for (const JobEfficiencyFile& f : r.efficiencyFiles)
    out += "<tr><td>" + T("Efficiency curve") + "</td><td>" + efficiencyFileText(f) + "</td></tr>\n";
  out += "</table>\n";
}

void provenanceSection(std::string& out, const JobReport& r) {
  if (r.provenance.empty()) return;
  out += "<h2>" + T("Provenance") + "</h2>\n<table class=\"meta\" id=\"provenance\">\n";
  for (const ProvenanceRow& p : r.provenance)
    out += "<tr><td>" + esc(T(p.label)) + "</td><td>" + esc(reportWordIfKnown(p.value)) + "</td></tr>\n";
  out += "</table>\n";
  if (!r.hasOrigin || r.origin.spectra.empty()) return;
  out += "<table id=\"provenance-files\" class=\"files\">\n<tr><th class=\"name\">" + T("Spectrum") +
         "</th><th class=\"size\">" + T("Bytes") + "</th><th class=\"name\">SHA-256</th></tr>\n";
  std::vector<std::pair<const FileProvenance*, const char*>> files;
  for (const FileProvenance& f : r.origin.spectra) files.emplace_back(&f, "");
  for (const FileProvenance& f : r.origin.efficiencyFiles) files.emplace_back(&f, " (efficiency curve)");
  for (const auto& [file, what] : files) {
    const FileProvenance& f = *file;
    out += "<tr><td class=\"name\">" + esc(f.name) + (*what ? T(what) : std::string()) + "</td>";
    if (f.read)
      out += "<td>" + std::to_string(f.size) + "</td><td class=\"name hash\">" + f.sha256 +
             "</td></tr>\n";
    else
      out += "<td>–</td><td class=\"name flag\">" + T("not readable: ") + esc(f.why) + "</td></tr>\n";
  }
  out += "</table>\n<p class=\"note\">" +
         T("spektrum-cli analyse JOB --check REPORT.html runs the job "
           "again and says whether this page is reproduced: every number and word on it, every "
           "number at full precision and every file digest above. The program, the job file's "
           "path, the time and the computer above say how the report was made and are taken as "
           "written.") + "</p>\n";
}

// One cell of the drift table: the first spectrum's line as the reference,
// the others as their change against it.
std::string driftCell(const NaturalLine* first, const DriftComparison* c) {
  if (!c) {  // the first spectrum
    if (!first || !first->found)
      return "<td class=\"below\">" + T("not found") + (first ? ": " + esc(reportWordIfKnown(first->why)) : std::string()) +
             "</td>";
    return "<td>" + pm(first->centroid, first->centroidUnc) + " ch<br>σ " +
           fmt('f', 3, first->widthKeV) + " keV</td>";
  }
  if (c->state == DriftComparison::State::NotCompared)
    return "<td class=\"below\">" + T("not compared: ") + esc(reportWordIfKnown(c->why)) + "</td>";
  const std::string shift = "<span" + std::string(c->shiftFlagged ? " class=\"flag\"" : "") + ">" +
                            (c->shift > 0 ? "+" : "") + pm(c->shift, c->combinedUnc) +
                            " ch</span>";
  const std::string width = "<span" + std::string(c->widthFlagged ? " class=\"flag\"" : "") +
                            ">σ " + (c->widthChange >= 0 ? "+" : "") + percent(c->widthChange) +
                            "</span>";
  return std::string("<td") + (c->state == DriftComparison::State::Drifted ? " class=\"drifted\"" : "") +
         ">" + shift + "<br>" + width + "</td>";
}

void driftSection(std::string& out, const JobReport& r) {
  const ReportDrift& g = r.driftGuard;
  if (g.natural.size() < 2) return;
  out += "<h2>" + T("Calibration drift") + "</h2>\n<p class=\"note\">" +
         T("The natural lines fitted in every spectrum "
           "(centroid in channels with its standard uncertainty, width σ) and their change against the "
           "first spectrum. A line is flagged when its centroid moved by more than ") +
         fmt('g', 3, kDriftShiftLimit) + T(" combined standard uncertainties or its width changed by "
                                           "more than ") +
         fmt('g', 3, 100 * kDriftWidthLimit) + " %.</p>\n";
  out += r.drift.empty() ? "<p>" + T("No line drifted.") + "</p>\n"
                         : "<p class=\"flag\">" + std::to_string(r.drift.size()) +
                               T(r.drift.size() == 1 ? " flag" : " flags") + T(" (marked below).") + "</p>\n";
  out += "<table id=\"drift\">\n<tr><th class=\"name\">" + T("Spectrum") + "</th>";
  for (double e : kDriftLineEnergies) out += "<th>" + fmt('f', 1, e) + " keV</th>";
  out += "</tr>\n";
  const std::vector<NaturalLine>& first = g.natural.front();
  for (std::size_t k = 0; k < g.natural.size() && k < r.spectra.size(); ++k) {
    const SpectrumDrift* d = nullptr;
    for (const SpectrumDrift& x : g.comparisons)
      if (x.index == static_cast<int>(k + 1)) d = &x;
    if (k > 0 && !d) continue;
    out += "<tr><td class=\"name\">" + esc(r.spectra[k].file) + (k == 0 ? T(" (reference)") : "") +
           "</td>";
    for (std::size_t i = 0; i < kDriftLineEnergies.size(); ++i) {
      const NaturalLine* f = i < first.size() ? &first[i] : nullptr;
      const DriftComparison* c = d && i < d->lines.size() ? &d->lines[i] : nullptr;
      out += driftCell(f, k == 0 ? nullptr : c);
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

const ReportLine* lineNumbered(const ReportSpectrum& s, int line) {
  for (const ReportLine& l : s.lines)
    if (l.line == line) return &l;
  return nullptr;
}

std::string notIdentified(double fittedEnergy) {
  return T("not identified (fitted at ") + fmt('f', 1, fittedEnergy) + " keV)";
}

// "< detection limit (y#)": the result does not exceed its decision threshold.
std::string belowText(const CharacteristicLimits& c) {
  return "&lt; " + T("detection limit") +
         (c.detectionLimitExists ? " (" + sig2(c.detectionLimit) + ")" : std::string());
}

// "multiplet area (3 peaks, 1520–1580 ch)": where a line's net area came from
// when it is a multiplet's component.
std::string multipletText(const ReportLine& l) {
  return T("multiplet area (") + std::to_string(l.multipletPeaks) + T(" peaks, ") +
         std::to_string(l.multipletLo) + "–" + std::to_string(l.multipletHi) + " ch)";
}

// A summary cell: activity ± u, "< detection limit" with its value, or the
// peak that was fitted instead of the line; a multiplet's component says so.
std::string summaryCell(const ReportSpectrum& s, const ReportLine* l) {
  if (!l || !l->fitted) return "<td>–</td>";
  if (s.background)
    return "<td>" + pm(l->netRate(s.liveTime), l->netRateUnc(s.liveTime)) + " /s</td>";
  if (!l->identified) return "<td class=\"below\">" + notIdentified(l->fittedEnergy) + "</td>";
  const std::string from =
      l->multiplet ? "<br><span class=\"note\">" + multipletText(*l) + "</span>" : std::string();
  if (l->belowThreshold()) return "<td class=\"below\">" + belowText(l->limits) + from + "</td>";
  return "<td>" + pm(l->activity, l->activityUnc) + from + "</td>";
}

// What a multiplet line's numbers are, for the notes under the tables.
std::string multipletRule() {
  return T("A line marked multiplet area lies in a region where the peak search found two or more "
           "significant peaks: they were fitted together (one straight continuum, a Gaussian each), "
           "and the line's net area, centroid, width and continuum (with the other peaks' tails "
           "under it) are those of the component at the line, identified by the same rule; the "
           "result files keep the one-peak fit. ");
}

bool anyMultiplet(const JobReport& r) {
  for (const ReportSpectrum& s : r.spectra)
    for (const ReportLine& l : s.lines)
      if (l.multiplet) return true;
  return false;
}

std::string identificationRule() {
  return T("A fitted peak is taken as its line when its energy lies within max(") +
         fmt('g', 3, kIdentificationK) +
         T("·√(u<sub>cal</sub>² + u<sub>c</sub>²), FWHM/2) of the line's energy: u<sub>cal</sub> the "
           "calibration's standard uncertainty (the root mean square of the natural lines' energy "
           "errors under it with their centroid uncertainties), u<sub>c</sub> the centroid's, FWHM = "
           "2.355 σ of the fit; otherwise the line is not identified, shown with the energy it was "
           "fitted at, and left out of the nuclides and indices.");
}

void summarySection(std::string& out, const JobReport& r) {
  out += "<div class=\"block\">\n<h2>" + T("Summary: activity concentration (Bq/kg)") +
         "</h2>\n<table id=\"summary\">\n<tr><th class=\"name\" style=\"width:22%\">" +
         T("Spectrum") + "</th>";
  for (const auto& c : r.columns) out += "<th>" + fmt('f', 1, c.second) + " keV</th>";
  out += "</tr>\n";
  for (const ReportSpectrum& s : r.spectra) {
    out += "<tr><td class=\"name\">" + esc(s.file) + (s.background ? T(" (background, rate)") : "") +
           "</td>";
    for (const auto& c : r.columns) out += summaryCell(s, lineNumbered(s, c.first));
    out += "</tr>\n";
  }
  out += "</table>\n<p class=\"note\">" +
         T("A line whose result does not exceed its decision threshold "
           "is shown as &lt; detection limit, with the detection limit in brackets. Background "
           "spectra show their net count rates (a line without a peak: 0 with the continuum's "
           "counting uncertainty). ") +
         identificationRule() + (anyMultiplet(r) ? " " + multipletRule() : std::string()) +
         "</p>\n</div>\n";
}

// The limits of a recognised result, small beneath it.
std::string limitsNote(const CharacteristicLimits& c) {
  if (!c.valid) return {};
  return "<br><span class=\"note\">y* " + sig2(c.decisionThreshold) +
         (c.detectionLimitExists ? ", y# " + sig2(c.detectionLimit) : std::string()) + "</span>";
}

// A nuclide's cell: its concentration, "< detection limit", or why it has
// none; a line fitted at another peak is named.
std::string nuclideCell(const ReportNuclide& n) {
  std::string cell;
  const char* cls = "";
  if (n.valid && n.belowThreshold()) {
    cell = belowText(n.limits);
    cls = " class=\"below\"";
  } else if (n.valid) {
    cell = pm(n.activity, n.activityUnc) + limitsNote(n.limits);
  } else if (!n.notIdentified.empty()) {
    cls = " class=\"below\"";
  } else {
    cell = "–";
  }
  for (const auto& [line, energy] : n.notIdentified) {
    if (!cell.empty()) cell += "<br>";
    cell += "<span class=\"below\">" + T("line ") + std::to_string(line) + " " +
            notIdentified(energy) + "</span>";
  }
  return "<td" + std::string(cls) + ">" + cell + "</td>";
}

std::string indexCell(double value, double unc, const CharacteristicLimits& c) {
  if (c.valid && !c.recognised()) return "<td class=\"below\">" + belowText(c) + "</td>";
  return "<td>" + pm(value, unc) + limitsNote(c) + "</td>";
}

void buildingSection(std::string& out, const JobReport& r) {
  bool any = false;
  for (const ReportSpectrum& s : r.spectra) any = any || !s.nuclides.empty();
  if (!any) return;
  out += "<div class=\"block\">\n<h2>" + T("Nuclides and building-material indices") +
         "</h2>\n<table id=\"building\">\n<tr><th class=\"name\" style=\"width:16%\">" +
         T("Spectrum") + "</th>";
  std::vector<std::string> names;
  for (const ReportSpectrum& s : r.spectra) {
    if (s.nuclides.empty()) continue;
    for (const ReportNuclide& n : s.nuclides) names.push_back(n.name);
    break;
  }
  for (const std::string& n : names) out += "<th>" + esc(n) + " (Bq/kg)</th>";
  out += "<th>" + T("Index I") + "</th><th>Ra<sub>eq</sub> (Bq/kg)</th></tr>\n";
  for (const ReportSpectrum& s : r.spectra) {
    if (s.background) continue;
    out += "<tr><td class=\"name\">" + esc(s.file) + "</td>";
    for (const ReportNuclide& n : s.nuclides) out += nuclideCell(n);
    if (s.hasBuilding && s.building.valid)
      out += indexCell(s.building.index, s.building.indexUnc, s.building.indexLimits) +
             indexCell(s.building.raEq, s.building.raEqUnc, s.building.raEqLimits);
    else
      out += "<td colspan=\"2\" class=\"name note\">" +
             esc(s.hasBuilding ? reportWordIfKnown(s.building.why) : T("needs Ra-226, Th-232 and K-40")) + "</td>";
    out += "</tr>\n";
  }
  out += "</table>\n<p class=\"note\">" +
         T("A nuclide's concentration is the mean of its identified "
           "lines' activities weighted by 1/u<sub>i</sub>², u<sub>i</sub> the part of each line's "
           "uncertainty that is its own (counting, background, emission probability); the "
           "efficiency, mass and live-time uncertainties are common to all lines of a spectrum "
           "and enter the mean, the indices and their sum whole (correlated). ") +
         (std::any_of(r.spectra.begin(), r.spectra.end(),
                      [](const ReportSpectrum& s) { return s.hasCurve || s.decayCorrected; })
              ? T("So do an efficiency curve's uncertainty, one curve for the lines that "
                  "use it, and a half-life's in a decay correction, one for the lines of "
                  "the nuclide, each line with its own relative figure. ")
              : std::string()) +
         "I = C<sub>Ra</sub>/300 + C<sub>Th</sub>/200 + C<sub>K</sub>/3000; Ra<sub>eq</sub> = "
         "C<sub>Ra</sub> + 1.43 C<sub>Th</sub> + 0.077 C<sub>K</sub>. " +
         T("Nuclides and indices have "
           "their own decision thresholds and detection limits: a nuclide's take all its lines at "
           "one true concentration, an index's a true index made of the nuclides in the measured "
           "proportions (equal parts when a concentration is not positive). A nuclide judged on "
           "all its lines together may exceed its decision threshold where each line alone does "
           "not. y* is the decision threshold, y# the detection limit.") + "</p>\n</div>\n";
}

void lineBlock(std::string& out, const ReportSpectrum& s, const ReportLine& l) {
  out += "<div class=\"line\">\n<table>\n<tr><th class=\"name\" colspan=\"2\">" + T("Line ") +
         std::to_string(l.line) + ": " + fmt('f', 1, l.energy) + " keV</th></tr>\n";
  auto row = [&](const std::string& k, const std::string& v) {
    out += "<tr><td class=\"name\">" + T(k) + "</td><td>" + v + "</td></tr>\n";
  };
  if (!l.fitted) {
    row("Result", T("no result"));
    out += "</table>\n</div>\n";
    return;
  }
  if (!l.converged)
    row("Fit", "<span class=\"below\">" +
                   T("did not converge: no peak; the continuum is every count of the line's region") +
                   "</span>");
  if (l.converged) {
    row("Centroid (channel)", pm(l.channel, l.centroidUnc));
    row("Energy; σ (keV)", fmt('f', 2, l.fittedEnergy) + "; " + fmt('f', 3, l.sigmaKeV));
    if (!s.background)
      row("Identification",
          (l.identified ? "<span>" + T("identified: ")
                        : "<span class=\"flag\">" + notIdentified(l.fittedEnergy) + ": ") +
              fmt('f', 2, l.fittedEnergy - l.energy) + T(" keV from the line, tolerance ") +
              fmt('f', 2, l.energyTolerance) + " keV</span>");
  }
  if (l.multiplet) {
    row("Net area (counts)", pm(l.netArea, l.netAreaUnc) + " <span class=\"note\">" +
                                 multipletText(l) + "</span>");
    row("One-peak fit", pm(l.singleArea, l.singleAreaUnc) +
                            T(" counts") + " <span class=\"note\">" +
                            T("(the picture; not used: the peaks of the multiplet were fitted together)") +
                            "</span>");
  } else if (l.converged)
    row("Net area (counts)", pm(l.netArea, l.netAreaUnc));
  else
    row("Net area (counts)", pm(0, std::sqrt(std::max(l.continuum, 0.0))));
  row(l.multiplet ? "Continuum and other peaks' tails under the peak" : "Continuum under the peak",
      num(l.continuum));
  row("Efficiency; yield", num(l.efficiency) + "; " + num(l.yield));
  if (s.hasCurve)
    row("Efficiency from the curve", T("relative standard uncertainty ") + percent(l.curveRelUnc));
  if (l.coincidence)
    row("Coincidence-summing factor", pm(*l.coincidence, l.coincidenceUnc) + T(" (in the efficiency)"));
  else if (!l.coincidenceNote.empty())
    row("Coincidence-summing factor",
        "<span class=\"flag\">" + esc(reportWordIfKnown(l.coincidenceNote)) + "</span>");
  if (l.selfAttenuation)
    row("Self-attenuation factor",
        fmt('f', 4, *l.selfAttenuation) + T(" (the sample's matrix over the calibration's, in the efficiency)"));
  if (s.decayCorrected && !s.background)
    row("Decay correction to the reference time",
        pm(l.decayCorrection, l.decayCorrectionUnc) + " (" + esc(l.decayNuclide) + ")");
  // A background spectrum's own rate is not a background subtracted from it.
  if (l.bkgRate != 0 && !s.background) row("Background rate (1/s)", pm(l.bkgRate, l.bkgRateUnc));
  if (s.background) {
    row("Net rate (1/s)", pm(l.netRate(s.liveTime), l.netRateUnc(s.liveTime)));
  } else if (!l.identified) {
    row("Activity (Bq/kg)", "<span class=\"below\">" + notIdentified(l.fittedEnergy) + "</span>");
  } else {
    row("Activity (Bq/kg)", (l.belowThreshold() ? "<span class=\"below\">" : "<span>") +
                                pm(l.activity, l.activityUnc) + "</span>");
    if (l.limits.valid) {
      row("Decision threshold (Bq/kg)", sig2(l.limits.decisionThreshold));
      row("Detection limit (Bq/kg)",
          l.limits.detectionLimitExists ? sig2(l.limits.detectionLimit) : T("does not exist"));
    } else {
      row("Characteristic limits", esc(reportWordIfKnown(l.limits.why)));
    }
    std::string shares;
    for (const BudgetShare& b : l.budget) {
      if (b.variance <= 0) continue;
      if (!shares.empty()) shares += ", ";
      shares += T(b.component) + " " + percent(b.share);
    }
    if (!shares.empty())
      out += "<tr><td class=\"name\">" + T("Variance shares") + "</td><td class=\"name\">" + shares +
             "</td></tr>\n";
  }
  out += "</table>\n<div class=\"fit\">" + l.svg + "</div>\n</div>\n";
}

// "a + b·ch + c·ch²" with each term's own sign: "0.21 + 0.719·ch − 2.04e-08·ch²".
std::string polynomial(double c0, double c1, double c2) {
  auto term = [](double v, const char* unit) {
    return std::string(v < 0 ? " − " : " + ") + fmt('g', 6, std::fabs(v)) + unit;
  };
  return fmt('g', 6, c0) + term(c1, "·ch") + term(c2, "·ch²");
}

void spectrumSection(std::string& out, const ReportSpectrum& s, int index) {
  out += "<section class=\"spectrum\" id=\"s" + std::to_string(index) + "\">\n<h2>" +
         std::to_string(index) + ". " + esc(s.file) + (s.background ? T(" (background)") : "") +
         "</h2>\n<table class=\"meta\">\n";
  auto row = [&](const std::string& k, const std::string& v) {
    out += "<tr><td>" + T(k) + "</td><td>" + v + "</td></tr>\n";
  };
  row("Record", "\"" + esc(s.keyword) + "\"");
  row("Live time", fmtG(s.liveTime) + " s");
  if (!s.background) row("Mass", fmtG(s.massGrams) + " g");
  row("Calibration", "E = " + polynomial(s.bb, s.aa, s.cc) + " keV (aa = " + fmt('g', 6, s.aa) +
                         ", bb = " + fmt('g', 6, s.bb) + ", cc = " + fmt('g', 6, s.cc) + ")");
  row("Calibration obtained", esc(reportWordIfKnown(s.calibrationHow)));
  row("Calibration uncertainty",
      s.calibrationLines > 0
          ? sig2(s.calibrationUnc) + T(" keV (from ") + std::to_string(s.calibrationLines) +
                T(s.calibrationLines == 1 ? " natural line" : " natural lines") + ")"
          : T("not known: no natural line found; lines are identified by their width"));
  if (s.hasCurve) row("Efficiency curve", efficiencyFileText(s.curve));
  if (s.decayCorrected)
    row("Reference time", esc(s.referenceTime) +
                              T(": activities decay-corrected from the start of the measurement, ") +
                              esc(s.startTime) + " (" + esc(s.startZone) + ")");
  const JobBudget& b = s.budget;
  if (!s.background && s.hasBudget())
    row("Relative uncertainties", T("efficiency") + " " + percent(b.efficiency) + ", " + T("yield") + " " +
                                      percent(b.yield) + ", " + T("mass") + " " + percent(b.mass) + ", " +
                                      T("time") + " " + percent(b.time));
  else if (!s.background && (s.hasCurve || s.decayCorrected))
    row("Relative uncertainties",
        "<span class=\"flag\">" +
            T(s.hasCurve && s.decayCorrected
                  ? "none given: only the counting, the efficiency curve's and the half-life's uncertainties are included"
              : s.hasCurve
                  ? "none given: only the counting and the efficiency curve's uncertainties are included"
                  : "none given: only the counting and the half-life's uncertainties are included") +
            "</span>");
  else if (!s.background)
    row("Relative uncertainties",
        "<span class=\"flag\">" + T("none given: only the counting uncertainty is included") + "</span>");
  out += "</table>\n";
  for (const ReportLine& l : s.lines) lineBlock(out, s, l);
  out += "</section>\n";
}

void numbersBlock(std::string& out, const JobReport& r) {
  out += "<!-- spektrum-numbers\n";
  char buf[64];
  for (const auto& [key, value] : r.numbers()) {
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    out += key + " = " + std::string(buf, end.ptr) + "\n";
  }
  out += "-->\n";
}

}  // namespace

PageSource reportHtmlPieces(const JobReport& r) {
  // Steps: the head, the five sections before the spectra, each spectrum,
  // the end of the page.
  constexpr std::size_t kSections = 5;
  return [&r, step = std::size_t{0}](std::string& out) mutable {
    const std::size_t spectra = r.spectra.size();
    if (step > kSections + spectra) return false;
    const std::size_t now = step++;
    const ReportLanguageScope language(r.options.language);
    if (now == 0) {
      out += std::string("<!DOCTYPE html>\n<html lang=\"") + reportLanguageCode(r.options.language) +
             "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + T("Analysis report") + ": " +
             esc(r.jobPath) + "</title>\n";
      out += kStyle;
      out += "</head>\n<body>\n";
      numbersBlock(out, r);
      if (r.hasOrigin) out += filesBlock(r.origin);
    } else if (now == 1) {
      headerSection(out, r);
    } else if (now == 2) {
      provenanceSection(out, r);
    } else if (now == 3) {
      driftSection(out, r);
    } else if (now == 4) {
      summarySection(out, r);
    } else if (now == 5) {
      buildingSection(out, r);
    } else if (now <= kSections + spectra) {
      spectrumSection(out, r.spectra[now - kSections - 1], static_cast<int>(now - kSections));
    }
    if (now == kSections + spectra) out += "</body>\n</html>\n";
    return true;
  };
}

std::string reportHtml(const JobReport& r) {
  std::string out;
  out.reserve(4096 + r.spectra.size() * 40000);
  const PageSource pieces = reportHtmlPieces(r);
  while (pieces(out)) {
  }
  return out;
}

bool writeReport(const std::string& path, const JobReport& report, std::string* why) {
  return replaceFile(path, reportHtml(report), why);
}

std::vector<std::pair<std::string, double>> readReportNumbers(const std::string& html) {
  return readReportHead(wholePage(html)).numbers;
}

}  // namespace spk
