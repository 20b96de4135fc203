#pragma once
// A scripted Ui for tests: records every message box and input box, answers
// with queued replies (default: OK, or Yes for a Yes/No question).
#include <deque>
#include <string>
#include <vector>

#include "core/session/ui.h"

namespace spk::test {

class FakeUi : public Ui {
 public:
  struct Shown {
    std::string text;
    Buttons buttons;
    std::string title;
  };

  Answer message(const std::string& text, Buttons buttons, const std::string& title) override {
    messages.push_back({text, buttons, title});
    if (!answers.empty()) {
      Answer a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  std::string input(const std::string& prompt, const std::string& title) override {
    prompts.push_back({prompt, Buttons::Ok, title});
    if (inputs.empty()) return {};
    std::string t = inputs.front();
    inputs.pop_front();
    return t;
  }
  void changed(const std::string& window) override { changes.push_back(window); }
  void quit() override { ++quits; }

  // Texts of the messages shown so far.
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages) t.push_back(m.text);
    return t;
  }

  std::vector<Shown> messages;
  std::vector<Shown> prompts;
  std::vector<std::string> changes;
  std::deque<Answer> answers;
  std::deque<std::string> inputs;
  int quits = 0;
};

}  // namespace spk::test
