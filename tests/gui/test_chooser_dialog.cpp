// The file chooser driven offscreen through its real widgets: type list,
// folder tree, file list, the buttons, and the core reading the chosen file.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/io/chooser.h"
#include "core/session/platform.h"
#include "core/session/session.h"
#include "gui/chooser_dialog.h"
#include "support/view_ui.h"

using spk::Session;
using spk::gui::ChooserDialog;

namespace {

using ViewUi = spk::test::ViewUi<ChooserDialog>;

const QString kFixtures = QStringLiteral(SPEKTRUM_TEST_DATA "/chooser");

}  // namespace

class TestChooserDialog : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> tmp_;
  QByteArray oldHome_;
  ViewUi ui_{"Dialog"};
  std::unique_ptr<Session> s_;
  std::unique_ptr<ChooserDialog> d_;

  template <class T>
  T* find(const char* name) const {
    T* w = d_->findChild<T*>(name);
    if (!w) qFatal("no control %s", name);
    return w;
  }

  // The row of a file in File1 once the folder's listing has arrived.
  QModelIndex fileRow(const QString& name) const {
    QStringListModel* m = d_->fileModel();
    const int row = static_cast<int>(m->stringList().indexOf(name));
    return row < 0 ? QModelIndex() : m->index(row);
  }

  // The names File1 shows, top to bottom.
  QStringList listedFiles() const {
    const QAbstractItemModel* m = find<QListView>("File1")->model();
    QStringList names;
    for (int r = 0; r < m->rowCount(); ++r) names << m->index(r, 0).data().toString();
    return names;
  }

  static QStringList toList(const std::vector<std::string>& items) {
    QStringList out;
    for (const std::string& i : items) out << QString::fromStdString(i);
    return out;
  }

  // "file beolvasás" as the main window runs it: the command, then the flush
  // at the end of the event.
  void openChooser() {
    spk::form1::adatbe_Click(*s_);
    s_->flushChanges();
  }

  // Opens the chooser the way "file beolvasás" does and goes to the fixtures
  // through the folder tree.
  void openAtFixtures() {
    openChooser();
    QVERIFY(d_->isVisible());
    auto* dir = find<QTreeView>("Dir1");
    const QModelIndex target = d_->folderModel()->index(kFixtures);
    QVERIFY(target.isValid());
    dir->setCurrentIndex(target);
    QCOMPARE(QString::fromStdString(s_->chooser.folder), QDir(kFixtures).absolutePath());
    QVERIFY(dir->isExpanded(target.parent()));
  }

 private slots:
  void init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", tmp_->path().toUtf8());
    spk::platform::setProgramFolder(tmp_->path().toStdString());
    ui_.messages.clear();
    s_ = std::make_unique<Session>(&ui_);
    d_ = std::make_unique<ChooserDialog>(*s_);
    ui_.dialog = d_.get();
  }

  void cleanup() {
    ui_.dialog = nullptr;
    d_.reset();
    s_.reset();
    spk::platform::setProgramFolder("");
    spk::platform::setRemovableMedia({});
    qputenv("HOME", oldHome_);
    tmp_.reset();
  }

  void startsHiddenWithItsControls() {
    QVERIFY(!d_->isVisible());
    QCOMPARE(d_->windowTitle(), QStringLiteral("Adatfile beolvasás"));
    auto* combo = find<QComboBox>("Combo1");
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(0), QStringLiteral("*.spm"));
    QCOMPARE(combo->itemText(2), QStringLiteral("*.xds"));
    QCOMPARE(combo->itemText(3), QStringLiteral("más formátum (*.spe;*.chn;*.n42;*.iec;*.csv)"));
    QCOMPARE(combo->currentText(), QStringLiteral("*.mca"));
    QCOMPARE(find<QComboBox>("Drive1")->currentText(), QStringLiteral("/"));
    QCOMPARE(find<QPushButton>("OKButton")->text(), QStringLiteral("OK"));
    QCOMPARE(find<QPushButton>("CancelButton")->text(), QStringLiteral("Cancel"));
    for (const char* name : {"Command1", "Command2", "Command3"})
      QVERIFY(!find<QPushButton>(name)->icon().isNull());
    for (const char* name : {"Image1", "Image2"}) QVERIFY(!find<QLabel>(name)->pixmap().isNull());
    QCOMPARE(find<QLabel>("Dir1Path")->toolTip(), tmp_->path() + "/");
  }

  void showingActivatesTheTypeLabel() {
    openChooser();
    QVERIFY(d_->isVisible());
    QCOMPARE(find<QLineEdit>("Text1")->text(), QStringLiteral("Keresett fájlok: *.mca"));
  }

  void openingAFixtureThroughTheWidgets() {
    openAtFixtures();
    auto* combo = find<QComboBox>("Combo1");
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    QCOMPARE(s_->fileType, std::string("spm"));
    QCOMPARE(find<QLineEdit>("Text1")->text(), QStringLiteral("Keresett fájlok: spm"));
    QTRY_COMPARE(listedFiles(), QStringList{QStringLiteral("minta.spm")});

    find<QListView>("File1")->setCurrentIndex(fileRow(QStringLiteral("minta.spm")));
    QCOMPARE(s_->chooser.selectedFile, std::string("minta.spm"));
    QTest::mouseClick(find<QPushButton>("OKButton"), Qt::LeftButton);

    QVERIFY(!d_->isVisible());
    QCOMPARE(QString::fromStdString(s_->form1.caption("Text1")),
             QDir(kFixtures).absolutePath() + "/");
    QCOMPARE(s_->form1.caption("Text2"), std::string("minta.spm"));
    QCOMPARE(s_->channelCount, 8);
    QCOMPARE(s_->spectrumCounts[4], 30);
    QVERIFY(s_->form1.at("enerfit").enabled);
  }

  void doubleClickOnAFileIsOk() {
    openAtFixtures();
    QTRY_COMPARE(listedFiles(), QStringList{QStringLiteral("minta.mca")});
    auto* list = find<QListView>("File1");
    const QModelIndex row = fileRow(QStringLiteral("minta.mca"));
    const QPoint at = list->visualRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!d_->isVisible());
    QCOMPARE(s_->form1.caption("Text2"), std::string("minta.mca"));
    QCOMPARE(s_->channelCount, 9);  // eight values: the count runs one past them
    QCOMPARE(s_->spectrumCounts[5], 40);
  }

  // File1 shows the core's list of the folder, name for name and in its
  // order, for every type of the list.
  void theFileListIsTheCoresList_data() {
    QTest::addColumn<int>("type");
    QTest::newRow("*.spm") << 0;
    QTest::newRow("*.mca") << 1;
    QTest::newRow("*.xds") << 2;
    QTest::newRow("other formats") << 3;
  }
  void theFileListIsTheCoresList() {
    QFETCH(int, type);
    const QDir folder(tmp_->filePath("vegyes"));
    QVERIFY(QDir(tmp_->path()).mkdir("vegyes"));
    // Mixed case, digits that a plain sort puts out of their number order,
    // two extensions, a folder and names that only look like a type.
    for (const char* name : {"b.mca", "A.MCA", "a10.mca", "a2.mca", "B.Mca", "_elso.mca", "Z.spm",
                             "z2.SPM", "c.mca.txt", "mca", "e.xds", "f.SPE", "g.chn", "h.n42",
                             "i.IEC", "j.csv", "k.csv.bak"}) {
      QFile f(folder.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(folder.mkdir("alma.mca"));
    openChooser();
    QVERIFY(spk::chooser::Dir1_Change(*s_, folder.absolutePath().toStdString()));
    s_->flushChanges();
    emit find<QComboBox>("Combo1")->activated(type);

    const QStringList core = toList(spk::chooser::listFiles(*s_));
    QVERIFY(!core.isEmpty());
    QCOMPARE(listedFiles(), core);
    QVERIFY(!listedFiles().contains("alma.mca"));  // a folder is no file
    QVERIFY(!listedFiles().contains("c.mca.txt"));
    if (const QString shots = qEnvironmentVariable("SPEKTRUM_SHOTS"); !shots.isEmpty() && type == 1) {
      QDir().mkpath(shots);
      QVERIFY(d_->grab().save(shots + "/chooser_mixed.png"));
    }
    // Choosing a name of the list selects what the core knows by that name.
    const QString last = core.last();
    find<QListView>("File1")->setCurrentIndex(fileRow(last));
    QCOMPARE(QString::fromStdString(s_->chooser.selectedFile), last);
    // A file that comes while the chooser is in the background is listed when
    // it is activated again.
    const char* laterName[] = {"0uj.spm", "0uj.mca", "0uj.xds", "0uj.csv"};
    QFile later(folder.filePath(laterName[type]));
    QVERIFY(later.open(QIODevice::WriteOnly));
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(d_.get(), &activation);
    QCOMPARE(listedFiles(), toList(spk::chooser::listFiles(*s_)));
    QVERIFY(listedFiles().contains(QFileInfo(later).fileName()));
  }

  void theDriveListIsTheCoresList() {
    QVERIFY(QDir(tmp_->path()).mkdir("pendrive"));
    spk::platform::setRemovableMedia({tmp_->filePath("pendrive").toStdString()});
    openChooser();
    auto* drives = find<QComboBox>("Drive1");
    QStringList shown;
    for (int i = 0; i < drives->count(); ++i) shown << drives->itemText(i);
    QCOMPARE(shown, toList(spk::chooser::listDrives(*s_)));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(drives->currentText(), QString::fromStdString(s_->chooser.drive));
    // Choosing the medium goes there.
    emit drives->activated(1);
    QCOMPARE(s_->chooser.drive, tmp_->filePath("pendrive").toStdString());
    QCOMPARE(drives->currentIndex(), 1);
  }

  void okWithoutAFileKeepsTheChooserOpen() {
    openAtFixtures();
    QTest::mouseClick(find<QPushButton>("OKButton"), Qt::LeftButton);
    QCOMPARE(ui_.messages.size(), std::size_t(1));
    QCOMPARE(ui_.messages[0], std::string("Nincs kiválasztott fájl"));
    QVERIFY(d_->isVisible());
  }

  void cancelAndEscapeOnlyHide() {
    s_->form1["Text2"].caption = "regi.mca";
    openAtFixtures();
    QTest::mouseClick(find<QPushButton>("CancelButton"), Qt::LeftButton);
    QVERIFY(!d_->isVisible());
    QVERIFY(!s_->dialog.visible);
    openChooser();
    QVERIFY(d_->isVisible());
    QTest::keyClick(d_.get(), Qt::Key_Escape);
    QVERIFY(!s_->dialog.visible);
    QVERIFY(!d_->isVisible());
    QCOMPARE(s_->form1.caption("Text2"), std::string("regi.mca"));
    // The folder is kept for the next opening.
    QCOMPARE(QString::fromStdString(s_->chooser.folder), QDir(kFixtures).absolutePath());
  }

  void ownFolderButtonsStoreAndReturn() {
    openAtFixtures();
    QTest::mouseClick(find<QPushButton>("Command3"), Qt::LeftButton);
    QVERIFY(QFile::exists(tmp_->filePath("mappanev.txt")));
    QCOMPARE(find<QLabel>("Label1")->text(), QString());

    const QModelIndex sub = d_->folderModel()->index(kFixtures + "/alma");
    find<QTreeView>("Dir1")->setCurrentIndex(sub);
    QCOMPARE(find<QLabel>("Dir1Path")->toolTip(), QDir(kFixtures).absolutePath() + "/alma/");
    QTest::mouseClick(find<QPushButton>("Command2"), Qt::LeftButton);
    QCOMPARE(find<QLabel>("Dir1Path")->toolTip(), QDir(kFixtures).absolutePath() + "/");
    QCOMPARE(find<QTreeView>("Dir1")->currentIndex(), d_->folderModel()->index(kFixtures));
  }

  void storingWhereItCannotBeWrittenShowsLabel1() {
    QVERIFY(QDir(tmp_->path()).mkdir("mappanev.txt"));
    openChooser();
    QTest::mouseClick(find<QPushButton>("Command3"), Qt::LeftButton);
    QCOMPARE(find<QLabel>("Label1")->text(), QStringLiteral("Nincs meg a mappanev.txt"));
    QVERIFY(QDir(tmp_->path()).rmdir("mappanev.txt"));
  }

  void screenshot() {
    openChooser();
    QVERIFY(spk::chooser::Dir1_Change(*s_, kFixtures.toStdString()));
    s_->flushChanges();
    QVERIFY(
        find<QTreeView>("Dir1")->isExpanded(d_->folderModel()->index(QFileInfo(kFixtures).path())));
    QTRY_COMPARE(listedFiles(), QStringList{QStringLiteral("minta.mca")});
    find<QListView>("File1")->setCurrentIndex(fileRow(QStringLiteral("minta.mca")));
    // The folder tree lists and sorts in the background; the picture is taken
    // once the fixtures' neighbours stand in order and the folder is in view.
    auto* dir = find<QTreeView>("Dir1");
    QFileSystemModel* m = d_->folderModel();
    const QModelIndex parent = m->index(QFileInfo(QFileInfo(kFixtures).path()).path());
    auto neighbours = [m, parent] {
      QStringList names;
      for (int r = 0; r < m->rowCount(parent); ++r) names << m->fileName(m->index(r, 0, parent));
      return names;
    };
    auto inOrder = [&neighbours] {
      const QStringList names = neighbours();
      return names.size() > 1 && std::is_sorted(names.begin(), names.end());
    };
    QTRY_VERIFY(inOrder());
    QTRY_VERIFY(dir->viewport()->rect().contains(dir->visualRect(dir->currentIndex())));
    const QPixmap shot = d_->grab();
    QVERIFY(!shot.isNull());
    // A picture to look at only where the developer asks for one.
    if (const QString shots = qEnvironmentVariable("SPEKTRUM_SHOTS"); !shots.isEmpty()) {
      QDir().mkpath(shots);
      QVERIFY(shot.save(shots + "/chooser.png"));
    }
  }
};

QTEST_MAIN(TestChooserDialog)
#include "test_chooser_dialog.moc"
