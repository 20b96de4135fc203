// The plots as a reader of spectra uses them, offscreen: axes around the
// plot, the wheel and the middle button, the "log" switch, saving pictures
// and a layout that keeps every caption whole from 800x600 up.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/i18n/axis_captions.h"
#include "core/navigation/navigation.h"
#include "core/plot/axes.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "gui/fit_dialog.h"
#include "gui/main_window.h"
#include "gui/plot_widget.h"
#include "support/program.h"

using spk::gui::MainWindow;
using spk::gui::PlotWidget;

namespace {

// Keeps the texts of the message boxes and refreshes the windows, as the
// program's Ui does, without modal boxes.
class RecordingUi : public spk::Ui {
 public:
  spk::Answer message(const std::string& text, spk::Buttons, const std::string&) override {
    messages.push_back(text);
    return spk::Answer::Ok;
  }
  std::string input(const std::string&, const std::string&) override { return {}; }
  void changed(const std::string& window) override {
    if (w) w->refresh(window);
  }
  MainWindow* w = nullptr;
  std::vector<std::string> messages;
};

struct Program : spk::test::Program<RecordingUi> {
  PlotWidget* plot = find<PlotWidget>("Picture1");
  // A spectrum of 1000 channels with a peak at 500, shown whole.
  void load() {
    for (int ch = 0; ch <= 1000; ++ch)
      s->spectrumCounts[ch] =
          static_cast<std::int32_t>(20 + 3000 * std::exp(-0.5 * std::pow((ch - 500) / 4.0, 2)));
    s->channelCount = 1000;
    s->channelCountShort = 1000;
    s->spectrumLoaded = 1;
    spk::form1::Command2_Click(*s);
    s->flushChanges();  // as at the end of the button's event
  }
  void wheel(double channel, int angle) {
    const QPointF at(plot->mapping().toPixelX(channel), plot->plotRect().center().y());
    QWheelEvent e(at, plot->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &e);
  }
  void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at) {
    QMouseEvent e(type, at, plot->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(plot, &e);
  }
};

bool hasLabel(const spk::DisplayList& d, const std::string& text) {
  for (const spk::TextOp& t : d.texts())
    if (t.text == text) return true;
  return false;
}

QString readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace

class TestPlotAxes : public QObject {
  Q_OBJECT
 private slots:
  void axesSurroundThePlotAtTheWidgetsSize() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.load();
    const spk::PlotAxes& a = p.s->picture1Axes;
    QCOMPARE(a.frame.width, double(p.plot->contentsRect().width()));
    QCOMPARE(a.frame.height, double(p.plot->contentsRect().height()));
    QVERIFY(hasLabel(a.list, "500"));
    QVERIFY(hasLabel(a.list, spk::axisCaptionsOf(1).channel));
    QVERIFY(!hasLabel(a.list, spk::axisCaptionsOf(1).energy));
    // The plot is painted inside the axes; the mouse maps through that rectangle.
    const QRectF r = p.plot->plotRect();
    QVERIFY(r.left() > p.plot->contentsRect().left() + 10);
    QVERIFY(r.bottom() < p.plot->contentsRect().bottom() - 10);
    QVERIFY(std::abs(p.plot->mapping().toPixelX(-25) - r.left()) < 1e-6);
    // A resize draws the axes for the new size.
    p.w->resize(p.w->width() + 120, p.w->height());
    QTRY_COMPARE(a.frame.width, double(p.plot->contentsRect().width()));
    // A calibration shows the energy along the top at the next refresh.
    p.s->aa = 0.5;
    p.w->refresh("Form1");
    QVERIFY(hasLabel(a.list, spk::axisCaptionsOf(1).energy));
    QVERIFY(hasLabel(a.list, "250"));  // keV at channel 500
  }

  void wheelZoomsAroundTheMouseAndTheButtonsStillWork() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.load();
    const double pixel = p.plot->mapping().toPixelX(250);
    p.wheel(250, 120);  // one notch away from the user: closer
    QCOMPARE(p.s->xmin, 50.0);
    QCOMPARE(p.s->xmax, 850.0);
    // The channel under the mouse stays under it.
    QVERIFY(std::abs(p.plot->mapping().toPixelX(250) - pixel) < 1.5);
    // Half notches gather into one.
    p.wheel(250, -60);
    QCOMPARE(p.s->xmax, 850.0);
    p.wheel(250, -60);
    QCOMPARE(p.s->xmin, 0.0);
    QCOMPARE(p.s->xmax, 1000.0);
    p.wheel(500, 360);
    QVERIFY(p.s->xmax - p.s->xmin < 600);
    QTest::mouseClick(p.w->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    QCOMPARE(p.s->xmin, 0.0);
    QCOMPARE(p.s->xmax, 1000.0);
  }

