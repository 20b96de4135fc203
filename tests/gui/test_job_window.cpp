// Analysis jobs from the main window, offscreen: "Ana-File" opens the chooser
// on "*.ana", confirming a job file runs it and colours its name (red when
// it fitted no line), a shown fit answered with Cancel ends the job,
// "anafile" shows its reminder, "Jelentés mentése…" saves the report of
// the last job, and each job's run is recorded in the measurement history.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "core/analysis/job.h"
#include "core/fit/drivers.h"
#include "core/history/history.h"
#include "core/io/chooser.h"
#include "core/session/session.h"
#include "core/session/sha256.h"
#include "spektrum_version.h"
#include "gui/chooser_dialog.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "support/program.h"
#include "support/temp_data_home.h"

using spk::gui::MainWindow;

namespace {

struct Program : spk::test::Program<spk::gui::QtUi> {
  Program() {
    // The width a previous calibration would have left: 4 channels at 0.5 keV.
    s->widthSlope = 0.0f;
    s->widthConst = 2.0f;
  }
};

// Answers every modal message box with the given button and keeps the texts.
class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(QMessageBox::StandardButton button) : button_(button) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      texts << box->text();
      box->button(button_)->click();
    });
    timer_.start();
  }
  QStringList texts;

 private:
  QTimer timer_;
  QMessageBox::StandardButton button_;
};

QByteArray spectrum() {
  QByteArray t = "<<PMCA SPECTRUM>>\n<<DATA>>\n";
  for (int ch = 1; ch <= 2048; ++ch) {
    double v = 20;
    for (double c : {600.0, 1323.4}) {
      const double z = (ch - c) / 4;
      v += 10000 * std::exp(-0.5 * z * z) / (2.50662827 * 4);
    }
    t += QByteArray::number(static_cast<qlonglong>(std::lround(v))) + "\n";
  }
  return t + "<<END>>\n";
}

void write(const QString& path, const QByteArray& text) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

QByteArray job(int display) {
  return "job\nnotes\nthird\nvonal, 2, " + QByteArray::number(display) +
         ", 4000, 300, 0.05, 0.8, 661.7, 0.02, 0.85\nkalabc, 0.5, 0, 0\n"
         "ter, a.mca, 0, 1000, 500\nter, a.mca, 0, 1000, 250\n";
}

// The folder of a good job and, in "bad/", one that stops on its missing
// spectrum.
void writeGoodAndBadJobs(const QTemporaryDir& tmp) {
  write(tmp.filePath("a.mca"), spectrum());
  write(tmp.filePath("silent.ana"), job(0));
  QVERIFY(QDir(tmp.path()).mkdir("bad"));
  write(tmp.filePath("bad/bad.ana"), "a\nb\nc\nvonal, 1, 0, 4000, 300, 0.05, 0.8\nter, none.mca, 0, 1000, 5\n");
}

int lineCount(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return static_cast<int>(f.readAll().count('\n'));
}

}  // namespace

class TestJobWindow : public QObject {
  Q_OBJECT

  // Jobs run here are recorded in a history inside a temporary folder.
  spk::test::TemporaryDataHome dataHome_;

  // "Ana-File", then the job's folder and file in the chooser's lists, then OK.
  static void chooseJob(Program& p, const QString& folder, const QString& name) {
    p.w->findChild<QAction*>("fileanal")->trigger();
    spk::gui::ChooserDialog* d = p.w->chooserDialog();
    QVERIFY(d && d->isVisible());
    QCOMPARE(QString::fromStdString(p.s->chooser.pattern), QStringLiteral("*.ana"));
    QVERIFY(spk::chooser::Dir1_Change(*p.s, folder.toStdString()));
    p.s->flushChanges();  // as at the end of the event that moved the chooser
    auto* files = d->findChild<QListView*>("File1");
    const QAbstractItemModel* m = files->model();
    // Only job files are listed.
    QCOMPARE(m->rowCount(), 1);
    const QModelIndex row = m->index(0, 0);
    QCOMPARE(row.data().toString(), name);
    files->setCurrentIndex(row);
    QTest::mouseClick(d->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  }

 private slots:
  void anaFileRunsTheChosenJob() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    write(tmp.filePath("a.mca"), spectrum());
    write(tmp.filePath("silent.ana"), job(0));
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    BoxAnswerer ok(QMessageBox::Ok);
    chooseJob(p, tmp.path(), "silent.ana");
    QVERIFY(ok.texts.isEmpty());  // silent: no fit shown, nothing asked
    auto* label = p.w->findChild<QLabel*>("Label8");
    QCOMPARE(label->text(), QStringLiteral("silent.ana"));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    QCOMPARE(p.w->findChild<QLineEdit*>("Text2")->text(), QStringLiteral("a.mca"));
    QCOMPARE(lineCount(tmp.filePath("fitres.txt")), 1 + 2 * 3);
    QCOMPARE(lineCount(tmp.filePath("fres_exc.txt")), 3);
    QVERIFY(!p.w->chooserDialog()->isVisible());
  }

