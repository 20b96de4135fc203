#pragma once
// A Ui for window tests: answers every box with OK, remembers the texts, and
// refreshes one window view when the core announces a change of it, as the
// main window does in the program.
#include <string>
#include <utility>
#include <vector>

#include "core/session/ui.h"

namespace spk::test {

template <class View>
class ViewUi : public Ui {
 public:
  explicit ViewUi(std::string window) : window_(std::move(window)) {}
  Answer message(const std::string& text, Buttons, const std::string&) override {
    messages.push_back(text);
    return Answer::Ok;
  }
  std::string input(const std::string&, const std::string&) override { return {}; }
  void changed(const std::string& window) override {
    if (window == window_ && dialog) dialog->syncFromModel();
  }
  View* dialog = nullptr;
  std::vector<std::string> messages;

 private:
  std::string window_;
};

}  // namespace spk::test
