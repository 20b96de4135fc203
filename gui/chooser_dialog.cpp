#include "gui/chooser_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStringListModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/io/chooser.h"
#include "core/session/platform.h"
#include "core/session/session.h"
#include "gui/event_flush.h"
#include "gui/window_texts.h"

namespace spk::gui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int kIcon = 32;

QPixmap blankPixmap(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  return pm;
}

// A manila folder filling the lower part of the square.
void drawFolder(QPainter& p, const QRectF& r) {
  const double w = r.width(), h = r.height();
  QPainterPath tab;
  tab.moveTo(r.left() + 0.06 * w, r.top() + 0.28 * h);
  tab.lineTo(r.left() + 0.06 * w, r.top() + 0.18 * h);
  tab.lineTo(r.left() + 0.38 * w, r.top() + 0.18 * h);
  tab.lineTo(r.left() + 0.46 * w, r.top() + 0.28 * h);
  tab.closeSubpath();
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(QColor(232, 186, 72));
  p.drawPath(tab);
  p.setBrush(QColor(250, 210, 95));
  p.drawRect(QRectF(r.left() + 0.06 * w, r.top() + 0.28 * h, 0.88 * w, 0.6 * h));
}

QPixmap folderPixmap(int size) {
  QPixmap pm = blankPixmap(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  drawFolder(p, QRectF(0, 0, size, size));
  return pm;
}

// A page with a folded corner and a few lines of text.
QPixmap documentPixmap(int size) {
  QPixmap pm = blankPixmap(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  QPainterPath page;
  page.moveTo(0.2 * s, 0.06 * s);
  page.lineTo(0.62 * s, 0.06 * s);
  page.lineTo(0.8 * s, 0.24 * s);
  page.lineTo(0.8 * s, 0.94 * s);
  page.lineTo(0.2 * s, 0.94 * s);
  page.closeSubpath();
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.drawLine(QPointF(0.62 * s, 0.06 * s), QPointF(0.62 * s, 0.24 * s));
  p.drawLine(QPointF(0.62 * s, 0.24 * s), QPointF(0.8 * s, 0.24 * s));
  p.setPen(QPen(QColor(70, 110, 180), 1));
  for (double y = 0.38; y < 0.9; y += 0.13)
    p.drawLine(QPointF(0.3 * s, y * s), QPointF(0.7 * s, y * s));
  return pm;
}

// A monitor on its stand with a blue screen: the desktop.
QPixmap desktopPixmap(int size) {
  QPixmap pm = blankPixmap(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(200, 200, 200));
  p.drawRoundedRect(QRectF(0.06 * s, 0.1 * s, 0.88 * s, 0.62 * s), 2, 2);
  p.setBrush(QColor(40, 110, 200));
  p.drawRect(QRectF(0.13 * s, 0.17 * s, 0.74 * s, 0.48 * s));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(0.42 * s, 0.72 * s, 0.16 * s, 0.1 * s));
  p.drawRect(QRectF(0.26 * s, 0.82 * s, 0.48 * s, 0.08 * s));
  // Two small icons on the screen.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 210, 95));
  p.drawRect(QRectF(0.2 * s, 0.24 * s, 0.14 * s, 0.1 * s));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(0.2 * s, 0.43 * s, 0.11 * s, 0.14 * s));
  return pm;
}

// A folder with a red target on it: go to the own folder.
QPixmap ownFolderPixmap(int size) {
  QPixmap pm = folderPixmap(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(0.62 * size, 0.6 * size);
  p.setPen(QPen(QColor(200, 30, 30), 2));
  p.setBrush(Qt::white);
  p.drawEllipse(c, 0.26 * size, 0.26 * size);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 0.15 * size, 0.15 * size);
  p.setBrush(QColor(200, 30, 30));
  p.drawEllipse(c, 0.05 * size, 0.05 * size);
  return pm;
}

