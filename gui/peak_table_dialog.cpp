#include "gui/peak_table_dialog.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/peaksearch/peak_window.h"
#include "core/session/session.h"
#include "gui/event_flush.h"
#include "gui/window_texts.h"

namespace spk::gui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

PeakTableDialog::PeakTableDialog(Session& session, QWidget* parent) : QDialog(parent), s_(session) {
  setObjectName(kPeakTableWindow);
  setModal(false);  // the plot and the fit window stay usable beside it
  setSizeGripEnabled(true);

  table_ = new QTableWidget(this);
  table_->setObjectName("peakTable");
  table_->setColumnCount(peaktable::kColumns);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionsClickable(true);
  table_->horizontalHeader()->setSortIndicatorShown(true);
  table_->horizontalHeader()->setStretchLastSection(true);
  setTableTip(table_, WindowText::PeakTableTip, s_.langIndex);

  // The rows are ordered by the core; the widget's own sorting stays off.
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    peaktable::sortBy(s_, column);
    endOfEvent(s_, kPeakTableWindow, syncs_, [this] { syncFromModel(); });
  });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    const QTableWidgetItem* item = table_->item(row, 0);
    if (!item) return;
    peaktable::showRegion(s_, item->data(Qt::UserRole).toInt());
    endOfEvent(s_, kPeakTableWindow, syncs_, [this] { syncFromModel(); });
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  syncFromModel();
}

void PeakTableDialog::syncFromModel() {
  ++syncs_;
  const peaktable::Table t = peaktable::tableOf(s_);
  if (windowTitle() != qs(t.title)) setWindowTitle(qs(t.title));
  for (int c = 0; c < peaktable::kColumns; ++c) {
    const QString h = qs(t.headers[static_cast<std::size_t>(c)]);
    QTableWidgetItem* item = table_->horizontalHeaderItem(c);
    if (!item) table_->setHorizontalHeaderItem(c, item = new QTableWidgetItem);
    if (item->text() != h) item->setText(h);
  }
  table_->horizontalHeader()->setSortIndicator(
      t.sortColumn, t.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  table_->setRowCount(static_cast<int>(t.rows.size()));
  for (int r = 0; r < static_cast<int>(t.rows.size()); ++r) {
    const peaktable::Row& row = t.rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < peaktable::kColumns; ++c) {
      QTableWidgetItem* item = table_->item(r, c);
      if (!item) table_->setItem(r, c, item = new QTableWidgetItem);
      item->setText(qs(row.cells[static_cast<std::size_t>(c)]));
      item->setData(Qt::UserRole, row.peak);
      item->setTextAlignment(c == 4 ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                    : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
  }
  table_->resizeColumnsToContents();
  if (t.visible && !isVisible()) {
    // Wide enough for every column, tall enough for a dozen rows.
    const int width = table_->horizontalHeader()->length() + 2 * table_->frameWidth() + 40;
    const int rows = std::min<int>(12, static_cast<int>(t.rows.size()));
    const int height = table_->horizontalHeader()->height() +
                       rows * table_->verticalHeader()->defaultSectionSize() +
                       2 * table_->frameWidth() + 40;
    resize(std::max(width, 360), std::max(height, 160));
    show();
    raise();
  } else if (!t.visible && isVisible()) {
    hide();
  }
}

void PeakTableDialog::reject() {
  peaktable::close(s_);
  QDialog::reject();
}

}  // namespace spk::gui
