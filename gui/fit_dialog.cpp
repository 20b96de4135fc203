#include "gui/fit_dialog.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/fit/fit_plot.h"
#include "core/fitview/fitview.h"
#include "core/session/session.h"
#include "gui/event_flush.h"
#include "gui/window_texts.h"
#include "gui/model_view.h"
#include "gui/picture_save.h"
#include "gui/plot_widget.h"

namespace spk::gui {

FitDialog::FitDialog(Session& session, QWidget* parent) : QDialog(parent), s_(session) {
  setObjectName("Dialog1");
  setModal(false);  // the main window stays usable while fits are inspected
  setSizeGripEnabled(true);

  plot_ = new PlotWidget(this);
  plot_->setObjectName("Picture1");
  plot_->setMinimumSize(420, 280);
  plot_->setDisplayList(&s_.dialog1Picture);
  connect(plot_, &PlotWidget::frameChanged, this, &FitDialog::plotFrameChanged);
  plot_->setAxes(&s_.dialog1Axes);

  // Lower-limit buttons sit under the left end of the plot, upper-limit
  // buttons under the right end, so each moves the limit it stands beside.
  QPushButton* down2 =
      addButton(2, dialog1::Command2_Click, WindowText::LowerDown);
  QPushButton* up4 =
      addButton(4, dialog1::Command4_Click, WindowText::LowerUp);
  QPushButton* up6 = addButton(6, dialog1::Command6_Click, WindowText::LowerUpNoWiden);
  QPushButton* down7 =
      addButton(7, dialog1::Command7_Click, WindowText::UpperDownNoWiden);
  QPushButton* down5 =
      addButton(5, dialog1::Command5_Click, WindowText::UpperDown);
  QPushButton* up3 =
      addButton(3, dialog1::Command3_Click, WindowText::UpperUp);
  QPushButton* ok = addButton(1, dialog1::Command1_Click, WindowText::AcceptFit);
  QPushButton* list =
      addButton(8, dialog1::Command8_Click, WindowText::AddToPeakList);
  ok->setDefault(true);

  // Scale labels around the plot: ymax above it, first and last channel below.
  QLabel* ymaxLabel = addLabel("Label6");
  setTableTip(ymaxLabel, WindowText::FitYmaxTip, s_.langIndex);
  QLabel* xminLabel = addLabel("Label1");
  QLabel* xmaxLabel = addLabel("Label2");
  xmaxLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* plotArea = new QGridLayout;
  plotArea->addWidget(ymaxLabel, 0, 0, 1, 2);
  plotArea->addWidget(plot_, 1, 0, 1, 2);
  plotArea->addWidget(xminLabel, 2, 0);
  plotArea->addWidget(xmaxLabel, 2, 1);
  plotArea->setRowStretch(1, 1);

  auto* limits = new QHBoxLayout;
  limits->addWidget(down2);
  limits->addWidget(up4);
  limits->addWidget(up6);
  limits->addStretch(1);
  limits->addWidget(down7);
  limits->addWidget(down5);
  limits->addWidget(up3);
  plotArea->addLayout(limits, 3, 0, 1, 2);

  // Results in one column beside the plot: the peak's name first, then its
  // position and energy, areas, width and the fit's own figures.
  auto* results = new QVBoxLayout;
  QLabel* name = addLabel("Label4");
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  results->addWidget(name);
  results->addWidget(addLabel("Label15"));  // spectrum of a batch run
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  results->addWidget(rule);
  for (const char* n :
       {"Label3", "Label12", "Label7", "Label11", "Label13", "Label14", "Label5", "Label9"})
    results->addWidget(addLabel(n));
  // The drivers write the bare iteration count; a fixed caption says what it is.
  auto* iterations = new QHBoxLayout;
  iterations->addWidget(new QLabel(QStringLiteral("iter:"), this));
  iterations->addWidget(addLabel("Label10"), 1);
  results->addLayout(iterations);
  results->addWidget(addLabel("Label8"));
  results->addStretch(1);
  auto* save = new QPushButton(this);
  save->setObjectName("kepmentes");
  setTableText(save, WindowText::SavePicture, s_.langIndex);
  setTableTip(save, WindowText::SavePictureTip, s_.langIndex);
  save->setAutoDefault(false);
  connect(save, &QPushButton::clicked, this, [this, save] {
    s_.flushChanges();  // the file dialog is modal: the windows are shown as they are
    const QString path = askPictureFile(this, save->text(), s_.langIndex);
    if (!path.isEmpty()) savePicture(path);
  });
  results->addWidget(save);
  results->addWidget(list);
  results->addWidget(ok);

  auto* top = new QHBoxLayout(this);
  top->addLayout(plotArea, 1);
  top->addLayout(results);

  syncFromModel();
}

QPushButton* FitDialog::addButton(int number, void (*click)(Session&), WindowText tip) {
  const QString name = QStringLiteral("Command%1").arg(number);
  auto* b = new QPushButton(this);
  b->setObjectName(name);
  setTableTip(b, tip, s_.langIndex);
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [this, click] {
    click(s_);
    endOfEvent(s_, "Dialog1", syncs_, [this] { syncFromModel(); });
  });
  controls_.insert(name, b);
  return b;
}

QLabel* FitDialog::addLabel(const QString& name) {
  auto* l = new QLabel(this);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);  // result texts hold "#" and "<" literally
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  controls_.insert(name, l);
  return l;
}

void FitDialog::syncFromModel() {
  ++syncs_;
  const FormModel& m = s_.dialog1;
  // A control the drivers have not set yet is left as it is.
  showControls(this, m, controls_, [](const QString&, QWidget* wdg, const ControlState& st) {
    wdg->setEnabled(st.enabled);
    wdg->setVisible(st.visible);
  });

  dialog1::drawAxes(s_);  // the language of the captions may have changed
  plot_->refresh();
  // New result texts may be wider than the old ones: settle the layout now,
  // so the window grows before it is next painted and no label is cut off.
  if (layout()) layout()->activate();
  setEnabled(m.enabled);
  followVisibility(this, m.visible);
}

void FitDialog::plotFrameChanged() {
  s_.dialog1Axes.frame = plot_->axesFrame();
  dialog1::drawAxes(s_);
  plot_->refresh();
}

bool FitDialog::savePicture(const QString& path) {
  return savePlotPicture(s_, plot_, [this] { return dialog1Svg(s_, svgOptionsOf(plot_)); },
                         path);
}

void FitDialog::reject() {
  s_.dialog1.visible = false;
  QDialog::reject();
}

}  // namespace spk::gui
