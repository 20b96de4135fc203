#pragma once
// A window model put on its Qt widgets the one way every dialog does it.
//
// showCaption: a caption on its widget, only when it changed (so the cursor
// and selection of a box being typed in stay put), and without the box's own
// signals, which would call the handlers back as if the user had typed.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>

namespace spk::gui {

inline void showCaption(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    if (e->text() != text) {
      const QSignalBlocker block(e);
      e->setText(text);
    }
  } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
    if (c->text() != text) c->setText(text);
  } else if (auto* b = qobject_cast<QPushButton*>(w)) {
    if (b->text() != text) b->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text() != text) l->setText(text);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    if (p->toPlainText() != text) {
      const QSignalBlocker block(p);
      p->setPlainText(text);
    }
  }
}

// A window shown or hidden as its model says; a window the model shows again
// comes to the front.
inline void followVisibility(QWidget* window, bool visible) {
  if (visible && !window->isVisible()) {
    window->show();
    window->raise();
  } else if (!visible && window->isVisible()) {
    window->hide();
  }
}

}  // namespace spk::gui
