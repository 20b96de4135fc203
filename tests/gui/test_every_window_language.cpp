// Every window of the program in each of the seven languages: the main
// window and all its dialogs are opened, then each language is chosen by its
// flag and every text of every control (captions, menu titles, tool tips,
// window titles, table headers) is read. A control with a text in Hungarian
// has one in every language, and a text left as the Hungarian one must be a
// word the languages share (a unit, a symbol, a file name), never a word the
// caption tables translate. SPEKTRUM_SHOTS=FOLDER saves pictures of the main,
// the fit and the efficiency windows in Hungarian, English and Arabic.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>
#include <array>
#include <memory>

#include "spektrum_version.h"

#include "core/activity/efficiency_window.h"
#include "core/history/qc_window.h"
#include "core/i18n/axis_captions.h"
#include "core/i18n/captions.h"
#include "core/i18n/desk_captions.h"
#include "core/i18n/efficiency_captions.h"
#include "core/i18n/peak_search_captions.h"
#include "core/i18n/qc_caption.h"
#include "core/i18n/report_caption.h"
#include "core/i18n/window_texts.h"
#include "core/peaklist/cslist.h"
#include "core/session/found_peaks.h"
#include "core/session/language.h"
#include "core/session/session.h"
#include "gui/chooser_dialog.h"
#include "gui/ecal_dialog.h"
#include "gui/efficiency_dialog.h"
#include "gui/fit_dialog.h"
#include "gui/main_window.h"
#include "gui/peak_table_dialog.h"
#include "gui/peaklist_dialog.h"
#include "gui/plot_widget.h"
#include "gui/qc_dialog.h"

using spk::Session;
using spk::gui::MainWindow;

