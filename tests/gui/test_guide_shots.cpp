// The tasks of the user's guide done in the running program, offscreen, on
// the bundled examples: open a spectrum (and see the window in English and
// the about box), calibrate it, fit a peak and keep it in the list, search
// the peaks, draw a peak list, run the example job, make an efficiency curve
// and chart a measurement history. Each step checks that its window shows
// what the guide says it shows. With SPEKTRUM_SHOTS naming a folder, each
// window is also saved there as the guide's picture (tools/guide_shots.sh
// does that for docs/guide/img).
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>

#include "core/activity/efficiency_window.h"
#include "core/fit/drivers.h"
#include "core/history/history.h"
#include "core/history/qc_window.h"
#include "core/i18n/desk_captions.h"
#include "core/i18n/efficiency_captions.h"
#include "core/i18n/peak_search_captions.h"
#include "core/i18n/qc_caption.h"
#include "core/io/chooser.h"
#include "core/session/found_peaks.h"
#include "core/session/session.h"
#include "core/nuclide/time_point.h"
#include "gui/about_box.h"
#include "gui/chooser_dialog.h"
#include "gui/ecal_dialog.h"
#include "gui/efficiency_dialog.h"
#include "gui/fit_dialog.h"
#include "gui/main_window.h"
#include "gui/peaklist_dialog.h"
#include "gui/qc_dialog.h"
#include "support/history_series.h"
#include "support/program.h"
#include "support/activity_spectra.h"
#include "support/temp_data_home.h"
#include "gui/peak_table_dialog.h"

using spk::Session;
using spk::gui::MainWindow;

namespace {

// The bundled examples, beside the tests' own data.
QString examples() { return QStringLiteral(SPEKTRUM_TEST_DATA "/../../examples"); }

// Answers the program's boxes as a user would: OK to every message, the
// queued texts to the input boxes in their order.
class GuideUi : public spk::test::ScriptedUi {
 public:
  // The messages besides the question each fit of a known-line calibration
  // asks (OK goes on): what the guide's steps should never meet.
  QString unexpected() const {
    QStringList rest = messages;
    rest.removeAll(QString::fromUtf8(spk::kAnaQuestion));
    return rest.join('\n');
  }
};

struct Program : spk::test::Program<GuideUi> {
  Program() : spk::test::Program<GuideUi>(QSize(1100, 720)) {}
  void trigger(const char* item) {
    auto* a = find<QAction>(item);
    QVERIFY2(a, item);
    a->trigger();
    s->flushChanges();
  }
  // The folder and the name typed into the two boxes, read on Enter.
  void open(const QString& folder, const QString& name) const {
    spk::test::Program<GuideUi>::open(folder + "/", name);
  }
};

// Saves a window's picture into SPEKTRUM_SHOTS, when it names a folder.
void shot(QWidget* window, const char* name) {
  const QString folder = qEnvironmentVariable("SPEKTRUM_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QTest::qWait(50);  // the layout takes the new texts' widths
  QVERIFY(window->grab().save(folder + "/" + name + ".png"));
}

// A menu of the main window opened under its title, saved like a window.
void menuShot(Program& p, const char* menu, const char* name) {
  if (qEnvironmentVariable("SPEKTRUM_SHOTS").isEmpty()) return;
  auto* m = p.find<QMenu>(menu);
  QVERIFY2(m, menu);
  m->popup(p.w->mapToGlobal(QPoint(40, 30)));
  QTest::qWait(50);
  shot(m, name);
  m->hide();
}

// The chooser's folder tree shows every folder beside the way to the chosen
// one, which would put this computer's folders into the guide: the picture
// keeps only that way and what lies below it.
void keepOnlyThePath(spk::gui::ChooserDialog* d) {
  auto* tree = d->findChild<QTreeView*>("Dir1");
  QVERIFY(tree && tree->model());
  QTest::qWait(50);  // the file system model lists the folders
  const QAbstractItemModel* m = tree->model();
  QModelIndex onPath = tree->currentIndex();
  QVERIFY(onPath.isValid());
  for (QModelIndex child = onPath, parent = child.parent(); child.isValid();
       child = parent, parent = parent.parent())
    for (int r = 0; r < m->rowCount(parent); ++r)
      if (r != child.row()) tree->setRowHidden(r, parent, true);
  tree->scrollTo(onPath);
}

bool copy(const QString& from, const QString& to) {
  QFile::remove(to);
  return QFile::copy(from, to);
}

}  // namespace

class TestGuideShots : public QObject {
  Q_OBJECT

  // Jobs run here are recorded in a history inside a temporary folder.
  spk::test::TemporaryDataHome dataHome_;

