#include "gui/fit_dialog.h"

namespace spk::gui {

// Placeholder until the fit window's widgets land.
FitDialog::FitDialog(Session& session, QWidget* parent) : QDialog(parent), s_(session) {
  setObjectName("Dialog1");
}

void FitDialog::syncFromModel() { setVisible(s_.dialog1.visible); }

}  // namespace spk::gui
