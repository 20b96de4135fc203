#include "gui/main_window.h"

#include "spektrum_version.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/analysis/job.h"
#include "core/analysis/peak_eval.h"
#include "core/calib/ecalbox.h"
#include "core/calib/known_lines.h"
#include "core/history/history.h"
#include "core/i18n/efficiency_captions.h"
#include "core/i18n/axis_captions.h"
#include "core/i18n/desk_captions.h"
#include "core/i18n/peak_search_captions.h"
#include "core/i18n/qc_caption.h"
#include "core/i18n/report_caption.h"
#include "core/io/chooser.h"
#include "core/io/open_file.h"
#include "core/io/spectrum_import.h"
#include "core/navigation/mouse_zoom.h"
#include "core/navigation/navigation.h"
#include "core/peaksearch/peak_window.h"
#include "core/plot/spectrum_plot.h"
#include "core/plot/svg.h"
#include "core/report/report.h"
#include "core/service/job_service.h"
#include "core/session/language.h"
#include "core/session/session.h"
#include "gui/about_box.h"
#include "gui/chooser_dialog.h"
#include "gui/ecal_dialog.h"
#include "gui/qc_dialog.h"
#include "gui/efficiency_dialog.h"
#include "gui/event_flush.h"
#include "gui/fit_dialog.h"
#include "gui/flags.h"
#include "gui/peaklist_dialog.h"
#include "gui/peak_table_dialog.h"
#include "gui/picture_save.h"
#include "gui/plot_widget.h"
#include "gui/translations.h"
#include "gui/window_texts.h"
#include "gui/wrap_layout.h"

namespace spk::gui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Menu and button captions are plain text: a file name with "&" in it must
// not turn into a keyboard shortcut.
QString plainMnemonic(const QString& text) {
  QString t = text;
  return t.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void applyBackColour(QWidget* w, const std::optional<std::uint32_t>& colour) {
  const bool had = w->property("spkBackColour").isValid();
  if (!colour) {
    if (had) {
      w->setProperty("spkBackColour", QVariant());
      w->setPalette(QPalette());
      w->setAutoFillBackground(false);
    }
    return;
  }
  const QColor c(QRgb(0xff000000u | *colour));
  if (had && w->property("spkBackColour").toUInt() == *colour) return;
  w->setProperty("spkBackColour", *colour);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Button, c);
  pal.setColor(QPalette::Window, c);
  w->setPalette(pal);
  if (!qobject_cast<QPushButton*>(w)) w->setAutoFillBackground(true);
}

// The text colour of a label (the job name turns blue while its job runs,
// green when it has ended).
void applyForeColour(QLabel* l, const std::optional<std::uint32_t>& colour) {
  const bool had = l->property("spkForeColour").isValid();
  if (!colour) {
    if (had) {
      l->setProperty("spkForeColour", QVariant());
      l->setPalette(QPalette());
    }
    return;
  }
  if (had && l->property("spkForeColour").toUInt() == *colour) return;
  l->setProperty("spkForeColour", *colour);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QColor(QRgb(0xff000000u | *colour)));
  l->setPalette(pal);
}

void applyShown(QWidget* w, const ControlState& st) {
  if (w->isEnabled() != st.enabled) w->setEnabled(st.enabled);
  if (w->isHidden() == st.visible) w->setVisible(st.visible);
}

// The flag buttons and the language each one picks.
struct FlagButton {
  const char* name;
  FlagLanguage lang;
  const char* menuItem;  // the menu item of the same language, for the tooltip
};
constexpr FlagButton kFlagButtons[] = {{"Command12", FlagLanguage::English, "ang"},
                                       {"Command13", FlagLanguage::Portuguese, "portu"},
                                       {"Command14", FlagLanguage::Hungarian, "hung"},
                                       {"Command15", FlagLanguage::Swahili, "swahil"},
                                       {"Command16", FlagLanguage::Spanish, "espan"},
                                       {"Command17", FlagLanguage::Russian, "russn"},
                                       {"Command18", FlagLanguage::Arabic, "arabic"}};

constexpr const char* kLanguageItems[] = {"hung",  "ang",   "portu", "swahil",
                                          "espan", "russn", "arabic"};

using Handler = void (*)(Session&);

// The buttons beside the plot and what each one does.
struct ButtonHandler {
  const char* name;
  Handler handler;
};
constexpr ButtonHandler kButtons[] = {
    {"Command1", form1::Command1_Click},   {"Command2", form1::Command2_Click},
    {"Command3", form1::Command3_Click},   {"Command4", form1::Command4_Click},
    {"Command5", form1::Command5_Click},   {"Command6", form1::Command6_Click},
    {"Command7", form1::Command7_Click},   {"Command8", form1::Command8_Click},
    {"Command9", form1::Command9_Click},   {"Command10", form1::Command10_Click},
    {"Command11", form1::Command11_Click},
};