// A folder with a green arrow pointing into it: keep this folder as the own folder.
QPixmap storeFolderPixmap(int size) {
  QPixmap pm = folderPixmap(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  QPainterPath arrow;
  arrow.moveTo(0.52 * s, 0.04 * s);
  arrow.lineTo(0.72 * s, 0.04 * s);
  arrow.lineTo(0.72 * s, 0.42 * s);
  arrow.lineTo(0.86 * s, 0.42 * s);
  arrow.lineTo(0.62 * s, 0.7 * s);
  arrow.lineTo(0.38 * s, 0.42 * s);
  arrow.lineTo(0.52 * s, 0.42 * s);
  arrow.closeSubpath();
  p.setPen(QPen(QColor(20, 100, 30), 1));
  p.setBrush(QColor(50, 170, 60));
  p.drawPath(arrow);
  return pm;
}

QPushButton* pictureButton(QWidget* parent, const char* name, const QPixmap& pm, WindowText tip,
                           int lang) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setIcon(QIcon(pm));
  b->setIconSize(QSize(kIcon, kIcon));
  b->setFixedSize(kIcon + 12, kIcon + 12);
  setTableTip(b, tip, lang);
  b->setAutoDefault(false);
  return b;
}

QLabel* picture(QWidget* parent, const char* name, const QPixmap& pm) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(pm);
  l->setFixedSize(pm.size());
  return l;
}

// The shown folder ends in one separator, the root stays "/".
QString folderText(const std::string& folder) {
  QString t = qs(folder);
  if (!t.endsWith(QLatin1Char('/'))) t += QLatin1Char('/');
  return t;
}

QStringList toList(const std::vector<std::string>& items) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(items.size()));
  for (const std::string& i : items) out << qs(i);
  return out;
}

}  // namespace

