// The peak list window "cslist" driven offscreen through its object names:
// its load, the file list, reading and drawing a list, the scroll bar and
// the width box, "bezár", and the disabled menu item that would show it.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <memory>

#include "core/session/session.h"
#include "gui/main_window.h"
#include "gui/peaklist_dialog.h"
#include "gui/qt_ui.h"
#include "support/program.h"

using spk::gui::MainWindow;
using spk::gui::PeakListDialog;

namespace {

struct Program : spk::test::Folder, spk::test::Program<spk::gui::QtUi> {
  Program() {
    std::string spm = "2048\n";
    for (int ch = 1; ch <= 2048; ++ch) spm += (ch == 1322 ? "500" : "20") + std::string("\n");
    write("spec.spm", spm);
    write("cs137.cs", "Cs-137 es K-40\n2\n661, 7, 0, 0, 0\n1460.8, 3, 0, 0, 0\n");
    write("masik.cs", "masik\n1\n300, 1, 0, 0, 0\n");
    write("nem.txt", "x");
    // The working folder is the spectrum's: read it through the two boxes,
    // as the chooser would after picking the type "*.spm".
    s->fileType = "spm";
    open(dir.path() + "/", "spec.spm");  // a typed name is read on Enter
  }
  template <class T>
  T* in(PeakListDialog* d, const char* name) const {
    return d->findChild<T*>(name);
  }
};

// Answers the next modal message box with OK and keeps its text.
class BoxAnswerer : public QObject {
 public:
  explicit BoxAnswerer(QString* seen) : seen_(seen) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer_.stop();
      *seen_ = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start();
  }

 private:
  QTimer timer_;
  QString* seen_;
};

}  // namespace

class TestPeakListDialog : public QObject {
  Q_OBJECT
 private slots:
  void loadsWithItsControlsAndTheWorkingFolder() {
    Program p;
    p.s->aa = 0.5;  // calibrated
    PeakListDialog* d = p.w->peakListDialog();
    QVERIFY(d);
    p.s->flushChanges();  // as at the end of the event that opened it
    QCOMPARE(p.w->peakListDialog(), d);  // one instance
    QCOMPARE(d->objectName(), QString("cslist"));
    QCOMPARE(d->windowTitle(), QString("csucslista rajz"));
    QVERIFY(!d->isVisible());  // loaded, shown only by its menu item
    QCOMPARE(p.in<QPushButton>(d, "Command1")->text(), QString("Beolvas"));
    QCOMPARE(p.in<QPushButton>(d, "Command2")->text(), QString("rajzol"));
    QCOMPARE(p.in<QPushButton>(d, "Command3")->text(), QString::fromUtf8("bezár"));
    QCOMPARE(p.in<QLabel>(d, "Label1")->text(), QString("szigma ="));
    QCOMPARE(p.in<QLabel>(d, "Label3")->text(), QString("= 15 * step ->"));
    QCOMPARE(p.in<QLineEdit>(d, "Text1")->text(), QString("0.15"));
    QCOMPARE(p.in<QLineEdit>(d, "Text2")->text(), QString("0.01"));
    auto* bar = p.in<QScrollBar>(d, "HScroll1");
    QCOMPARE(bar->value(), 15);
    QCOMPARE(bar->minimum(), 1);
    QCOMPARE(bar->maximum(), 1000);
    QCOMPARE(bar->pageStep(), 10);
    auto* files = p.in<QListWidget>(d, "File1");
    QCOMPARE(files->count(), 2);
    QCOMPARE(files->item(0)->text(), QString("cs137.cs"));
    QCOMPARE(files->item(1)->text(), QString("masik.cs"));
    auto* list1 = p.w->findChild<QListWidget*>("List1");
    QVERIFY(list1->count() > 0);
    QCOMPARE(list1->item(list1->count() - 1)->text(), QString("cs 1"));
    // Start-up left "Csúcslista" disabled: it cannot show the window.
    auto* item = p.w->findChild<QAction*>("csucslis");
    QVERIFY(!item->isEnabled());
    item->trigger();
    QVERIFY(!d->isVisible());
  }

