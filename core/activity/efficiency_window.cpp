#include "core/activity/efficiency_window.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "core/i18n/efficiency_captions.h"
#include "core/nuclide/time_point.h"
#include "core/plot/svg.h"
#include "core/session/files.h"
#include "core/session/session.h"
#include "core/session/window_model.h"

namespace spk::effwin {

namespace {

// A number with the decimal point, the whole text.
bool number(std::string_view t, double& out) {
  if (t.empty()) return false;
  if (t.front() == '+') t.remove_prefix(1);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  return r.ec == std::errc{} && r.ptr == t.data() + t.size() && std::isfinite(out);
}

// Numbers separated by commas, semicolons or blanks; nothing typed: none.
bool numbers(const std::string& text, std::vector<double>& out) {
  out.clear();
  std::string cur;
  auto flush = [&] {
    if (cur.empty()) return true;
    double v = 0;
    if (!number(cur, v)) return false;
    out.push_back(v);
    cur.clear();
    return true;
  };
  for (char c : text) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t') {
      if (!flush()) return false;
    } else {
      cur += c;
    }
  }
  return flush();
}

std::string text(const Window& w, const char* box) { return w.form.get(box).caption; }

bool blank(const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; }

std::string trimmed(const std::string& t) {
  const auto a = t.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return t.substr(a, t.find_last_not_of(" \t") - a + 1);
}

// A number for the table, with the window's decimal mark.
std::string shown(const char* pattern, double v, const NumberMarks& marks) {
  char buf[48];
  std::snprintf(buf, sizeof buf, pattern, v);
  std::string s = buf;
  if (marks.decimal != ".")
    if (const auto dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, marks.decimal);
  return s;
}

EfficiencyPlotWords wordsOf(const EfficiencyCaptions& c) {
  EfficiencyPlotWords words;
  words.energy = c.energy;
  words.efficiency = c.efficiency;
  words.residual = c.residualAxis;
  words.used = c.usedPoint;
  words.unused = c.unusedPoint;
  words.curve = c.curveBand;
  return words;
}

const EfficiencyFile& emptyFile() {
  static const EfficiencyFile f;
  return f;
}

void redraw(Window& w) {
  const EfficiencyCaptions& c = efficiencyCaptionsOf(w.lang);
  w.plot = drawEfficiencyPlot(w.result ? w.result->file : emptyFile(), w.frame, wordsOf(c));
}

// The table, the summary and the notes from the result, in the window's words.
void fillResult(Session& s, Window& w) {
  const EfficiencyCaptions& c = efficiencyCaptionsOf(w.lang);
  w.headers = {c.nuclide, c.energy, c.efficiency, c.uncertainty, c.residual, c.used, c.reason};
  w.rows.clear();
  w.rowUsed.clear();
  std::string summary, notes;
  if (w.result) {
    const NumberMarks& m = s.numberMarks;
    const EfficiencyFile& f = w.result->file;
    for (const EfficiencyFilePoint& p : f.points) {
      w.rows.push_back({p.nuclide, shown("%.2f", p.energy, m), p.efficiency ? shown("%.4g", *p.efficiency, m) : "",
                        p.efficiencyUnc ? shown("%.2g", *p.efficiencyUnc, m) : "",
                        p.residual ? shown("%+.2f", *p.residual, m) : "", p.used ? c.yes : c.no, p.reason});
      w.rowUsed.push_back(p.used);
    }
    summary = "χ²/ν = " + (f.dof > 0 ? shown("%.3g", f.chiSquare / f.dof, m) : std::string("–")) +
              " (ν = " + std::to_string(f.dof) + "), " + c.degreeWord + " " +
              std::to_string(static_cast<int>(f.coefficients.size()) - 1) + ", " + c.rangeWord + " " +
              shown("%.1f", f.energyMin, m) + "–" + shown("%.1f", f.energyMax, m) + " keV";
    for (const std::string& n : w.result->messages) notes += (notes.empty() ? "" : "\n") + n;
  }
  w.form.setCaption(kSummary, summary);
  w.form.setCaption(kNotes, notes);
  w.form[kNotes].visible = !notes.empty();
  w.form[kSave].enabled = w.result.has_value();
  w.form[kSavePicture].enabled = w.result.has_value();
}

void applyCaptions(Session& s, Window& w, int lang) {
  w.lang = lang;
  const EfficiencyCaptions& c = efficiencyCaptionsOf(lang);
  FormModel& f = w.form;
  f.title = c.title;
  const std::pair<const char*, const std::string*> labels[] = {
      {kSpectrum, &c.spectrum},       {kCertificate, &c.certificate},
      {kBackground, &c.background},   {kCalibration, &c.calibration},
      {kBackgroundCalibration, &c.backgroundCalibration},
      {kWidth, &c.width},             {kDegree, &c.degree},
      {kZone, &c.zone}};
  for (const auto& [box, caption] : labels) f.setCaption(labelOf(box), *caption);
  for (const char* b : {kSpectrumBrowse, kCertificateBrowse, kBackgroundBrowse}) f.setCaption(b, c.browse);
  f.setCaption(kRecalibrate, c.recalibrate);
  f.setCaption(kCompute, c.compute);
  f.setCaption(kSave, c.save);
  f.setCaption(kSavePicture, c.savePicture);
  f.setCaption(kClose, c.close);
  fillResult(s, w);
  redraw(w);
}

}  // namespace

