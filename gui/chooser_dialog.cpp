#include "gui/chooser_dialog.h"

namespace spk::gui {

// Placeholder until the chooser's widgets land: shows nothing of its own.
ChooserDialog::ChooserDialog(Session& session, QWidget* parent) : QDialog(parent), s_(session) {
  setObjectName("Dialog");
}

void ChooserDialog::syncFromModel() { setVisible(s_.dialog.visible); }

}  // namespace spk::gui