// Menu items whose commands exist in the core; the other items are wired by
// the windows that own their commands.
constexpr ButtonHandler kMenuItems[] = {
    {"adatbe", form1::adatbe_Click},
    {"ohfilebe", form1::ohfilebe_Click},
    {"nfsc", form1::nfsc_Click},
    {"fileanal", form1::fileanal_Click},
    {"anahelp", form1::anahelp_Click},
    {"linpar", form1::linpar_Click},
    {"uecal", form1::uecal_Click},
    {"uthcal", [](Session& s) { form1::uthcal_Click(s); }},
    {"csakuran", [](Session& s) { form1::csakuran_Click(s); }},
    {"thkecal", form1::thkecal_Click},
    {"annk", [](Session& s) { form1::annk_Click(s); }},
    {"europiumst", [](Session& s) { form1::europiumst_Click(s); }},
    {"mutasd", form1::mutasd_Click},
    {"cster", form1::cster_Click},
    {"egygausfit", form1::egygausfit_Click},
    {"egygausnocal", form1::egygausnocal_Click},
    {"fajlkal", form1::fajlkal_Click},
};

}  // namespace

MainWindow::MainWindow(Session& session, QWidget* parent) : QMainWindow(parent), s_(session) {
  setObjectName("Form1");
  // Confirming a job file in the chooser runs it here.
  if (!s_.analizis) {
    // The job runs through the job service, as the command line's do; its run
    // is kept for "Jelentés mentése…" (a job that stopped on an error leaves
    // no report to save) and recorded in the measurement history.
    s_.analizis = [this](Session& s) {
      lastJobName_ = s.jobFolder + s.jobFileName;
      auto run = std::make_shared<const JobRun>(runNamedJob(s, lastJobName_, {}, SPEKTRUM_VERSION));
      const bool ok = run->ok();
      // What the job wrote, for the status bar: its spectra and result lines.
      std::size_t lines = 0;
      for (const JobSpectrumResult& sp : run->result.spectra) lines += sp.lines.size();
      const std::size_t spectra = run->result.spectra.size();
      // Into the history file the command line records in by default; one
      // that cannot be written is said, and the job stands.
      std::string unrecorded;
      const bool recordFailed = recordRun(defaultHistoryPath(), *run, &unrecorded) == Recorded::Failed;
      lastRun_ = ok ? std::move(run) : nullptr;
      s.form1[kReportItem].enabled = ok;
      s.notify("Form1");
      rememberRecent(QString::fromStdString(lastJobName_));
      const DeskCaptions& c = deskCaptionsOf(s.langIndex);
      statusBar()->showMessage(QStringLiteral("fitres.txt: %1 %2, %3 %4")
                                   .arg(spectra)
                                   .arg(qs(c.spectra))
                                   .arg(lines)
                                   .arg(qs(c.lines)));
      if (recordFailed) s.ui().message(unrecorded, Buttons::Ok);
    };
  }
  buildMenus();
  setCentralWidget(buildControls());
  wire();
  wireWindowItems();
  addShortcuts();
  setAcceptDrops(true);
  statusBar()->setObjectName("statusBar");
  plotFrameChanged();
  registerWindow("Dialog", [this] {
    if (ChooserDialog* d = chooserDialog()) d->syncFromModel();
  });
  registerWindow("Dialog1", [this] {
    if (FitDialog* d = fitDialog()) d->syncFromModel();
  });
  // Only an existing peak list window is refreshed: creating it would load it.
  registerWindow(cslist::kWindowName, [this] {
    if (peakList_) peakList_->syncFromModel();
  });
  registerWindow("ecalbox", [this] {
    if (EcalDialog* d = ecalDialog()) d->syncFromModel();
  });
  registerWindow(effwin::kWindowName, [this] {
    if (efficiencyDialog_) efficiencyDialog_->syncFromModel();
  });
  // The peak table is built when a search first shows it.
  registerWindow(kPeakTableWindow, [this] {
    if (peakTable_ || s_.foundPeaks.tableVisible) peakTableDialog()->syncFromModel();
  });
  registerWindow(qcwin::kWindowName, [this] {
    if (qcDialog_) qcDialog_->syncFromModel();
  });
  resize(1200, 800);
  syncForm1();
}

// ---------------------------------------------------------------- building

QAction* MainWindow::addItem(QMenu* menu, const char* name) {
  auto* a = new QAction(this);
  a->setObjectName(name);
  if (menu)
    menu->addAction(a);
  else
    menuBar()->addAction(a);
  controls_.insert(name, a);
  return a;
}

QPushButton* MainWindow::addButton(const char* name) {
  auto* b = new QPushButton(this);
  b->setObjectName(name);
  b->setAutoDefault(false);
  controls_.insert(name, b);
  return b;
}

