#pragma once
// "Névjegy" in the "Help" menu: the program's name, version, licence and source.
#include <QString>

class QMessageBox;
class QWidget;

namespace spk::gui {

// The lines of the box, one fact each, in language lang (1..7, as the
// caption tables; Hungarian by default).
QString aboutText(int lang = 1);
// The box, modal to `parent`, deleted when closed; the caller shows it.
QMessageBox* makeAboutBox(QWidget* parent, int lang = 1);

}  // namespace spk::gui