namespace {

const QString kData = QStringLiteral(SPEKTRUM_TEST_DATA "/");

// Messages are collected, never waited for: a window opened with nothing to
// show may say so.
class ScriptedUi : public spk::Ui {
 public:
  spk::Answer message(const std::string&, spk::Buttons b, const std::string&) override {
    return b == spk::Buttons::YesNo ? spk::Answer::No : spk::Answer::Ok;
  }
  std::string input(const std::string&, const std::string&) override { return {}; }
  void changed(const std::string& window) override {
    if (w) w->refresh(window);
  }
  MainWindow* w = nullptr;
};

struct Program {
  ScriptedUi ui;
  std::unique_ptr<Session> s = std::make_unique<Session>(&ui);
  std::unique_ptr<MainWindow> w = std::make_unique<MainWindow>(*s);
  Program() {
    ui.w = w.get();
    w->show();
  }
  void trigger(const char* item) const {
    QAction* a = w->findChild<QAction*>(item);
    QVERIFY2(a, item);
    a->trigger();
  }
  // Every window the program has, open over a spectrum read from the test data.
  void openEveryWindow() const {
    trigger("adatbe");  // the chooser, before a spectrum is read
    w->findChild<QLineEdit*>("Text1")->setText(kData);
    w->findChild<QLineEdit*>("Text2")->setText("gui_small.mca");
    QTest::keyClick(w->findChild<QLineEdit*>("Text2"), Qt::Key_Return);
    QVERIFY(s->channelCount > 0);
    trigger("alt2");  // the energy calibration window
    spk::gui::PlotWidget* plot = w->plot();
    QTest::mouseDClick(plot, Qt::LeftButton, {}, plot->mapping().toPixel(30.5, 100).toPoint());
    QVERIFY(w->fitDialog()->isVisible());
    s->aa = 0.5;  // the peak list draws on a calibrated spectrum only
    QVERIFY(w->peakListDialog());
    trigger(spk::kPeakSearchItem);
    w->peakTableDialog()->show();
    trigger(spk::kEfficiencyItem);
    trigger(spk::kQcItem);
    QVERIFY(w->efficiencyDialog() && w->qcDialog());
  }
};

// The texts of the tables by their Hungarian: what each language says instead.
using Translations = QHash<QString, std::array<QString, spk::kLanguages>>;

Translations tableTexts() {
  Translations t;
  auto add = [&t](const auto& textOf) {
    std::array<QString, spk::kLanguages> row;
    for (int l = 1; l <= spk::kLanguages; ++l) row[static_cast<std::size_t>(l - 1)] = QString::fromStdString(textOf(l));
    if (!row[0].isEmpty()) t.insert(row[0], row);
  };
  for (int e = 0; e < spk::kCaptionEntries; ++e) add([e](int l) { return spk::captionsOf(l)[static_cast<std::size_t>(e)]; });
  for (int e = 0; e < spk::kWindowTexts; ++e)
    add([e](int l) { return spk::windowText(static_cast<spk::WindowText>(e), l); });
  for (auto f : {&spk::DeskCaptions::peakListItem, &spk::DeskCaptions::gainItem, &spk::DeskCaptions::recentFiles,
                 &spk::DeskCaptions::fileCalibration, &spk::DeskCaptions::gainPrompt})
    add([f](int l) { return spk::deskCaptionsOf(l).*f; });
  for (auto f : {&spk::EfficiencyCaptions::menuItem, &spk::EfficiencyCaptions::title,
                 &spk::EfficiencyCaptions::spectrum, &spk::EfficiencyCaptions::certificate,
                 &spk::EfficiencyCaptions::background, &spk::EfficiencyCaptions::browse,
                 &spk::EfficiencyCaptions::calibration, &spk::EfficiencyCaptions::backgroundCalibration,
                 &spk::EfficiencyCaptions::width, &spk::EfficiencyCaptions::degree,
                 &spk::EfficiencyCaptions::zone, &spk::EfficiencyCaptions::recalibrate,
                 &spk::EfficiencyCaptions::compute, &spk::EfficiencyCaptions::save,
                 &spk::EfficiencyCaptions::savePicture, &spk::EfficiencyCaptions::close,
                 &spk::EfficiencyCaptions::nuclide, &spk::EfficiencyCaptions::residual,
                 &spk::EfficiencyCaptions::used, &spk::EfficiencyCaptions::reason})
    add([f](int l) { return spk::efficiencyCaptionsOf(l).*f; });
  for (auto f : {&spk::PeakSearchCaptions::menuItem, &spk::PeakSearchCaptions::energy,
                 &spk::PeakSearchCaptions::area, &spk::PeakSearchCaptions::significance,
                 &spk::PeakSearchCaptions::nuclide})
    add([f](int l) { return spk::peakSearchCaptionsOf(l).*f; });
  for (auto f : {&spk::AxisCaptions::channel, &spk::AxisCaptions::counts, &spk::AxisCaptions::energyReadout})
    add([f](int l) { return spk::axisCaptionsOf(l).*f; });
  add([](int l) { return spk::qcItemCaption(l); });
  add([](int l) { return spk::reportItemCaption(l); });
  return t;
}

// A text that only Hungarian writes so: with a letter no other language of
// the window uses, or one of the accented vowels the Hungarian captions have.
bool looksHungarian(const QString& text) {
  for (QChar c : QString::fromUtf8("őűŐŰöüÖÜáéíóúÁÉÍÓÚ"))
    if (text.contains(c)) return true;
  return false;
}

struct Entry {
  QString key, text;
};

// Where an object sits: the names (or classes) from the window down to it.
QString pathOf(const QObject* o, const QObject* root) {
  QStringList parts;
  for (const QObject* p = o; p && p != root; p = p->parent())
    parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
  return parts.join('/');
}

// Every text a person reads in root and the windows under it, in a fixed order.
QList<Entry> textsOf(QObject* root) {
  QList<Entry> out;
  QHash<QString, int> seen;
  auto put = [&](const QString& path, const char* what, const QString& text) {
    const QString base = path + QLatin1Char(':') + QLatin1String(what);
    const int n = seen[base]++;
    out.append({base + QLatin1Char('#') + QString::number(n), text});
  };
  QList<QObject*> all{root};
  all += root->findChildren<QObject*>();
  for (QObject* o : all) {
    const QString path = pathOf(o, root);
    if (auto* m = qobject_cast<QMenu*>(o)) {
      put(path, "title", m->title());
    } else if (auto* a = qobject_cast<QAction*>(o)) {
      if (a->isSeparator()) continue;
      put(path, "text", a->text());
      put(path, "tip", a->toolTip());
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
      put(path, "text", b->text());
      put(path, "tip", b->toolTip());
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
      put(path, "text", l->text());
      put(path, "tip", l->toolTip());
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
      put(path, "title", g->title());
      put(path, "tip", g->toolTip());
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
      for (int i = 0; i < c->count(); ++i) put(path, "item", c->itemText(i));
      put(path, "tip", c->toolTip());
    } else if (auto* t = qobject_cast<QTableView*>(o)) {
      if (QAbstractItemModel* model = t->model())
        for (int i = 0; i < model->columnCount(); ++i)
          put(path, "header", model->headerData(i, Qt::Horizontal).toString());
      put(path, "tip", t->toolTip());
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
      put(path, "placeholder", e->placeholderText());
      put(path, "tip", e->toolTip());
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
      put(path, "tip", w->toolTip());
    }
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) put(path, "window title", w->windowTitle());
  }
  return out;
}

