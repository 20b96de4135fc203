#pragma once
// "Névjegy" in the "Help" menu: the program's name, version, licence and source.
#include <QString>

class QMessageBox;
class QWidget;

namespace spk::gui {

// The lines of the box, one fact each.
QString aboutText();
// The box, modal to `parent`, deleted when closed; the caller shows it.
QMessageBox* makeAboutBox(QWidget* parent);

}  // namespace spk::gui
