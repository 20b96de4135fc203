#pragma once
// The quality-control window "Minőségellenőrzés…": a thin Qt view over its
// core model (core/history/qc_window.h), which it owns for the whole run.
#include <QDialog>
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/history/qc_window.h"
#include "core/session/session_fwd.h"

class QTableWidget;
class QVBoxLayout;

namespace spk::gui {

// One control chart: the core's display list in pixels of this widget.
class QcChartView : public QWidget {
  Q_OBJECT
 public:
  QcChartView(const QcChart& chart, int lang, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {900, 260}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const QcChart& chart_;
  int lang_;
};

class QcDialog : public QDialog {
  Q_OBJECT
 public:
  QcDialog(Session& session, QWidget* parent = nullptr);
  void syncFromModel();
  qcwin::Window& model() { return w_; }
  // The charts shown, as the view has them.
  int chartCount() const { return static_cast<int>(charts_.size()); }

 protected:
  void reject() override;

 private:
  void run(const std::function<void(Session&)>& handler);

  Session& s_;
  qcwin::Window w_;
  QHash<QString, QWidget*> controls_;
  QTableWidget* table_ = nullptr;
  QVBoxLayout* chartsLayout_ = nullptr;
  std::vector<QWidget*> charts_;
  int shownGeneration_ = -1, shownLang_ = 0;  // what the chart widgets were made for
  int syncs_ = 0;
};

}  // namespace spk::gui
