// The windows against the core's window models: every control a model names
// is a widget of that object name in its window, every control of the main
// window's handler tables is connected, every menu item is in those tables,
// and one event copies each changed window once.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "core/i18n/desk_captions.h"
#include "core/session/session.h"
#include "gui/chooser_dialog.h"
#include "gui/ecal_dialog.h"
#include "gui/fit_dialog.h"
#include "gui/main_window.h"
#include "gui/peaklist_dialog.h"
#include "gui/plot_widget.h"
#include "gui/qt_ui.h"
#include "support/program.h"

using spk::FormModel;
using spk::gui::MainWindow;
using spk::gui::PlotWidget;

namespace {

const QString kData = QStringLiteral(SPEKTRUM_TEST_DATA "/");

// One running program with the spectrum of the window tests read.
struct Program : spk::test::Program<spk::gui::QtUi> {
  // Reads the spectrum through the two boxes, as a person types it.
  void load() const { open(kData, "gui_small.mca"); }
  PlotWidget* plot() const { return w->plot(); }
  void trigger(const char* item) const { w->findChild<QAction*>(item)->trigger(); }
};

// The names of a model that no object of the window carries.
QStringList missingIn(const QObject* window, const FormModel& model) {
  QStringList missing;
  for (const auto& [name, state] : model.controls) {
    (void)state;
    if (!window->findChild<QObject*>(QString::fromStdString(name))) missing << QString::fromStdString(name);
  }
  return missing;
}

}  // namespace

class TestWindowWiring : public QObject {
  Q_OBJECT

 private slots:
  void everyModelNameHasItsWidget() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    // Each window once its model holds what its commands put there. The
    // chooser first: over a spectrum it would ask whether to drop it.
    p.trigger("adatbe");
    QVERIFY(p.w->chooserDialog()->isVisible());
    p.load();
    QVERIFY(p.s->channelCount > 0);
    p.trigger("alt2");
    QTest::mouseDClick(p.plot(), Qt::LeftButton, {}, p.plot()->mapping().toPixel(30.5, 100).toPoint());
    QVERIFY(p.w->fitDialog()->isVisible());
    p.s->aa = 0.5;  // the peak list draws on a calibrated spectrum only
    spk::gui::PeakListDialog* peaks = p.w->peakListDialog();

