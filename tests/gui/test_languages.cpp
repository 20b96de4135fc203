// The languages in the main window: the flag buttons and the language menu
// switch the captions, every caption fits its button in every language, and
// the message boxes carry Qt's button texts of the window's language.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <memory>

#include "core/i18n/captions.h"
#include "core/session/language.h"
#include "core/session/session.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/translations.h"
#include "support/program.h"

using spk::gui::MainWindow;

namespace {

struct Program : spk::test::Program<spk::gui::QtUi> {
  QString button(const char* name) const { return find<QPushButton>(name)->text(); }
};

// The texts of the buttons of the next modal box, which it then closes
// with its last button.
class BoxReader : public QObject {
 public:
  explicit BoxReader(QStringList* texts, QString* question = nullptr)
      : texts_(texts), question_(question) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      timer_.stop();
      if (auto* m = qobject_cast<QMessageBox*>(box); m && question_) *question_ = m->text();
      const auto buttons = box->findChildren<QAbstractButton*>();
      // Without the keyboard marks ("&Igen").
      for (QAbstractButton* b : buttons) texts_->append(b->text().remove(QLatin1Char('&')));
      // Close by the box's reject path: "No" / "Cancel".
      auto* m = qobject_cast<QMessageBox*>(box);
      if (m && m->escapeButton())
        m->escapeButton()->click();
      else if (auto* d = qobject_cast<QDialog*>(box))
        d->reject();
    });
    timer_.start();
  }

 private:
  QTimer timer_;
  QStringList* texts_;
  QString* question_;
};

}  // namespace