void MainWindow::buildMenus() {
  QMenuBar* bar = menuBar();
  auto menu = [&](const char* name) {
    auto* m = new QMenu(this);
    m->setObjectName(name);
    bar->addMenu(m);
    controls_.insert(name, m);
    return m;
  };
  QMenu* adatok = menu("adatok");
  addItem(adatok, "adatbe");
  addItem(adatok, "ohfilebe");
  // The spectra read and jobs run lately, newest first; choosing one opens
  // it as the chooser would.
  recentMenu_ = new QMenu(this);
  recentMenu_->setObjectName(kRecentFilesMenu);
  adatok->addMenu(recentMenu_);
  fillRecentMenu();
  adatok->addSeparator();
  // Disabled until a job has run in this window.
  reportItem_ = addItem(adatok, kReportItem);
  s_.form1.setCaption(kReportItem, reportItemCaption(s_.langIndex));
  s_.form1[kReportItem].enabled = false;
  // The control charts of the measurement history: a window of its own.
  addItem(adatok, kQcItem);
  s_.form1.setCaption(kQcItem, qcItemCaption(s_.langIndex));

  // How the plot is shown and kept: the window's own texts, from their
  // table in the window's language.
  const int lang = s_.langIndex;
  QMenu* nezet = menu("nezet");
  setTableText(nezet, WindowText::ViewMenu, lang);
  logItem_ = addItem(nezet, "logskala");
  setTableText(logItem_, WindowText::LogItem, lang);
  logItem_->setCheckable(true);
  setTableTip(logItem_, WindowText::LogTip, lang);
  saveItem_ = addItem(nezet, "kepmentes");
  setTableText(saveItem_, WindowText::SavePicture, lang);
  // The peak list window: the table's "Csúcslista" item stays disabled as
  // start-up leaves it, so the window is reached from here.
  nezet->addSeparator();
  addItem(nezet, kPeakListWindowItem);
  s_.form1.setCaption(kPeakListWindowItem, deskCaptionsOf(s_.langIndex).peakListItem);

  QMenu* enerfit = menu("enerfit");
  for (const char* n : {"linpar", "alt2"}) addItem(enerfit, n);
  // The gain factor that scales every calibration window.
  addItem(enerfit, kGainItem);
  s_.form1.setCaption(kGainItem, deskCaptionsOf(s_.langIndex).gainItem);
  enerfit->addSeparator();
  for (const char* n : {"uecal", "uthcal", "csakuran", "thkecal", "annk", "europiumst", "mutasd"})
    addItem(enerfit, n);
  enerfit->addSeparator();
  addItem(enerfit, "nfsc");
  addItem(enerfit, "fajlkal");  // the calibration the spectrum file carries
  // The efficiency curve from a certified source: a window of its own.
  enerfit->addSeparator();
  addItem(enerfit, kEfficiencyItem);
  s_.form1.setCaption(kEfficiencyItem, efficiencyCaptionsOf(s_.langIndex).menuItem);

  QMenu* fit1g = menu("fit1g");
  for (const char* n : {"cster", "egygausfit", "egygausnocal"}) addItem(fit1g, n);
  fit1g->addSeparator();
  addItem(fit1g, kPeakSearchItem);
  s_.form1.setCaption(kPeakSearchItem, peakSearchCaptionsOf(s_.langIndex).menuItem);

  addItem(nullptr, "csucslis");
  addItem(nullptr, "fileanal");

  QMenu* nyelvek = menu("nyelvek");
  for (const char* n : kLanguageItems) addItem(nyelvek, n);

  QMenu* helpk = menu("helpk");
  addItem(helpk, "anahelp");
  // Not a control of the core's window: the box only shows what this build is.
  QAction* nevjegy = helpk->addAction(QString());
  nevjegy->setObjectName("nevjegy");
  setTableText(nevjegy, WindowText::AboutItem, lang);
  controls_.insert("nevjegy", nevjegy);

  addItem(nullptr, "progvege");
}

