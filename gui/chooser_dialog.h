#pragma once
// The file chooser window "Dialog": a thin Qt view over the chooser's core state.
#include <QDialog>
#include <functional>

#include "core/session/session.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace spk::gui {

class ChooserDialog : public QDialog {
  Q_OBJECT
 public:
  ChooserDialog(Session& session, QWidget* parent = nullptr);
  // Copy the core's model (visibility, captions, drive/folder/pattern) onto the widgets.
  void syncFromModel();

  // The two file-system models behind Dir1 and File1 (tests wait on their loading).
  QFileSystemModel* folderModel() const { return dirs_; }
  QFileSystemModel* fileModel() const { return files_; }

  void reject() override;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void run(const std::function<void(Session&)>& handler);
  void activate();
  void syncOnce();
  void syncDrives();
  void syncFolder();
  void syncFiles();
  void syncSelection();
  void revealFolder();
  void elidePath();
  void folderChosen(const QModelIndex& index);
  void fileChosen(const QModelIndex& index);

  Session& s_;
  QComboBox* drive_ = nullptr;
  QTreeView* dir_ = nullptr;
  QLabel* dirPath_ = nullptr;
  QListView* file_ = nullptr;
  QComboBox* combo_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLabel* label1_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QFileSystemModel* dirs_ = nullptr;
  QFileSystemModel* files_ = nullptr;
  bool syncing_ = false;
  bool syncAgain_ = false;
  bool activating_ = false;
  bool revealPending_ = false;  // bring the current folder into view once listed
};

}  // namespace spk::gui