  // With the start-up width function every window is refused: the job ends
  // red, and its last box says why.
  void aJobThatFitsNoLineEndsRed() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    write(tmp.filePath("a.mca"), spectrum());
    write(tmp.filePath("silent.ana"), job(0));
    Program p;
    p.s->widthSlope = 1.0f;
    p.s->widthConst = 0.0f;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    BoxAnswerer ok(QMessageBox::Ok);
    chooseJob(p, tmp.path(), "silent.ana");
    auto* label = p.w->findChild<QLabel*>("Label8");
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    QTRY_VERIFY(!ok.texts.isEmpty());
    QVERIFY2(ok.texts.last().startsWith(
                 QStringLiteral("az ana-fájl egyetlen vonalat sem illesztett: ")),
             qPrintable(ok.texts.last()));
    QVERIFY(ok.texts.last().contains(QStringLiteral("nincs megadva szélességfüggvény")));
  }

  void cancelInTheFitQuestionEndsTheJob() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    write(tmp.filePath("a.mca"), spectrum());
    write(tmp.filePath("shown.ana"), job(1));
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    BoxAnswerer cancel(QMessageBox::Cancel);
    chooseJob(p, tmp.path(), "shown.ana");
    QCOMPARE(cancel.texts, QStringList{QString::fromUtf8(spk::kAnaQuestion)});
    // Line 1 of the first spectrum, then the end: its rows are written.
    QCOMPARE(lineCount(tmp.filePath("fitres.txt")), 3);
    QCOMPARE(lineCount(tmp.filePath("fres_exc.txt")), 2);
    QVERIFY(p.w->isVisible());
    QCOMPARE(p.s->dialog1.visible, false);
    QCOMPARE(p.s->displayMode, 1);
  }

  void reportItemSavesTheLastJobsReport() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    writeGoodAndBadJobs(tmp);
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    auto* item = p.w->findChild<QAction*>("jelentes");
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Jelentés mentése…"));
    QVERIFY(!item->isEnabled());
    QVERIFY(!p.w->saveReport(tmp.filePath("none.html")));
    QVERIFY(!QFile::exists(tmp.filePath("none.html")));

    BoxAnswerer ok(QMessageBox::Ok);
    chooseJob(p, tmp.path(), "silent.ana");
    QVERIFY(item->isEnabled());
    // The spectrum changes between the job and the saving: the report names
    // the file as the job read it.
    const std::string asRead = spk::sha256Hex(spectrum().toStdString());
    write(tmp.filePath("a.mca"), spectrum() + "\n");
    QCOMPARE(p.w->defaultReportPath(), tmp.filePath("silent.html"));
    QVERIFY(p.w->saveReport(p.w->defaultReportPath()));
    QFile f(tmp.filePath("silent.html"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    QVERIFY(html.startsWith("<!DOCTYPE html>"));
    QVERIFY(html.contains("s2.l1.activity = "));
    QVERIFY(html.contains("s2.l1.decisionThreshold = "));
    QVERIFY(html.contains(QByteArray::fromStdString(asRead)));
    QVERIFY(html.contains(SPEKTRUM_VERSION));
    // A Hungarian window writes a Hungarian report, its fit pictures too.
    QVERIFY(html.contains("<html lang=\"hu\">"));
    QVERIFY(html.contains("<h1>Kiértékelési jelentés</h1>"));
    QVERIFY(html.contains(">beütés</text>"));
    QVERIFY(!html.contains("Analysis report"));
    QVERIFY(ok.texts.isEmpty());

    // A folder that does not exist: said, nothing written.
    QVERIFY(!p.w->saveReport(tmp.filePath("nincs/r.html")));
    QCOMPARE(ok.texts.size(), 1);
    QVERIFY(ok.texts[0].startsWith(QStringLiteral("A jelentés nem írható: ")));

    // Never over the job file or a result file: refused as the command line
    // refuses it, and the file is left as it was.
    const QByteArray fitres = [&] {
      QFile r(tmp.filePath("fitres.txt"));
      return r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray();
    }();
    QVERIFY(!p.w->saveReport(tmp.filePath("silent.ana")));
    QVERIFY(!p.w->saveReport(tmp.filePath("fitres.txt")));
    QCOMPARE(ok.texts.size(), 3);
    QCOMPARE(ok.texts[1], QStringLiteral("A jelentés nem írható: ") + tmp.filePath("silent.ana") +
                              QStringLiteral(": ugyanaz a fájl, mint a parancs bemenete: ") +
                              tmp.filePath("silent.ana"));
    QVERIFY(ok.texts[2].endsWith(QStringLiteral(": ugyanaz a fájl, mint a feladat eredményfájlja: ") +
                                 tmp.filePath("fitres.txt")));
    QFile jobFile(tmp.filePath("silent.ana"));
    QVERIFY(jobFile.open(QIODevice::ReadOnly));
    QCOMPARE(jobFile.readAll(), job(0));
    QFile results(tmp.filePath("fitres.txt"));
    QVERIFY(results.open(QIODevice::ReadOnly));
    QCOMPARE(results.readAll(), fitres);

    // Its caption follows the language.
    p.w->findChild<QAction*>("ang")->trigger();
    QCOMPARE(item->text(), QStringLiteral("Save report…"));
    // So do the report's words and its message: any other window writes English.
    QVERIFY(p.w->saveReport(tmp.filePath("english.html")));
    QFile e(tmp.filePath("english.html"));
    QVERIFY(e.open(QIODevice::ReadOnly));
    const QByteArray english = e.readAll();
    QVERIFY(english.contains("<html lang=\"en\">"));
    QVERIFY(english.contains("<h1>Analysis report</h1>"));
    QVERIFY(english.contains(">counts</text>"));
    QVERIFY(!english.contains("beütés"));
    QVERIFY(!p.w->saveReport(tmp.filePath("nincs/r.html")));
    QCOMPARE(ok.texts.size(), 4);
    QVERIFY(ok.texts[3].startsWith(QStringLiteral("The report cannot be written: ")));

    // A job that stops on an error leaves nothing to report.
    chooseJob(p, tmp.filePath("bad"), "bad.ana");
    QTRY_VERIFY(!item->isEnabled());
    QVERIFY(!p.w->saveReport(tmp.filePath("bad.html")));
  }

  // A job run in the window is recorded in the history file the command line
  // records in by default; a job that stopped before its first spectrum
  // records nothing, as on the command line.
  void windowRunsAreRecordedInTheHistory() {
    spk::test::TemporaryDataHome home;
    QVERIFY(home.isValid());
    const QString history = spk::test::TemporaryDataHome::historyFile();
    QVERIFY(history.startsWith(home.path() + "/"));
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    writeGoodAndBadJobs(tmp);
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    BoxAnswerer ok(QMessageBox::Ok);
    chooseJob(p, tmp.path(), "silent.ana");
    QVERIFY(ok.texts.isEmpty());
    const auto counts = [&history] {
      spk::HistoryDb db;
      std::string why;
      if (!db.open(history.toStdString(), spk::HistoryDb::Mode::Read, &why)) return std::pair(-1LL, -1LL);
      return std::pair(db.runCount(), db.spectrumCount());
    };
    QCOMPARE(counts(), std::pair(1LL, 2LL));

    chooseJob(p, tmp.filePath("bad"), "bad.ana");
    QTRY_VERIFY(!ok.texts.isEmpty());  // the job says why it stopped
    QCOMPARE(counts(), std::pair(1LL, 2LL));
  }

  // A history that cannot be written is said in a box; the job stands.
  void aHistoryThatCannotBeWrittenIsSaid() {
    spk::test::TemporaryDataHome home;
    const QString history = spk::test::TemporaryDataHome::historyFile();
    QVERIFY(QDir().mkpath(QFileInfo(history).path()));
    write(history, "no database\n");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    write(tmp.filePath("a.mca"), spectrum());
    write(tmp.filePath("silent.ana"), job(0));
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    BoxAnswerer ok(QMessageBox::Ok);
    chooseJob(p, tmp.path(), "silent.ana");
    QTRY_COMPARE(ok.texts.size(), 1);
    QVERIFY2(ok.texts[0].startsWith(QStringLiteral("a mérési történet nem írható: ") + history + ": "),
             qPrintable(ok.texts[0]));
    QCOMPARE(lineCount(tmp.filePath("fitres.txt")), 1 + 2 * 3);
    QCOMPARE(p.w->findChild<QLabel*>("Label8")->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    QVERIFY(p.w->findChild<QAction*>("jelentes")->isEnabled());
    QFile f(history);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("no database\n"));
  }

  void anafileShowsItsReminder() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    BoxAnswerer ok(QMessageBox::Ok);
    p.w->findChild<QAction*>("anahelp")->trigger();
    QCOMPARE(ok.texts, QStringList{QString::fromUtf8(spk::kAnaHelp)});
  }
};

QTEST_MAIN(TestJobWindow)
#include "test_job_window.moc"