QWidget* MainWindow::buildControls() {
  auto* central = new QWidget(this);
  central->setObjectName("Form1Area");
  const QFontMetrics fm(central->font());
  // Room for a count or an energy with decimals, whatever the font size.
  const int readoutWidth = fm.horizontalAdvance(QStringLiteral("000000.00")) + 12;

  const int lang = s_.langIndex;
  // WindowText::Count: no tool tip.
  auto label = [&](const char* name, WindowText tip, bool readout) {
    auto* l = new QLabel(central);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    if (tip != WindowText::Count) setTableTip(l, tip, lang);
    if (readout) {
      l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      l->setMinimumWidth(readoutWidth);
      l->setMargin(2);
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    controls_.insert(name, l);
    return l;
  };
  // A fixed caption beside a read-out box, saying what the bare number is.
  // It is no control of the window (the core never sets it), so its name
  // stays clear of the controls' names.
  // A caption of the table (the markers') or one the window's sync sets
  // (the axes' words); the box's tool tip explains both.
  auto withHint = [&](QBoxLayout* row, WindowText caption, WindowText tip, QLabel* box) {
    auto* h = new QLabel(central);
    h->setObjectName(QStringLiteral("hint") + box->objectName());
    h->setTextFormat(Qt::PlainText);
    h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (caption != WindowText::Count) setTableText(h, caption, lang);
    setTableTip(h, tip, lang);
    h->setBuddy(box);
    row->addWidget(h);
    row->addSpacing(4);
    row->addWidget(box);
  };

  // Folder and file name of the spectrum.
  text1_ = new QLineEdit(central);
  text1_->setObjectName("Text1");
  setTableTip(text1_, WindowText::FolderTip, lang);
  controls_.insert("Text1", text1_);
  text2_ = new QLineEdit(central);
  text2_->setObjectName("Text2");
  setTableTip(text2_, WindowText::FileTip, lang);
  controls_.insert("Text2", text2_);
  auto* files = new QHBoxLayout;
  files->addWidget(text1_, 3);
  files->addWidget(text2_, 2);
  QLabel* channels = label("Label9", WindowText::ChannelCountTip, false);
  // Wide enough for its caption before a read and for the largest channel count.
  channels->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("nfscale = 000000")) + 8);
  files->addSpacing(4);
  files->addWidget(channels);
  QLabel* job = label("Label8", WindowText::JobTip, false);
  job->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('x')) * 18);
  files->addWidget(job, 1);

  plot_ = new PlotWidget(central);
  plot_->setObjectName("Picture1");
  plot_->setDisplayList(&s_.picture1);
  plot_->setAxes(&s_.picture1Axes);

  // Read-outs under the plot: markers, then channel, energy and counts at the cursor.
  // They continue on a second line when the window is narrow, so no caption
  // is cut and the button column keeps its place.
  auto* readoutBar = new QWidget(central);
  readoutBar->setObjectName("readouts");
  auto* readouts = new WrapLayout(readoutBar, 16, 4);
  auto pair = [&](WindowText caption, WindowText tip, const char* name) {
    auto* w = new QWidget(readoutBar);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    withHint(row, caption, tip, label(name, tip, true));
    readouts->addWidget(w);
  };
  pair(WindowText::Marker1, WindowText::Marker1Tip, "Label1");
  pair(WindowText::Marker2, WindowText::Marker2Tip, "Label2");
  // The axes' words, set with the window's language by syncForm1.
  pair(WindowText::Count, WindowText::CursorChannelTip, "Label7");
  pair(WindowText::Count, WindowText::CursorEnergyTip, "Label4");
  pair(WindowText::Count, WindowText::CursorCountsTip, "Label5");

  // Where the calibration on screen came from, and the gain factor: the
  // calibration stays from one spectrum to the next, so it is said.
  auto* origins = new QHBoxLayout;
  QLabel* origin = label(kCalOriginLabel, WindowText::OriginTip, false);
  origin->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  origins->addWidget(origin, 1);
  origins->addSpacing(12);
  QLabel* gain = label(kGainLabel, WindowText::GainTip, false);
  gain->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);  // never cut
  origins->addWidget(gain);

  auto* left = new QVBoxLayout;
  left->addLayout(files);
  left->addLayout(origins);
  left->addWidget(plot_, 1);
  left->addWidget(readoutBar);

  // The button column.
  auto* side = new QVBoxLayout;
  side->addWidget(addButton("Command1"));
  side->addWidget(addButton("Command2"));
  auto* scale = new QHBoxLayout;
  scale->addWidget(label("Label3", WindowText::Count, false));
  QLabel* ymax = label("Label6", WindowText::YmaxTip, true);
  scale->addWidget(ymax, 1);
  logBox_ = new QCheckBox(central);
  logBox_->setObjectName("Check1");
  setTableText(logBox_, WindowText::LogItem, lang);
  setTableTip(logBox_, WindowText::LogTip, lang);
  scale->addWidget(logBox_);
  side->addSpacing(6);
  side->addLayout(scale);
  auto* yButtons = new QHBoxLayout;
  for (const char* n : {"Command3", "Command4", "Command5"}) yButtons->addWidget(addButton(n));
  side->addLayout(yButtons);
  side->addSpacing(6);
  auto* paging = new QGridLayout;
  paging->addWidget(addButton("Command7"), 0, 0);
  paging->addWidget(addButton("Command6"), 0, 1);
  paging->addWidget(addButton("Command9"), 1, 0);
  paging->addWidget(addButton("Command8"), 1, 1);
  side->addLayout(paging);
  side->addSpacing(6);
  side->addWidget(addButton("Command10"));
  side->addWidget(addButton("Command11"));
  side->addSpacing(6);

  auto* flags = new QGridLayout;
  int i = 0;
  for (const FlagButton& f : kFlagButtons) {
    QPushButton* b = addButton(f.name);
    b->setIcon(flagIcon(f.lang));
    b->setIconSize(QSize(32, 20));
    b->setMinimumHeight(30);
    flags->addWidget(b, i / 4, i % 4);
    ++i;
  }
  side->addLayout(flags);
  side->addSpacing(6);
  // The list is empty most of the time; a tall white column beside the plot
  // would draw the eye away from the spectrum. It grows up to a dozen lines
  // and sits at the bottom, level with the read-outs.
  side->addStretch(1);

  list1_ = new QListWidget(central);
  list1_->setObjectName("List1");
  list1_->setUniformItemSizes(true);
  const int rows = list1_->fontMetrics().lineSpacing();
  const int frame = 2 * list1_->frameWidth() + 4;
  list1_->setMinimumHeight(4 * rows + frame);
  list1_->setMaximumHeight(12 * rows + frame);
  list1_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  controls_.insert("List1", list1_);
  side->addWidget(list1_, 2);

  auto* sideBox = new QWidget(central);
  sideBox->setLayout(side);
  // As narrow as its buttons allow in the present font, at least 240 pixels.
  sideBox->setMinimumWidth(240);
  sideBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  side->setContentsMargins(0, 0, 0, 0);

  auto* root = new QHBoxLayout(central);
  root->addLayout(left, 1);
  root->addWidget(sideBox);
  return central;
}

