#pragma once
// The efficiency calibration window: a thin Qt view over its core model
// (core/activity/efficiency_window.h), which it owns for the whole run.
#include <QDialog>
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/activity/efficiency_window.h"
#include "core/session/session_fwd.h"

class QTableWidget;

namespace spk::gui {

// Paints the model's picture of the curve, as the main plot paints its list,
// and says when its size or font changed.
class EfficiencyPlotView : public QWidget {
  Q_OBJECT
 public:
  explicit EfficiencyPlotView(const effwin::Window& w, QWidget* parent = nullptr);
  AxesFrame axesFrame() const;
  QSize sizeHint() const override { return {640, 460}; }

 signals:
  void frameChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  const effwin::Window& w_;
};

class EfficiencyDialog : public QDialog {
  Q_OBJECT
 public:
  EfficiencyDialog(Session& session, QWidget* parent = nullptr);
  void syncFromModel();
  effwin::Window& model() { return w_; }
  EfficiencyPlotView* plotView() const { return plot_; }
  // What the save buttons do once their file dialog has a name; false after
  // a message when nothing was written.
  bool saveEfficiency(const QString& path);
  bool savePicture(const QString& path);

 protected:
  // Closing by the frame or Escape acts as "Bezár".
  void reject() override;

 private:
  void run(const std::function<void(Session&)>& handler);
  void browse(const char* box, const QString& filter);

  Session& s_;
  effwin::Window w_;
  QHash<QString, QWidget*> controls_;
  QTableWidget* table_ = nullptr;
  EfficiencyPlotView* plot_ = nullptr;
  int syncs_ = 0;
};

}  // namespace spk::gui
