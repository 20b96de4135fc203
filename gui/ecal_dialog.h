#pragma once
// The calibration dialog "ecalbox" (title "Form2"): a thin Qt view over its
// core model (core/calib/ecalbox.h), which it owns for the whole run.
#include <QDialog>
#include <QHash>
#include <QString>

#include "core/calib/ecalbox.h"
#include "core/session/session_fwd.h"

namespace spk::gui {

class EcalDialog : public QDialog {
  Q_OBJECT
 public:
  // Creating the dialog loads its model (the "ecal" line in the main list).
  EcalDialog(Session& session, QWidget* parent = nullptr);
  void syncFromModel();
  ecalbox::Window& model() { return w_; }

 protected:
  // Closing by the frame or Escape acts as "Bezár".
  void reject() override;

 private:
  void run(const std::function<void()>& handler);

  Session& s_;
  ecalbox::Window w_;
  QHash<QString, QWidget*> controls_;
  int syncs_ = 0;  // copies of the model so far
};

}  // namespace spk::gui
