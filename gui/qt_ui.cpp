#include "gui/qt_ui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "core/session/session.h"
#include "gui/main_window.h"

namespace spk::gui {

QString QtUi::defaultTitle() {
  const QString name = QGuiApplication::applicationDisplayName();
  return name.isEmpty() ? QStringLiteral("Spektrum") : name;
}

void QtUi::setMainWindow(MainWindow* window) { window_ = window; }

QWidget* QtUi::dialogParent() const {
  // A box belongs to whatever window is in front (the chooser, the fit
  // window), so it appears over it; else to the main window.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return window_.data();
}

void QtUi::flushBeforeBox() {
  // A box stops the event where it stands: the windows show what the event
  // has changed so far while the person reads it.
  if (window_) window_->session().flushChanges();
}

Answer QtUi::message(const std::string& text, Buttons buttons, const std::string& title) {
  flushBeforeBox();
  QMessageBox box(dialogParent());
  box.setObjectName("MsgBox");
  box.setWindowTitle(title.empty() ? defaultTitle() : QString::fromStdString(title));
  box.setText(QString::fromStdString(text));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(buttons == Buttons::YesNo ? QMessageBox::Question : QMessageBox::NoIcon);
  switch (buttons) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      break;
  }
  const int pressed = box.exec();
  switch (buttons) {
    case Buttons::Ok:
      return Answer::Ok;
    case Buttons::OkCancel:
      return pressed == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
    case Buttons::YesNo:
      return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
  }
  return Answer::Ok;
}

std::string QtUi::input(const std::string& prompt, const std::string& title) {
  flushBeforeBox();
  QInputDialog dlg(dialogParent());
  dlg.setObjectName("InputBox");
  dlg.setWindowTitle(title.empty() ? defaultTitle() : QString::fromStdString(title));
  dlg.setLabelText(QString::fromStdString(prompt));
  dlg.setInputMode(QInputDialog::TextInput);
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.textValue().toStdString();
}

void QtUi::changed(const std::string& window) {
  if (window_) window_->refresh(window);
}

void QtUi::quit() {
  quitRequested_ = true;
  // Close every window now; the event loop, if one runs, ends after them.
  if (window_) window_->close();
  QCoreApplication::quit();
}

}  // namespace spk::gui
