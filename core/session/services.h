#pragma once
// What the core needs from outside: the person (Ui), the job wiring, the
// number marks. Part of the Session, but not state (see session.h).
#include <functional>
#include <string>

#include "core/session/ui.h"
#include "core/text/format.h"

namespace spk {

class Session;

// What the core needs from outside: the person (Ui) and the wiring of the
// analysis job. Not state: reset() keeps it.
class Services {
 public:
  explicit Services(Ui* ui) : ui_(ui ? ui : &silent_) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Ui& ui() { return *ui_; }
  void setUi(Ui* ui) { ui_ = ui ? ui : &silent_; }
  // The analysis job started when the chooser confirms a "*.ana" file; set by
  // whoever provides the job run.
  std::function<void(Session&)> analizis;

  // Number marks of the windows' number patterns: the C marks unless the
  // desktop program sets its user's locale here. An input of the run, like
  // the Ui.
  NumberMarks numberMarks;

 private:
  Ui* ui_;
  SilentUi silent_;
};

}  // namespace spk
