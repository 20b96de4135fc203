#pragma once
// The steps every modeless window of the core takes on its model: shown,
// hidden, or a box given a text, and each time the window marked changed for
// the views.
#include <string>

#include "core/session/form.h"
#include "core/session/session.h"

namespace spk {

inline void showWindow(Session& s, FormModel& form, const std::string& window) {
  form.visible = true;
  s.notify(window);
}

inline void hideWindow(Session& s, FormModel& form, const std::string& window) {
  form.visible = false;
  s.notify(window);
}

inline void setBoxText(Session& s, FormModel& form, const std::string& window, const std::string& box,
                       const std::string& text) {
  form.setCaption(box, text);
  s.notify(window);
}

}  // namespace spk
