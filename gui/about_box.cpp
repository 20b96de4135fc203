#include "gui/about_box.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "spektrum_version.h"

namespace spk::gui {

QString aboutText() {
  return QStringLiteral(
      "Spektrum\n"
      "Gamma- és röntgenspektrumok kiértékelése\n\n"
      "Verzió: " SPEKTRUM_VERSION
      "\n"
      "Licenc: " SPEKTRUM_LICENSE_TEXT
      "\n"
      "Forrás: " SPEKTRUM_SOURCE);
}

QMessageBox* makeAboutBox(QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setObjectName("nevjegyBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QStringLiteral("Névjegy"));
  box->setTextFormat(Qt::PlainText);
  box->setText(aboutText());
  box->setStandardButtons(QMessageBox::Ok);
  // The installed icon when the desktop theme has it.
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) box->setIconPixmap(icon.pixmap(64, 64));
  return box;
}

}  // namespace spk::gui
