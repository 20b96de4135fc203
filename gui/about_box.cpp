#include "gui/about_box.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "core/i18n/window_texts.h"
#include "spektrum_version.h"

namespace spk::gui {

QString aboutText(int lang) {
  auto t = [lang](WindowText w) { return QString::fromStdString(windowText(w, lang)); };
  return QStringLiteral("Spektrum\n") + t(WindowText::AboutLine) + QStringLiteral("\n\n") +
         t(WindowText::Version) + QStringLiteral(SPEKTRUM_VERSION "\n") + t(WindowText::Licence) +
         QStringLiteral(SPEKTRUM_LICENSE_TEXT "\n") + t(WindowText::Source) +
         QStringLiteral(SPEKTRUM_SOURCE);
}

QMessageBox* makeAboutBox(QWidget* parent, int lang) {
  auto* box = new QMessageBox(parent);
  box->setObjectName("nevjegyBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QString::fromStdString(windowText(WindowText::AboutItem, lang)));
  box->setTextFormat(Qt::PlainText);
  box->setText(aboutText(lang));
  box->setStandardButtons(QMessageBox::Ok);
  // The installed icon when the desktop theme has it.
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) box->setIconPixmap(icon.pixmap(64, 64));
  return box;
}

}  // namespace spk::gui
