// The fit inspection window driven through its real widgets, offscreen.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "core/fit/drivers.h"
#include "core/fit/fit_plot.h"
#include "core/session/session.h"
#include "gui/fit_dialog.h"
#include "support/view_ui.h"
#include "gui/plot_widget.h"

using spk::Session;
using spk::gui::FitDialog;

namespace {

using ViewUi = spk::test::ViewUi<FitDialog>;

constexpr int kChannels = 2048;

void fillSpectrum(Session& s) {
  // Two lines on a falling background, like a small piece of a gamma spectrum.
  for (int ch = 0; ch < kChannels; ++ch) {
    const double y = 400.0 * std::exp(-ch / 900.0) +
                     1800.0 * std::exp(-0.5 * std::pow((ch - 662) / 5.5, 2)) +
                     700.0 * std::exp(-0.5 * std::pow((ch - 1173) / 7.0, 2));
    s.spectrumCounts[ch] = static_cast<std::int32_t>(std::lround(y));
  }
  s.channelCount = kChannels;
  s.channelCountShort = kChannels;
  s.spectrumLoaded = 1;
}

void queue(Session& s, int k, int lo, int hi, const char* name) {
  auto& r = s.fitWindows[k];
  r.lo = static_cast<std::int16_t>(lo);
  r.hi = static_cast<std::int16_t>(hi);
  r.fitMode = 2;
  r.name = name;
}

}  // namespace

class TestFitDialog : public QObject {
  Q_OBJECT

 private:
  ViewUi ui_{"Dialog1"};
  std::unique_ptr<Session> s_;
  std::unique_ptr<FitDialog> dlg_;

  QPushButton* button(const char* name) {
    auto* b = dlg_->findChild<QPushButton*>(name);
    if (!b) qFatal("button %s missing", name);
    return b;
  }
  QString label(const char* name) {
    auto* l = dlg_->findChild<QLabel*>(name);
    if (!l) qFatal("label %s missing", name);
    return l->text();
  }

 private slots:
  void init() {
    s_ = std::make_unique<Session>(&ui_);
    fillSpectrum(*s_);
    dlg_ = std::make_unique<FitDialog>(*s_);
    ui_.dialog = dlg_.get();
    ui_.messages.clear();
  }
  void cleanup() {
    ui_.dialog = nullptr;
    dlg_.reset();
    s_.reset();
  }

  void hiddenUntilAFitIsShown() {
    QVERIFY(!dlg_->isVisible());
    QVERIFY(dlg_->findChild<spk::gui::PlotWidget*>("Picture1"));
    for (int n = 1; n <= 8; ++n)
      QVERIFY(dlg_->findChild<QPushButton*>(QStringLiteral("Command%1").arg(n)));
    for (int n = 1; n <= 15; ++n)
      QVERIFY(dlg_->findChild<QLabel*>(QStringLiteral("Label%1").arg(n)));
  }

  void showsTheFitAndHidesOnOk() {
    queue(*s_, 1, 640, 684, "Cs-137");
    s_->windowIndex = 0;
    s_->windowCount = 1;
    spk::fitgauss(*s_, 1);
    dlg_->syncFromModel();

    QVERIFY(dlg_->isVisible());
    QVERIFY(!dlg_->isModal());
    QCOMPARE(dlg_->windowTitle(), QString::fromUtf8("Illesztés eredménye"));
    QCOMPARE(button("Command1")->text(), QString("O.K."));
    QCOMPARE(button("Command2")->text(), QString("<- 10"));
    QCOMPARE(button("Command3")->text(), QString("10 ->"));
    QCOMPARE(button("Command4")->text(), QString("10 >"));
    QCOMPARE(button("Command5")->text(), QString("< 10"));
    QCOMPARE(button("Command6")->text(), QString("10-->"));
    QCOMPARE(button("Command7")->text(), QString("<--10"));
    QCOMPARE(button("Command8")->text(), QString::fromUtf8("Listába"));
    QCOMPARE(label("Label4"), QString("Cs-137"));
    QVERIFY2(label("Label3").startsWith("Pos= "), qPrintable(label("Label3")));
    QCOMPARE(label("Label1"), QString::number(s_->fitWindows[1].lo));
    QCOMPARE(label("Label2"), QString::number(s_->fitWindows[1].hi));
    QVERIFY(!s_->dialog1Picture.ops().empty());

    // A picture to look at only where the developer asks for one.
    if (const QString shots = qEnvironmentVariable("SPEKTRUM_SHOTS"); !shots.isEmpty()) {
      QDir().mkpath(shots);
      QVERIFY(dlg_->grab().save(shots + "/fit_dialog.png"));
    }

    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    QVERIFY(!dlg_->isVisible());
    QVERIFY(!s_->dialog1.visible);
    QCOMPARE(int(s_->windowIndex), 1);
  }

