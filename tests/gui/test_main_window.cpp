// The main window driven offscreen through its object names: start-up
// captions, reading a spectrum through the two text boxes, the marker toggle,
// buttons and mouse forwarded to the core, and the two ways of ending.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "core/session/session.h"
#include "gui/main_window.h"
#include "gui/plot_widget.h"
#include "gui/qt_ui.h"
#include "support/program.h"

using spk::gui::MainWindow;

namespace {

// One running program: the Qt boxes, the session and the shown main window.
struct Program : spk::test::Program<spk::gui::QtUi> {
  QString text(const char* label) const { return find<QLabel>(label)->text(); }
};

// Answers the next modal message box with the given button and keeps its text.
class BoxAnswerer : public QObject {
 public:
  BoxAnswerer(QMessageBox::StandardButton button, QString* seen) : button_(button), seen_(seen) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      timer_.stop();
      if (seen_) *seen_ = box->text();
      box->button(button_)->click();
    });
    timer_.start();
  }

 private:
  QTimer timer_;
  QMessageBox::StandardButton button_;
  QString* seen_;
};

// Answers every message box with OK and counts them.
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

// A point of the window's own background: inside the central area, on no control.
QPoint backgroundPoint(QWidget* central) {
  for (int y = central->height() - 2; y > 0; y -= 2)
    for (int x = 1; x < central->width(); x += 2)
      if (!central->childAt(x, y)) return {x, y};
  return {-1, -1};
}

