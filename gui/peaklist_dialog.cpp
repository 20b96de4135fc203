#include "gui/peaklist_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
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

PeakListDialog::PeakListDialog(Session& session, QWidget* parent)
    : QDialog(parent), s_(session) {
  setObjectName(cslist::kWindowName);
  setModal(false);  // the main plot stays usable beside it
  setSizeGripEnabled(true);

  file1_ = new QListWidget(this);
  file1_->setObjectName("File1");
  const int lang = s_.langIndex;
  setTableTip(file1_, WindowText::PeakListFilesTip, lang);
  file1_->setMinimumSize(220, 160);

  QPushButton* read = addButton("Command1", &cslist::Window::Command1_Click,
                                WindowText::PeakListReadTip);
  QPushButton* draw = addButton("Command2", &cslist::Window::Command2_Click,
                                WindowText::PeakListRedrawTip);
  QPushButton* close = addButton("Command3", &cslist::Window::Command3_Click,
                                 WindowText::PeakListCloseTip);

  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  label2_ = new QLabel(this);
  label2_->setObjectName("Label2");
  label2_->setTextFormat(Qt::PlainText);  // the list's first line, whatever it holds
  label2_->setWordWrap(true);
  setTableTip(label2_, WindowText::PeakListFirstLineTip, lang);
  label3_ = new QLabel(this);
  label3_->setObjectName("Label3");
  text1_ = new QLineEdit(this);
  text1_->setObjectName("Text1");
  setTableTip(text1_, WindowText::PeakListWidthTip, lang);
  text2_ = new QLineEdit(this);
  text2_->setObjectName("Text2");
  setTableTip(text2_, WindowText::PeakListStepTip, lang);
  const int boxWidth = text1_->fontMetrics().horizontalAdvance(QStringLiteral("0000.000")) + 16;
  text1_->setFixedWidth(boxWidth);
  text2_->setFixedWidth(boxWidth);

  hscroll1_ = new QScrollBar(Qt::Horizontal, this);
  hscroll1_->setObjectName("HScroll1");
  hscroll1_->setRange(cslist::kScrollMin, cslist::kScrollMax);
  hscroll1_->setSingleStep(1);
  hscroll1_->setPageStep(cslist::kScrollPage);
  setTableTip(hscroll1_, WindowText::PeakListSliderTip, lang);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(read);
  buttons->addWidget(draw);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* top = new QHBoxLayout;
  top->addWidget(file1_, 1);
  top->addLayout(buttons);

  auto* width = new QHBoxLayout;
  width->addWidget(label1_);
  width->addWidget(text1_);
  width->addSpacing(16);
  width->addWidget(label3_);
  width->addWidget(text2_);
  width->addStretch(1);

  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 1);
  root->addWidget(label2_);
  root->addLayout(width);
  root->addWidget(hscroll1_);

  connect(file1_, &QListWidget::currentTextChanged, this,
          [this](const QString& name) { run([this, name] { w_->File1_Select(name.toStdString()); }); });
  connect(file1_, &QListWidget::itemDoubleClicked, this, [this] { run([this] { w_->File1_DblClick(); }); });
  connect(hscroll1_, &QScrollBar::valueChanged, this,
          [this](int v) { run([this, v] { w_->HScroll1_Change(v); }); });
  // A box's change runs when the person is done with it (Enter or leaving
  // the box): its rules rewrite the box, which must not happen mid-typing.
  connect(text1_, &QLineEdit::editingFinished, this, [this] {
    if (text1_->text().toStdString() == w_->form.get("Text1").caption) return;
    run([this] { w_->Text1_Change(text1_->text().toStdString()); });
  });
  connect(text2_, &QLineEdit::editingFinished, this, [this] {
    if (text2_->text().toStdString() == w_->form.get("Text2").caption) return;
    run([this] { w_->Text2_Change(text2_->text().toStdString()); });
  });

  // The core window loads now: width, step, the calibration check, File1.
  w_ = std::make_unique<cslist::Window>(s_);
  syncFromModel(true);
}

PeakListDialog::~PeakListDialog() = default;

QPushButton* PeakListDialog::addButton(const char* name, void (cslist::Window::*click)(),
                                       WindowText tip) {
  auto* b = new QPushButton(this);
  b->setObjectName(name);
  setTableTip(b, tip, s_.langIndex);
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, [this, click] { run([this, click] { ((*w_).*click)(); }); });
  return b;
}

void PeakListDialog::fillFileList() {
  const QString keep = file1_->currentItem() ? file1_->currentItem()->text() : QString();
  const QSignalBlocker block(file1_);
  file1_->clear();
  for (const std::string& name : w_->files()) file1_->addItem(qs(name));
  listedFolder_ = qs(w_->fileFolder + "\n" + w_->filePattern);
  // The selection the core holds stays selected when the file is still there.
  const QString want = qs(w_->selectedFile).isEmpty() ? keep : qs(w_->selectedFile);
  const auto found = file1_->findItems(want, Qt::MatchExactly);
  if (!found.isEmpty()) file1_->setCurrentItem(found.first());
}

void PeakListDialog::run(const std::function<void()>& handler) {
  handler();
  endOfEvent(s_, cslist::kWindowName, syncs_, [this] { syncFromModel(); });
}

void PeakListDialog::syncFromModel(bool rescan) {
  if (!w_) return;  // still being built: the constructor syncs once it is
  ++syncs_;
  const FormModel& m = w_->form;
  if (windowTitle() != qs(m.title)) setWindowTitle(qs(m.title));
  for (const char* n : {"Command1", "Command2", "Command3"}) {
    auto* b = findChild<QPushButton*>(n);
    auto it = m.controls.find(n);
    if (b && it != m.controls.end() && b->text() != qs(it->second.caption)) b->setText(qs(it->second.caption));
  }
  auto caption = [&](const char* n) {
    auto it = m.controls.find(n);
    return it == m.controls.end() ? QString() : qs(it->second.caption);
  };
  if (label1_->text() != caption("Label1")) label1_->setText(caption("Label1"));
  if (label2_->text() != caption("Label2")) label2_->setText(caption("Label2"));
  if (label3_->text() != caption("Label3")) label3_->setText(caption("Label3"));
  // Copying the model back is no change of the person's.
  if (text1_->text() != caption("Text1")) text1_->setText(caption("Text1"));
  if (text2_->text() != caption("Text2")) text2_->setText(caption("Text2"));
  if (hscroll1_->value() != w_->scrollValue) {
    const QSignalBlocker block(hscroll1_);
    hscroll1_->setValue(w_->scrollValue);
  }
  if (rescan || listedFolder_ != qs(w_->fileFolder + "\n" + w_->filePattern)) fillFileList();

  setEnabled(m.enabled);
  followVisibility(this, m.visible);
}

void PeakListDialog::showEvent(QShowEvent* event) {
  // Files may have come or gone since the window was last shown.
  fillFileList();
  QDialog::showEvent(event);
}

void PeakListDialog::reject() {
  w_->form.visible = false;
  QDialog::reject();
}

}  // namespace spk::gui
