#pragma once
// The end of an event in a window: the models the event changed are copied
// onto their windows once, through the Ui that routes each mark to its view.
#include <string>

#include "core/session/session.h"

namespace spk::gui {

// Marks the window's own model (a handler may change it without saying so),
// flushes every mark, and copies the window's model directly when the flush
// did not reach its view (a window shown without the main window routing the
// marks). Inside a flush nothing is copied here: the outer flush delivers.
// syncs counts the window's copies.
template <class Sync>
void endOfEvent(Session& s, const std::string& window, const int& syncs, Sync sync) {
  if (s.ended) return;
  const int before = syncs;
  s.notify(window);
  s.flushChanges();
  if (syncs == before && !s.flushingChanges() && !s.ended) sync();
}

}  // namespace spk::gui
