#include "gui/efficiency_dialog.h"

#include "spektrum_version.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/i18n/efficiency_captions.h"
#include "core/session/session.h"
#include "gui/event_flush.h"
#include "gui/model_view.h"
#include "gui/picture_save.h"
#include "gui/plot_paint.h"

namespace spk::gui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// ---------------------------------------------------------------- the plot

EfficiencyPlotView::EfficiencyPlotView(const effwin::Window& w, QWidget* parent) : QWidget(parent), w_(w) {
  setObjectName(effwin::kPlot);
  setMinimumSize(420, 320);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

AxesFrame EfficiencyPlotView::axesFrame() const {
  const QFontMetricsF fm(font());
  double digit = 0;
  for (QChar c : QStringLiteral("0123456789")) digit = std::max(digit, fm.horizontalAdvance(c));
  AxesFrame f;
  f.width = width();
  f.height = height();
  f.charWidth = std::max(digit, fm.averageCharWidth());
  f.lineHeight = fm.height();
  return f;
}

void EfficiencyPlotView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette pal = palette();
  PlotColours colours;
  colours.foreground = pal.color(QPalette::WindowText);
  colours.background = pal.color(QPalette::Base);
  paintDisplayList(p, w_.plot.list, QRectF(rect()), colours);
}

void EfficiencyPlotView::resizeEvent(QResizeEvent*) { emit frameChanged(); }

void EfficiencyPlotView::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) emit frameChanged();
  QWidget::changeEvent(e);
}

// ---------------------------------------------------------------- the window