// A control of the handler tables is looked up by its name; a name no
// control has is not connected, and the tests find it among the unwired.
template <class Slot>
void MainWindow::wireControl(const char* name, Slot slot) {
  handled_ << QString::fromLatin1(name);
  QObject* o = controls_.value(name);
  bool ok = false;
  if (auto* b = qobject_cast<QPushButton*>(o))
    ok = static_cast<bool>(connect(b, &QPushButton::clicked, this, slot));
  else if (auto* a = qobject_cast<QAction*>(o))
    ok = static_cast<bool>(connect(a, &QAction::triggered, this, slot));
  if (ok) wired_.insert(QString::fromLatin1(name));
}

QStringList MainWindow::unwiredControls() const {
  QStringList out;
  for (const QString& n : handled_)
    if (!wired_.contains(n)) out << n;
  return out;
}

void MainWindow::wire() {
  for (const ButtonHandler& b : kButtons) {
    const Handler h = b.handler;
    wireControl(b.name, [this, h] { run(h); });
  }
  // A menu command that calibrates is named by its caption in the line that
  // says where the calibration came from (those that are no command of known
  // lines say so themselves).
  for (const ButtonHandler& m : kMenuItems) {
    const Handler h = m.handler;
    const std::string name = m.name;
    wireControl(m.name, [this, h, name] {
      run([h, name](Session& s) {
        form1::declareCalibration(s, CalibrationSource::Command, s.form1.get(name).caption);
        h(s);
      });
    });
  }
  wireControl(kGainItem, [this] { run(form1::erosites_Click); });
  wireControl("alt2", [this] {
    run([this](Session& s) {
      if (EcalDialog* d = ecalDialog()) ecalbox::alt2_Click(s, d->model());
    });
  });
  wireControl(kQcItem, [this] {
    run([this](Session& s) {
      if (QcDialog* d = qcDialog()) qcwin::open(s, d->model());
    });
  });
  wireControl(kEfficiencyItem, [this] {
    run([this](Session& s) {
      if (EfficiencyDialog* d = efficiencyDialog()) effwin::open(s, d->model());
    });
  });
  wireControl(kPeakSearchItem, [this] { run(peaktable::csucskereses_Click); });
  wireControl("progvege", [this] { run([](Session& s) { s.progvege_Click(); }); });

  // "Csúcslista" shows the peak list window, loading it on first use. Start-up
  // disables the item and nothing enables it again; the "Nézet" entry takes
  // the same path and is always enabled.
  const auto showPeakList = [this] {
    run([this](Session&) {
      if (PeakListDialog* d = peakListDialog()) d->model().csucslis_Click();
    });
  };
  wireControl("csucslis", showPeakList);
  wireControl(kPeakListWindowItem, showPeakList);

  // Each language from its menu item and from its flag.
  for (const LanguageChoice& c : kLanguageChoices) {
    const int lang = c.lang;
    wireControl(c.menuItem, [this, lang] { chooseLanguage(lang); });
    wireControl(c.flagButton, [this, lang] { chooseLanguage(lang); });
  }

  connect(text1_, &QLineEdit::textChanged, this, [this](const QString& t) {
    run([t](Session& s) { form1::setText1(s, t.toStdString()); });
  });
  // A name being typed is read once it is complete: on Enter or when the box
  // loses the focus, not at every keystroke. (Changes the program makes
  // reach the box through the model, and read at once.)
  connect(text2_, &QLineEdit::textChanged, this, [this](const QString& t) {
    text2Typed_ = true;
    run([t](Session& s) { form1::typeText2(s, t.toStdString()); });
  });
  connect(text2_, &QLineEdit::editingFinished, this, [this] {
    if (!text2Typed_) return;
    text2Typed_ = false;
    run([](Session& s) { form1::adatbeo(s); });
  });

  connect(plot_, &PlotWidget::mouseMoved, this, [this](int button, double x, double y) {
    run([=](Session& s) { form1::Picture1_MouseMove(s, button, x, y); });
  });
  connect(plot_, &PlotWidget::mousePressed, this, [this](int button, double x, double y) {
    run([=](Session& s) { form1::Picture1_MouseDown(s, button, x, y); });
  });
  connect(plot_, &PlotWidget::doubleClicked, this,
          [this](int, double, double) { run(form1::Picture1_DblClick); });
  connect(plot_, &PlotWidget::wheelTurned, this, [this](double x, int notches) {
    run([=](Session& s) { form1::Picture1_Wheel(s, x, notches); });
  });
  connect(plot_, &PlotWidget::middleDragged, this, [this](double grabbed, double x) {
    run([=](Session& s) { form1::Picture1_Pan(s, grabbed, x); });
  });
  connect(plot_, &PlotWidget::frameChanged, this, &MainWindow::plotFrameChanged);

  auto setLog = [this](bool on) { run([on](Session& s) { form1::setLogScale(s, on); }); };
  connect(logBox_, &QCheckBox::toggled, this, setLog);
}

