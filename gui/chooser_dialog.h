#pragma once
// The file chooser window "Dialog": a thin Qt view over the chooser's core state.
#include <QDialog>
#include <functional>

#include "core/session/session_fwd.h"

class QComboBox;
class QFileSystemModel;
class QStringListModel;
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

  // The folder tree behind Dir1 (tests wait on its loading) and the list
  // File1 shows: the core's list of the folder's files.
  QFileSystemModel* folderModel() const { return dirs_; }
  QStringListModel* fileModel() const { return files_; }
  // How many times the chooser's model has been copied onto it.
  int syncs() const { return syncs_; }

  void reject() override;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void run(const std::function<void(Session&)>& handler);
  void activate();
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
  QStringListModel* files_ = nullptr;
  int syncs_ = 0;
  // Set while the model is copied onto the widgets: the signals the widgets
  // send meanwhile are not the person's doing and run no handler.
  bool syncing_ = false;
  bool revealPending_ = false;  // bring the current folder into view once listed
};

}  // namespace spk::gui
