// "Névjegy" in the main window's "Help" menu: one box with the program's name,
// the version of this build, the licence and where the source is.
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "core/session/session.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "spektrum_version.h"

using spk::gui::MainWindow;

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void theHelpMenuOpensTheBoxWithNameVersionLicenceAndSource() {
    spk::gui::QtUi ui;
    spk::Session s(&ui);
    MainWindow w(s);
    ui.setMainWindow(&w);
    w.show();

    auto* help = w.findChild<QMenu*>("helpk");
    QVERIFY(help);
    QAction* item = nullptr;
    for (QAction* a : help->actions())
      if (a->objectName() == "nevjegy") item = a;
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Névjegy"));
    QVERIFY(item->isEnabled());

    item->trigger();
    auto* box = w.findChild<QMessageBox*>("nevjegyBox");
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Névjegy"));
    const QStringList lines = box->text().split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("Spektrum"));
    QVERIFY(lines.contains(QStringLiteral("Verzió: " SPEKTRUM_VERSION)));
    QVERIFY(!QStringLiteral(SPEKTRUM_VERSION).isEmpty());
    bool licence = false, source = false;
    for (const QString& l : lines) {
      licence = licence || (l.startsWith("Licenc: ") && l.size() > 8);
      source = source || (l.startsWith("Forrás: ") && l.size() > 8);
    }
    QVERIFY(licence);
    QVERIFY(source);
    QVERIFY(!box->grab().isNull());

    // OK closes it; the next choice builds a fresh one.
    QPointer<QMessageBox> gone(box);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(gone.isNull());
    item->trigger();
    QVERIFY(w.findChild<QMessageBox*>("nevjegyBox"));
  }
};

QTEST_MAIN(AboutBoxTest)
#include "test_about_box.moc"
