#pragma once
// The fit inspection window "Dialog1": a thin Qt view over its core model.
#include <QDialog>
#include <QHash>
#include <QString>

#include "core/session/session_fwd.h"
#include "core/i18n/window_texts.h"

class QLabel;
class QPushButton;

namespace spk::gui {

class PlotWidget;

class FitDialog : public QDialog {
  Q_OBJECT
 public:
  FitDialog(Session& session, QWidget* parent = nullptr);
  // Copy the core's model (visibility, labels, drawing) onto the widgets.
  void syncFromModel();
  int syncs() const { return syncs_; }
  // "Kép mentése…" without asking: the window's plot with its axes to path
  // (PNG or SVG by the extension).
  bool savePicture(const QString& path);

 protected:
  // Closing the window by its frame or Escape hides it in the model too, so
  // the next refresh does not bring it back.
  void reject() override;

 private:
  QPushButton* addButton(int number, void (*click)(Session&), WindowText tip);
  QLabel* addLabel(const QString& name);
  void plotFrameChanged();

  Session& s_;
  PlotWidget* plot_ = nullptr;
  QHash<QString, QWidget*> controls_;
  int syncs_ = 0;  // copies of the model so far
};

}  // namespace spk::gui