// The captions the core's models of the program's first windows give. The
// dialogs' (file chooser, fit, energy calibration, peak list windows) stay as
// they are in every language; so do the main window's that no table has (the
// language items keep their Hungarian names).
struct Described {
  QSet<QString> dialogs, mainWindow;
};

Described describedCaptions(const Program& p) {
  Described out;
  auto take = [](const spk::FormModel& m, QSet<QString>& into) {
    into.insert(QString::fromStdString(m.title));
    for (const auto& [name, c] : m.controls) {
      (void)name;
      into.insert(QString::fromStdString(c.caption));
    }
  };
  for (const spk::FormModel* m : {&p.s->dialog, &p.s->dialog1, &p.w->ecalDialog()->model().form,
                                  &p.w->peakListDialog()->model().form})
    take(*m, out.dialogs);
  take(p.s->form1, out.mainWindow);
  return out;
}

// What in one language is wrong against the Hungarian texts.
QStringList faults(const QList<Entry>& hungarian, const QList<Entry>& other, int lang,
                   const Translations& tables, const Described& described) {
  QHash<QString, QString> now;
  for (const Entry& e : other) now.insert(e.key, e.text);
  QStringList out;
  for (const Entry& hu : hungarian) {
    if (hu.text.trimmed().isEmpty()) continue;
    const auto it = now.constFind(hu.key);
    if (it == now.constEnd()) {
      out << hu.key + ": missing";
      continue;
    }
    const QString& text = *it;
    if (text.trimmed().isEmpty()) {
      out << hu.key + ": empty (Hungarian \"" + hu.text + "\")";
      continue;
    }
    if (text != hu.text || described.dialogs.contains(text)) continue;
    const auto row = tables.constFind(hu.text);
    if (row != tables.constEnd()) {
      if ((*row)[static_cast<std::size_t>(lang - 1)] != text)
        out << hu.key + ": \"" + text + "\" stays Hungarian";
    } else if (looksHungarian(text) && !described.mainWindow.contains(text)) {
      out << hu.key + ": \"" + text + "\" is in no table";
    }
  }
  return out;
}

