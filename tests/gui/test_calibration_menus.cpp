// The "Ecal" and "Fit1" menus driven offscreen through the main window: the
// calibration dialog "Form2" with its real widgets, a stepwise "U-Th-K"
// accepted window by window in the fit inspection window, and the commands
// that answer with a box.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <cmath>
#include <deque>
#include <memory>

#include "core/session/session.h"
#include "gui/ecal_dialog.h"
#include "gui/fit_dialog.h"
#include "gui/main_window.h"
#include "support/program.h"

using spk::Session;
using spk::gui::MainWindow;

namespace {


// Thorium, potassium and uranium of E = 10 + 0.68 ch on a flat floor.
void fillSpectrum(Session& s) {
  for (int ch = 0; ch <= 4200; ++ch) {
    double y = 40;
    for (double e : {2614.53, 1460.8, 609.32}) {
      const double t = (ch - (e - 10) / 0.68) / 3.0;
      y += 2.0e5 * std::exp(-0.5 * t * t) / (2.50662827 * 3.0);
    }
    s.spectrumCounts[ch] = static_cast<std::int32_t>(std::lround(y));
  }
  s.channelCount = 4200;
  s.channelCountShort = 4200;
  s.spectrumLoaded = 1;
}

struct Program : spk::test::Program<spk::test::ScriptedUi> {
  void trigger(const char* item) {
    auto* a = find<QAction>(item);
    QVERIFY2(a, item);
    QVERIFY2(a->isEnabled(), item);
    a->trigger();
  }
};

}  // namespace

class TestCalibrationMenus : public QObject {
  Q_OBJECT
 private slots:
  void ecalboxComputesFromItsWidgets() {
    Program p;
    p.trigger("alt2");
    auto* dlg = p.find<QDialog>("ecalbox");
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QString("Form2"));
    QCOMPARE(p.find<QListWidget>("List1")->item(0)->text(), QString("ecal 1"));
    auto* list = dlg->findChild<QListWidget*>("List1");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(2)->text(), QString("232Th 2614 keV"));
    QCOMPARE(dlg->findChild<QLabel*>("Label6")->text(), QString("energia = 0 * #^2 + 1 * # + 0"));
    QVERIFY(!dlg->findChild<QLineEdit*>("Text3")->isEnabled());

    // Two peaks, typed the other way round.
    dlg->findChild<QRadioButton*>("Option1(1)")->click();
    QVERIFY(dlg->findChild<QLineEdit*>("Text4")->isEnabled());
    QVERIFY(!dlg->findChild<QLineEdit*>("Text5")->isEnabled());
    const char* typed[][2] = {
        {"Text1", "1460.8"}, {"Text2", "2900"}, {"Text3", "609.32"}, {"Text4", "1200"}};
    for (const auto& t : typed) QTest::keyClicks(dlg->findChild<QLineEdit*>(t[0]), t[1]);
    dlg->findChild<QPushButton*>("Command1")->click();
    QVERIFY(std::fabs(p.s->aa - 851.48 / 1700) < 1e-12);
    QCOMPARE(dlg->findChild<QLabel*>("Label6")->text(), QString("energia = .501 * #  + 8.275"));

    dlg->findChild<QPushButton*>("Command2")->click();
    QVERIFY(!dlg->isVisible());
    // Shown again: the same instance with what was typed.
    p.trigger("alt2");
    QCOMPARE(p.find<QDialog>("ecalbox"), dlg);
    QCOMPARE(dlg->findChild<QLineEdit*>("Text2")->text(), QString("2900"));
    QVERIFY(dlg->findChild<QRadioButton*>("Option1(1)")->isChecked());
    QCOMPARE(p.find<QListWidget>("List1")->count(), 1);
  }

  void stepwiseUThKThroughTheFitWindow() {
    Program p;
    fillSpectrum(*p.s);
    p.s->aa = 0.9;
    p.s->bb = 3;
    p.trigger("uecal");
    auto* fit = p.find<spk::gui::FitDialog>("Dialog1");
    QVERIFY(fit);
    QVERIFY(fit->isVisible());
    QCOMPARE(fit->findChild<QLabel*>("Label4")->text(), QString("kalibráció 2614.5 keV"));
    auto* ok = fit->findChild<QPushButton*>("Command1");
    ok->click();
    QCOMPARE(fit->findChild<QLabel*>("Label4")->text(), QString("kalibráció 1460.8 keV"));
    ok->click();
    QCOMPARE(fit->findChild<QLabel*>("Label4")->text(), QString("kalibráció 609.3 keV"));
    QCOMPARE(p.s->aa, 0.9);  // nothing changes before the last window
    QCOMPARE(p.s->bb, 3.0);
    ok->click();
    QVERIFY(!fit->isVisible());
    QVERIFY(std::fabs(p.s->aa - 0.68) < 1e-4);
    QVERIFY(std::fabs(p.s->bb - 10) < 0.1);
    QVERIFY(p.ui.messages.isEmpty());
    // The markers stay hidden after a calibration command.
    QVERIFY(!p.s->form1["Line1"].visible);
  }

  // "U-Th" with a gain that puts the thorium window past the last channel:
  // the line is named in a box and the calibration stays as it was.
  void aLineOutsideTheSpectrumIsRefusedByName() {
    Program p;
    fillSpectrum(*p.s);
    p.s->aa = 0.9;
    p.s->bb = 3;
    p.s->gainFactor = 1.87f;
    p.trigger("uthcal");
    QCOMPARE(p.s->aa, 0.9);
    QCOMPARE(p.s->bb, 3.0);
    QVERIFY2(!p.ui.messages.isEmpty(), "no box");
    QVERIFY2(p.ui.messages.last().startsWith(
                 QString::fromUtf8("a(z) \"tórium 2614 keV\" vonal nem használható (az ablak")),
             qPrintable(p.ui.messages.last()));
  }

  void commandsThatAnswerWithABox() {
    Program p;
    fillSpectrum(*p.s);
    p.trigger("mutasd");
    QCOMPARE(p.ui.messages.value(0), QString("aa=1   bb=0   cc=0"));
    p.trigger("cster");
    QCOMPARE(p.ui.messages.value(1), QString("Nincs kalibrálva"));
    p.trigger("egygausfit");
    QCOMPARE(p.ui.messages.value(2), QString("nincs kalibrálva"));
    // The uranium peak at channel 881.3 becomes 661 keV.
    p.ui.inputs = {"0.68", "61.7"};
    p.trigger("linpar");
    QCOMPARE(p.ui.messages.value(3), QString("aa=0.68   bb=61.7"));
    // "Manual-csatona" fits the typed channels in the fit window.
    p.ui.inputs = {"870", "900"};
    p.trigger("egygausnocal");
    auto* fit = p.find<spk::gui::FitDialog>("Dialog1");
    QVERIFY(fit && fit->isVisible());
    QCOMPARE(fit->findChild<QLabel*>("Label4")->text(), QString("Manual"));
    // "Cézium" under the new calibration (and a width function of 2 keV)
    // fits at 661 keV.
    p.s->widthSlope = 0;
    p.s->widthConst = 2;
    p.trigger("cster");
    QCOMPARE(p.ui.messages.size(), 4);
    QCOMPARE(fit->findChild<QLabel*>("Label4")->text(), QString("Cézium 661"));
  }
};

QTEST_MAIN(TestCalibrationMenus)
#include "test_calibration_menus.moc"
