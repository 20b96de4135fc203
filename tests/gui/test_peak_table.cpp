// "Csúcskeresés" in the "Fit1" menu of the running program, offscreen: the
// search on the shown range with the marks on the plot, the peak table
// sorted by a click on a header, a double-click on a row showing the region
// in the fit window, the captions of another language, and the message (and
// no window) when nothing is found.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "core/peaksearch/peak_search.h"
#include "core/peaksearch/peak_window.h"
#include "core/plot/peak_marks.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "gui/fit_dialog.h"
#include "gui/main_window.h"
#include "gui/peak_table_dialog.h"
#include "gui/qt_ui.h"
#include "support/program.h"
#include "support/peak_lines_spectrum.h"

using spk::gui::MainWindow;

namespace {

struct Program : spk::test::Program<spk::gui::QtUi> {
  // The calibrated spectrum of lines, channels lo..hi shown.
  void load(double lo, double hi) {
    spk::test::fillPeakLines(*s, 3);
    s->xmin = lo;
    s->xmax = hi;
    spk::form1::rajzolfgv(*s);
    w->refresh("Form1");
  }
  void search() { w->findChild<QAction*>("csucskereses")->trigger(); }
  QDialog* tableWindow() const { return w->findChild<QDialog*>(spk::kPeakTableWindow); }
  QTableWidget* table() const { return w->findChild<QTableWidget*>("peakTable"); }
};

// Answers every message box with OK and keeps its text.
class BoxCounter : public QObject {
 public:
  BoxCounter() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start();
  }
  QStringList texts;

 private:
  QTimer timer_;
};

double areaOfRow(const Program& p, int row) {
  const int peak = p.table()->item(row, 0)->data(Qt::UserRole).toInt();
  return p.s->foundPeaks.peaks[static_cast<std::size_t>(peak)].area;
}

}  // namespace

class TestPeakTable : public QObject {
  Q_OBJECT
 private slots:
  void theMenuItemSearchesTheShownRangeAndMarksThePeaks() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    QAction* item = p.w->findChild<QAction*>("csucskereses");
    QVERIFY(item);
    QCOMPARE(item->text(), QString::fromUtf8("Csúcskeresés"));
    QVERIFY(p.w->findChild<QMenu*>("fit1g")->actions().contains(item));
    p.load(1100, 1500);
    p.search();
    QVERIFY(p.tableWindow() && p.tableWindow()->isVisible());
    const auto& found = p.s->foundPeaks.peaks;
    QCOMPARE(p.table()->rowCount(), static_cast<int>(found.size()));
    QVERIFY(found.size() >= 3);
    for (const spk::FoundPeakEntry& e : found) QVERIFY(e.centroid >= 1100 && e.centroid <= 1500);
    // A triangle at each peak's channel in the plot's list.
    for (const spk::FoundPeakEntry& e : found) {
      int tips = 0;
      for (const spk::DrawOp& op : p.s->picture1.ops())
        tips += op.kind == spk::OpKind::Line && op.colour == spk::peakMarkColour() &&
                op.x1 == e.centroid;
      QCOMPARE(tips, 1);
    }
    QVERIFY(!p.s->picture1.texts().empty());
    QCOMPARE(p.table()->horizontalHeaderItem(0)->text(), QString("Energia (keV)"));
  }

  void aClickOnAHeaderSortsTheTable() {
    Program p;
    p.load(0, spk::test::kPeakLineChannels);
    p.search();
    QTableWidget* t = p.table();
    QVERIFY(t && t->rowCount() >= 5);
    QHeaderView* h = t->horizontalHeader();
    const QPoint areaHeader(h->sectionViewportPosition(1) + h->sectionSize(1) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, areaHeader);
    for (int r = 1; r < t->rowCount(); ++r) QVERIFY(areaOfRow(p, r - 1) <= areaOfRow(p, r));
    QCOMPARE(h->sortIndicatorSection(), 1);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, areaHeader);
    for (int r = 1; r < t->rowCount(); ++r) QVERIFY(areaOfRow(p, r - 1) >= areaOfRow(p, r));
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
  }

  void aDoubleClickShowsTheRegionWithEachComponent() {
    Program p;
    p.load(0, spk::test::kPeakLineChannels);
    p.search();
    QTableWidget* t = p.table();
    int row = -1;
    for (int r = 0; r < t->rowCount(); ++r)
      if (t->item(r, 4)->text() == "Cs-137") row = r;
    QVERIFY(row >= 0);
    const QRect cell = t->visualItemRect(t->item(row, 0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    spk::gui::FitDialog* fit = p.w->fitDialog();
    QVERIFY(fit->isVisible());
    const int peak = t->item(row, 0)->data(Qt::UserRole).toInt();
    const spk::FoundRegion& region =
        p.s->foundPeaks.regions[static_cast<std::size_t>(p.s->foundPeaks.peaks[peak].region)];
    QCOMPARE(region.components.size(), std::size_t{2});  // the doublet
    for (std::size_t k = 0; k < region.components.size(); ++k) {
      int curves = 0;
      for (const spk::DrawOp& op : p.s->dialog1Picture.ops())
        curves +=
            op.kind == spk::OpKind::Line && op.colour == spk::peaktable::componentColour(int(k));
      QCOMPARE(curves, 1);
    }
    QVERIFY(fit->findChild<QLabel*>("Label4")->text().contains("Cs-137"));
    QVERIFY(!fit->findChild<QPushButton*>("Command8")->isEnabled());
    QVERIFY(fit->findChild<QPushButton*>("Command1")->isEnabled());
  }

  void theCaptionsFollowTheLanguage() {
    Program p;
    p.load(0, spk::test::kPeakLineChannels);
    p.search();
    p.w->findChild<QAction*>("ang")->trigger();
    QCOMPARE(p.w->findChild<QAction*>("csucskereses")->text(), QString("Peak search"));
    QCOMPARE(p.tableWindow()->windowTitle(), QString("Peak search"));
    QCOMPARE(p.table()->horizontalHeaderItem(3)->text(), QString("Area / y*"));
    p.w->findChild<QAction*>("arabic")->trigger();
    QCOMPARE(p.table()->horizontalHeaderItem(4)->text(), QString("Alnawida"));
  }

  void anEmptySpectrumGivesTheMessageAndNoWindow() {
    Program p;
    p.load(0, spk::test::kPeakLineChannels);
    for (auto& c : p.s->spectrumCounts) c = 0;
    BoxCounter boxes;
    p.search();
    QCOMPARE(boxes.texts, QStringList{QString::fromUtf8(spk::kSearchNoPeak)});
    QVERIFY(!p.tableWindow() || !p.tableWindow()->isVisible());
    // A search with peaks, then none: the table closes.
    spk::test::fillPeakLines(*p.s, 3);
    p.search();
    QVERIFY(p.tableWindow()->isVisible());
    for (auto& c : p.s->spectrumCounts) c = 0;
    p.search();
    QVERIFY(!p.tableWindow()->isVisible());
    QCOMPARE(boxes.texts.size(), 2);
  }
};

QTEST_MAIN(TestPeakTable)
#include "test_peak_table.moc"
