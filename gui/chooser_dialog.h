#pragma once
// The file chooser window "Dialog": a thin Qt view over the chooser's core state.
#include <QDialog>

#include "core/session/session.h"

namespace spk::gui {

class ChooserDialog : public QDialog {
  Q_OBJECT
 public:
  ChooserDialog(Session& session, QWidget* parent = nullptr);
  // Copy the core's model (visibility, captions, drive/folder/pattern) onto the widgets.
  void syncFromModel();

 private:
  Session& s_;
};

}  // namespace spk::gui