ChooserDialog::ChooserDialog(Session& session, QWidget* parent) : QDialog(parent), s_(session) {
  setObjectName("Dialog");
  setModal(false);  // the main window stays usable while the chooser is open
  setSizeGripEnabled(true);

  drive_ = new QComboBox(this);
  drive_->setObjectName("Drive1");
  setTableTip(drive_, WindowText::DriveTip, s_.langIndex);

  dirs_ = new QFileSystemModel(this);
  dirs_->setFilter(QDir::AllDirs | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
  dirs_->setReadOnly(true);
  dirs_->setRootPath(QStringLiteral("/"));

  dir_ = new QTreeView(this);
  dir_->setObjectName("Dir1");
  dir_->setModel(dirs_);
  for (int c = 1; c < dirs_->columnCount(); ++c) dir_->hideColumn(c);
  dir_->setHeaderHidden(true);
  dir_->setMinimumSize(220, 200);
  dir_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dir_->setSortingEnabled(true);
  dir_->sortByColumn(0, Qt::AscendingOrder);

  dirPath_ = new QLabel(this);
  dirPath_->setObjectName("Dir1Path");
  dirPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A deep folder must not widen the window: the shown path is shortened in
  // the middle, the whole path is in the tooltip.
  dirPath_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  dirPath_->setMinimumWidth(200);

  // The files are the core's list of the folder, in its order: what the
  // person sees is what the chooser's rules select.
  files_ = new QStringListModel(this);

  file_ = new QListView(this);
  file_->setObjectName("File1");
  file_->setModel(files_);
  file_->setMinimumSize(220, 200);
  file_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  file_->setSelectionMode(QAbstractItemView::SingleSelection);

  combo_ = new QComboBox(this);
  combo_->setObjectName("Combo1");
  for (const std::string& item : chooser::comboItems(s_.langIndex)) combo_->addItem(QString::fromStdString(item));

  text1_ = new QLineEdit(this);
  text1_->setObjectName("Text1");
  text1_->setReadOnly(true);
  text1_->setMinimumWidth(200);

  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  QPalette warn = label1_->palette();
  warn.setColor(QPalette::WindowText, QColor(170, 0, 0));
  label1_->setPalette(warn);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName("OKButton");
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName("CancelButton");
  cancel_->setAutoDefault(false);

  QPushButton* desktop =
      pictureButton(this, "Command1", desktopPixmap(kIcon), WindowText::DesktopTip, s_.langIndex);
  QPushButton* own =
      pictureButton(this, "Command2", ownFolderPixmap(kIcon), WindowText::OwnFolderTip, s_.langIndex);
  QPushButton* store = pictureButton(this, "Command3", storeFolderPixmap(kIcon),
                                     WindowText::StoreOwnFolderTip, s_.langIndex);

  // Left: drive and folders; right: type and files; the pictures stand beside
  // the list they belong to.
  auto* grid = new QGridLayout;
  grid->addWidget(picture(this, "Image1", folderPixmap(24)), 0, 0);
  grid->addWidget(drive_, 0, 1);
  grid->addWidget(picture(this, "Image2", documentPixmap(24)), 0, 2);
  grid->addWidget(combo_, 0, 3);
  grid->addWidget(dirPath_, 1, 1);
  grid->addWidget(text1_, 1, 3);
  grid->addWidget(dir_, 2, 0, 1, 2);
  grid->addWidget(file_, 2, 2, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(2, 1);

  auto* folderButtons = new QHBoxLayout;
  folderButtons->addWidget(desktop);
  folderButtons->addWidget(own);
  folderButtons->addWidget(store);
  folderButtons->addWidget(label1_, 1);
  folderButtons->addWidget(ok_);
  folderButtons->addWidget(cancel_);

  auto* box = new QVBoxLayout(this);
  box->addLayout(grid, 1);
  box->addLayout(folderButtons);

  connect(drive_, &QComboBox::activated, this, [this](int index) {
    const std::string drive = drive_->itemText(index).toStdString();
    run([drive](Session& s) { chooser::Drive1_Change(s, drive); });
  });
  connect(dir_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { folderChosen(current); });
  connect(file_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { fileChosen(current); });
  connect(file_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid()) return;
    const std::string name = index.data().toString().toStdString();
    run([name](Session& s) {
      chooser::File1_Select(s, name);
      chooser::OKButton_Click(s);
    });
  });
  connect(combo_, &QComboBox::activated, this,
          [this](int index) { run([index](Session& s) { chooser::Combo1_Click(s, index); }); });
  connect(ok_, &QPushButton::clicked, this, [this] { run(chooser::OKButton_Click); });
  connect(cancel_, &QPushButton::clicked, this, [this] { run(chooser::CancelButton_Click); });
  connect(desktop, &QPushButton::clicked, this, [this] { run(chooser::Command1_Click); });
  connect(own, &QPushButton::clicked, this, [this] { run(chooser::Command2_Click); });
  connect(store, &QPushButton::clicked, this, [this] { run(chooser::Command3_Click); });
  // Likewise the folder tree: the current folder is opened and brought into
  // view once its parents are listed.
  // The model sorts and lists later; only a folder set by the program is
  // followed that way, never away from where the user is browsing.
  connect(dirs_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (revealPending_) revealFolder();
  });
  connect(dirs_, &QFileSystemModel::layoutChanged, this, [this] {
    if (revealPending_) revealFolder();
  });
  connect(dir_, &QTreeView::pressed, this, [this] { revealPending_ = false; });
  connect(dir_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this] { revealPending_ = false; });

  syncFromModel();
  resize(sizeHint().expandedTo(QSize(560, 400)));
}

void ChooserDialog::run(const std::function<void(Session&)>& handler) {
  if (syncing_) return;  // widgets set by the model are not the user's doing
  handler(s_);
  endOfEvent(s_, "Dialog", syncs_, [this] { syncFromModel(); });
}

void ChooserDialog::reject() {
  // Escape and the window's close box are "Cancel".
  run(chooser::CancelButton_Click);
}

bool ChooserDialog::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) activate();
  return QDialog::event(e);
}

void ChooserDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  activate();
  revealPending_ = true;
  revealFolder();
}

void ChooserDialog::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  elidePath();
}

void ChooserDialog::elidePath() {
  const QString full = dirPath_->toolTip();
  dirPath_->setText(
      dirPath_->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(dirPath_->width(), 200)));
}

void ChooserDialog::revealFolder() {
  const QModelIndex at = dir_->currentIndex();
  if (!at.isValid()) return;
  for (QModelIndex up = at.parent(); up.isValid() && up != dir_->rootIndex(); up = up.parent())
    dir_->expand(up);
  dir_->scrollTo(at, QAbstractItemView::PositionAtCenter);
}