  void middleDragPansTheRange() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.load();
    p.s->xmin = 400;
    p.s->xmax = 600;
    spk::form1::rajzolfgv(*p.s);
    p.w->refresh("Form1");
    const double y = p.plot->plotRect().center().y();
    const QPointF grab(p.plot->mapping().toPixelX(450), y);
    const QPointF to(p.plot->mapping().toPixelX(430), y);
    p.mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, grab);
    p.mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, to);
    QCOMPARE(p.s->xmin, 420.0);  // dragged to the left: higher channels come in
    QCOMPARE(p.s->xmax, 620.0);
    // The grabbed channel is under the mouse again, and the read-out says so.
    QVERIFY(std::abs(p.plot->mapping().toUserX(to.x()) - 450) < 1);
    QCOMPARE(p.w->findChild<QLabel*>("Label7")->text(), QString("450"));
    // Released, the mouse only reads out.
    p.mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, to);
    p.mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, grab);
    QCOMPARE(p.s->xmin, 420.0);
    // The markers did not move.
    QCOMPARE(p.s->marker1, 10.0);
    QCOMPARE(p.s->marker2, 4000.0);
  }

  void logSwitchAndMenuItemGoTogether() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.load();
    auto* box = p.w->findChild<QCheckBox*>("Check1");
    auto* item = p.w->findChild<QAction*>("logskala");
    QVERIFY(box && item);
    QCOMPARE(box->text(), QString("log"));
    QVERIFY(!box->isChecked() && !item->isChecked() && !p.s->logScale);
    const QString ymax = p.w->findChild<QLabel*>("Label6")->text();
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(p.s->logScale);
    QVERIFY(item->isChecked());
    QCOMPARE(p.w->findChild<QLabel*>("Label6")->text(), ymax);
    QVERIFY(hasLabel(p.s->picture1Axes.list, "1000"));
    QVERIFY(hasLabel(p.s->picture1Axes.list, "10"));
    item->trigger();
    QVERIFY(!p.s->logScale);
    QVERIFY(!box->isChecked());
    QCOMPARE(p.w->findChild<QAction*>("kepmentes")->text(), QString("Kép mentése…"));
  }

  void picturesAreSavedByTheirExtension() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.load();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath("plot.png"), svg = dir.filePath("plot.svg");
    QVERIFY(p.w->savePicture(png));
    const QImage img(png);
    QVERIFY(!img.isNull());
    QCOMPARE(img.width(), qRound(p.plot->width() * p.plot->devicePixelRatioF()));
    QVERIFY(p.w->savePicture(svg));
    const QString text = readAll(svg);
    QVERIFY(text.contains("<svg"));
    QVERIFY(text.contains(">csatorna</text>"));
    QVERIFY(text.contains(">500</text>"));
    QVERIFY(p.ui.messages.empty());

    // Another extension, or a folder that does not exist: a message, no file,
    // and an older picture stays as it was.
    QVERIFY(!p.w->savePicture(dir.filePath("plot.jpg")));
    QVERIFY(!QFile::exists(dir.filePath("plot.jpg")));
    QVERIFY(!p.w->savePicture(dir.filePath("nincs/plot.svg")));
    QCOMPARE(p.ui.messages.size(), std::size_t{2});
    QVERIFY(QString::fromStdString(p.ui.messages[0]).contains(".png vagy .svg"));
    QCOMPARE(readAll(svg), text);
  }

  void fitWindowShowsAxesAndSavesItsPicture() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.load();
    const QPoint at = p.plot->mapping().toPixel(500.5, 100).toPoint();
    QTest::mouseDClick(p.plot, Qt::LeftButton, {}, at);
    auto* fit = p.w->findChild<spk::gui::FitDialog*>("Dialog1");
    QVERIFY(fit && fit->isVisible());
    auto* fitPlot = fit->findChild<PlotWidget*>("Picture1");
    QTRY_COMPARE(p.s->dialog1Axes.frame.width, double(fitPlot->contentsRect().width()));
    QVERIFY(hasLabel(p.s->dialog1Axes.list, "500"));
    QVERIFY(fit->findChild<QPushButton*>("kepmentes"));
    QTemporaryDir dir;
    const QString svg = dir.filePath("fit.svg");
    QVERIFY(fit->savePicture(svg));
    const QString text = readAll(svg);
    QVERIFY(text.contains(">500</text>"));
    QVERIFY(text.contains("<circle"));  // the counts of the window
  }

  void axisCaptionsFollowTheLanguageInBothWindows() {
    // SPEKTRUM_SHOT_DIR, when set, receives both windows in each language.
    const QString shots = qEnvironmentVariable("SPEKTRUM_SHOT_DIR");
    Program p;
    p.w->resize(1024, 700);
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    p.load();
    p.s->aa = 0.5;  // the energy axis shows too
    auto* log = p.w->findChild<QCheckBox*>("Check1");
    QVERIFY(log);
    log->click();
    QVERIFY(p.s->logScale);
    const QPoint at = p.plot->mapping().toPixel(500.5, 1).toPoint();
    QTest::mouseDClick(p.plot, Qt::LeftButton, {}, at);
    auto* fit = p.w->findChild<spk::gui::FitDialog*>("Dialog1");
    QVERIFY(fit && fit->isVisible());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The English flag, then the Hungarian one, as the user picks them.
    const struct {
      const char* flag;
      int lang;
    } picks[] = {{"Command12", 2}, {"Command14", 1}};
    for (const auto& pick : picks) {
      auto* flag = p.w->findChild<QPushButton*>(pick.flag);
      QVERIFY2(flag, pick.flag);
      flag->click();
      QCOMPARE(int(p.s->langIndex), pick.lang);
      QApplication::processEvents();
      const spk::AxisCaptions& c = spk::axisCaptionsOf(pick.lang);
      for (const spk::PlotAxes* a : {&p.s->picture1Axes, &p.s->dialog1Axes}) {
        QVERIFY2(hasLabel(a->list, c.channel), pick.flag);
        QVERIFY2(hasLabel(a->list, c.counts), pick.flag);
        QVERIFY2(hasLabel(a->list, c.energy), pick.flag);
      }
      // The read-outs under the plot are captioned with the same words.
      for (const auto& [hint, word] :
           {std::pair{"hintLabel7", &c.channel}, std::pair{"hintLabel4", &c.energyReadout},
            std::pair{"hintLabel5", &c.counts}}) {
        auto* l = p.w->findChild<QLabel*>(hint);
        QVERIFY2(l, hint);
        QCOMPARE(l->text(), QString::fromStdString(*word));
      }
      const QString main = dir.filePath(QStringLiteral("main%1.svg").arg(pick.lang));
      const QString inFit = dir.filePath(QStringLiteral("fit%1.svg").arg(pick.lang));
      QVERIFY(p.w->savePicture(main));
      QVERIFY(fit->savePicture(inFit));
      for (const QString& path : {main, inFit}) {
        const QString text = readAll(path);
        QVERIFY2(text.contains(QString::fromStdString(">" + c.channel + "</text>")),
                 qPrintable(path));
        QVERIFY2(text.contains(QString::fromStdString(">" + c.counts + "</text>")),
                 qPrintable(path));
      }
      if (!shots.isEmpty()) {
        p.w->grab().save(shots + QStringLiteral("/main_log_lang%1.png").arg(pick.lang));
        fit->grab().save(shots + QStringLiteral("/fit_lang%1.png").arg(pick.lang));
      }
    }
    QVERIFY(p.ui.messages.empty());
  }

  void layoutKeepsEveryCaptionWholeFrom800x600() {
    // SPEKTRUM_SHOT_DIR, when set, receives a picture of each size.
    const QString shots = qEnvironmentVariable("SPEKTRUM_SHOT_DIR");
    for (const QSize size : {QSize(800, 600), QSize(1024, 700), QSize(1920, 1080)}) {
      Program p;
      p.w->resize(size);
      QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
      p.load();
      spk::form1::Form_DblClick(*p.s);  // the marker read-outs show with the markers
      p.w->refresh("Form1");
      QApplication::processEvents();
      const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
      QVERIFY2(p.w->width() <= size.width() && p.w->height() <= size.height(), qPrintable(at));
      // Every read-out box and caption shows whole and inside the window.
      QList<QWidget*> shown;
      for (const char* n : {"Label1", "Label2", "Label7", "Label4", "Label5"}) {
        for (const QString& name : {QString(n), QStringLiteral("hint") + n}) {
          auto* l = p.w->findChild<QLabel*>(name);
          QVERIFY2(l && l->isVisible(), qPrintable(name + " " + at));
          QVERIFY2(l->width() >= l->minimumSizeHint().width(), qPrintable(name + " " + at));
          const QRect r(l->mapTo(p.w.get(), QPoint(0, 0)), l->size());
          QVERIFY2(p.w->rect().contains(r), qPrintable(name + " " + at));
          shown << l;
        }
      }
      // The button column and the list stay beside the plot, whole.
      for (const char* n : {"Command1", "Command3", "Command5", "Command8", "Command11",
                            "Check1", "List1", "Picture1"}) {
        auto* c = p.w->findChild<QWidget*>(n);
        QVERIFY2(c && c->isVisible(), n);
        QVERIFY2(c->width() >= c->minimumSizeHint().width(),
                 qPrintable(QString(n) + " " + at + " " + QString::number(c->width()) + " < " +
                            QString::number(c->minimumSizeHint().width())));
        const QRect r(c->mapTo(p.w.get(), QPoint(0, 0)), c->size());
        QVERIFY2(p.w->rect().contains(r), qPrintable(QString(n) + " " + at));
        shown << c;
      }
      for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
          const QRect a(shown[i]->mapTo(p.w.get(), QPoint(0, 0)), shown[i]->size());
          const QRect b(shown[j]->mapTo(p.w.get(), QPoint(0, 0)), shown[j]->size());
          QVERIFY2(!a.intersects(b), qPrintable(shown[i]->objectName() + " / " +
                                                shown[j]->objectName() + " " + at));
        }
      if (!shots.isEmpty()) p.w->grab().save(shots + "/main_" + at + ".png");
    }
  }
};

QTEST_MAIN(TestPlotAxes)
#include "test_plot_axes.moc"
