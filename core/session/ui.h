#pragma once
// The one way the core talks to a person. The Qt layer answers with modal
// boxes, the command line answers OK/Yes and prints to stderr, tests script it.
#include <string>

namespace spk {

enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

class Ui {
 public:
  virtual ~Ui() = default;
  // Modal message box; an empty title means the application's default title.
  virtual Answer message(const std::string& text, Buttons buttons = Buttons::Ok,
                         const std::string& title = {}) = 0;
  // Modal input box: the typed text, empty on Cancel.
  virtual std::string input(const std::string& prompt, const std::string& title = {}) = 0;
  // A window's model (captions, labels, visibility, drawing) changed; "Form1",
  // "Dialog", "Dialog1", ... The view refreshes itself from the session.
  virtual void changed(const std::string& window) { (void)window; }
  // The program asked to end ("Vége" answered Yes).
  virtual void quit() {}
};

// A Ui that answers every box with OK (or Yes) and remembers nothing; used
// where no person is present.
class SilentUi : public Ui {
 public:
  Answer message(const std::string&, Buttons b, const std::string&) override {
    return b == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  std::string input(const std::string&, const std::string&) override { return {}; }
};

}  // namespace spk