void ChooserDialog::activate() {
  // Showing the window from a copy of its model activates it inside that
  // copy's flush; the change is then copied by the flush's next pass.
  chooser::Form_Activate(s_);
  endOfEvent(s_, "Dialog", syncs_, [this] { syncFromModel(); });
}

void ChooserDialog::syncFromModel() {
  ++syncs_;
  syncing_ = true;
  const FormModel& m = s_.dialog;
  setWindowTitle(qs(m.title));
  auto caption = [&m](const char* name, const char* fallback) {
    const auto it = m.controls.find(name);
    return it == m.controls.end() ? QString::fromUtf8(fallback) : qs(it->second.caption);
  };
  text1_->setText(caption("Text1", ""));
  label1_->setText(caption("Label1", ""));
  ok_->setText(caption("OKButton", "OK"));
  cancel_->setText(caption("CancelButton", "Cancel"));
  // The last item's words follow the window's language.
  const std::vector<std::string> items = chooser::comboItems(s_.langIndex);
  for (int i = 0; i < combo_->count() && i < static_cast<int>(items.size()); ++i)
    if (combo_->itemText(i) != qs(items[static_cast<std::size_t>(i)]))
      combo_->setItemText(i, qs(items[static_cast<std::size_t>(i)]));
  if (combo_->currentIndex() != s_.chooser.comboIndex)
    combo_->setCurrentIndex(s_.chooser.comboIndex);
  syncDrives();
  syncFolder();
  syncFiles();
  syncSelection();
  if (isEnabled() != m.enabled) setEnabled(m.enabled);
  syncing_ = false;
  // Showing runs the activation, which calls back here; done outside the guard.
  if (isVisible() != m.visible) setVisible(m.visible);
}

void ChooserDialog::syncDrives() {
  const QStringList drives = toList(chooser::listDrives(s_));
  QStringList shown;
  for (int i = 0; i < drive_->count(); ++i) shown << drive_->itemText(i);
  if (shown != drives) {
    drive_->clear();
    drive_->addItems(drives);
  }
  const int at = drive_->findText(qs(s_.chooser.drive));
  if (at >= 0 && drive_->currentIndex() != at) drive_->setCurrentIndex(at);
}

void ChooserDialog::syncFolder() {
  const QString drive = s_.chooser.drive.empty() ? QStringLiteral("/") : qs(s_.chooser.drive);
  const QModelIndex root = dirs_->index(drive);
  if (dir_->rootIndex() != root) dir_->setRootIndex(root);
  const QString folder = qs(s_.chooser.folder);
  dirPath_->setToolTip(folderText(s_.chooser.folder));
  elidePath();
  const QModelIndex at = dirs_->index(folder);
  if (!at.isValid()) return;
  if (dir_->currentIndex() != at) {
    dir_->setCurrentIndex(at);
    revealPending_ = true;
    revealFolder();
  }
}

void ChooserDialog::syncFiles() {
  // Listed again at each copy: a file saved into the folder while the chooser
  // was in the background is there when it comes back.
  const QStringList names = toList(chooser::listFiles(s_));
  if (files_->stringList() != names) files_->setStringList(names);
}

void ChooserDialog::syncSelection() {
  QModelIndex at;
  if (!s_.chooser.selectedFile.empty()) {
    const int row = static_cast<int>(files_->stringList().indexOf(qs(s_.chooser.selectedFile)));
    if (row >= 0) at = files_->index(row);
  }
  if (at.isValid()) {
    if (file_->currentIndex() != at) {
      file_->setCurrentIndex(at);
      file_->scrollTo(at);
    }
  } else if (file_->currentIndex().isValid() || file_->selectionModel()->hasSelection()) {
    file_->selectionModel()->clear();
  }
}

void ChooserDialog::folderChosen(const QModelIndex& index) {
  if (syncing_ || !index.isValid()) return;
  const std::string folder = dirs_->filePath(index).toStdString();
  run([folder](Session& s) { chooser::Dir1_Change(s, folder); });
}

void ChooserDialog::fileChosen(const QModelIndex& index) {
  if (syncing_) return;
  const std::string name = index.isValid() ? index.data().toString().toStdString() : std::string();
  run([name](Session& s) { chooser::File1_Select(s, name); });
}

}  // namespace spk::gui