std::string labelOf(const std::string& box) { return box + "Label"; }

void followLanguage(Session& s, Window& w) {
  const int lang = s.langIndex >= 1 && s.langIndex <= 7 ? s.langIndex : 1;
  if (w.lang != lang) {
    applyCaptions(s, w, lang);
    s.notify(kWindowName);
  }
}

void open(Session& s, Window& w) {
  if (w.lang == 0)
    for (const char* b : kBoxes) w.form[b];  // every box present, empty
  followLanguage(s, w);
  showWindow(s, w.form, kWindowName);
}

void close(Session& s, Window& w) { hideWindow(s, w.form, kWindowName); }

void setText(Session& s, Window& w, const std::string& box, const std::string& t) {
  setBoxText(s, w.form, kWindowName, box, t);
}

void setRecalibrate(Session& s, Window& w, bool on) {
  w.recalibrate = on;
  s.notify(kWindowName);
}

void setFrame(Session& s, Window& w, const AxesFrame& frame) {
  if (w.frame == frame && w.lang != 0) return;
  w.frame = frame;
  redraw(w);
  s.notify(kWindowName);
}

std::string requestOf(const Window& w, EfficiencyRequest& r) {
  const EfficiencyCaptions& c = efficiencyCaptionsOf(w.lang);
  r = {};
  r.spectrum = trimmed(text(w, kSpectrum));
  r.certificate = trimmed(text(w, kCertificate));
  r.background = trimmed(text(w, kBackground));
  if (r.spectrum.empty()) return c.spectrum + ": nincs megadva fájl";
  if (r.certificate.empty()) return c.certificate + ": nincs megadva fájl";
  std::vector<double> v;
  for (const auto& [box, caption, out] :
       {std::tuple{kCalibration, &c.calibration, &r.calibration},
        std::tuple{kBackgroundCalibration, &c.backgroundCalibration, &r.backgroundCalibration}}) {
    const std::string t = text(w, box);
    if (blank(t)) continue;
    if (!numbers(t, v) || v.size() != 3) return *caption + ": három szám kell, tizedesponttal: AA,BB,CC";
    *out = std::array<double, 3>{v[0], v[1], v[2]};
  }
  if (r.backgroundCalibration && r.background.empty())
    return c.backgroundCalibration + ": nincs háttérspektrum megadva";
  if (const std::string t = text(w, kWidth); !blank(t)) {
    if (!numbers(t, v) || v.size() != 2 || !(v[0] >= 0) || !(v[1] > 0))
      return c.width + ": két szám kell, tizedesponttal: SLOPE,CONST (SLOPE >= 0, CONST > 0)";
    r.width = std::array<double, 2>{v[0], v[1]};
  }
  if (const std::string t = trimmed(text(w, kDegree)); !t.empty()) {
    int d = -1;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), d);
    if (res.ec != std::errc{} || res.ptr != t.data() + t.size() || d < 0 || d > 5)
      return c.degree + ": egész szám 0 és 5 között";
    r.degree = d;
  }
  if (const std::string t = trimmed(text(w, kZone)); !t.empty()) {
    const auto z = parseZone(t);
    if (!z) return c.zone + ": időzóna kell, például +01:00";
    r.times.measuredZone = *z;
  }
  r.recalibrate = w.recalibrate;
  r.program = w.program;
  return {};
}

bool compute(Session& s, Window& w) {
  followLanguage(s, w);
  EfficiencyRequest r;
  if (std::string why = requestOf(w, r); !why.empty()) {
    s.ui().message("Hatásfok-kalibráció: " + why, Buttons::Ok);
    return false;
  }
  EfficiencyEvaluation e = evaluateEfficiency(r);
  if (!e.ok) {
    std::string text = "Hatásfok-kalibráció: " + e.why;
    for (const std::string& m : e.messages) text += "\n" + m;
    s.ui().message(text, Buttons::Ok);
    return false;
  }
  w.result = std::move(e);
  fillResult(s, w);
  redraw(w);
  s.notify(kWindowName);
  return true;
}

bool save(Session& s, Window& w, const std::string& path) {
  if (!w.result) {
    s.ui().message("Hatásfok-kalibráció: nincs mit menteni, előbb számolj", Buttons::Ok);
    return false;
  }
  std::string why;
  if (!replaceFile(path, efficiencyFileJson(w.result->file), &why)) {
    s.ui().message("A hatásfokfájl nem írható: " + path + ": " + why, Buttons::Ok);
    return false;
  }
  return true;
}

std::string pictureSvg(const Window& w) {
  PlotAxes axes;
  axes.frame = w.frame;
  axes.plot = {0, 0, w.frame.width, w.frame.height};
  axes.list = w.plot.list;
  SvgOptions o;
  o.clipId = "efficiency";
  return framedSvg(DisplayList{}, axes, o);
}

}  // namespace spk::effwin
