// The main window's line that says where the calibration came from and the
// gain factor beside it, driven offscreen: the labels at start, the file's
// calibration and the mark when another spectrum is shown, "Erősítés…" in the
// "Ecal" menu through the input box, and the captions in other languages.
// With SPEKTRUM_SHOTS naming a folder, the window is also saved there
// as PNG in Hungarian, English and Arabic, to be looked at.
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <memory>

#include "core/session/session.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "support/files.h"
#include "support/program.h"

using spk::gui::MainWindow;

namespace {

using spk::test::smallSpeText;

struct Program : spk::test::Folder, spk::test::Program<spk::gui::QtUi> {
  Program() {
    write("hmb_beach.spe", smallSpeText(true));
    write("masik.spe", smallSpeText(false));
  }
  QString text(const char* label) const { return find<QLabel>(label)->text(); }
  void open(const QString& name) const { spk::test::Program<spk::gui::QtUi>::open(dir.path() + "/", name); }
  void shot(const char* name) {
    const QByteArray folder = qgetenv("SPEKTRUM_SHOTS");
    if (folder.isEmpty()) return;
    QTest::qWait(50);  // the layout takes the new texts' widths
    w->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
  }
  // The two menus with the new entries, opened.
  void menuShots(const char* suffix) {
    if (qgetenv("SPEKTRUM_SHOTS").isEmpty()) return;
    for (const char* name : {"nezet", "enerfit"}) {
      auto* m = find<QMenu>(name);
      m->popup(w->mapToGlobal(QPoint(40, 30)));
      QTest::qWait(50);
      m->grab().save(QString::fromLocal8Bit(qgetenv("SPEKTRUM_SHOTS")) + "/menu_" + name +
                     "_" + suffix + ".png");
      m->hide();
    }
  }
};

// Types `answer` into the next input box (or cancels it when null) and
// answers a message box after it with OK, keeping both texts.
class BoxAnswerer : public QObject {
 public:
  BoxAnswerer(const char* answer, QString* prompt, QString* message)
      : answer_(answer), prompt_(prompt), message_(message) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* in = qobject_cast<QInputDialog*>(modal)) {
        *prompt_ = in->labelText();
        if (answer_) {
          in->setTextValue(QString::fromUtf8(answer_));
          in->accept();
        } else {
          in->reject();
        }
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        *message_ = box->text();
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start();
  }

 private:
  QTimer timer_;
  const char* answer_;
  QString* prompt_;
  QString* message_;
};

const QString kTime = QStringLiteral("[0-2][0-9]:[0-5][0-9]");

}  // namespace

class TestCalibrationOriginLine : public QObject {
  Q_OBJECT
 private slots:
  void startsWithNoCalibrationAndTheDefaultGain() {
    Program p;
    QVERIFY(p.find<QLabel>("calOrigin")->isVisible());
    QVERIFY(p.find<QLabel>("gainFactor")->isVisible());
    QCOMPARE(p.text("calOrigin"), QString::fromUtf8("Kalibráció: nincs"));
    QCOMPARE(p.text("gainFactor"), QString::fromUtf8("Erősítés: 1 (alap)"));
    auto* item = p.find<QAction>("erosites");
    QVERIFY(item);
    QVERIFY(p.find<QMenu>("enerfit")->actions().contains(item));
    QCOMPARE(item->text(), QString::fromUtf8("Erősítés…"));
    QVERIFY(p.w->unwiredControls().isEmpty());
  }

  // The file's calibration named with its spectrum and time; it stays for
  // the next spectrum, which the line marks (in red) as another one.
  void theFilesCalibrationAndAnotherSpectrum() {
    Program p;
    p.open("hmb_beach.spe");
    p.find<QAction>("fajlkal")->trigger();
    QVERIFY(QRegularExpression("^" + QString::fromUtf8("Kalibráció: a fájl kalibrációja, hmb_beach\\.spe, ") +
                               kTime + "$")
                .match(p.text("calOrigin"))
                .hasMatch());
    p.shot("calorigin_hu");
    const double aa = p.s->aa;
    p.open("masik.spe");
    QCOMPARE(p.s->aa, aa);  // kept across the read, as ever
    QVERIFY(p.text("calOrigin").endsWith(QString::fromUtf8(" (más spektrumon készült)")));
    QVERIFY(p.text("calOrigin").contains("hmb_beach.spe"));
    QCOMPARE(p.find<QLabel>("calOrigin")->palette().color(QPalette::WindowText), QColor(0xc0, 0, 0));
    p.shot("calorigin_other_hu");
    p.find<QAction>("ang")->trigger();
    QVERIFY(p.text("calOrigin").startsWith("Calibration: the file's calibration, hmb_beach.spe"));
    QVERIFY(p.text("calOrigin").endsWith("(made on another spectrum)"));
    p.shot("calorigin_other_en");
    p.find<QAction>("arabic")->trigger();
    QVERIFY(p.text("calOrigin").startsWith("Almueayara: mueayarat almilaf, hmb_beach.spe"));
    p.shot("calorigin_other_ar");
  }

  // "Erősítés…" asks through the input box; bad text is refused with a
  // message and changes nothing; Cancel changes nothing.
  void theGainIsSetThroughTheMenu() {
    Program p;
    struct Case {
      const char* typed;  // null: Cancel
      const char* label;
      const char* message;  // part of the refusal; empty: none
    };
    const Case cases[] = {
        {"1.25", "Erősítés: 1.25 (kézi)", ""},
        {"sok", "Erősítés: 1.25 (kézi)", "nem szám: \"sok\""},
        {"-2", "Erősítés: 1.25 (kézi)", "az erősítés pozitív szám legyen"},
        {nullptr, "Erősítés: 1.25 (kézi)", ""},
        {"0.5", "Erősítés: 0.5 (kézi)", ""},
    };
    for (const Case& c : cases) {
      QString prompt, message;
      BoxAnswerer answer(c.typed, &prompt, &message);
      p.find<QAction>("erosites")->trigger();
      QCOMPARE(prompt, QString::fromUtf8("Az erősítési tényező (a kalibrációs ablakok szorzója):"));
      QCOMPARE(p.text("gainFactor"), QString::fromUtf8(c.label));
      if (*c.message)
        QVERIFY2(message.contains(QString::fromUtf8(c.message)), qPrintable(message));
      else
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }
    QCOMPARE(p.s->gainFactor, 0.5f);
  }

  void captionsFollowTheLanguage() {
    Program p;
    const struct {
      const char* item;
      const char* gainItem;
      const char* origin;
      const char* gain;
    } cases[] = {
        {"ang", "Gain…", "Calibration: none", "Gain: 1 (default)"},
        {"arabic", "Alkasb…", "Almueayara: la shay'", "Alkasb: 1 (iftiradi)"},
        {"espan", "Ganancia…", "Calibración: ninguna", "Ganancia: 1 (por defecto)"},
        {"hung", "Erősítés…", "Kalibráció: nincs", "Erősítés: 1 (alap)"},
    };
    for (const auto& c : cases) {
      p.find<QAction>(c.item)->trigger();
      QCOMPARE(p.find<QAction>("erosites")->text(), QString::fromUtf8(c.gainItem));
      QCOMPARE(p.text("calOrigin"), QString::fromUtf8(c.origin));
      QCOMPARE(p.text("gainFactor"), QString::fromUtf8(c.gain));
      p.menuShots(c.item);
    }
  }
};

QTEST_MAIN(TestCalibrationOriginLine)
#include "test_calibration_origin_line.moc"