EfficiencyDialog::EfficiencyDialog(Session& session, QWidget* parent) : QDialog(parent), s_(session) {
  setObjectName(effwin::kWindowName);
  setModal(false);
  w_.program = "spektrum " SPEKTRUM_VERSION;

  auto label = [&](const std::string& name) { return addLabel(this, controls_, qs(name)); };
  auto button = [&](const char* name, const std::function<void()>& clicked) {
    return addButton(this, controls_, name, clicked);
  };

  // The files and the numbers, a row each: caption, box, and a browse button
  // for the files.
  const EfficiencyCaptions& hu = efficiencyCaptionsOf(1);
  const QString spectra = qs(hu.spectrumFiles) + QStringLiteral(" (*.spe *.mca *.spm *.xds *.chn *.n42 *.iec *.csv *.txt)");
  auto* grid = new QGridLayout;
  int row = 0;
  for (const char* box : effwin::kBoxes) {
    auto* e = new QLineEdit(this);
    e->setObjectName(box);
    controls_.insert(box, e);
    const std::string name = box;
    connect(e, &QLineEdit::textChanged, this,
            [this, name](const QString& t) { run([&](Session& s) { effwin::setText(s, w_, name, t.toStdString()); }); });
    QLabel* l = label(effwin::labelOf(box));
    l->setBuddy(e);
    // A long caption wraps rather than squeezing its box.
    l->setWordWrap(true);
    l->setMinimumWidth(220);
    l->setMaximumWidth(280);
    grid->addWidget(l, row, 0);
    const char* browseName = name == effwin::kSpectrum      ? effwin::kSpectrumBrowse
                             : name == effwin::kCertificate ? effwin::kCertificateBrowse
                             : name == effwin::kBackground  ? effwin::kBackgroundBrowse
                                                            : nullptr;
    // The numbers' boxes reach under the browse buttons.
    grid->addWidget(e, row, 1, 1, browseName ? 1 : 2);
    if (browseName) {
      const bool cert = name == effwin::kCertificate;
      grid->addWidget(button(browseName,
                             [this, box, cert, spectra] {
                               const EfficiencyCaptions& c = efficiencyCaptionsOf(w_.lang);
                               browse(box, cert ? qs(c.certificateFiles) + QStringLiteral(" (*.cert *.txt *.csv)") + ";;" +
                                                      qs(c.allFiles) + QStringLiteral(" (*)")
                                                : spectra + ";;" + qs(c.allFiles) + QStringLiteral(" (*)"));
                             }),
                      row, 2);
    }
    ++row;
  }
  grid->setColumnStretch(1, 1);
  auto* recal = new QCheckBox(this);
  recal->setObjectName(effwin::kRecalibrate);
  controls_.insert(effwin::kRecalibrate, recal);
  connect(recal, &QCheckBox::toggled, this,
          [this](bool on) { run([&](Session& s) { effwin::setRecalibrate(s, w_, on); }); });
  grid->addWidget(recal, row++, 1, 1, 2);

  auto* buttons = new QHBoxLayout;
  QPushButton* compute = button(effwin::kCompute, [this] { run([this](Session& s) { effwin::compute(s, w_); }); });
  compute->setDefault(true);
  buttons->addWidget(compute);
  buttons->addWidget(button(effwin::kSave, [this] {
    s_.flushChanges();  // the file dialog is modal: the windows are shown as they are
    const EfficiencyCaptions& c = efficiencyCaptionsOf(w_.lang);
    QString path = QFileDialog::getSaveFileName(this, qs(c.save), QString(),
                                                qs(c.efficiencyFiles) + QStringLiteral(" (*.json)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".json");
    saveEfficiency(path);
  }));
  buttons->addWidget(button(effwin::kSavePicture, [this] {
    s_.flushChanges();
    const QString path = askPictureFile(this, qs(efficiencyCaptionsOf(w_.lang).savePicture), w_.lang);
    if (!path.isEmpty()) savePicture(path);
  }));
  buttons->addStretch(1);
  buttons->addWidget(button(effwin::kClose, [this] { run([this](Session& s) { effwin::close(s, w_); }); }));

  QLabel* summary = label(effwin::kSummary);
  summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary->setWordWrap(true);

  table_ = new QTableWidget(this);
  table_->setObjectName(effwin::kPoints);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  controls_.insert(effwin::kPoints, table_);

  auto* notes = new QPlainTextEdit(this);
  notes->setObjectName(effwin::kNotes);
  notes->setReadOnly(true);
  notes->setMaximumHeight(notes->fontMetrics().lineSpacing() * 4 + 10);
  controls_.insert(effwin::kNotes, notes);

  plot_ = new EfficiencyPlotView(w_, this);
  connect(plot_, &EfficiencyPlotView::frameChanged, this,
          [this] { run([this](Session& s) { effwin::setFrame(s, w_, plot_->axesFrame()); }); });

  auto* left = new QVBoxLayout;
  left->addLayout(grid);
  left->addLayout(buttons);
  left->addWidget(summary);
  left->addWidget(table_, 1);
  auto* leftBox = new QWidget(this);
  leftBox->setLayout(left);
  left->setContentsMargins(0, 0, 0, 0);
  // The inputs and the table keep their width; the plot takes the rest.
  leftBox->setFixedWidth(600);

  auto* middle = new QHBoxLayout;
  middle->addWidget(leftBox, 0);
  middle->addWidget(plot_, 1);
  setLayout(middle);
  left->addWidget(notes);

  resize(1280, 760);
  effwin::followLanguage(s_, w_);
  effwin::setFrame(s_, w_, plot_->axesFrame());
  syncFromModel();
}

void EfficiencyDialog::run(const std::function<void(Session&)>& handler) {
  if (s_.ended) return;
  handler(s_);
  endOfEvent(s_, effwin::kWindowName, syncs_, [this] { syncFromModel(); });
}

void EfficiencyDialog::browse(const char* box, const QString& filter) {
  s_.flushChanges();  // the file dialog is modal: the windows are shown as they are
  const QFileInfo now(qs(w_.form.get(box).caption));
  const QString path = QFileDialog::getOpenFileName(this, QString(), now.absolutePath(), filter);
  if (path.isEmpty()) return;
  const std::string name = box;
  run([&](Session& s) { effwin::setText(s, w_, name, path.toStdString()); });
}

bool EfficiencyDialog::saveEfficiency(const QString& path) {
  bool ok = false;
  run([&](Session& s) { ok = effwin::save(s, w_, path.toStdString()); });
  return ok;
}

bool EfficiencyDialog::savePicture(const QString& path) {
  return savePlotPicture(s_, plot_, [this] { return effwin::pictureSvg(w_); }, path);
}

void EfficiencyDialog::syncFromModel() {
  ++syncs_;
  const FormModel& m = w_.form;
  showControls(this, m, controls_, [this](const QString&, QWidget* wdg, const ControlState& st) {
    if (auto* c = qobject_cast<QCheckBox*>(wdg); c && c->isChecked() != w_.recalibrate) {
      const QSignalBlocker block(c);
      c->setChecked(w_.recalibrate);
    }
    wdg->setEnabled(st.enabled);
    if (wdg->isHidden() == st.visible) wdg->setVisible(st.visible);
  });

  // The table: a row per line, the points left out in their plot colour.
  QStringList headers;
  for (const std::string& h : w_.headers) headers << qs(h);
  if (table_->columnCount() != headers.size()) table_->setColumnCount(static_cast<int>(headers.size()));
  table_->setHorizontalHeaderLabels(headers);
  table_->setRowCount(static_cast<int>(w_.rows.size()));
  const QColor unused(kEffUnusedColour.r, kEffUnusedColour.g, kEffUnusedColour.b);
  for (std::size_t r = 0; r < w_.rows.size(); ++r) {
    for (std::size_t c = 0; c < w_.rows[r].size(); ++c) {
      auto* item = new QTableWidgetItem(qs(w_.rows[r][c]));
      if (c >= 1 && c <= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (!w_.rowUsed[r]) item->setForeground(unused);
      if (c == 6) item->setToolTip(item->text());
      table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  table_->resizeColumnsToContents();
  plot_->update();

  followVisibility(this, m.visible);
}

void EfficiencyDialog::reject() {
  run([this](Session& s) { effwin::close(s, w_); });
  QDialog::reject();
}

}  // namespace spk::gui
