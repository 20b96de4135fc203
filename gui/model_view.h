#pragma once
// A window model put on its Qt widgets the one way every dialog does it.
//
// showCaption: a caption on its widget, only when it changed (so the cursor
// and selection of a box being typed in stay put), and without the box's own
// signals, which would call the handlers back as if the user had typed.
// A check mark or a radio button's state is not a caption: the window sets it.
#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "core/session/form.h"

namespace spk::gui {

inline void showCaption(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    if (e->text() != text) {
      const QSignalBlocker block(e);
      e->setText(text);
    }
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->text() != text) b->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text() != text) l->setText(text);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    if (p->toPlainText() != text) {
      const QSignalBlocker block(p);
      p->setPlainText(text);
    }
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    // A list's caption is its items, a line each.
    const QStringList items = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool same = list->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i) same = list->item(i)->text() == items[i];
    if (!same) {
      list->clear();
      list->addItems(items);
    }
  }
}

// A label of the window with its object name, showing plain text, entered
// in the window's controls.
inline QLabel* addLabel(QWidget* window, QHash<QString, QWidget*>& controls, const QString& name) {
  auto* l = new QLabel(window);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  controls.insert(name, l);
  return l;
}

// A button of the window with its object name, which Enter elsewhere in the
// window does not press, entered in the window's controls.
inline QPushButton* addButton(QWidget* window, QHash<QString, QWidget*>& controls, const char* name,
                              const std::function<void()>& clicked) {
  auto* b = new QPushButton(window);
  b->setObjectName(name);
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, window, clicked);
  controls.insert(name, b);
  return b;
}

// The model's title on the window, and each control's caption on the widget
// of its name (a control the model does not hold yet is left as it is); then
// more(name, widget, state) for what the window copies besides: enabled,
// visible, a check mark.
template <class More>
void showControls(QWidget* window, const FormModel& m, const QHash<QString, QWidget*>& controls,
                  More more) {
  const QString title = QString::fromStdString(m.title);
  if (window->windowTitle() != title) window->setWindowTitle(title);
  for (auto it = controls.cbegin(); it != controls.cend(); ++it) {
    const ControlState* st = m.find(it.key().toStdString());
    if (!st) continue;
    showCaption(it.value(), QString::fromStdString(st->caption));
    more(it.key(), it.value(), *st);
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