void MainWindow::wireWindowItems() {
  // The menu items whose commands are the window's own: the log scale (the
  // item's check is the state asked for), the two save items, the about box.
  wireControl("logskala", [this] {
    const bool on = logItem_->isChecked();
    run([on](Session& s) { form1::setLogScale(s, on); });
  });
  wireControl(kReportItem, [this] {
    s_.flushChanges();  // the file dialog is modal: the windows are shown as they are
    const QString path = QFileDialog::getSaveFileName(this, reportItem_->text(), defaultReportPath(),
                                                      QStringLiteral("HTML (*.html *.htm)"));
    if (!path.isEmpty()) saveReport(path);
  });
  wireControl("kepmentes", [this] {
    s_.flushChanges();  // the file dialog is modal: the windows are shown as they are
    const QString path = askPictureFile(this, saveItem_->text(), s_.langIndex);
    if (!path.isEmpty()) savePicture(path);
  });
  wireControl("nevjegy", [this] { makeAboutBox(this, s_.langIndex)->open(); });
}

void MainWindow::plotFrameChanged() {
  if (s_.ended) return;
  s_.picture1Axes.frame = plot_->axesFrame();
  // The peak marks are sized in pixels of the frame.
  if (!s_.foundPeaks.empty()) form1::rajzolfgv(s_);
  form1::drawAxes(s_);
  plot_->refresh();
}

bool MainWindow::savePicture(const QString& path) {
  const bool ok = savePlotPicture(
      s_, plot_, [this] { return picture1FramedSvg(s_, svgOptionsOf(plot_)); }, path);
  if (ok) showSaved(path);
  return ok;
}

void MainWindow::showSaved(const QString& path) {
  statusBar()->showMessage(QFileInfo(path).fileName() + QStringLiteral(": ") +
                           qs(deskCaptionsOf(s_.langIndex).saved));
}

// The keys of the buttons used most: zoom, full range, the y scale, paging,
// the log scale, and the fit of a typed energy. Keys a text box uses for
// editing stay the box's while it has the focus.
void MainWindow::addShortcuts() {
  const std::pair<const char*, QKeySequence> keys[] = {
      {"Command1", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
      {"Command2", QKeySequence(Qt::CTRL | Qt::Key_0)},
      {"Command3", QKeySequence(Qt::CTRL | Qt::Key_Up)},
      {"Command4", QKeySequence(Qt::CTRL | Qt::Key_Home)},
      {"Command5", QKeySequence(Qt::CTRL | Qt::Key_Down)},
      {"Command6", QKeySequence(Qt::CTRL | Qt::Key_Right)},
      {"Command7", QKeySequence(Qt::CTRL | Qt::Key_Left)},
      {"Command8", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)},
      {"Command9", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)},
  };
  // A button's own shortcut is reset by each caption the model gives it, so
  // the keys are shortcuts of the window that click the button.
  for (const auto& [name, key] : keys) {
    auto* b = qobject_cast<QPushButton*>(controls_.value(name));
    if (!b) continue;
    auto* shortcut = new QShortcut(key, this);
    shortcut->setObjectName(QStringLiteral("key") + QLatin1String(name));
    connect(shortcut, &QShortcut::activated, b, [b] {
      if (b->isEnabled() && b->isVisible()) b->click();
    });
    b->setToolTip(key.toString(QKeySequence::NativeText));
  }
  logItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  if (auto* fit = qobject_cast<QAction*>(controls_.value("egygausfit")))
    fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
}

void MainWindow::rememberRecent(const QString& path) {
  if (path.isEmpty()) return;
  recent_.removeAll(path);
  recent_.prepend(path);
  while (recent_.size() > kRecentCount) recent_.removeLast();
  fillRecentMenu();
}