class TestLanguages : public QObject {
  Q_OBJECT
 private slots:
  void aFlagButtonSwitchesTheWindow() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    QTest::mouseClick(p.find<QPushButton>("Command12"), Qt::LeftButton);  // English
    QCOMPARE(p.s->langIndex, std::int16_t(2));
    QCOMPARE(p.w->windowTitle(), QString("Analysis of spectra"));
    QCOMPARE(p.button("Command6"), QString("next->"));
    QCOMPARE(p.button("Command7"), QString("<-next"));
    QCOMPARE(p.button("Command8"), QString("next++>"));
    QCOMPARE(p.button("Command9"), QString("<++next"));
    QCOMPARE(p.find<QMenu>("adatok")->title(), QString("Data"));
    QCOMPARE(p.find<QMenu>("nyelvek")->title(), QString("Language"));
    QCOMPARE(p.find<QAction>("progvege")->text(), QString("End"));
    // The language items keep their Hungarian names; the peak list item stays disabled.
    QCOMPARE(p.find<QAction>("ang")->text(), QString("angol"));
    QCOMPARE(p.find<QAction>("csucslis")->text(), QString("Peak list"));
    QVERIFY(!p.find<QAction>("csucslis")->isEnabled());
  }

  void menuItemsThenFlagsGiveTheTableCaptions() {
    Program p;
    p.find<QAction>("arabic")->trigger();
    QCOMPARE(p.w->windowTitle(), QString("tahlil al'atyaf"));
    QCOMPARE(p.button("Command2"), QString("Alnitaq al'iijmaliu"));
    QTest::mouseClick(p.find<QPushButton>("Command14"), Qt::LeftButton);  // Hungarian
    QCOMPARE(p.s->langIndex, std::int16_t(1));
    QCOMPARE(p.find<QAction>("egygausfit")->text(), QString::fromUtf8("Manual-kalibrált"));
    QCOMPARE(p.button("Command1"), QString::fromUtf8("X nagyítás"));
    QCOMPARE(p.button("Command7"), QString::fromUtf8("<-köv"));
    QCOMPARE(p.find<QMenu>("enerfit")->title(), QString::fromUtf8("Energia kalibráció"));
    for (const spk::LanguageChoice& c : spk::kLanguageChoices) {
      p.find<QAction>(c.menuItem)->trigger();
      QCOMPARE(int(p.s->langIndex), c.lang);
      QTest::mouseClick(p.find<QPushButton>(c.flagButton), Qt::LeftButton);
      QCOMPARE(int(p.s->langIndex), c.lang);
    }
  }

  // Long captions (Portuguese, Spanish, Arabic) must not be cut off or push
  // the button column out of shape.
  void everyCaptionFitsItsButton() {
    Program p;
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    for (const spk::LanguageChoice& c : spk::kLanguageChoices) {
      QTest::mouseClick(p.find<QPushButton>(c.flagButton), Qt::LeftButton);
      QApplication::processEvents();
      for (int i = 1; i <= 11; ++i) {
        const QByteArray name = "Command" + QByteArray::number(i);
        auto* b = p.find<QPushButton>(name.constData());
        const int need = b->fontMetrics().horizontalAdvance(b->text());
        QVERIFY2(b->width() >= need, (name + " in language " + QByteArray::number(c.lang)).constData());
        QVERIFY2(b->isVisible(), name.constData());
      }
    }
  }

  // At start the window is Hungarian and so are the boxes' buttons.
  void messageBoxesHaveHungarianButtonsAtStart() {
    if (spk::gui::baseTranslationFile().isEmpty())
      QSKIP("Qt's Hungarian translation is not on this machine (qt6-translations-l10n)");
    QVERIFY(spk::gui::installBaseTranslation(qApp));
    Program p;
    QStringList texts;
    QString question;
    BoxReader reader(&texts, &question);
    p.find<QAction>("progvege")->trigger();
    QCOMPARE(question, QString::fromUtf8("Valóban vége?"));
    QVERIFY2(texts.contains("Igen") && texts.contains("Nem"), qPrintable(texts.join('|')));
    QVERIFY(!p.s->ended);  // "Nem" keeps the program running

    texts.clear();
    BoxReader inputReader(&texts);
    (void)p.ui.input("Energia?", "");
    QVERIFY2(texts.contains("OK") && texts.contains(QString::fromUtf8("Mégse")),
             qPrintable(texts.join('|')));
  }

  // Each language's flag brings Qt's translation of the standard buttons
  // along, where Qt ships one; English and Swahili (none shipped) have Qt's
  // English buttons, never the Hungarian ones left from before.
  void messageBoxButtonsFollowTheWindowsLanguage() {
    if (spk::gui::baseTranslationFile().isEmpty())
      QSKIP("Qt's translations are not on this machine (qt6-translations-l10n)");
    QVERIFY(spk::gui::installBaseTranslation(qApp));
    Program p;
    for (const spk::LanguageChoice& c : spk::kLanguageChoices) {
      QTest::mouseClick(p.find<QPushButton>(c.flagButton), Qt::LeftButton);
      // What the language's own file says, read apart from the program.
      QString yes = QStringLiteral("Yes"), no = QStringLiteral("No");
      const QString file = spk::gui::baseTranslationFile(c.lang);
      QCOMPARE(file.isEmpty(), c.lang == 2 || c.lang == 4);
      if (!file.isEmpty()) {
        QTranslator own;
        QVERIFY(own.load(file));
        yes = own.translate("QPlatformTheme", "&Yes").remove(QLatin1Char('&'));
        no = own.translate("QPlatformTheme", "&No").remove(QLatin1Char('&'));
        QVERIFY(!yes.isEmpty() && !no.isEmpty());
      }
      if (c.lang != 1) QVERIFY2(yes != QStringLiteral("Igen"), qPrintable(file));
      QStringList texts;
      QString question;
      BoxReader reader(&texts, &question);
      p.find<QAction>("progvege")->trigger();
      QCOMPARE(question, QString::fromStdString(spk::captionsOf(c.lang)[30]));
      QVERIFY2(texts.contains(yes) && texts.contains(no),
               qPrintable(QString::number(c.lang) + ": " + texts.join('|')));
      QVERIFY(!p.s->ended);
    }
    QTest::mouseClick(p.find<QPushButton>("Command14"), Qt::LeftButton);  // back to Hungarian
  }
};

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