  void okStepsToTheNextWindow() {
    queue(*s_, 1, 640, 684, "első");
    queue(*s_, 2, 1150, 1196, "második");
    s_->windowIndex = 0;
    s_->windowCount = 2;
    spk::fitgauss(*s_, 1);
    dlg_->syncFromModel();

    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    QVERIFY(dlg_->isVisible());
    QCOMPARE(label("Label4"), QString::fromUtf8("második"));
    QCOMPARE(label("Label1"), QString::number(s_->fitWindows[2].lo));
    QVERIFY(std::fabs(s_->fitWindows[2].par[3] - 1173.0) < 1.0);

    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    QVERIFY(!dlg_->isVisible());
  }

  void limitButtonRefitsWithTheNewLimit() {
    queue(*s_, 1, 600, 720, "Cs-137");
    s_->windowIndex = 0;
    s_->windowCount = 1;
    spk::fitgauss(*s_, 1);
    dlg_->syncFromModel();

    QTest::mouseClick(button("Command2"), Qt::LeftButton);  // "<- 10"
    QCOMPARE(int(s_->fitWindows[1].lo), 590);
    QCOMPARE(label("Label1"), QString("590"));
    QTest::mouseClick(button("Command5"), Qt::LeftButton);  // "< 10"
    QCOMPARE(int(s_->fitWindows[1].hi), 710);
    QCOMPARE(label("Label2"), QString("710"));
    QVERIFY(dlg_->isVisible());
  }

  void listabaWritesThePeakAndAccepts() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    s_->form1["Text1"].caption = dir.path().toStdString() + "/";
    s_->form1["Text2"].caption = "minta.mca";
    queue(*s_, 1, 640, 684, "Cs-137");
    s_->windowIndex = 0;
    s_->windowCount = 1;
    spk::fitgauss(*s_, 1);
    dlg_->syncFromModel();

    QTest::mouseClick(button("Command8"), Qt::LeftButton);
    QVERIFY(!dlg_->isVisible());
    QFile list(dir.filePath("csucsok_minta.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[2].startsWith(" 1 "));
    QVERIFY(lines[2].endsWith("keV"));
  }

  // A window over empty channels: the fit cannot converge, and the window
  // offers no energy, uncertainty or net area, only where the iteration
  // stopped and a status that says it failed.
  void aFitOverEmptyChannelsShowsNoResult() {
    for (int ch = 1500; ch < 1600; ++ch) s_->spectrumCounts[ch] = 0;
    queue(*s_, 1, 1520, 1580, "K-40");
    s_->windowIndex = 0;
    s_->windowCount = 1;
    spk::fitgauss(*s_, 1);
    dlg_->syncFromModel();

    QVERIFY(dlg_->isVisible());
    QCOMPARE(label("Label4"), QString("K-40"));
    for (const char* l : {"Label11", "Label12", "Label13", "Label14"})
      QVERIFY2(label(l).contains(QString::fromUtf8("—")), qPrintable(QString(l) + ": " + label(l)));
    QVERIFY2(label("Label8").startsWith(QString::fromUtf8(spk::dialog1::kFitFailedMark)),
             qPrintable(label("Label8")));
    // Nothing to put in the peak list.
    QVERIFY(!button("Command8")->isEnabled());
    if (const QString shots = qEnvironmentVariable("SPEKTRUM_SHOTS"); !shots.isEmpty()) {
      QDir().mkpath(shots);
      QVERIFY(dlg_->grab().save(shots + "/fit_dialog_not_converged.png"));
    }
  }

  void escapeHidesInTheModelToo() {
    queue(*s_, 1, 640, 684, "Cs-137");
    s_->windowCount = 1;
    spk::fitgauss(*s_, 1);
    dlg_->syncFromModel();
    QVERIFY(dlg_->isVisible());
    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    QVERIFY(!dlg_->isVisible());
    dlg_->syncFromModel();
    QVERIFY(!dlg_->isVisible());
  }
};

QTEST_MAIN(TestFitDialog)
#include "test_fit_dialog.moc"
