// The quality-control window driven offscreen through the main window: its
// item in the "Adatok" menu, the charts of a history made here with one
// detector's drift flagged and listed, a date and a file that cannot be used
// said in the window, and the language of its captions.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/history/history.h"
#include "core/history/qc_window.h"
#include "core/session/session.h"
#include "gui/main_window.h"
#include "gui/qc_dialog.h"
#include "support/history_series.h"
#include "support/program.h"

using spk::Session;
using spk::gui::MainWindow;
using spk::gui::QcDialog;

namespace {


struct Program : spk::test::Program<spk::test::ScriptedUi> {
  QcDialog* open() {
    auto* a = w->findChild<QAction*>(spk::kQcItem);
    if (!a) return nullptr;
    a->trigger();
    return w->findChild<QcDialog*>(spk::qcwin::kWindowName);
  }
};

void type(QcDialog* dlg, const char* box, const QString& text) {
  auto* e = dlg->findChild<QLineEdit*>(box);
  QVERIFY2(e, box);
  e->setText(text);
}

QString message(QcDialog* dlg) { return dlg->findChild<QLabel*>(spk::qcwin::kMessage)->text(); }

}  // namespace

class TestQcWindow : public QObject {
  Q_OBJECT
 private slots:
  void chartsOfAHistoryWithTheDriftListed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString history = dir.filePath("history.sqlite");
    QVERIFY(spk::test::writeWeeklyHistory(history.toStdString()));
    Program p;
    auto* adatok = p.w->findChild<QMenu*>("adatok");
    QVERIFY(adatok);
    auto* item = p.w->findChild<QAction*>(spk::kQcItem);
    QVERIFY(item);
    QVERIFY(adatok->actions().contains(item));
    QCOMPARE(item->text(), QString("Minőségellenőrzés…"));
    QcDialog* dlg = p.open();
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QString("Minőségellenőrzés"));
    for (const char* box : spk::qcwin::kBoxes) QVERIFY2(dlg->findChild<QLineEdit*>(box), box);
    // The history box starts with the user's file.
    QCOMPARE(dlg->findChild<QLineEdit*>(spk::qcwin::kHistory)->text(),
             QString::fromStdString(spk::defaultHistoryPath()));

    type(dlg, spk::qcwin::kHistory, history);
    QTest::mouseClick(dlg->findChild<QPushButton*>(spk::qcwin::kShow), Qt::LeftButton);
    QCOMPARE(message(dlg), QString());
    // Centroid, FWHM and count rate of the one line: a title and a chart each.
    QCOMPARE(dlg->chartCount(), 6);
    auto* table = dlg->findChild<QTableWidget*>(spk::qcwin::kFlagged);
    QVERIFY(table);
    QVERIFY(table->rowCount() >= 5);
    for (int r = 0; r < table->rowCount(); ++r)
      QVERIFY(table->item(r, 0)->text().contains("1460.8 keV: csúcshely"));
    QCOMPARE(table->item(table->rowCount() - 1, 2)->text(), QString("week30.spe"));
    if (const QString shots = qEnvironmentVariable("SPEKTRUM_SHOTS"); !shots.isEmpty())
      QVERIFY(dlg->grab().save(shots + "/qc_window.png"));

    // A period of the first weeks alone: nothing flagged there.
    type(dlg, spk::qcwin::kTo, "2026-03-31");
    QTest::mouseClick(dlg->findChild<QPushButton*>(spk::qcwin::kShow), Qt::LeftButton);
    QCOMPARE(dlg->chartCount(), 6);
    QCOMPARE(table->rowCount(), 0);

    // What cannot be used is said in the window and clears the charts.
    type(dlg, spk::qcwin::kTo, "2026-31-03");
    QTest::mouseClick(dlg->findChild<QPushButton*>(spk::qcwin::kShow), Qt::LeftButton);
    QVERIFY(message(dlg).contains("ÉÉÉÉ-HH-NN"));
    QCOMPARE(dlg->chartCount(), 0);
    type(dlg, spk::qcwin::kTo, "");
    type(dlg, spk::qcwin::kHistory, dir.filePath("absent.sqlite"));
    QTest::mouseClick(dlg->findChild<QPushButton*>(spk::qcwin::kShow), Qt::LeftButton);
    QVERIFY(message(dlg).startsWith("a mérési történet nem olvasható: "));
    QVERIFY(!QFile::exists(dir.filePath("absent.sqlite")));
    QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join('\n')));
  }

  void captionsFollowTheLanguage() {
    Program p;
    auto* item = p.w->findChild<QAction*>(spk::kQcItem);
    QcDialog* dlg = p.open();
    QVERIFY(dlg);
    p.w->findChild<QAction*>("ang")->trigger();
    QCOMPARE(item->text(), QString("Quality control…"));
    QCOMPARE(dlg->windowTitle(), QString("Quality control"));
    QCOMPARE(dlg->findChild<QPushButton*>(spk::qcwin::kShow)->text(), QString("Show"));
    QCOMPARE(dlg->findChild<QLabel*>(QString::fromStdString(spk::qcwin::labelOf(spk::qcwin::kDetector)))->text(),
             QString("Detector"));
    dlg->findChild<QPushButton*>(spk::qcwin::kClose)->click();
    QVERIFY(!dlg->isVisible());
    QCOMPARE(p.open(), dlg);
  }
};

QTEST_MAIN(TestQcWindow)
#include "test_qc_window.moc"