    struct Window {
      const char* name;
      const QObject* view;
      const FormModel* model;
    };
    const Window windows[] = {
        {"Form1", p.w.get(), &p.s->form1},
        {"Dialog", p.w->chooserDialog(), &p.s->dialog},
        {"Dialog1", p.w->fitDialog(), &p.s->dialog1},
        {"ecalbox", p.w->ecalDialog(), &p.w->ecalDialog()->model().form},
        {"cslist", peaks, &peaks->model().form},
    };
    for (const Window& win : windows) {
      QVERIFY2(!win.model->controls.empty(), win.name);
      const QStringList missing = missingIn(win.view, *win.model);
      QVERIFY2(missing.isEmpty(), qPrintable(QString::fromLatin1(win.name) + ": " + missing.join(", ")));
    }
  }

  void everyHandlerTableControlIsConnected() {
    Program p;
    const QStringList handled = p.w->handledControls();
    QVERIFY(handled.contains("Command1"));
    QVERIFY(handled.contains("adatbe"));
    QVERIFY(handled.contains("Command18"));
    QCOMPARE(p.w->unwiredControls(), QStringList());
    for (const QString& name : handled) QVERIFY2(p.w->findChild<QObject*>(name), qPrintable(name));
    // Every button of the model is in a table: a button the core names and
    // no table connects would do nothing when pressed.
    for (const auto* b : p.w->findChildren<QPushButton*>()) {
      const std::string name = b->objectName().toStdString();
      if (p.s->form1.find(name)) QVERIFY2(handled.contains(b->objectName()), name.c_str());
    }
  }

  // Every item of the menus goes through the handler tables, the two save
  // items and the window's own commands included: an item connected beside
  // the tables would escape this check. The recent files are a list of
  // paths, each opened as the chooser would; they have no name of their own.
  void everyMenuItemIsInTheHandlerTables() {
    Program p;
    const QStringList handled = p.w->handledControls();
    QCOMPARE(p.w->unwiredControls(), QStringList());
    QMenu* recent = p.w->findChild<QMenu*>(QString::fromLatin1(spk::kRecentFilesMenu));
    QVERIFY(recent);
    QStringList items;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
      for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (QMenu* sub = a->menu()) {
          if (sub != recent) walk(sub->actions());
          continue;
        }
        items << a->objectName();
      }
    };
    walk(p.w->menuBar()->actions());
    for (const char* name : {"jelentes", "kepmentes", "logskala", "nevjegy", "fileanal", "progvege"})
      QVERIFY2(items.contains(QString::fromLatin1(name)), name);
    for (const QString& name : items) {
      QVERIFY2(!name.isEmpty(), "a menu item without an object name");
      QVERIFY2(handled.contains(name), qPrintable(name));
    }
  }

  // Each event copies the main window once, however many steps of the event
  // changed it.
  void oneEventSyncsTheMainWindowOnce_data() {
    QTest::addColumn<int>("event");
    QTest::newRow("mouse move over the plot") << 0;
    QTest::newRow("wheel over the plot") << 1;
    QTest::newRow("halving button") << 2;
    QTest::newRow("log box") << 3;
    QTest::newRow("language flag") << 4;
  }
  void oneEventSyncsTheMainWindowOnce() {
    QFETCH(int, event);
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.load();
    const QPoint at = p.plot()->mapping().toPixel(30.5, 100).toPoint();
    const std::function<void()> events[] = {
        [&] {
          QMouseEvent move(QEvent::MouseMove, at, p.plot()->mapToGlobal(at), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
          QApplication::sendEvent(p.plot(), &move);
        },
        [&] {
          QWheelEvent wheel(at, p.plot()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
          QApplication::sendEvent(p.plot(), &wheel);
        },
        [&] { QTest::mouseClick(p.w->findChild<QPushButton*>("Command3"), Qt::LeftButton); },
        [&] { p.w->findChild<QCheckBox*>("Check1")->click(); },
        [&] { QTest::mouseClick(p.w->findChild<QPushButton*>("Command12"), Qt::LeftButton); },
    };
    const std::string title = p.s->form1.title;
    const double xmax = p.s->xmax;
    const float ymax = p.s->ymax;
    const bool log = p.s->logScale;
    const int before = p.w->form1Syncs();
    events[event]();
    QCOMPARE(p.w->form1Syncs() - before, 1);
    // The event did reach the core, and the copy shows it.
    switch (event) {
      case 0:
        QCOMPARE(p.w->findChild<QLabel*>("Label7")->text(), QString("30"));
        break;
      case 1:
        QVERIFY(p.s->xmax != xmax);
        break;
      case 2:
        QVERIFY(p.s->ymax != ymax);
        break;
      case 3:
        QVERIFY(p.s->logScale != log);
        break;
      case 4:
        QVERIFY(p.s->form1.title != title);
        QCOMPARE(p.w->windowTitle(), QString::fromStdString(p.s->form1.title));
        break;
    }
    QVERIFY(p.s->changedWindows.empty());
  }

  void oneEventInTheChooserSyncsItOnce() {
    Program p;
    p.trigger("adatbe");
    spk::gui::ChooserDialog* d = p.w->chooserDialog();
    QVERIFY(d->isVisible());
    const int before = d->syncs();
    emit d->findChild<QComboBox*>("Combo1")->activated(0);
    QCOMPARE(d->syncs() - before, 1);
    QCOMPARE(p.s->chooser.pattern, std::string("*.spm"));
  }
};

QTEST_MAIN(TestWindowWiring)
#include "test_window_wiring.moc"
