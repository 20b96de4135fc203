#include "gui/ecal_dialog.h"

#include <QButtonGroup>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/session/session.h"
#include "gui/event_flush.h"
#include "gui/window_texts.h"
#include "gui/model_view.h"

namespace spk::gui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

EcalDialog::EcalDialog(Session& session, QWidget* parent) : QDialog(parent), s_(session) {
  setObjectName("ecalbox");
  setModal(false);
  ecalbox::ensureCreated(s_, w_);

  auto label = [&](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    controls_.insert(name, l);
    return l;
  };

  QLabel* title = label("Label5");
  QFont big = title->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.2);
  title->setFont(big);

  // The grid: a row per peak, energy and channel side by side.
  auto* grid = new QGridLayout;
  grid->addWidget(label("Label4"), 0, 1);
  grid->addWidget(label("Label7"), 0, 2);
  const char* rows[] = {"Label1", "Label2", "Label3"};
  for (int r = 0; r < 3; ++r) {
    grid->addWidget(label(rows[r]), r + 1, 0);
    for (int col = 0; col < 2; ++col) {
      const QString name = QStringLiteral("Text%1").arg(2 * r + col + 1);
      auto* e = new QLineEdit(this);
      e->setObjectName(name);
      setTableTip(e, col == 0 ? WindowText::PeakEnergyTip : WindowText::PeakChannelTip,
                  s_.langIndex);
      connect(e, &QLineEdit::textChanged, this, [this, name](const QString& t) {
        run([this, name, t] { ecalbox::setText(s_, w_, name.toStdString(), t.toStdString()); });
      });
      controls_.insert(name, e);
      grid->addWidget(e, r + 1, col + 1);
    }
  }

  auto* options = new QGroupBox(this);
  auto* optionColumn = new QVBoxLayout(options);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    const QString name = qs(ecalbox::optionName(i));
    auto* b = new QRadioButton(options);
    b->setObjectName(name);
    group->addButton(b, i);
    optionColumn->addWidget(b);
    controls_.insert(name, b);
  }
  connect(group, &QButtonGroup::idClicked, this,
          [this](int i) { run([this, i] { ecalbox::Option1_Click(s_, w_, i); }); });

  auto* list = new QListWidget(this);
  list->setObjectName("List1");
  setTableTip(list, WindowText::KnownLinesTip, s_.langIndex);
  list->setMaximumHeight(list->fontMetrics().lineSpacing() * 4 + 8);
  controls_.insert("List1", list);

  QLabel* result = label("Label6");
  result->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  result->setMargin(4);
  result->setTextInteractionFlags(Qt::TextSelectableByMouse);
  result->setMinimumWidth(result->fontMetrics().horizontalAdvance(
      QStringLiteral("energia = 0.123 * #  + 12.345 + 1e-5 * #^2 ")));

  auto* ok = new QPushButton(this);
  ok->setObjectName("Command1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this,
          [this] { run([this] { ecalbox::Command1_Click(s_, w_); }); });
  controls_.insert("Command1", ok);
  auto* close = new QPushButton(this);
  close->setObjectName("Command2");
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this,
          [this] { run([this] { ecalbox::Command2_Click(s_, w_); }); });
  controls_.insert("Command2", close);

  auto* side = new QVBoxLayout;
  side->addWidget(options);
  side->addWidget(list);
  side->addStretch(1);

  auto* middle = new QHBoxLayout;
  middle->addLayout(grid, 1);
  middle->addSpacing(12);
  middle->addLayout(side);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(close);

  auto* top = new QVBoxLayout(this);
  top->addWidget(title);
  top->addLayout(middle);
  top->addWidget(result);
  top->addLayout(buttons);

  syncFromModel();
}

void EcalDialog::run(const std::function<void()>& handler) {
  handler();
  endOfEvent(s_, "ecalbox", syncs_, [this] { syncFromModel(); });
}

void EcalDialog::syncFromModel() {
  ++syncs_;
  const FormModel& m = w_.form;
  showControls(this, m, controls_, [this](const QString& name, QWidget* wdg, const ControlState& st) {
    if (auto* b = qobject_cast<QRadioButton*>(wdg)) {
      const int index = name.mid(8, 1).toInt();  // "Option1(i)"
      const bool on = w_.option[static_cast<std::size_t>(index)];
      if (b->isChecked() != on) {
        const QSignalBlocker block(b);
        b->setChecked(on);
      }
    }
    wdg->setEnabled(st.enabled);
    wdg->setVisible(st.visible);
  });
  setEnabled(m.enabled);
  followVisibility(this, m.visible);
}

void EcalDialog::reject() {
  run([this] { ecalbox::Command2_Click(s_, w_); });
  QDialog::reject();
}

}  // namespace spk::gui
