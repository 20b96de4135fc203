#pragma once
// The peak table of "Csúcskeresés": a thin Qt view over the core's table
// (core/peaksearch/peak_window.h). A click on a header sorts by that column,
// a double-click on a row shows the peak's region in the fit window.
#include <QDialog>

#include "core/session/session_fwd.h"

class QTableWidget;

namespace spk::gui {

class PeakTableDialog : public QDialog {
  Q_OBJECT
 public:
  PeakTableDialog(Session& session, QWidget* parent = nullptr);
  // Copy the core's table (title, headers, rows in their order, shown).
  void syncFromModel();
  QTableWidget* table() const { return table_; }
  int syncs() const { return syncs_; }

 protected:
  // Closing by the frame or Escape closes the table in the model too.
  void reject() override;

 private:
  Session& s_;
  QTableWidget* table_ = nullptr;
  int syncs_ = 0;
};

}  // namespace spk::gui
