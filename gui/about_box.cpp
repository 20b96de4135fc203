#include "gui/about_box.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "core/i18n/window_texts.h"
#include "spektrum_version.h"

namespace spk::gui {

QString aboutText(int lang) {
  auto t = [lang](WindowText w) { return QString::fromStdString(windowText(w, lang)); };
  // The build's own licence and source are shown as given; its default
  // wording, which says there are none yet, in the window's language.
  auto given = [&t](const char* value, WindowText none) {
    return QString::fromUtf8(value) == QString::fromStdString(windowText(none, 1)) ? t(none)
                                                                                  : QString::fromUtf8(value);
  };
  return QStringLiteral("Spektrum\n") + t(WindowText::AboutLine) + QStringLiteral("\n\n") +
         t(WindowText::Version) + QStringLiteral(SPEKTRUM_VERSION "\n") + t(WindowText::Licence) +
         given(SPEKTRUM_LICENSE_TEXT, WindowText::LicenceNotGiven) + QStringLiteral("\n") +
         t(WindowText::Source) + given(SPEKTRUM_SOURCE, WindowText::NoPublicSource);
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
