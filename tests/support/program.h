#pragma once
// The desktop program in a window test: a session with its main window shown,
// and the Ui the test chooses: the program's own boxes (gui::QtUi), the
// scripted one below, or a test's own. A test's fixture derives from it for
// what only that test does.
#include <QAction>
#include <QLineEdit>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <fstream>
#include <memory>
#include <string>

#include "core/session/session.h"
#include "core/session/ui.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"

namespace spk::test {

// A Ui without modal boxes: keeps the texts of the messages, answers OK (Yes
// to a Yes/No question unless `answerYes` is off, then OK as to any other),
// answers input boxes from a queue (then empty), and refreshes the main
// window's views when the core announces a change, as the program's Ui does.
class ScriptedUi : public Ui {
 public:
  Answer message(const std::string& text, Buttons b, const std::string&) override {
    messages.push_back(QString::fromStdString(text));
    return answerYes && b == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  std::string input(const std::string&, const std::string&) override {
    if (inputs.empty()) return {};
    std::string t = inputs.front();
    inputs.pop_front();
    return t;
  }
  void changed(const std::string& window) override {
    if (w) w->refresh(window);
  }
  gui::MainWindow* w = nullptr;
  QStringList messages;
  std::deque<std::string> inputs;
  bool answerYes = true;
};

template <class UiType>
struct Program {
  UiType ui;
  std::unique_ptr<Session> s = std::make_unique<Session>(&ui);
  std::unique_ptr<gui::MainWindow> w = std::make_unique<gui::MainWindow>(*s);

  // size: the window's size before it is shown (else its own).
  explicit Program(QSize size = {}) {
    if constexpr (requires { ui.setMainWindow(w.get()); })
      ui.setMainWindow(w.get());
    else
      ui.w = w.get();
    if (size.isValid()) w->resize(size);
    w->show();
  }
  ~Program() {
    // The window goes first: no change it announces on its way reaches it.
    if constexpr (requires { ui.w = nullptr; }) ui.w = nullptr;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  template <class T>
  T* find(const char* name) const {
    return w->findChild<T*>(name);
  }
  // Types the folder and the name into the two boxes and presses Enter, as a
  // person opens a spectrum by name.
  void open(const QString& folder, const QString& name) const {
    find<QLineEdit>("Text1")->setText(folder);
    find<QLineEdit>("Text2")->setText(name);
    QTest::keyClick(find<QLineEdit>("Text2"), Qt::Key_Return);
  }
};

// A folder of the test's own, for a fixture to derive from ahead of its
// Program: made before the window and removed after it.
struct Folder {
  QTemporaryDir dir;
  void write(const char* name, const std::string& text) const {
    std::ofstream(dir.filePath(name).toStdString(), std::ios::binary) << text;
  }
};

}  // namespace spk::test