  // The "Nézet" entry opens the window the disabled item cannot: built and
  // loaded on first use, shown, and shown again after "bezár".
  void theViewMenuEntryOpensTheWindow() {
    Program p;
    p.s->aa = 0.5;
    auto* entry = p.w->findChild<QAction*>("csucslistaablak");
    QVERIFY(entry);
    QVERIFY(entry->isEnabled());
    QVERIFY(entry->isVisible());
    QCOMPARE(entry->text(), QString::fromUtf8("Csúcslista ablak…"));
    auto* view = p.w->findChild<QMenu*>("nezet");
    QVERIFY(view->actions().contains(entry));
    QVERIFY(!p.w->findChild<QAction*>("csucslis")->isEnabled());  // kept as it was
    entry->trigger();
    PeakListDialog* d = p.w->peakListDialog();
    QVERIFY(d);
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(p.in<QListWidget>(d, "File1")->count(), 2);
    QTest::mouseClick(p.in<QPushButton>(d, "Command3"), Qt::LeftButton);  // "bezár"
    QTRY_VERIFY(!d->isVisible());
    entry->trigger();
    QCOMPARE(p.w->peakListDialog(), d);  // the same window, not loaded again
    QVERIFY(QTest::qWaitForWindowExposed(d));
  }

  // The entry speaks every language of the window.
  void theEntryFollowsTheLanguage() {
    Program p;
    auto* entry = p.w->findChild<QAction*>("csucslistaablak");
    const std::pair<const char*, const char*> cases[] = {
        {"ang", "Peak list window…"},
        {"arabic", "Nafidhat qaimat alqimam…"},
        {"russn", "Okno spiska pikov…"},
        {"hung", "Csúcslista ablak…"},
    };
    for (const auto& [item, caption] : cases) {
      p.w->findChild<QAction*>(item)->trigger();
      QCOMPARE(entry->text(), QString::fromUtf8(caption));
    }
  }

  void readsDrawsAndCloses() {
    Program p;
    p.s->aa = 0.5;
    PeakListDialog* d = p.w->peakListDialog();
    d->model().csucslis_Click();
    p.s->flushChanges();  // as at the end of the menu item's event
    QVERIFY(QTest::qWaitForWindowExposed(d));
    auto* files = p.in<QListWidget>(d, "File1");
    files->setCurrentRow(0);
    QTest::mouseClick(p.in<QPushButton>(d, "Command1"), Qt::LeftButton);
    QCOMPARE(p.in<QLabel>(d, "Label2")->text(), QString("Cs-137 es K-40"));
    QCOMPARE(p.s->overlayCount, 1);
    QVERIFY(p.s->overlaySpectra(1, 1322) > 0);
    const int narrow = p.s->overlaySpectra(1, 1321);

    // The bar sets the width; "rajzol" draws it.
    auto* bar = p.in<QScrollBar>(d, "HScroll1");
    bar->setValue(30);
    QCOMPARE(p.in<QLineEdit>(d, "Text1")->text(), QString("0.3"));
    QCOMPARE(p.in<QLabel>(d, "Label3")->text(), QString("= 30 * step ->"));
    QCOMPARE(p.s->widthConst, 0.3f);
    // The box moves the bar.
    auto* text1 = p.in<QLineEdit>(d, "Text1");
    text1->selectAll();
    QTest::keyClicks(text1, "1.5");
    QCOMPARE(bar->value(), 30);  // nothing happens while typing
    QTest::keyClick(text1, Qt::Key_Return);
    QCOMPARE(bar->value(), 150);
    QCOMPARE(p.s->widthConst, 1.5f);
    QTest::mouseClick(p.in<QPushButton>(d, "Command2"), Qt::LeftButton);
    QVERIFY(p.s->overlaySpectra(1, 1321) > narrow);

    // A double-click on the other list reads it.
    const QPoint at = files->visualItemRect(files->item(1)).center();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(p.in<QLabel>(d, "Label2")->text(), QString("masik"));

    QTest::mouseClick(p.in<QPushButton>(d, "Command3"), Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(p.s->overlayCount, 0);
  }

  void anUncalibratedSpectrumSaysSo() {
    Program p;
    QString seen;
    BoxAnswerer answer(&seen);
    PeakListDialog* d = p.w->peakListDialog();
    QCOMPARE(seen, QString("Csak kalibralt spektrumra tudom berajzolni a csucsokat!"));
    QCOMPARE(p.in<QListWidget>(d, "File1")->count(), 0);
  }
};

QTEST_MAIN(TestPeakListDialog)
#include "test_peaklist_dialog.moc"