void saveShot(QWidget* w, const QString& name) {
  const QString shots = qEnvironmentVariable("SPEKTRUM_SHOTS");
  if (shots.isEmpty() || !w) return;
  QTest::qWait(100);  // the layouts settle on new captions' sizes
  QVERIFY(w->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}  // namespace

class TestEveryWindowLanguage : public QObject {
  Q_OBJECT
 private slots:
  void everyWindowSpeaksEveryLanguage() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.openEveryWindow();
    QApplication::processEvents();
    const Translations tables = tableTexts();
    const Described described = describedCaptions(p);

    // The Hungarian of the tables (at start a few menus have shorter
    // captions of their own, "Ecal").
    QTest::mouseClick(p.w->findChild<QPushButton*>("Command14"), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(int(p.s->langIndex), 1);
    QList<Entry> hungarian = textsOf(p.w.get());
    QVERIFY(p.w->statusBar()->currentMessage().startsWith(QString::fromUtf8("Kalibráció: ")));
    hungarian.append({QStringLiteral("statusBar"), p.w->statusBar()->currentMessage()});
    QVERIFY(hungarian.size() > 200);
    // The texts the reviewer of the windows found untranslated are there to be read.
    QStringList shown;
    for (const Entry& e : hungarian) shown << e.text;
    for (const char* t : {"Nézet", "log", "Kép mentése…", "Névjegy", "a fájl kalibrációja",
                          "Jelentés mentése…", "Logaritmikus beütésskála"})
      QVERIFY2(shown.contains(QString::fromUtf8(t)), t);

    // Hungarian last, to see that the way back restores every text.
    for (int lang : {2, 3, 4, 5, 6, 7, 1}) {
      const spk::LanguageChoice& c = spk::kLanguageChoices[static_cast<std::size_t>(lang - 1)];
      QCOMPARE(c.lang, lang);
      QTest::mouseClick(p.w->findChild<QPushButton*>(c.flagButton), Qt::LeftButton);
      QApplication::processEvents();
      QCOMPARE(int(p.s->langIndex), lang);
      QList<Entry> now = textsOf(p.w.get());
      // The calibration's line in the status bar, which a reading said.
      now.append({QStringLiteral("statusBar"), p.w->statusBar()->currentMessage()});
      if (lang == 1) {
        QHash<QString, QString> back;
        for (const Entry& e : now) back.insert(e.key, e.text);
        for (const Entry& e : hungarian) QCOMPARE(back.value(e.key, QStringLiteral("(missing)")), e.text);
      } else {
        const QStringList wrong = faults(hungarian, now, lang, tables, described);
        QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(lang) + ":\n" + wrong.join('\n')));
      }
      if (lang == 1 || lang == 2 || lang == 7) {
        const QString suffix = QStringLiteral("_lang%1").arg(lang);
        saveShot(p.w.get(), QStringLiteral("main") + suffix);
        saveShot(p.w->fitDialog(), QStringLiteral("fit") + suffix);
        saveShot(p.w->efficiencyDialog(), QStringLiteral("efficiency") + suffix);
      }
    }
  }

  // The about box is built in the language of the moment.
  void theAboutBoxSpeaksTheWindowsLanguage() {
    Program p;
    for (const spk::LanguageChoice& c : spk::kLanguageChoices) {
      QTest::mouseClick(p.w->findChild<QPushButton*>(c.flagButton), Qt::LeftButton);
      p.trigger("nevjegy");
      auto* box = p.w->findChild<QMessageBox*>("nevjegyBox");
      QVERIFY(box);
      const auto t = [&c](spk::WindowText w) { return QString::fromStdString(spk::windowText(w, c.lang)); };
      QCOMPARE(box->windowTitle(), t(spk::WindowText::AboutItem));
      QCOMPARE(p.w->findChild<QAction*>("nevjegy")->text(), t(spk::WindowText::AboutItem));
      const QStringList lines = box->text().split('\n');
      QCOMPARE(lines.value(0), QStringLiteral("Spektrum"));
      QCOMPARE(lines.value(1), t(spk::WindowText::AboutLine));
      // The build's default licence and source say "none yet" in the language too.
      if (QStringLiteral(SPEKTRUM_LICENSE_TEXT) ==
          QString::fromStdString(spk::windowText(spk::WindowText::LicenceNotGiven, 1)))
        QVERIFY(lines.contains(t(spk::WindowText::Licence) + t(spk::WindowText::LicenceNotGiven)));
      if (QStringLiteral(SPEKTRUM_SOURCE) == QString::fromStdString(spk::windowText(spk::WindowText::NoPublicSource, 1)))
        QVERIFY(lines.contains(t(spk::WindowText::Source) + t(spk::WindowText::NoPublicSource)));
      for (spk::WindowText w : {spk::WindowText::Version, spk::WindowText::Licence, spk::WindowText::Source}) {
        bool found = false;
        for (const QString& l : lines) found = found || (l.startsWith(t(w)) && l.size() > t(w).size());
        QVERIFY2(found, qPrintable(t(w)));
      }
      if (c.lang == 7) saveShot(box, QStringLiteral("about_lang7"));
      QPointer<QMessageBox> gone(box);
      box->done(0);
      QTRY_VERIFY(gone.isNull());
    }
  }
};

QTEST_MAIN(TestEveryWindowLanguage)
#include "test_every_window_language.moc"