const QString kData = QStringLiteral(SPEKTRUM_TEST_DATA) + "/";

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  void startShowsTheCreationCaptions() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    QCOMPARE(p.w->objectName(), QString("Form1"));
    QCOMPARE(p.w->windowTitle(), QString("Spektrumok kiértékelése"));
    QCOMPARE(p.find<QLineEdit>("Text1")->text(), QString("adatfile?-> Adatok"));
    QCOMPARE(p.find<QLineEdit>("Text2")->text(), QString());
    QCOMPARE(p.text("Label3"), QString("Y skála"));
    QCOMPARE(p.text("Label6"), QString("ymax"));
    QCOMPARE(p.text("Label9"), QString("nfscale ="));
    QCOMPARE(p.find<QListWidget>("List1")->count(), 0);
    // The marker lines are hidden until the first double-click on the background.
    QVERIFY(p.find<QWidget>("Line1") && !p.find<QWidget>("Line1")->isVisible());
    QVERIFY(p.find<QWidget>("Line2") && !p.find<QWidget>("Line2")->isVisible());
    // Nothing enables the peak list item.
    QVERIFY(!p.find<QAction>("csucslis")->isEnabled());
  }

  void everyControlOfTheWindowExistsWithItsCaption() {
    Program p;
    const struct {
      const char* name;
      const char* caption;
    } menus[] = {{"adatok", "Adatok"},
                 {"enerfit", "Ecal"},
                 {"fit1g", "Fit1"},
                 {"nyelvek", "Nyelv"},
                 {"helpk", "Help"}};
    for (const auto& m : menus) {
      auto* menu = p.find<QMenu>(m.name);
      QVERIFY2(menu, m.name);
      QCOMPARE(menu->title(), QString::fromUtf8(m.caption));
    }
    const struct {
      const char* name;
      const char* caption;
    } items[] = {{"adatbe", "file beolvasás"},
                 {"ohfilebe", "összehasonlító file Be"},
                 {"linpar", "lineáris paraméterek megadása "},
                 {"alt2", "általános 1-2-3 csúcsra"},
                 {"uecal", "U-Th-K"},
                 {"uthcal", "U-Th"},
                 {"csakuran", "U"},
                 {"thkecal", "Th-K"},
                 {"annk", "K-511"},
                 {"europiumst", "Eu152"},
                 {"mutasd", "mutasd"},
                 {"nfsc", "Amptek XRF"},
                 {"cster", "Cézium"},
                 {"egygausfit", "Manual-cal"},
                 {"egygausnocal", "Manual-csatona"},
                 {"csucslis", "Csúcslista"},
                 {"fileanal", "Ana-File"},
                 {"hung", "magyar"},
                 {"ang", "angol"},
                 {"portu", "portugál"},
                 {"swahil", "szuahéli"},
                 {"espan", "spanyol"},
                 {"russn", "orosz"},
                 {"arabic", "arabic"},
                 {"anahelp", "anafile"},
                 {"progvege", "Vége"}};
    for (const auto& it : items) {
      auto* a = p.find<QAction>(it.name);
      QVERIFY2(a, it.name);
      QCOMPARE(a->text(), QString::fromUtf8(it.caption));
    }
    // Three items stand in the menu bar itself.
    for (const char* top : {"csucslis", "fileanal", "progvege"})
      QVERIFY2(p.w->menuBar()->actions().contains(p.find<QAction>(top)), top);
    const char* buttons[] = {"X Nagyítás", "Teljes spektrum", "ymax/2",     "Auto",
                             "ymax*2",     "köv->",           "<- köv",     "köv++>",
                             "<++köv",     "uránsor",         "Saját mappa"};
    for (int i = 1; i <= 11; ++i) {
      const QByteArray name = "Command" + QByteArray::number(i);
      auto* b = p.find<QPushButton>(name.constData());
      QVERIFY2(b, name.constData());
      QCOMPARE(b->text(), QString::fromUtf8(buttons[i - 1]));
    }
    for (int i = 12; i <= 18; ++i) {
      const QByteArray name = "Command" + QByteArray::number(i);
      auto* b = p.find<QPushButton>(name.constData());
      QVERIFY2(b, name.constData());
      QVERIFY2(!b->icon().isNull(), name.constData());  // a flag picture, no text
      QVERIFY(b->text().isEmpty());
    }
    for (int i = 1; i <= 9; ++i) {
      const QByteArray name = "Label" + QByteArray::number(i);
      QVERIFY2(p.find<QLabel>(name.constData()), name.constData());
    }
    QVERIFY(p.find<spk::gui::PlotWidget>("Picture1"));
  }

  void readoutsHaveCaptionsBesideThem() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    // The marker labels show from the first double-click on the background.
    QTest::mouseDClick(p.w->centralWidget(), Qt::LeftButton, {}, backgroundPoint(p.w->centralWidget()));
    const struct {
      const char* hint;
      const char* caption;
      const char* box;
    } hints[] = {{"hintLabel7", "csatorna", "Label7"},
                 {"hintLabel4", "energia (keV)", "Label4"},
                 {"hintLabel5", "beütés", "Label5"},
                 {"hintLabel1", "marker 1", "Label1"},
                 {"hintLabel2", "marker 2", "Label2"}};
    for (const auto& h : hints) {
      auto* hint = p.find<QLabel>(h.hint);
      auto* box = p.find<QLabel>(h.box);
      QVERIFY2(hint && box, h.hint);
      QCOMPARE(hint->text(), QString::fromUtf8(h.caption));
      QVERIFY2(hint->isVisible(), h.hint);
      // Right before its own box, on the same row.
      const QRect hr = hint->geometry(), br = box->geometry();
      QVERIFY2(hr.right() < br.left() && br.left() - hr.right() < 20, h.hint);
      QVERIFY2(std::abs(hr.center().y() - br.center().y()) <= 2, h.hint);
      QVERIFY2(!hint->toolTip().isEmpty(), h.hint);
      // Only a caption: the core has no control of that name.
      QVERIFY2(p.s->form1.controls.find(h.hint) == p.s->form1.controls.end(), h.hint);
    }
    // Reading a spectrum refreshes the window; the captions stay.
    p.open(kData, "gui_small.mca");
    QCOMPARE(p.text("hintLabel4"), QString("energia (keV)"));
    QCOMPARE(p.text("Label9"), QString("65"));
    // The channel count box fits its caption before a read.
    auto* count = p.find<QLabel>("Label9");
    QVERIFY(count->width() >= count->fontMetrics().horizontalAdvance("nfscale = 4097"));
  }

  void aTypedNameIsReadOnlyWhenItIsComplete() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.w.get()));
    BoxCounter boxes;
    auto* text2 = p.find<QLineEdit>("Text2");
    p.find<QLineEdit>("Text1")->setText(kData);
    text2->setFocus();
    QTest::keyClicks(text2, "gui_small.mca");
    QVERIFY(boxes.texts.isEmpty());  // no read of "g", "gu", ...
    QCOMPARE(p.s->spectrumLoaded, 0);
    QTest::keyClick(text2, Qt::Key_Return);
    QCOMPARE(p.s->channelCount, 65);
    QVERIFY(boxes.texts.isEmpty());

    // Leaving the box finishes the name too: one read, one message.
    text2->selectAll();
    QTest::keyClicks(text2, "nincs.mca");
    QVERIFY(boxes.texts.isEmpty());
    p.find<QLineEdit>("Text1")->setFocus();
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts[0].endsWith("nincs.mca: nincs ilyen fájl"));
    QCOMPARE(p.s->channelCount, 65);
    // Leaving it again without typing reads nothing.
    text2->setFocus();
    p.find<QLineEdit>("Text1")->setFocus();
    QTest::qWait(50);
    QCOMPARE(boxes.texts.size(), 1);
  }

  void theTextBoxesReadASpectrum() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.open(kData, "gui_small.mca");
    // 64 counts: the channel count is one more; the largest count is 245.
    QCOMPARE(p.text("Label9"), QString("65"));
    QCOMPARE(p.text("Label6"), QString("245"));
    QCOMPARE(p.s->channelCount, 65);
    QCOMPARE(p.find<QLineEdit>("Text1")->text(), kData);
    QCOMPARE(p.find<QLineEdit>("Text2")->text(), QString("gui_small.mca"));
    // The plot shows the whole spectrum: x runs over 0..65 channels.
    const spk::UserScale sc = p.s->picture1.scale();
    QCOMPARE(sc.left, static_cast<float>(-65.0 / 40));
    QVERIFY(p.s->picture1.ops().size() > 60);
    // And it is painted: the peak reaches high up in the upper half.
    auto* plot = p.find<spk::gui::PlotWidget>("Picture1");
    const QImage img = plot->grab().toImage();
    const QColor fore = plot->palette().color(QPalette::WindowText);
    const int peakX = static_cast<int>(plot->mapping().toPixelX(30));
    bool high = false;
    for (int y = plot->contentsRect().top(); y < plot->height() / 4 && !high; ++y)
      for (int dx = -2; dx <= 2 && !high; ++dx) high = QColor(img.pixel(peakX + dx, y)) == fore;
    QVERIFY(high);
  }

  void buttonsAndMouseReachTheCore() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.open(kData, "gui_small.mca");
    QTest::mouseClick(p.find<QPushButton>("Command3"), Qt::LeftButton);  // ymax/2
    QCOMPARE(p.text("Label6"), QString("122"));
    QTest::mouseClick(p.find<QPushButton>("Command4"), Qt::LeftButton);  // Auto
    QCOMPARE(p.text("Label6"), QString("245"));
    // The cursor read-out follows the mouse over the plot.
    auto* plot = p.find<spk::gui::PlotWidget>("Picture1");
    QTest::mouseMove(plot, plot->mapping().toPixel(30.5, 100).toPoint());
    QTRY_COMPARE(p.text("Label7"), QString("30"));
  }

  void doubleClickOnTheBackgroundTogglesTheMarkers() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.open(kData, "gui_small.mca");
    QWidget* central = p.w->centralWidget();
    const QPoint at = backgroundPoint(central);
    QVERIFY(at.x() >= 0);
    auto* line1 = p.find<QWidget>("Line1");
    auto* line2 = p.find<QWidget>("Line2");
    // The marker channel labels and their captions appear with the first
    // double-click, not before.
    for (const char* label : {"Label1", "Label2", "hintLabel1", "hintLabel2"})
      QVERIFY2(!p.find<QLabel>(label)->isVisible(), label);
    QTest::mouseDClick(central, Qt::LeftButton, {}, at);
    for (const char* label : {"Label1", "Label2", "hintLabel1", "hintLabel2"})
      QVERIFY2(p.find<QLabel>(label)->isVisible(), label);
    QVERIFY(line1->isVisible());
    QVERIFY(line2->isVisible() == false);  // channel 4000 lies beyond this spectrum's 65
    QVERIFY(p.s->form1["Line2"].visible);
    // At marker1 = channel 10 on the plot.
    auto* plot = p.find<spk::gui::PlotWidget>("Picture1");
    QVERIFY(std::abs(line1->x() - plot->mapping().toPixelX(10)) <= 1);
    QTest::mouseDClick(central, Qt::LeftButton, {}, at);
    QVERIFY(!line1->isVisible());
    QVERIFY(!p.s->form1["Line1"].visible);
    QVERIFY(p.find<QLabel>("Label1")->isVisible());  // hiding the lines leaves the labels
  }

  void fileReadOpensTheChooserWindow() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    QVERIFY(!p.w->findChild<QDialog*>("Dialog") ||
            !p.w->findChild<QDialog*>("Dialog")->isVisible());
    p.find<QAction>("adatbe")->trigger();
    auto* chooser = p.w->findChild<QDialog*>("Dialog");
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->parentWidget(), p.w.get());  // one instance, owned by the main window
  }

  void doubleClickOnAPeakFitsItInTheFitWindow() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.open(kData, "gui_small.mca");
    auto* plot = p.find<spk::gui::PlotWidget>("Picture1");
    QTest::mouseDClick(plot, Qt::LeftButton, {}, plot->mapping().toPixel(30.5, 100).toPoint());
    // The fit around the pointer's channel, not the window background's marker toggle.
    QCOMPARE(p.s->fitWindows[1].name, std::string("klikk-30"));
    QVERIFY(!p.s->form1["Line1"].visible);
    auto* fit = p.w->findChild<QDialog*>("Dialog1");
    QVERIFY(fit);
    QVERIFY(fit->isVisible());
  }

  void theListBoxShowsTheSessionsLines() {
    Program p;
    p.s->list1 = {"első", "második"};
    p.w->refresh("Form1");
    auto* list = p.find<QListWidget>("List1");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QString("második"));
  }

  void backColourReachesTheButton() {
    Program p;
    p.s->form1["Command11"].backColour = 0xFFC080;
    p.w->refresh("Form1");
    QCOMPARE(p.find<QPushButton>("Command11")->palette().color(QPalette::Button),
             QColor(0xFF, 0xC0, 0x80));
    p.s->form1["Command11"].backColour.reset();
    p.w->refresh("Form1");
    QVERIFY(p.find<QPushButton>("Command11")->palette().color(QPalette::Button) !=
            QColor(0xFF, 0xC0, 0x80));
  }

  void endAnsweredNoKeepsEverything() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    QString asked;
    BoxAnswerer answer(QMessageBox::No, &asked);
    p.find<QAction>("progvege")->trigger();
    QCOMPARE(asked, QString("Valóban vége?"));
    QVERIFY(!p.s->ended);
    QVERIFY(p.w->isVisible());
    QVERIFY(!p.ui.quitRequested());
  }

  void closingEndsWithoutAQuestion() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    QString asked;
    BoxAnswerer answer(QMessageBox::No, &asked);  // would refuse, were anything asked
    p.w->close();
    QVERIFY(asked.isEmpty());
    QVERIFY(p.s->ended);
    QVERIFY(!p.w->isVisible());
  }

  void endAnsweredYesQuits() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    QString asked;
    BoxAnswerer answer(QMessageBox::Yes, &asked);
    p.find<QAction>("progvege")->trigger();
    QCOMPARE(asked, QString("Valóban vége?"));
    QVERIFY(p.s->ended);
    QVERIFY(p.ui.quitRequested());
    QVERIFY(!p.w->isVisible());
  }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
