// Numbers typed into the windows, driven offscreen through the real widgets
// and input boxes: the calibration dialog's boxes, the linear parameters and
// the two manual fits. Each reads "609,32" and "609.32" alike, under the C
// marks and under a locale with a decimal comma, or refuses the text with a
// message; none takes the leading part of a text.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/session/session.h"
#include "gui/main_window.h"
#include "support/program.h"

using spk::Session;
using spk::gui::MainWindow;

namespace {

// A peak at channel 1200 on a flat floor, calibrated at 0.5 keV per channel.
void fillSpectrum(Session& s) {
  for (int ch = 0; ch <= 4000; ++ch) {
    const double t = (ch - 1200) / 3.0;
    s.spectrumCounts[ch] = static_cast<std::int32_t>(std::lround(40 + 5000 * std::exp(-0.5 * t * t)));
  }
  s.channelCount = 4000;
  s.channelCountShort = 4000;
  s.spectrumLoaded = 1;
  s.aa = 0.5;
  s.bb = 0;
  s.widthSlope = 0;
  s.widthConst = 1.5f;
}

struct Program : spk::test::Program<spk::test::ScriptedUi> {
  Program() {
    ui.answerYes = false;  // every box, a question too, is answered OK
    fillSpectrum(*s);
  }
  void trigger(const char* item) {
    auto* a = w->findChild<QAction*>(item);
    QVERIFY2(a && a->isEnabled(), item);
    a->trigger();
  }
};

// What each window took from the typed text: the number, or nothing when the
// text was refused (with a message, the state as before).
using Enter = std::optional<double> (*)(Program&, const char* typed);

// "általános 1-2-3 csúcsra": the typed energy of one peak at channel 1200.
std::optional<double> ecalEnergy(Program& p, const char* typed) {
  p.trigger("alt2");
  auto* dlg = p.w->findChild<QDialog*>("ecalbox");
  dlg->findChild<QRadioButton*>("Option1(0)")->click();
  for (auto [box, text] : {std::pair{"Text1", typed}, std::pair{"Text2", "1200"}}) {
    auto* e = dlg->findChild<QLineEdit*>(box);
    e->clear();
    QTest::keyClicks(e, text);
  }
  p.s->aa = 7;
  dlg->findChild<QPushButton*>("Command1")->click();
  if (p.s->aa == 7) return std::nullopt;
  return p.s->aa * 1200;
}

// "lineáris paraméterek megadása": the typed slope, the constant 0.
std::optional<double> linparSlope(Program& p, const char* typed) {
  p.ui.inputs = {typed, "0"};
  p.s->aa = 7;
  p.trigger("linpar");
  if (p.s->aa == 7) return std::nullopt;
  return p.s->aa;
}

// "Manual-cal": the typed energy; the fit window shows the peak's energy.
std::optional<double> manualEnergy(Program& p, const char* typed) {
  p.ui.inputs = {typed};
  p.s->lastFit = {};
  p.trigger("egygausfit");
  if (!p.s->lastFit.fitted) return std::nullopt;
  // The fit is named after the whole keV of the energy taken.
  const std::string name = p.s->fitWindows[1].name;
  return std::stod(name.substr(name.find_last_of(' ') + 1));
}

// "Manual-csatona": the typed lower limit, the upper limit 1260.
std::optional<double> manualLowerLimit(Program& p, const char* typed) {
  p.ui.inputs = {typed, "1260"};
  p.s->lastFit = {};
  p.trigger("egygausnocal");
  if (!p.s->lastFit.fitted) return std::nullopt;
  return p.s->lastFit.lo;
}

}  // namespace

class TestTypedNumbers : public QObject {
  Q_OBJECT
 private slots:
  void everyWindowReadsTheCommaAndThePointAlike_data() {
    QTest::addColumn<QString>("decimal");
    QTest::newRow("C marks") << ".";
    QTest::newRow("decimal comma") << ",";
  }
  void everyWindowReadsTheCommaAndThePointAlike() {
    QFETCH(QString, decimal);
    const struct {
      const char* window;
      Enter enter;
      const char* typed;
      std::optional<double> took;
      double within;  // how close the number taken must come
    } cases[] = {
        {"Ecal", ecalEnergy, "609,32", 609.32, 1e-9},
        {"Ecal", ecalEnergy, "609.32", 609.32, 1e-9},
        {"Ecal", ecalEnergy, " 609,32 ", 609.32, 1e-9},
        {"Ecal", ecalEnergy, "609,32x", std::nullopt, 0},
        {"Ecal", ecalEnergy, "", std::nullopt, 0},
        {"linpar", linparSlope, "0,7184", 0.7184, 1e-12},
        {"linpar", linparSlope, "0.7184", 0.7184, 1e-12},
        {"linpar", linparSlope, "0,7184 keV", std::nullopt, 0},
        {"Manual-cal", manualEnergy, "600,9", 600.9, 1},
        {"Manual-cal", manualEnergy, "600.9", 600.9, 1},
        {"Manual-cal", manualEnergy, "600,9x", std::nullopt, 0},
        {"Manual-csatona", manualLowerLimit, "1140,5", 1140, 0},
        {"Manual-csatona", manualLowerLimit, "1140.5", 1140, 0},
        {"Manual-csatona", manualLowerLimit, "11 40", std::nullopt, 0},
    };
    Program p;
    p.s->numberMarks.decimal = decimal.toStdString();
    p.s->numberMarks.group = decimal == "," ? "\u202f" : ",";
    for (const auto& c : cases) {
      const QByteArray row = QByteArray(c.window) + " \"" + c.typed + "\"";
      p.ui.messages.clear();
      const std::optional<double> took = c.enter(p, c.typed);
      QVERIFY2(took.has_value() == c.took.has_value(), row.constData());
      if (c.took) {
        QVERIFY2(std::fabs(*took - *c.took) <= c.within, row + ": " + QByteArray::number(*took));
        // No refusal ("lineáris paraméterek" answers with the values taken).
        for (const QString& m : p.ui.messages)
          QVERIFY2(!m.startsWith("nem szám") && !m.startsWith("nincs megadva"),
                   row + ": " + m.toUtf8());
      } else {
        // Refused in so many words, the text named.
        QCOMPARE(p.ui.messages.size(), 1);
        const QString m = p.ui.messages[0];
        QVERIFY2(m.startsWith("nem szám: \"" + QString(c.typed) + "\"") ||
                     m.startsWith("nincs megadva érték"),
                 row + ": " + m.toUtf8());
      }
    }
    // Pictures to look at only where the developer asks for them: the
    // dialog with the comma typed, and the main window's calibration line.
    if (const QString shots = qEnvironmentVariable("SPEKTRUM_SHOTS"); !shots.isEmpty() && decimal == ",") {
      QDir().mkpath(shots);
      QVERIFY(ecalEnergy(p, "609,32").has_value());
      QVERIFY(p.w->findChild<QDialog*>("ecalbox")->grab().save(shots + "/ecalbox_comma.png"));
      QVERIFY(p.w->grab().save(shots + "/main_label6_comma.png"));
    }
  }
};

QTEST_MAIN(TestTypedNumbers)
#include "test_typed_numbers.moc"
