#include "gui/qc_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/session/session.h"
#include "gui/event_flush.h"
#include "gui/model_view.h"
#include "gui/plot_paint.h"

namespace spk::gui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QcChartView::QcChartView(const QcChart& chart, int lang, QWidget* parent)
    : QWidget(parent), chart_(chart), lang_(lang) {
  setMinimumSize(600, 220);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QcChartView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Base));
  PlotColours colours;
  colours.foreground = pal.color(QPalette::WindowText);
  colours.background = pal.color(QPalette::Base);
  // The chart is drawn for this widget's size: its labels keep their size.
  paintDisplayList(p, drawQcChart(chart_, qcWords(lang_), width(), height()), QRectF(rect()), colours);
}

QcDialog::QcDialog(Session& session, QWidget* parent) : QDialog(parent), s_(session) {
  setObjectName(qcwin::kWindowName);
  setModal(false);
  auto label = [&](const std::string& name) { return addLabel(this, controls_, qs(name)); };
  auto button = [&](const char* name, const std::function<void()>& clicked) {
    return addButton(this, controls_, name, clicked);
  };
  auto* grid = new QGridLayout;
  int row = 0;
  for (const char* box : qcwin::kBoxes) {
    auto* e = new QLineEdit(this);
    e->setObjectName(box);
    controls_.insert(box, e);
    const std::string name = box;
    connect(e, &QLineEdit::textChanged, this,
            [this, name](const QString& t) { run([&](Session& s) { qcwin::setText(s, w_, name, t.toStdString()); }); });
    QLabel* l = label(qcwin::labelOf(box));
    l->setBuddy(e);
    grid->addWidget(l, row / 2, (row % 2) * 2);
    grid->addWidget(e, row / 2, (row % 2) * 2 + 1);
    ++row;
  }
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(3, 1);
  auto* buttons = new QHBoxLayout;
  QPushButton* showButton = button(qcwin::kShow, [this] { run([this](Session& s) { qcwin::show(s, w_); }); });
  showButton->setDefault(true);
  buttons->addWidget(showButton);
  QLabel* message = label(qcwin::kMessage);
  message->setWordWrap(true);
  message->setStyleSheet(QStringLiteral("color: rgb(200,0,0)"));
  buttons->addWidget(message, 1);
  buttons->addWidget(button(qcwin::kClose, [this] { run([this](Session& s) { qcwin::close(s, w_); }); }));

  auto* chartsBox = new QWidget(this);
  chartsBox->setObjectName(qcwin::kCharts);
  chartsLayout_ = new QVBoxLayout(chartsBox);
  // The box is as tall as its charts: the scroll area scrolls it.
  chartsLayout_->setSizeConstraint(QLayout::SetMinimumSize);
  chartsLayout_->addStretch(1);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setWidget(chartsBox);

  table_ = new QTableWidget(this);
  table_->setObjectName(qcwin::kFlagged);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setMaximumHeight(170);

  auto* layout = new QVBoxLayout;
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(scroll, 1);
  layout->addWidget(table_);
  setLayout(layout);
  resize(1000, 820);
  qcwin::followLanguage(s_, w_);
  syncFromModel();
}

void QcDialog::run(const std::function<void(Session&)>& handler) {
  if (s_.ended) return;
  handler(s_);
  endOfEvent(s_, qcwin::kWindowName, syncs_, [this] { syncFromModel(); });
}

void QcDialog::syncFromModel() {
  ++syncs_;
  const FormModel& m = w_.form;
  showControls(this, m, controls_,
               [](const QString&, QWidget* wdg, const ControlState& st) { wdg->setEnabled(st.enabled); });
  // The charts: made again when the outcome or the language changed.
  if (shownGeneration_ != w_.generation || shownLang_ != w_.lang) {
    for (QWidget* c : charts_) delete c;
    charts_.clear();
    for (const QcChart& c : w_.qc.charts) {
      auto* title = new QLabel(qs(qcChartTitle(c, qcWords(w_.lang))));
      QFont f = title->font();
      f.setBold(true);
      title->setFont(f);
      auto* view = new QcChartView(c, w_.lang);
      view->setFixedHeight(240);
      chartsLayout_->insertWidget(chartsLayout_->count() - 1, title);
      chartsLayout_->insertWidget(chartsLayout_->count() - 1, view);
      // Shown now, not at the next turn of the event loop.
      title->show();
      view->show();
      charts_.push_back(title);
      charts_.push_back(view);
    }
    // Laid out now, so a picture taken at once shows them in place.
    chartsLayout_->activate();
    shownGeneration_ = w_.generation;
    shownLang_ = w_.lang;
  }
  for (QWidget* c : charts_) c->update();
  QStringList headers;
  for (const std::string& h : w_.headers) headers << qs(h);
  if (table_->columnCount() != headers.size()) table_->setColumnCount(static_cast<int>(headers.size()));
  table_->setHorizontalHeaderLabels(headers);
  table_->setRowCount(static_cast<int>(w_.rows.size()));
  for (std::size_t r = 0; r < w_.rows.size(); ++r)
    for (std::size_t c = 0; c < w_.rows[r].size(); ++c)
      table_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(qs(w_.rows[r][c])));
  table_->resizeColumnsToContents();
  followVisibility(this, m.visible);
}

void QcDialog::reject() {
  run([this](Session& s) { qcwin::close(s, w_); });
  QDialog::reject();
}

}  // namespace spk::gui
