#include "core/history/qc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "core/plot/svg.h"
#include "core/text/format.h"

namespace spk {

namespace {

std::string num(double v, const char* pattern = "%.7g") {
  if (!std::isfinite(v)) return "null";
  char buf[48];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

std::string jsonText(const std::string& s) {
  std::string o = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') o += "\\\"";
    else if (c == '\\') o += "\\\\";
    else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      o += buf;
    } else {
      o += c;
    }
  }
  return o + "\"";
}

bool digits(const std::string& t, std::size_t at, std::size_t n) {
  if (at + n > t.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

std::string dayOf(double seconds) {
  long long z = static_cast<long long>(std::floor(seconds / 86400)) + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y0 = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", y0 + (m <= 2), m, d);
  return buf;
}

using SeriesKey = std::tuple<std::string, std::string, double, std::string>;
SeriesKey keyOf(const HistorySeries& s) { return {s.detector, s.quantity, s.energy, s.nuclide}; }

// Tick step of about `want` intervals over span: 1, 2 or 5 times a power of ten.
double niceStep(double span, int want) {
  const double raw = span / want;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

std::string htmlText(const std::string& s) { return xmlText(s); }

}  // namespace

std::vector<unsigned> westernElectricFlags(const std::vector<double>& values, double mean, double sigma) {
  std::vector<unsigned> flags(values.size(), 0);
  if (!(sigma > 0)) return flags;
  std::vector<double> z(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) z[i] = (values[i] - mean) / sigma;
  // Points of the window of `n` ending at i beyond `zone` on the side `sign`
  // (a window reaching before the first point is as long as there are points).
  const auto beyond = [&](std::size_t i, std::size_t n, double zone, double sign) {
    int count = 0;
    for (std::size_t j = i + 1 >= n ? i + 1 - n : 0; j <= i; ++j)
      if (sign * z[j] > zone) ++count;
    return count;
  };
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (std::fabs(z[i]) > 3) flags[i] |= kRuleBeyond3;
    for (const double sign : {1.0, -1.0}) {
      if (sign * z[i] > 2 && beyond(i, 3, 2, sign) >= 2) flags[i] |= kRuleTwoOfThree;
      if (sign * z[i] > 1 && beyond(i, 5, 1, sign) >= 4) flags[i] |= kRuleFourOfFive;
      if (i >= 7 && beyond(i, 8, 0, sign) == 8) flags[i] |= kRuleEightInARow;
    }
  }
  return flags;
}

std::vector<int> ruleNumbers(unsigned flags) {
  std::vector<int> out;
  for (int r = 0; r < 4; ++r)
    if (flags & (1u << r)) out.push_back(r + 1);
  return out;
}

QcLimits limitsOf(const std::vector<double>& values) {
  QcLimits l;
  l.points = static_cast<int>(values.size());
  if (values.size() < 2) {
    l.why = "a bázisidőszakban kevesebb mint két pont van";
    return l;
  }
  double sum = 0;
  for (const double v : values) sum += v;
  l.mean = sum / static_cast<double>(values.size());
  double ss = 0;
  for (const double v : values) ss += (v - l.mean) * (v - l.mean);
  l.sigma = std::sqrt(ss / static_cast<double>(values.size() - 1));
  if (!std::isfinite(l.mean) || !std::isfinite(l.sigma)) {
    l.why = "a bázisidőszak értékei nem számok";
    return l;
  }
  // Values that do not scatter (beyond rounding) give no limits to judge by.
  if (!(l.sigma > 1e-9 * std::fabs(l.mean))) {
    l.why = "a bázisidőszak pontjai nem szórnak";
    return l;
  }
  l.valid = true;
  return l;
}

bool periodBound(const std::string& text, bool end, std::string& out) {
  const std::string& t = text;
  if (!(digits(t, 0, 4) && t.size() >= 10 && t[4] == '-' && digits(t, 5, 2) && t[7] == '-' && digits(t, 8, 2)))
    return false;
  const int month = std::stoi(t.substr(5, 2)), day = std::stoi(t.substr(8, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (t.size() == 10) {
    out = t + (end ? "T23:59:59Z" : "T00:00:00Z");
    return true;
  }
  if (!((t.size() == 19 || (t.size() == 20 && t[19] == 'Z')) && t[10] == 'T' && digits(t, 11, 2) && t[13] == ':' &&
        digits(t, 14, 2) && t[16] == ':' && digits(t, 17, 2)))
    return false;
  if (std::stoi(t.substr(11, 2)) > 23 || std::stoi(t.substr(14, 2)) > 59 || std::stoi(t.substr(17, 2)) > 60)
    return false;
  out = t.substr(0, 19) + "Z";
  return true;
}

double historySeconds(const std::string& utc) {
  if (utc.size() < 19 || !digits(utc, 0, 4)) return 0;
  const long long days = daysFromCivil(std::stoll(utc.substr(0, 4)), static_cast<unsigned>(std::stoi(utc.substr(5, 2))),
                                       static_cast<unsigned>(std::stoi(utc.substr(8, 2))));
  return static_cast<double>(days) * 86400 + std::stoi(utc.substr(11, 2)) * 3600.0 +
         std::stoi(utc.substr(14, 2)) * 60.0 + std::stoi(utc.substr(17, 2));
}

QcOutcome buildQc(const HistoryDb& db, const QcOptions& o) {
  QcOutcome out;
  std::string why;
  std::vector<HistorySeries> series = loadSeries(db, o.query, &why);
  if (!why.empty()) {
    out.why = why;
    return out;
  }
  std::map<SeriesKey, std::vector<double>> baseline;
  const bool period = !o.baselineFrom.empty() || !o.baselineTo.empty();
  if (period) {
    SeriesQuery bq = o.query;
    bq.from = o.baselineFrom;
    bq.to = o.baselineTo;
    for (const HistorySeries& s : loadSeries(db, bq, &why)) {
      std::vector<double>& v = baseline[keyOf(s)];
      for (const HistoryPoint& p : s.points) v.push_back(p.value);
    }
    if (!why.empty()) {
      out.why = why;
      return out;
    }
  }
  for (HistorySeries& s : series) {
    if (s.points.empty()) continue;
    QcChart c;
    std::vector<double> values;
    for (const HistoryPoint& p : s.points) values.push_back(p.value);
    if (period) {
      c.limits = limitsOf(baseline[keyOf(s)]);
    } else {
      const std::size_t n = std::min(values.size(), static_cast<std::size_t>(std::max(o.baselinePoints, 2)));
      c.limits = limitsOf(std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n)));
    }
    c.flags = c.limits.valid ? westernElectricFlags(values, c.limits.mean, c.limits.sigma)
                             : std::vector<unsigned>(values.size(), 0);
    c.series = std::move(s);
    out.charts.push_back(std::move(c));
  }
  if (out.charts.empty()) {
    out.why = "a megadott időszakban" + std::string(o.query.detector.empty() ? "" : " ennél a detektornál") +
              " nincs rögzített mérés";
    return out;
  }
  out.ok = true;
  return out;
}

const QcWords& qcWords(int lang) {
  // 1 Hungarian, 2 English, 3 Portuguese, 4 Swahili, 5 Spanish, 6 Russian and
  // 7 Arabic (the last two in Latin letters, as the program's other tables).
  static const std::array<QcWords, 7> words = {{
      {"Minőségellenőrzés", "Detektor", "(nincs megnevezve)", "csúcshely", "FWHM", "beütésszám-sebesség",
       "hatásfok", "átlag", "figyelmeztetési határ ±2σ", "beavatkozási határ ±3σ", "bázis", "Megjelölt pontok",
       "idő", "spektrum", "érték", "szabály", "nincs határ", "nincs megjelölt pont",
       {"1 pont 3σ-n túl", "3-ból 2 pont 2σ-n túl egy oldalon", "5-ből 4 pont 1σ-n túl egy oldalon",
        "8 pont egymás után az átlag egy oldalán"}, "csatorna"},
      {"Quality control", "Detector", "(not named)", "centroid", "FWHM", "count rate", "efficiency", "mean",
       "warning limits ±2σ", "action limits ±3σ", "baseline", "Flagged points", "time", "spectrum", "value", "rule",
       "no limits", "no flagged point",
       {"1 point beyond 3σ", "2 of 3 points beyond 2σ on one side", "4 of 5 points beyond 1σ on one side",
        "8 points in a row on one side of the mean"}, "channels"},
      {"Controlo de qualidade", "Detector", "(sem nome)", "centroide", "FWHM", "taxa de contagem", "eficiência",
       "média", "limites de aviso ±2σ", "limites de ação ±3σ", "referência", "Pontos assinalados", "tempo",
       "espectro", "valor", "regra", "sem limites", "nenhum ponto assinalado",
       {"1 ponto além de 3σ", "2 de 3 pontos além de 2σ do mesmo lado", "4 de 5 pontos além de 1σ do mesmo lado",
        "8 pontos seguidos do mesmo lado da média"}, "canais"},
      {"Udhibiti wa ubora", "Kigunduzi", "(bila jina)", "kitovu", "FWHM", "kiwango cha hesabu", "ufanisi",
       "wastani", "mipaka ya tahadhari ±2σ", "mipaka ya hatua ±3σ", "msingi", "Nukta zilizowekwa alama", "wakati",
       "spektra", "thamani", "kanuni", "hakuna mipaka", "hakuna nukta iliyowekwa alama",
       {"nukta 1 nje ya 3σ", "nukta 2 kati ya 3 nje ya 2σ upande mmoja", "nukta 4 kati ya 5 nje ya 1σ upande mmoja",
        "nukta 8 mfululizo upande mmoja wa wastani"}, "chaneli"},
      {"Control de calidad", "Detector", "(sin nombre)", "centroide", "FWHM", "tasa de conteo", "eficiencia",
       "media", "límites de advertencia ±2σ", "límites de acción ±3σ", "referencia", "Puntos señalados", "tiempo",
       "espectro", "valor", "regla", "sin límites", "ningún punto señalado",
       {"1 punto fuera de 3σ", "2 de 3 puntos fuera de 2σ del mismo lado", "4 de 5 puntos fuera de 1σ del mismo lado",
        "8 puntos seguidos del mismo lado de la media"}, "canales"},
      {"Kontrol' kachestva", "Detektor", "(bez imeni)", "tsentroid", "FWHM", "skorost' scheta", "effektivnost'",
       "srednee", "preduprezhdayushchie granitsy ±2σ", "granitsy deystviya ±3σ", "baza", "Otmechennye tochki",
       "vremya", "spektr", "znachenie", "pravilo", "net granits", "net otmechennykh tochek",
       {"1 tochka za 3σ", "2 iz 3 tochek za 2σ s odnoy storony", "4 iz 5 tochek za 1σ s odnoy storony",
        "8 tochek podryad s odnoy storony srednego"}, "kanaly"},
      {"Murajaat aljawda", "Alkashif", "(bidun ism)", "markaz alqimma", "FWHM", "mu'addal al'add", "alkafa'a",
       "almutawassit", "hudud altahdhir ±2σ", "hudud alijra' ±3σ", "alasas", "Alniqat almu'allama", "alwaqt",
       "altayf", "alqima", "alqa'ida", "la hudud", "la nuqta mu'allama",
       {"nuqta 1 khalf 3σ", "2 min 3 niqat khalf 2σ fi jiha wahida", "4 min 5 niqat khalf 1σ fi jiha wahida",
        "8 niqat mutatabi'a fi jiha wahida min almutawassit"}, "qanawat"},
  }};
  return words[static_cast<std::size_t>(lang >= 1 && lang <= 7 ? lang - 1 : 0)];
}

std::string qcChartTitle(const QcChart& c, const QcWords& w) {
  const HistorySeries& s = c.series;
  std::string what = s.quantity == "centroid" ? w.centroid
                     : s.quantity == "fwhm"   ? w.fwhm
                     : s.quantity == "rate"   ? w.rate
                                              : w.efficiency;
  std::string line = (s.nuclide.empty() ? "" : s.nuclide + " ") + generalFormat(s.energy) + " keV";
  const std::string unit = s.unit == "csatorna" ? w.channels : s.unit;
  return (s.detector.empty() ? w.noDetector : s.detector) + " — " + line + ": " + what +
         (unit.empty() ? "" : " (" + unit + ")");
}

DisplayList drawQcChart(const QcChart& c, const QcWords& w, double width, double height) {
  DisplayList list;
  list.setScale(0, 0, static_cast<float>(width), static_cast<float>(height));
  // The limits are named in a margin right of the plot.
  const double left = 78, right = width - 92, top = 12, bottom = height - 34;
  const std::vector<HistoryPoint>& pts = c.series.points;
  if (pts.empty() || right <= left || bottom <= top) return list;
  double t0 = historySeconds(pts.front().timeUtc), t1 = historySeconds(pts.back().timeUtc);
  if (!(t1 > t0)) {
    t0 -= 43200;
    t1 += 43200;
  }
  double lo = pts.front().value, hi = lo;
  // The error bars stay inside the frame too.
  for (const HistoryPoint& p : pts) {
    const double u = std::isfinite(p.unc) ? std::fabs(p.unc) : 0;
    lo = std::min(lo, p.value - u);
    hi = std::max(hi, p.value + u);
  }
  if (c.limits.valid) {
    lo = std::min(lo, c.limits.mean - 3.3 * c.limits.sigma);
    hi = std::max(hi, c.limits.mean + 3.3 * c.limits.sigma);
  }
  if (!(hi > lo)) {
    const double pad = lo != 0 ? std::fabs(lo) * 0.01 : 1;
    lo -= pad;
    hi += pad;
  }
  const double margin = (hi - lo) * 0.05;
  lo -= margin;
  hi += margin;
  const auto X = [&](double t) { return left + (t - t0) / (t1 - t0) * (right - left); };
  const auto Y = [&](double v) { return bottom - (v - lo) / (hi - lo) * (bottom - top); };
  const Colour grid = Colour::of(215, 215, 215);
  // Value ticks and their labels.
  // Each tick a whole multiple of the step, written with the step's decimals.
  const double step = niceStep(hi - lo, 5);
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  for (long long k = static_cast<long long>(std::ceil(lo / step)); k * step <= hi; ++k) {
    const double v = static_cast<double>(k) * step;
    char label[48];
    std::snprintf(label, sizeof label, "%.*f", decimals, v);
    list.line(left, Y(v), right, Y(v), grid);
    list.text(left - 6, Y(v), label, HAlign::Right, VAlign::Middle);
  }
  // Dates: the ends and the middle.
  for (const double f : {0.0, 0.5, 1.0}) {
    const double t = t0 + f * (t1 - t0);
    list.line(X(t), bottom, X(t), bottom + 5);
    list.text(X(t), bottom + 8, dayOf(t), f == 0 ? HAlign::Left : f == 1 ? HAlign::Right : HAlign::Centre,
              VAlign::Top);
  }
  // The limits: mean, warning, action.
  if (c.limits.valid) {
    const double m = c.limits.mean, s = c.limits.sigma;
    const Colour mean = Colour::of(kQcMeanColour.r, kQcMeanColour.g, kQcMeanColour.b);
    const Colour warn = Colour::of(kQcWarningColour.r, kQcWarningColour.g, kQcWarningColour.b);
    const Colour act = Colour::of(kQcActionColour.r, kQcActionColour.g, kQcActionColour.b);
    list.line(left, Y(m), right, Y(m), mean);
    for (const double k : {-2.0, 2.0}) list.line(left, Y(m + k * s), right, Y(m + k * s), warn);
    for (const double k : {-3.0, 3.0}) list.line(left, Y(m + k * s), right, Y(m + k * s), act);
    // A label too close to one already placed (limits squeezed by a far
    // point) is left out: the colours still tell the lines apart.
    std::vector<double> placed;
    const auto label = [&](double y, const std::string& text, Colour c) {
      for (const double p : placed)
        if (std::fabs(p - y) < 13) return;
      placed.push_back(y);
      list.text(right + 5, y, text, HAlign::Left, VAlign::Middle, c);
    };
    label(Y(m), w.mean, mean);
    label(Y(m + 3 * s), "+3σ", act);
    label(Y(m - 3 * s), "−3σ", act);
    label(Y(m + 2 * s), "+2σ", warn);
    label(Y(m - 2 * s), "−2σ", warn);
  } else {
    list.text(left + 6, top + 4, w.noLimits + (c.limits.why.empty() ? "" : ": " + c.limits.why), HAlign::Left,
              VAlign::Top, Colour::of(120, 120, 120));
  }
  // The frame.
  list.line(left, top, right, top);
  list.lineTo(right, bottom);
  list.lineTo(left, bottom);
  list.lineTo(left, top);
  // The points joined in time, with their uncertainties, the flagged ones in red.
  const Colour pc = Colour::of(kQcPointColour.r, kQcPointColour.g, kQcPointColour.b);
  const Colour fc = Colour::of(kQcFlagColour.r, kQcFlagColour.g, kQcFlagColour.b);
  const Colour join = Colour::of(150, 170, 220);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    list.line(X(historySeconds(pts[i].timeUtc)), Y(pts[i].value), X(historySeconds(pts[i + 1].timeUtc)),
              Y(pts[i + 1].value), join);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double x = X(historySeconds(pts[i].timeUtc)), y = Y(pts[i].value);
    const bool flagged = i < c.flags.size() && c.flags[i] != 0;
    const Colour col = flagged ? fc : pc;
    if (pts[i].unc > 0) list.line(x, Y(pts[i].value - pts[i].unc), x, Y(pts[i].value + pts[i].unc), col);
    list.circle(x, y, flagged ? 4.5 : 3, col);
    if (flagged) list.circle(x, y, 2, col);
  }
  return list;
}

std::string qcHtml(const QcOutcome& qc, const QcOptions& o, const std::string& historyPath) {
  const QcWords& w = qcWords(o.lang);
  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + htmlText(w.title) +
                    "</title>\n<style>\nbody{font-family:'DejaVu Sans',Verdana,Arial,sans-serif;margin:20px;"
                    "color:#111}\nh2{margin-top:28px;border-bottom:1px solid #999}\nh3{font-size:15px;margin:"
                    "16px 0 4px}\n.lim{font-size:13px;color:#333;margin:2px 0 8px}\ntable{border-collapse:"
                    "collapse;font-size:13px}\ntd,th{border:1px solid #bbb;padding:3px 8px;text-align:left}\n"
                    ".flag{color:#c00}\n</style>\n</head>\n<body>\n<h1>" +
                    htmlText(w.title) + "</h1>\n<p>" + htmlText(historyPath);
  if (!o.query.from.empty() || !o.query.to.empty())
    out += " · " + htmlText(o.query.from.empty() ? "…" : o.query.from) + " – " +
           htmlText(o.query.to.empty() ? "…" : o.query.to);
  out += "</p>\n<p class=\"lim\"><span style=\"color:rgb(0,120,40)\">— " + htmlText(w.mean) +
         "</span> · <span style=\"color:rgb(230,140,0)\">— " + htmlText(w.warning) +
         "</span> · <span style=\"color:rgb(200,0,0)\">— " + htmlText(w.action) + "</span></p>\n";
  std::string detector = "\x01";
  std::string flagged;
  int index = 0;
  for (const QcChart& c : qc.charts) {
    if (c.series.detector != detector) {
      detector = c.series.detector;
      out += "<h2>" + htmlText(w.detector) + ": " + htmlText(detector.empty() ? w.noDetector : detector) + "</h2>\n";
    }
    const std::string title = qcChartTitle(c, w);
    out += "<h3>" + htmlText(title) + "</h3>\n";
    SvgOptions so;
    so.width = 900;
    so.height = 260;
    so.clipId = "qc" + std::to_string(index++);
    out += toSvg(drawQcChart(c, w, so.width, so.height), so);
    out += "<p class=\"lim\">";
    if (c.limits.valid) {
      // σ to two significant digits and the mean to the same place, as a
      // person reads a value with its spread; the JSON keeps every digit.
      const int places = std::clamp(1 - static_cast<int>(std::floor(std::log10(c.limits.sigma))), 0, 12);
      const std::string fixed = "%." + std::to_string(places) + "f";
      out += htmlText(w.mean) + " " + num(c.limits.mean, fixed.c_str()) + ", σ " +
             num(c.limits.sigma, fixed.c_str()) + " (" + htmlText(w.baseline) +
             ": " + std::to_string(c.limits.points) + ")";
    } else {
      out += htmlText(w.noLimits + (c.limits.why.empty() ? "" : ": " + c.limits.why));
    }
    out += "</p>\n";
    for (std::size_t i = 0; i < c.series.points.size(); ++i) {
      if (!c.flags[i]) continue;
      const HistoryPoint& p = c.series.points[i];
      std::string rules;
      for (const int r : ruleNumbers(c.flags[i]))
        rules += (rules.empty() ? "" : "; ") + std::to_string(r) + ": " + w.rule[r - 1];
      flagged += "<tr class=\"flag\"><td>" + htmlText(title) + "</td><td>" + htmlText(p.timeUtc) + "</td><td>" +
                 htmlText(p.spectrum) + "</td><td>" + num(p.value) + "</td><td>" + htmlText(rules) + "</td></tr>\n";
    }
  }
  out += "<h2>" + htmlText(w.flagged) + "</h2>\n";
  if (flagged.empty())
    out += "<p>" + htmlText(w.none) + "</p>\n";
  else
    out += "<table>\n<tr><th></th><th>" + htmlText(w.time) + "</th><th>" + htmlText(w.spectrum) + "</th><th>" +
           htmlText(w.value) + "</th><th>" + htmlText(w.rules) + "</th></tr>\n" + flagged + "</table>\n";
  out += "</body>\n</html>\n";
  return out;
}

std::string qcJson(const QcOutcome& qc, const QcOptions& o, const std::string& historyPath) {
  std::string out = "{\"history\": " + jsonText(historyPath) + ", \"from\": " +
                    (o.query.from.empty() ? "null" : jsonText(o.query.from)) +
                    ", \"to\": " + (o.query.to.empty() ? "null" : jsonText(o.query.to)) + ",\n \"charts\": [";
  std::string flagged;
  for (std::size_t k = 0; k < qc.charts.size(); ++k) {
    const QcChart& c = qc.charts[k];
    const HistorySeries& s = c.series;
    out += std::string(k ? ",\n  " : "\n  ") + "{\"detector\": " + jsonText(s.detector) +
           ", \"quantity\": " + jsonText(s.quantity) + ", \"energy\": " + num(s.energy, "%.10g") +
           ", \"nuclide\": " + jsonText(s.nuclide) + ", \"unit\": " + jsonText(s.unit);
    if (c.limits.valid)
      out += ", \"mean\": " + num(c.limits.mean, "%.10g") + ", \"sigma\": " + num(c.limits.sigma, "%.10g");
    else
      out += ", \"mean\": null, \"sigma\": null, \"why\": " + jsonText(c.limits.why);
    out += ", \"baselinePoints\": " + std::to_string(c.limits.points) + ", \"points\": [";
    for (std::size_t i = 0; i < s.points.size(); ++i) {
      const HistoryPoint& p = s.points[i];
      std::string rules = "[";
      for (const int r : ruleNumbers(c.flags[i])) rules += (rules.size() > 1 ? ", " : "") + std::to_string(r);
      rules += "]";
      out += std::string(i ? ", " : "") + "{\"time\": " + jsonText(p.timeUtc) + ", \"value\": " +
             num(p.value, "%.10g") + ", \"unc\": " + num(p.unc, "%.10g") + ", \"spectrum\": " + jsonText(p.spectrum) +
             ", \"rules\": " + rules + "}";
      if (c.flags[i])
        flagged += std::string(flagged.empty() ? "\n  " : ",\n  ") + "{\"chart\": " + std::to_string(k) +
                   ", \"time\": " + jsonText(p.timeUtc) + ", \"spectrum\": " + jsonText(p.spectrum) +
                   ", \"value\": " + num(p.value, "%.10g") + ", \"rules\": " + rules + "}";
    }
    out += "]}";
  }
  out += "],\n \"flagged\": [" + flagged + "]}\n";
  return out;
}

}  // namespace spk
