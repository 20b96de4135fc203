// The efficiency calibration window driven offscreen through the main
// window: its item in the "Ecal" menu, a computation from a synthetic
// calibration source filling the table and the picture, the saved efficiency
// file read back, a refusal that keeps the previous result, and the language.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <memory>

#include "core/activity/efficiency_file.h"
#include "core/activity/efficiency_window.h"
#include "core/i18n/efficiency_captions.h"
#include "core/nuclide/time_point.h"
#include "core/session/session.h"
#include "gui/efficiency_dialog.h"
#include "gui/main_window.h"
#include "support/program.h"
#include "support/activity_spectra.h"

using spk::Session;
using spk::gui::EfficiencyDialog;
using spk::gui::MainWindow;

namespace {


struct Program : spk::test::Program<spk::test::ScriptedUi> {
  EfficiencyDialog* open() {
    auto* a = w->findChild<QAction*>(spk::kEfficiencyItem);
    if (!a) return nullptr;
    a->trigger();
    return w->findChild<EfficiencyDialog*>(spk::effwin::kWindowName);
  }
};


void type(EfficiencyDialog* dlg, const char* box, const QString& text) {
  auto* e = dlg->findChild<QLineEdit*>(box);
  QVERIFY2(e, box);
  e->setText(text);
}

}  // namespace

class TestEfficiencyWindow : public QObject {
  Q_OBJECT
 private slots:
  void menuItemInEcalOpensTheWindow() {
    Program p;
    auto* ecal = p.w->findChild<QMenu*>("enerfit");
    QVERIFY(ecal);
    auto* item = p.w->findChild<QAction*>(spk::kEfficiencyItem);
    QVERIFY(item);
    QVERIFY(ecal->actions().contains(item));
    QCOMPARE(item->text(), QString("Hatásfok-kalibráció…"));
    EfficiencyDialog* dlg = p.open();
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QString("Hatásfok-kalibráció"));
    for (const char* box : spk::effwin::kBoxes) QVERIFY2(dlg->findChild<QLineEdit*>(box), box);
    for (const char* b : {spk::effwin::kSpectrumBrowse, spk::effwin::kCertificateBrowse, spk::effwin::kBackgroundBrowse,
                          spk::effwin::kCompute, spk::effwin::kSave, spk::effwin::kSavePicture, spk::effwin::kClose})
      QVERIFY2(dlg->findChild<QPushButton*>(b), b);
    QVERIFY(dlg->findChild<QTableWidget*>(spk::effwin::kPoints));
    QVERIFY(dlg->findChild<QWidget*>(spk::effwin::kPlot));
    QVERIFY(!dlg->findChild<QPushButton*>(spk::effwin::kSave)->isEnabled());
    QCOMPARE(dlg->findChild<QLabel*>(QString::fromStdString(spk::effwin::labelOf(spk::effwin::kCertificate)))->text(),
             QString("Tanúsítvány"));

    // The language of the main window reaches the window and its menu item.
    p.w->findChild<QAction*>("ang")->trigger();
    QCOMPARE(item->text(), QString("Efficiency calibration…"));
    QCOMPARE(dlg->windowTitle(), QString("Efficiency calibration"));
    QCOMPARE(dlg->findChild<QPushButton*>(spk::effwin::kCompute)->text(), QString("Compute"));

    dlg->findChild<QPushButton*>(spk::effwin::kClose)->click();
    QVERIFY(!dlg->isVisible());
    QCOMPARE(p.open(), dlg);  // the same window again
    QVERIFY(dlg->isVisible());
  }

  void computeFillsTheTableAndSaveWritesTheFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    spk::test::writeCalibrationSource(dir.path().toStdString());
    Program p;
    EfficiencyDialog* dlg = p.open();
    QVERIFY(dlg);
    type(dlg, spk::effwin::kSpectrum, dir.filePath("source.spe"));
    type(dlg, spk::effwin::kCertificate, dir.filePath("source.cert"));
    type(dlg, spk::effwin::kBackground, dir.filePath("bg.spe"));
    type(dlg, spk::effwin::kZone, "+01:00");
    QTest::mouseClick(dlg->findChild<QPushButton*>(spk::effwin::kCompute), Qt::LeftButton);
    QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join('\n')));
    auto* table = dlg->findChild<QTableWidget*>(spk::effwin::kPoints);
    const auto& model = dlg->model();
    QVERIFY(model.result);
    QCOMPARE(table->rowCount(), static_cast<int>(model.result->file.points.size()));
    QVERIFY(table->rowCount() >= 7);
    QCOMPARE(table->columnCount(), 7);
    QCOMPARE(table->item(0, 0)->text(), QString::fromStdString(model.result->file.points[0].nuclide));
    QVERIFY(dlg->findChild<QLabel*>(spk::effwin::kSummary)->text().startsWith(QString("χ²/ν = ")));
    QVERIFY(dlg->findChild<QPushButton*>(spk::effwin::kSave)->isEnabled());
    // The picture is drawn for the plot's own size.
    auto* plot = dlg->plotView();
    QCOMPARE(model.plot.frame.width, static_cast<double>(plot->width()));
    QVERIFY(!model.plot.empty);

    const QString out = dir.filePath("eff.json");
    QVERIFY(dlg->saveEfficiency(out));
    const spk::EfficiencyFileOutcome back = spk::readEfficiencyFile(out.toStdString());
    QVERIFY2(back.ok, back.why.c_str());
    QCOMPARE(back.file.coefficients, model.result->file.coefficients);
    QCOMPARE(back.file.points.size(), model.result->file.points.size());
    QCOMPARE(back.file.background, std::string("bg.spe"));

    const QString svg = dir.filePath("eff.svg");
    QVERIFY(dlg->savePicture(svg));
    QFile f(svg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("<svg"));
    QVERIFY(dlg->savePicture(dir.filePath("eff.png")));
    QVERIFY(QImage(dir.filePath("eff.png")).width() > 0);

    // A refusal says why and keeps the table and the result.
    const std::vector<double> before = model.result->file.coefficients;
    const int rows = table->rowCount();
    type(dlg, spk::effwin::kCertificate, QString());
    QTest::mouseClick(dlg->findChild<QPushButton*>(spk::effwin::kCompute), Qt::LeftButton);
    QCOMPARE(p.ui.messages.size(), 1);
    QVERIFY(p.ui.messages[0].contains("Tanúsítvány: nincs megadva fájl"));
    QCOMPARE(table->rowCount(), rows);
    QCOMPARE(model.result->file.coefficients, before);
    QVERIFY(dlg->findChild<QPushButton*>(spk::effwin::kSave)->isEnabled());
  }
};

QTEST_MAIN(TestEfficiencyWindow)
#include "test_efficiency_window.moc"
