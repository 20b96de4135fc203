#pragma once
// The peak list window "cslist" ("csucslista rajz"): a thin Qt view over the
// core window, which it creates (and so loads) when it is created itself.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "core/i18n/window_texts.h"
#include "core/peaklist/cslist.h"
#include "core/session/session_fwd.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace spk::gui {

class PeakListDialog : public QDialog {
  Q_OBJECT
 public:
  PeakListDialog(Session& session, QWidget* parent = nullptr);
  ~PeakListDialog() override;

  cslist::Window& model() { return *w_; }
  // Copy the core's window onto the widgets; the file list is read again
  // when its folder or pattern changed or `rescan` asks for it.
  void syncFromModel(bool rescan = false);

 protected:
  void showEvent(QShowEvent* event) override;
  // Closing by the frame or Escape hides the window in the model too.
  void reject() override;

 private:
  QPushButton* addButton(const char* name, void (cslist::Window::*click)(), WindowText tip);
  void fillFileList();
  // Runs a handler of the window's model; the changed windows are shown after.
  void run(const std::function<void()>& handler);

  Session& s_;
  std::unique_ptr<cslist::Window> w_;
  QListWidget* file1_ = nullptr;
  QScrollBar* hscroll1_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label3_ = nullptr;
  QString listedFolder_;
  int syncs_ = 0;  // copies of the model so far
};

}  // namespace spk::gui
