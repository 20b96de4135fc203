// The main window the desktop way, driven offscreen: files dropped on it
// (a spectrum read, a job run), the recent files of "Adatok", the keys of the
// frequent buttons, and the status bar after a job, a calibration and a save.
// With SPEKTRUM_SHOTS naming a folder, the window is saved there too.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <fstream>
#include <memory>

#include "core/session/session.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "support/files.h"
#include "support/program.h"
#include "support/temp_data_home.h"

using spk::gui::MainWindow;

namespace {

using spk::test::smallSpeText;

struct Program : spk::test::Folder, spk::test::Program<spk::gui::QtUi> {
  Program() {
    write("first.spe", smallSpeText(true));
    write("second.spe", smallSpeText(false));
    write("napi.ana", "napi\nnotes\nthird line\nrajz, 0\n");
  }
  void drop(const QStringList& names) {
    QList<QUrl> urls;
    for (const QString& n : names) urls << QUrl::fromLocalFile(dir.filePath(n));
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &drop);
  }
  QString status() const { return w->statusBar()->currentMessage(); }
  void shot(const char* name) {
    const QByteArray folder = qgetenv("SPEKTRUM_SHOTS");
    if (folder.isEmpty()) return;
    QTest::qWait(50);
    w->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
  }
};

}  // namespace

class TestDesktopFiles : public QObject {
  Q_OBJECT

  // Jobs run here are recorded in a history inside a temporary folder.
  spk::test::TemporaryDataHome dataHome_;
 private slots:
  // A dropped spectrum is read, a dropped job run; both join the recent
  // files, newest first, and a recent file opens again from the menu.
  void droppedFilesOpenAndAreRemembered() {
    Program p;
    auto* recent = p.find<QMenu>("legutobbi");
    QVERIFY(recent);
    QVERIFY(!recent->isEnabled());  // nothing opened yet
    QCOMPARE(recent->title(), QString::fromUtf8("Legutóbbi fájlok"));
    p.drop({"first.spe"});
    QCOMPARE(p.find<QLineEdit>("Text2")->text(), QString("first.spe"));
    QCOMPARE(p.s->spectrumPath, p.dir.filePath("first.spe").toStdString());
    p.drop({"second.spe", "napi.ana"});
    QCOMPARE(p.find<QLineEdit>("Text2")->text(), QString("second.spe"));
    QCOMPARE(p.find<QLabel>("Label8")->text(), QString("napi.ana"));
    QCOMPARE(p.status(), QString::fromUtf8("fitres.txt: 0 spektrum, 0 sor"));
    QVERIFY(QFile::exists(p.dir.filePath("fitres.txt")));
    const QStringList expected = {p.dir.filePath("napi.ana"), p.dir.filePath("second.spe"),
                                  p.dir.filePath("first.spe")};
    QCOMPARE(p.w->recentFiles(), expected);
    QVERIFY(recent->isEnabled());
    QCOMPARE(recent->actions().size(), 3);
    QCOMPARE(recent->actions().at(2)->text(), QString("first.spe"));
    recent->actions().at(2)->trigger();
    QCOMPARE(p.find<QLineEdit>("Text2")->text(), QString("first.spe"));
    QCOMPARE(p.w->recentFiles().first(), p.dir.filePath("first.spe"));
    QCOMPARE(p.w->recentFiles().size(), 3);  // moved to the front, not added twice
    p.find<QAction>("ang")->trigger();
    QCOMPARE(recent->title(), QString("Recent files"));
  }

  // The frequent buttons have keys; pressing one does what the button does.
  void keysOfTheFrequentButtons() {
    Program p;
    p.drop({"first.spe"});
    const std::pair<const char*, QKeySequence> keys[] = {
        {"Command1", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"Command2", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {"Command3", QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {"Command4", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {"Command5", QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {"Command6", QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {"Command7", QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {"Command8", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)},
        {"Command9", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)},
    };
    for (const auto& [name, key] : keys) {
      auto* shortcut = p.find<QShortcut>((QByteArray("key") + name).constData());
      QVERIFY(shortcut);
      QCOMPARE(shortcut->key(), key);
      QCOMPARE(p.find<QPushButton>(name)->toolTip(), key.toString(QKeySequence::NativeText));
    }
    QCOMPARE(p.find<QAction>("logskala")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QCOMPARE(p.find<QAction>("egygausfit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));

    p.w->activateWindow();
    QApplication::setActiveWindow(p.w.get());  // window shortcuts need the active window
    QVERIFY(QTest::qWaitForWindowActive(p.w.get()));
    p.find<QPushButton>("Command1")->setFocus();  // not in a text box
    const QString ymax = p.find<QLabel>("Label6")->text();
    QTest::keyClick(p.w.get(), Qt::Key_Down, Qt::ControlModifier);  // ymax*2
    QCOMPARE(p.find<QLabel>("Label6")->text().toDouble(), 2 * ymax.toDouble());
    QTest::keyClick(p.w.get(), Qt::Key_Up, Qt::ControlModifier);  // ymax/2
    QCOMPARE(p.find<QLabel>("Label6")->text(), ymax);
    QVERIFY(!p.s->logScale);
    QTest::keyClick(p.w.get(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(p.s->logScale);
  }

  // A calibration and a saved picture are said in the status bar.
  void theStatusBarSaysCalibrationsAndSaves() {
    Program p;
    p.drop({"first.spe"});
    p.find<QAction>("fajlkal")->trigger();
    QVERIFY2(p.status().startsWith(QString::fromUtf8("Kalibráció: a fájl kalibrációja, first.spe, ")),
             qPrintable(p.status()));
    p.shot("status_calibration_hu");
    QVERIFY(p.w->savePicture(p.dir.filePath("kep.png")));
    QCOMPARE(p.status(), QString::fromUtf8("kep.png: mentve"));
    p.find<QAction>("arabic")->trigger();
    p.drop({"napi.ana"});
    QCOMPARE(p.status(), QString("fitres.txt: 0 atyaf, 0 sutur"));
    p.shot("status_job_ar");
    p.find<QAction>("ang")->trigger();
    QVERIFY(p.w->savePicture(p.dir.filePath("kep.svg")));
    QCOMPARE(p.status(), QString("kep.svg: saved"));
    p.shot("status_save_en");
  }
};

QTEST_MAIN(TestDesktopFiles)
#include "test_desktop_files.moc"
