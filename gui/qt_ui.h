#pragma once
// The core's Ui port answered with Qt's modal boxes; window changes go to the
// main window, which refreshes the widgets from the session.
#include <QPointer>
#include <QString>

#include "core/session/ui.h"

class QWidget;

namespace spk::gui {

class MainWindow;

class QtUi : public Ui {
 public:
  QtUi() = default;
  void setMainWindow(MainWindow* window);

  Answer message(const std::string& text, Buttons buttons, const std::string& title) override;
  std::string input(const std::string& prompt, const std::string& title) override;
  void changed(const std::string& window) override;
  void quit() override;

  // Title used when the core gives none: the application's display name.
  static QString defaultTitle();
  bool quitRequested() const { return quitRequested_; }

 private:
  QWidget* dialogParent() const;
  void flushBeforeBox();
  QPointer<MainWindow> window_;
  bool quitRequested_ = false;
};

}  // namespace spk::gui
