// Analysis jobs from the main window, offscreen: "Ana-File" opens the chooser
// on "*.ana", confirming a job file runs it and colours its name (red when
// it fitted no line), a shown fit answered with Cancel ends the job,
// "anafile" shows its reminder, and "Jelentés mentése…" saves the report of
// the last job.
#include <QAction>
#include <QApplication>
#include <QDir>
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

#include "core/analysis/job.h"
#include "core/fit/drivers.h"
#include "core/io/chooser.h"
#include "core/session/session.h"
#include "core/session/sha256.h"
#include "spektrum_version.h"
#include "gui/chooser_dialog.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "support/program.h"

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

int lineCount(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return static_cast<int>(f.readAll().count('\n'));
}

}  // namespace

class TestJobWindow : public QObject {
  Q_OBJECT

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
    write(tmp.filePath("a.mca"), spectrum());
    write(tmp.filePath("silent.ana"), job(0));
    QVERIFY(QDir(tmp.path()).mkdir("bad"));
    write(tmp.filePath("bad/bad.ana"),
          "a\nb\nc\nvonal, 1, 0, 4000, 300, 0.05, 0.8\nter, none.mca, 0, 1000, 5\n");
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
    QVERIFY(ok.texts.isEmpty());

    // A folder that does not exist: said, nothing written.
    QVERIFY(!p.w->saveReport(tmp.filePath("nincs/r.html")));
    QCOMPARE(ok.texts.size(), 1);
    QVERIFY(ok.texts[0].startsWith(QStringLiteral("A jelentés nem írható: ")));

    // Its caption follows the language.
    p.w->findChild<QAction*>("ang")->trigger();
    QCOMPARE(item->text(), QStringLiteral("Save report…"));

    // A job that stops on an error leaves nothing to report.
    chooseJob(p, tmp.filePath("bad"), "bad.ana");
    QTRY_VERIFY(!item->isEnabled());
    QVERIFY(!p.w->saveReport(tmp.filePath("bad.html")));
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