  QTemporaryDir dir_;  // copies of the examples: the tasks write beside them

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QFile::exists(examples() + "/example.mca"));
    QVERIFY(copy(examples() + "/example.mca", dir_.filePath("example.mca")));
    QVERIFY(copy(examples() + "/natural.cs", dir_.filePath("natural.cs")));
    QVERIFY(QDir().mkpath(dir_.filePath("job")));
    for (const QString& f : QDir(examples() + "/job").entryList(QDir::Files))
      QVERIFY(copy(examples() + "/job/" + f, dir_.filePath("job/" + f)));
  }

  // Open: the chooser of "file beolvasás", then the spectrum read.
  void openTheExample() {
    Program p;
    p.trigger("adatbe");
    spk::gui::ChooserDialog* d = p.w->chooserDialog();
    QVERIFY(d && d->isVisible());
    QVERIFY(spk::chooser::Dir1_Change(*p.s, dir_.path().toStdString()));
    p.s->flushChanges();
    auto* files = d->findChild<QListView*>("File1");
    QVERIFY(files);
    const QAbstractItemModel* m = files->model();
    int row = -1;
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, 0).data().toString() == "example.mca") row = r;
    QVERIFY2(row >= 0, "example.mca is not listed");
    files->setCurrentIndex(m->index(row, 0));
    menuShot(p, "adatok", "menu-adatok");
    keepOnlyThePath(d);
    shot(d, "open-chooser");
    QTest::mouseClick(d->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QVERIFY2(p.ui.unexpected().isEmpty(), qPrintable(p.ui.unexpected()));
    QCOMPARE(p.find<QLineEdit>("Text2")->text(), QString("example.mca"));
    QVERIFY(p.s->spectrumLoaded);
    QVERIFY(p.s->channelCount > 1000);
    shot(p.w.get(), "open-main");
    // The same window in English, by the menu "Nyelv".
    p.trigger("ang");
    QCOMPARE(p.find<QMenu>("adatok")->title(), QString("Data"));
    shot(p.w.get(), "open-main-english");
    // "Help" → "Névjegy": what this build is.
    std::unique_ptr<QMessageBox> about(spk::gui::makeAboutBox(p.w.get()));
    QVERIFY(about->text().contains("Spektrum"));
    about->show();
    shot(about.get(), "open-about");
  }

  // Calibrate from the U-Th lines, then the line saying where it came from.
  void calibrate() {
    Program p;
    p.open(dir_.path(), "example.mca");
    menuShot(p, "enerfit", "calibrate-menu");
    p.trigger("uthcal");
    QVERIFY2(p.ui.unexpected().isEmpty(), qPrintable(p.ui.unexpected()));
    QVERIFY(p.find<QLabel>("calOrigin")->text().contains("U-Th"));
    QVERIFY(p.s->aa > 0);
    shot(p.w.get(), "calibrate-main");
    // "általános 1-2-3 csúcsra": the window for one to three typed peaks.
    p.trigger("alt2");
    spk::gui::EcalDialog* form2 = p.w->ecalDialog();
    QVERIFY(form2 && form2->isVisible());
    shot(form2, "calibrate-form2");
  }

  // Fit: "Manual-cal" at 1460.8 keV, the fit window, then "Listába".
  void fitAPeak() {
    Program p;
    p.open(dir_.path(), "example.mca");
    p.trigger("uthcal");
    menuShot(p, "fit1g", "fit-menu");
    p.ui.inputs = {"1460.8"};
    p.trigger("egygausfit");
    QVERIFY2(p.ui.unexpected().isEmpty(), qPrintable(p.ui.unexpected()));
    spk::gui::FitDialog* fit = p.w->fitDialog();
    QVERIFY(fit && fit->isVisible());
    QVERIFY(fit->findChild<QLabel*>("Label3")->text().startsWith("Pos= "));
    shot(fit, "fit-window");
    const QString list = dir_.filePath("csucsok_example.txt");
    QFile::remove(list);
    QTest::mouseClick(fit->findChild<QPushButton*>("Command8"), Qt::LeftButton);
    QVERIFY2(QFile::exists(list), qPrintable(p.ui.messages.join('\n')));
  }

  // Peak search on the whole calibrated spectrum: marks and the table.
  void searchThePeaks() {
    Program p;
    p.open(dir_.path(), "example.mca");
    p.trigger("uthcal");
    p.trigger(spk::kPeakSearchItem);
    QVERIFY2(p.ui.unexpected().isEmpty(), qPrintable(p.ui.unexpected()));
    auto* table = p.find<QTableWidget>("peakTable");
    QVERIFY(table);
    QVERIFY(table->rowCount() >= 5);
    auto* window = p.find<QDialog>(spk::kPeakTableWindow);
    QVERIFY(window && window->isVisible());
    window->resize(640, 420);
    shot(p.w.get(), "peaksearch-main");
    shot(window, "peaksearch-table");
  }

  // Peak list: "Csúcslista ablak…" in "Nézet", natural.cs read and drawn.
  void drawThePeakList() {
    Program p;
    p.open(dir_.path(), "example.mca");
    p.trigger("uthcal");
    p.trigger(spk::kPeakListWindowItem);
    spk::gui::PeakListDialog* d = p.w->peakListDialog();
    QVERIFY(d && d->isVisible());
    auto* files = d->findChild<QListWidget*>("File1");
    QVERIFY(files);
    const QList<QListWidgetItem*> natural = files->findItems("natural.cs", Qt::MatchExactly);
    QCOMPARE(natural.size(), 1);
    files->setCurrentItem(natural.front());
    QTest::mouseClick(d->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QVERIFY2(p.ui.unexpected().isEmpty(), qPrintable(p.ui.unexpected()));
    QCOMPARE(p.s->overlayCount, 1);
    shot(d, "peaklist-window");
    shot(p.w.get(), "peaklist-main");
  }

  // The example job chosen through "Ana-File" and run.
  void runTheExampleJob() {
    Program p;
    p.trigger("fileanal");
    spk::gui::ChooserDialog* d = p.w->chooserDialog();
    QVERIFY(d && d->isVisible());
    QVERIFY(spk::chooser::Dir1_Change(*p.s, dir_.filePath("job").toStdString()));
    p.s->flushChanges();
    auto* files = d->findChild<QListView*>("File1");
    const QAbstractItemModel* m = files->model();
    int row = -1;
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, 0).data().toString() == "building.ana") row = r;
    QVERIFY2(row >= 0, "building.ana is not listed");
    files->setCurrentIndex(m->index(row, 0));
    keepOnlyThePath(d);
    shot(d, "job-chooser");
    QTest::mouseClick(d->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    QVERIFY2(p.ui.unexpected().isEmpty(), qPrintable(p.ui.unexpected()));
    QCOMPARE(p.find<QLabel>("Label8")->text(), QString("building.ana"));
    QVERIFY(QFile::exists(dir_.filePath("job/fitres.txt")));
    QVERIFY(p.w->statusBar()->currentMessage().contains("fitres.txt"));
    shot(p.w.get(), "job-main");
    // "Jelentés mentése…" is open now.
    QVERIFY(p.find<QAction>("jelentes")->isEnabled());
    QVERIFY(p.w->saveReport(dir_.filePath("job/building.html")));
  }

  // The efficiency window on a calibration source with its certificate.
  void makeAnEfficiencyCurve() {
    QTemporaryDir src;
    QVERIFY(src.isValid());
    spk::test::writeCalibrationSource(src.path().toStdString());
    Program p;
    p.trigger(spk::kEfficiencyItem);
    auto* dlg = p.w->efficiencyDialog();
    QVERIFY(dlg && dlg->isVisible());
    const std::pair<const char*, QString> boxes[] = {{spk::effwin::kSpectrum, src.filePath("source.spe")},
                                                     {spk::effwin::kCertificate, src.filePath("source.cert")},
                                                     {spk::effwin::kBackground, src.filePath("bg.spe")},
                                                     {spk::effwin::kZone, "+01:00"}};
    for (const auto& [box, text] : boxes) {
      auto* e = dlg->findChild<QLineEdit*>(box);
      QVERIFY2(e, box);
      e->setText(text);
    }
    dlg->resize(1000, 760);
    QTest::mouseClick(dlg->findChild<QPushButton*>(spk::effwin::kCompute), Qt::LeftButton);
    QVERIFY2(p.ui.unexpected().isEmpty(), qPrintable(p.ui.unexpected()));
    QVERIFY(dlg->findChild<QTableWidget*>(spk::effwin::kPoints)->rowCount() >= 7);
    QVERIFY(dlg->findChild<QPushButton*>(spk::effwin::kSave)->isEnabled());
    // The folder of a machine would show in the boxes: the picture names the files alone.
    for (const char* box : {spk::effwin::kSpectrum, spk::effwin::kCertificate, spk::effwin::kBackground}) {
      auto* e = dlg->findChild<QLineEdit*>(box);
      e->setText(QFileInfo(e->text()).fileName());
    }
    shot(dlg, "efficiency-window");
  }

  // The control charts of a measurement history.
  void chartTheHistory() {
    QTemporaryDir hist;
    QVERIFY(hist.isValid());
    const QString file = hist.filePath("history.sqlite");
    QVERIFY(spk::test::writeWeeklyHistory(file.toStdString()));
    Program p;
    p.trigger(spk::kQcItem);
    auto* dlg = p.w->qcDialog();
    QVERIFY(dlg && dlg->isVisible());
    dlg->findChild<QLineEdit*>(spk::qcwin::kHistory)->setText(file);
    dlg->resize(900, 900);
    QTest::mouseClick(dlg->findChild<QPushButton*>(spk::qcwin::kShow), Qt::LeftButton);
    QCOMPARE(dlg->findChild<QLabel*>(spk::qcwin::kMessage)->text(), QString());
    QVERIFY(dlg->chartCount() > 0);
    QVERIFY(dlg->findChild<QTableWidget*>(spk::qcwin::kFlagged)->rowCount() > 0);
    dlg->findChild<QLineEdit*>(spk::qcwin::kHistory)->setText("history.sqlite");
    shot(dlg, "qc-window");
  }
};

QTEST_MAIN(TestGuideShots)
#include "test_guide_shots.moc"