void MainWindow::fillRecentMenu() {
  recentMenu_->setTitle(plainMnemonic(qs(deskCaptionsOf(s_.langIndex).recentFiles)));
  recentMenu_->clear();
  for (const QString& path : recent_) {
    QAction* a = recentMenu_->addAction(plainMnemonic(QFileInfo(path).fileName()));
    a->setToolTip(path);
    connect(a, &QAction::triggered, this, [this, path] { openPath(path); });
  }
  recentMenu_->setEnabled(!recent_.isEmpty());
}

void MainWindow::openPath(const QString& path) {
  const std::string p = path.toStdString();
  run([p](Session& s) { form1::openFile(s, p); });
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  for (const QUrl& u : event->mimeData()->urls())
    if (u.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
  // A spectrum is read, a job run, as if chosen in the file chooser.
  for (const QUrl& u : event->mimeData()->urls())
    if (u.isLocalFile()) openPath(u.toLocalFile());
  event->acceptProposedAction();
}

QString MainWindow::defaultReportPath() const {
  const QFileInfo job(QString::fromStdString(lastJobName_));
  return job.dir().filePath(job.completeBaseName() + QStringLiteral(".html"));
}

bool MainWindow::saveReport(const QString& path) {
  if (!lastRun_) return false;
  std::string why;
  // The window's language chooses the report's: Hungarian or English.
  ReportOptions options;
  options.language = reportLanguageOfWindow(s_.langIndex);
  if (!spk::saveReport(path.toStdString(), *lastRun_, options, &why)) {
    s_.ui().message(windowText(WindowText::ReportNotWritten, s_.langIndex) + path.toStdString() +
                        ": " + why,
                    Buttons::Ok);
    return false;
  }
  showSaved(path);
  return true;
}

void MainWindow::chooseLanguage(int lang) {
  // The calibration's line in the status bar is said again in the new language.
  const bool originShown =
      !s_.ended && statusBar()->currentMessage() == qs(form1::calibrationOriginText(s_));
  run([lang](Session& s) { form1::applyLanguage(s, lang); });
  if (originShown && !s_.ended) statusBar()->showMessage(qs(form1::calibrationOriginText(s_)));
  fillRecentMenu();
  // The window's own texts in every window built so far (the dialogs are
  // children of this window), and Qt's texts of the standard buttons.
  retranslateTableTexts(this, s_.langIndex);
  useBaseTranslation(s_.langIndex);
  if (chooser_) chooser_->syncFromModel();
  // The fit window's axes speak the language too; one not built yet takes
  // it when it is.
  if (fitDialog_) fitDialog_->syncFromModel();
  if (efficiencyDialog_)
    run([this](Session& s) { effwin::followLanguage(s, efficiencyDialog_->model()); });
  if (peakTable_) peakTable_->syncFromModel();
  if (qcDialog_) run([this](Session& s) { qcwin::followLanguage(s, qcDialog_->model()); });
}

void MainWindow::run(const std::function<void(Session&)>& handler) {
  if (s_.ended) return;
  const std::string spectrumBefore = s_.spectrumPath;
  const CalibrationOrigin originBefore = s_.calOrigin;
  handler(s_);
  if (!s_.ended && s_.spectrumPath != spectrumBefore && !s_.spectrumPath.empty())
    rememberRecent(QString::fromStdString(s_.spectrumPath));
  // A calibration made by this event is said in the status bar as well.
  if (!s_.ended) {
    form1::trackCalibration(s_);
    if (s_.calOrigin.time != originBefore.time || s_.calOrigin.source != originBefore.source ||
        s_.calOrigin.label != originBefore.label || s_.calOrigin.spectrumPath != originBefore.spectrumPath)
      statusBar()->showMessage(qs(form1::calibrationOriginText(s_)));
  }
  // Shows what the handler changed, the main window even where the handler
  // did not mark it; each window once.
  endOfEvent(s_, "Form1", form1Syncs_, [this] { syncForm1(); });
}

// ---------------------------------------------------------------- views

void MainWindow::registerWindow(const std::string& name, std::function<void()> sync) {
  windows_[name] = std::move(sync);
}

// A window being built syncs itself and may announce changes meanwhile;
// those must not build a second instance.
ChooserDialog* MainWindow::chooserDialog() {
  if (!chooser_ && !buildingChooser_) {
    buildingChooser_ = true;
    chooser_ = new ChooserDialog(s_, this);
    buildingChooser_ = false;
  }
  return chooser_;
}

PeakListDialog* MainWindow::peakListDialog() {
  if (!peakList_ && !buildingPeakList_) {
    buildingPeakList_ = true;
    peakList_ = new PeakListDialog(s_, this);
    buildingPeakList_ = false;
  }
  return peakList_;
}

FitDialog* MainWindow::fitDialog() {
  if (!fitDialog_ && !buildingFitDialog_) {
    buildingFitDialog_ = true;
    fitDialog_ = new FitDialog(s_, this);
    buildingFitDialog_ = false;
  }
  return fitDialog_;
}

PeakTableDialog* MainWindow::peakTableDialog() {
  if (!peakTable_) peakTable_ = new PeakTableDialog(s_, this);
  return peakTable_;
}

EcalDialog* MainWindow::ecalDialog() {
  if (!ecalDialog_ && !buildingEcalDialog_) {
    buildingEcalDialog_ = true;
    ecalDialog_ = new EcalDialog(s_, this);
    buildingEcalDialog_ = false;
  }
  return ecalDialog_;
}

QcDialog* MainWindow::qcDialog() {
  if (!qcDialog_) qcDialog_ = new QcDialog(s_, this);
  return qcDialog_;
}

EfficiencyDialog* MainWindow::efficiencyDialog() {
  if (!efficiencyDialog_) efficiencyDialog_ = new EfficiencyDialog(s_, this);
  return efficiencyDialog_;
}

void MainWindow::refresh(const std::string& window) {
  if (window == "Form1") {
    syncForm1();
    return;
  }
  auto it = windows_.find(window);
  if (it != windows_.end() && it->second) it->second();
}

void MainWindow::syncForm1() {
  ++form1Syncs_;
  const FormModel& f = s_.form1;
  if (windowTitle() != qs(f.title)) setWindowTitle(qs(f.title));

  for (const auto& [name, st] : f.controls) {
    QObject* o = controls_.value(qs(name));
    if (!o) continue;  // Line1/Line2 live in the plot
    const QString text = qs(st.caption);
    if (auto* a = qobject_cast<QAction*>(o)) {
      if (a->text() != plainMnemonic(text)) a->setText(plainMnemonic(text));
      a->setEnabled(st.enabled);
      a->setVisible(st.visible);
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
      if (m->title() != plainMnemonic(text)) m->setTitle(plainMnemonic(text));
      m->menuAction()->setEnabled(st.enabled);
      m->menuAction()->setVisible(st.visible);
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
      // Copying the model back must not count as the user's change, and
      // replaces whatever was being typed.
      if (e->text() != text) {
        const QSignalBlocker block(e);
        e->setText(text);
        if (e == text2_) text2Typed_ = false;
      }
      applyShown(e, st);
    } else if (auto* b = qobject_cast<QPushButton*>(o)) {
      if (b->text() != plainMnemonic(text)) b->setText(plainMnemonic(text));
      applyShown(b, st);
      applyBackColour(b, st.backColour);
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
      if (l->text() != text) l->setText(text);
      applyShown(l, st);
      // A read-out's caption is shown and hidden with it.
      if (auto* hint = findChild<QLabel*>(QStringLiteral("hint") + qs(name)))
        hint->setVisible(l->isVisibleTo(this));
      applyBackColour(l, st.backColour);
      applyForeColour(l, st.foreColour);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
      applyShown(w, st);
    }
  }
  // The flags show which language they pick.
  for (const FlagButton& fb : kFlagButtons) {
    auto it = f.controls.find(fb.menuItem);
    if (it != f.controls.end())
      controls_.value(fb.name)->setProperty("toolTip", qs(it->second.caption));
  }

  // The captions beside the read-outs are the axes' words, in the same language.
  const AxisCaptions& words = axisCaptionsOf(s_.langIndex);
  for (const auto& [box, word] :
       {std::pair{"Label7", &words.channel}, std::pair{"Label4", &words.energyReadout},
        std::pair{"Label5", &words.counts}}) {
    auto* hint = findChild<QLabel*>(QStringLiteral("hint") + QLatin1String(box));
    if (hint && hint->text() != qs(*word)) hint->setText(qs(*word));
  }

  syncList1();
  for (QObject* o : {static_cast<QObject*>(logBox_), static_cast<QObject*>(logItem_)}) {
    const QSignalBlocker block(o);
    if (auto* b = qobject_cast<QCheckBox*>(o)) b->setChecked(s_.logScale);
    if (auto* a = qobject_cast<QAction*>(o)) a->setChecked(s_.logScale);
  }
  auto shown = [&](const char* n) {
    auto it = f.controls.find(n);
    return it != f.controls.end() && it->second.visible;
  };
  form1::drawAxes(s_);  // a calibration changes the energy axis without a redraw
  plot_->setMarkerLine("Line1", s_.line1X, shown("Line1"));
  plot_->setMarkerLine("Line2", s_.line2X, shown("Line2"));
  plot_->refresh();
}

void MainWindow::syncList1() {
  const auto& lines = s_.list1;
  bool same = list1_->count() == static_cast<int>(lines.size());
  for (int i = 0; same && i < list1_->count(); ++i)
    same = list1_->item(i)->text() == qs(lines[static_cast<std::size_t>(i)]);
  if (same) return;
  list1_->clear();
  for (const std::string& l : lines) list1_->addItem(qs(l));
  list1_->scrollToBottom();
}

// ---------------------------------------------------------------- events

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing the main window ends the program without a question.
  if (!s_.ended) s_.Form_Unload();
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->isWindow()) w->close();
  event->accept();
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only double-clicks that no control took reach the window: its background.
  run(form1::Form_DblClick);
  event->accept();
}

}  // namespace spk::gui
