#include "core/history/qc_window.h"

#include <array>
#include <cstdio>

#include "core/session/session.h"
#include "core/session/window_model.h"

namespace spk::qcwin {

namespace {

// The window's own words, by language (1 Hungarian .. 7 Arabic in Latin letters).
struct Words {
  std::string history, detector, from, to, show, close, allDetectors, badDate, chart;
};
const Words& wordsOf(int lang) {
  static const std::array<Words, 7> words = {{
      {"Történetfájl", "Detektor", "Ettől (ÉÉÉÉ-HH-NN)", "Eddig (ÉÉÉÉ-HH-NN)", "Mutasd", "Bezár", "(mind)",
       "a dátum nem ÉÉÉÉ-HH-NN alakú", "diagram"},
      {"History file", "Detector", "From (YYYY-MM-DD)", "To (YYYY-MM-DD)", "Show", "Close", "(all)",
       "the date is not of the form YYYY-MM-DD", "chart"},
      {"Ficheiro de histórico", "Detector", "De (AAAA-MM-DD)", "Até (AAAA-MM-DD)", "Mostrar", "Fechar", "(todos)",
       "a data não tem a forma AAAA-MM-DD", "gráfico"},
      {"Faili la historia", "Kigunduzi", "Kuanzia (YYYY-MM-DD)", "Hadi (YYYY-MM-DD)", "Onyesha", "Funga", "(yote)",
       "tarehe si ya muundo YYYY-MM-DD", "chati"},
      {"Archivo de historial", "Detector", "Desde (AAAA-MM-DD)", "Hasta (AAAA-MM-DD)", "Mostrar", "Cerrar",
       "(todos)", "la fecha no tiene la forma AAAA-MM-DD", "gráfico"},
      {"Fayl istorii", "Detektor", "S (GGGG-MM-DD)", "Po (GGGG-MM-DD)", "Pokazat'", "Zakryt'", "(vse)",
       "data ne v forme GGGG-MM-DD", "grafik"},
      {"Milaf altarikh", "Alkashif", "Min (YYYY-MM-DD)", "Ila (YYYY-MM-DD)", "I'rad", "Ighlaq", "(alkull)",
       "altarikh laysa bisighat YYYY-MM-DD", "rasm bayani"},
  }};
  return words[static_cast<std::size_t>(lang >= 1 && lang <= 7 ? lang - 1 : 0)];
}

int langOf(const Session& s) { return s.langIndex >= 1 && s.langIndex <= 7 ? s.langIndex : 1; }

void fillRows(Window& w) {
  const QcWords& q = qcWords(w.lang);
  w.headers = {wordsOf(w.lang).chart, q.time, q.spectrum, q.value, q.rules};
  w.rows.clear();
  for (const QcChart& c : w.qc.charts)
    for (std::size_t i = 0; i < c.series.points.size(); ++i) {
      if (!c.flags[i]) continue;
      const HistoryPoint& p = c.series.points[i];
      std::string rules;
      for (const int r : ruleNumbers(c.flags[i])) rules += (rules.empty() ? "" : ", ") + std::to_string(r);
      char value[48];
      std::snprintf(value, sizeof value, "%.7g", p.value);
      w.rows.push_back({qcChartTitle(c, q), p.timeUtc, p.spectrum, value, rules});
    }
}

void applyCaptions(Window& w, int lang) {
  w.lang = lang;
  const Words& t = wordsOf(lang);
  w.form.title = qcWords(lang).title;
  w.form.setCaption(labelOf(kHistory), t.history);
  w.form.setCaption(labelOf(kDetector), t.detector);
  w.form.setCaption(labelOf(kFrom), t.from);
  w.form.setCaption(labelOf(kTo), t.to);
  w.form.setCaption(kShow, t.show);
  w.form.setCaption(kClose, t.close);
  fillRows(w);
}

}  // namespace

std::string labelOf(const std::string& box) { return box + "Label"; }

void followLanguage(Session& s, Window& w) {
  const int lang = langOf(s);
  if (w.lang != lang) {
    applyCaptions(w, lang);
    s.notify(kWindowName);
  }
}

void open(Session& s, Window& w) {
  // The first opening: every box present, the history's the user's file.
  if (!w.form.find(kHistory)) {
    for (const char* b : kBoxes) w.form[b];
    w.form.setCaption(kHistory, defaultHistoryPath());
    w.form[kMessage];
  }
  followLanguage(s, w);
  showWindow(s, w.form, kWindowName);
}

void close(Session& s, Window& w) { hideWindow(s, w.form, kWindowName); }

void setText(Session& s, Window& w, const std::string& box, const std::string& text) {
  setBoxText(s, w.form, kWindowName, box, text);
}

void show(Session& s, Window& w) {
  followLanguage(s, w);
  const Words& t = wordsOf(w.lang);
  w.qc = {};
  ++w.generation;
  w.rows.clear();
  const auto say = [&](const std::string& why) {
    w.form.setCaption(kMessage, why);
    s.notify(kWindowName);
  };
  QcOptions o;
  o.lang = w.lang;
  o.query.detector = w.form.get(kDetector).caption;
  if (const std::string fault = detectorNameFault(o.query.detector); !fault.empty()) return say(fault);
  const std::string& from = w.form.get(kFrom).caption;
  const std::string& to = w.form.get(kTo).caption;
  if (!from.empty() && !periodBound(from, false, o.query.from)) return say(t.from + ": " + t.badDate);
  if (!to.empty() && !periodBound(to, true, o.query.to)) return say(t.to + ": " + t.badDate);
  const std::string& path = w.form.get(kHistory).caption;
  HistoryDb db;
  std::string why;
  if (path.empty() || !db.open(path, HistoryDb::Mode::Read, &why))
    return say("a mérési történet nem olvasható: " + path + (why.empty() ? "" : ": " + why));
  w.qc = buildQc(db, o);
  if (!w.qc.ok) return say(w.qc.why);
  fillRows(w);
  say({});
}

}  // namespace spk::qcwin
