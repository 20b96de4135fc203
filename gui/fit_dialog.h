#pragma once
// The fit inspection window "Dialog1": a thin Qt view over its core model.
#include <QDialog>

#include "core/session/session.h"

namespace spk::gui {

class FitDialog : public QDialog {
  Q_OBJECT
 public:
  FitDialog(Session& session, QWidget* parent = nullptr);
  // Copy the core's model (visibility, labels, drawing) onto the widgets.
  void syncFromModel();

 private:
  Session& s_;
};

}  // namespace spk::gui
