#include "gui/window_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace spk::gui {

namespace {

constexpr const char* kTextProperty = "spkTableText";
constexpr const char* kTipProperty = "spkTableTip";

QString textOf(int t, int lang) {
  return QString::fromStdString(windowText(static_cast<WindowText>(t), lang));
}

void applyText(QObject* o, const QString& text) {
  if (auto* m = qobject_cast<QMenu*>(o)) {
    if (m->title() != text) m->setTitle(text);
  } else if (auto* a = qobject_cast<QAction*>(o)) {
    if (a->text() != text) a->setText(text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    if (b->text() != text) b->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(o)) {
    if (l->text() != text) l->setText(text);
  }
}

void applyTip(QObject* o, const QString& tip) {
  if (auto* a = qobject_cast<QAction*>(o)) {
    if (a->toolTip() != tip) a->setToolTip(tip);
  } else if (auto* w = qobject_cast<QWidget*>(o)) {
    if (w->toolTip() != tip) w->setToolTip(tip);
  }
}

void retranslateOne(QObject* o, int lang) {
  if (const QVariant t = o->property(kTextProperty); t.isValid()) applyText(o, textOf(t.toInt(), lang));
  if (const QVariant t = o->property(kTipProperty); t.isValid()) applyTip(o, textOf(t.toInt(), lang));
}

}  // namespace

void setTableText(QObject* o, WindowText t, int lang) {
  if (!o) return;
  o->setProperty(kTextProperty, static_cast<int>(t));
  applyText(o, textOf(static_cast<int>(t), lang));
}

void setTableTip(QObject* o, WindowText t, int lang) {
  if (!o) return;
  o->setProperty(kTipProperty, static_cast<int>(t));
  applyTip(o, textOf(static_cast<int>(t), lang));
}

void retranslateTableTexts(QObject* root, int lang) {
  if (!root) return;
  retranslateOne(root, lang);
  // Actions and menus are children of the window as well as widgets.
  for (QObject* o : root->findChildren<QObject*>()) retranslateOne(o, lang);
}

}  // namespace spk::gui
