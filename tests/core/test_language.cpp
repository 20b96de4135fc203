// The seven languages of the main window: full tables, what applyLanguage
// writes, the end question and the chooser's label in the chosen language.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/i18n/captions.h"
#include "core/io/chooser.h"
#include "core/session/language.h"
#include "core/session/session.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

struct LanguageCase {
  int lang;
  const char* title;     // entry 23
  const char* next;      // entry 29, the paging word
  const char* question;  // entry 30
  const char* label;     // the chooser's extension label
};

const LanguageCase kCases[] = {
    {1, "Spektrumok kiértékelése", "köv", "Valóban vége?", "Keresett fájlok: "},
    {2, "Analysis of spectra", "next", "Really end?", "File extensions: "},
    {3, "Análise de espectros", "próx", "Realmente fim?", "Extensoes de arquivo: "},
    {4, "uchambuzi wa spectra", "ijayo", "Kweli mwisho?", "Viendelezi vya faili: "},
    {5, "Análisis de espectros", "Sigui", "?Realmente terminar?", "Extensiones de archivo: "},
    {6, "Analiz spektrov", "sleduy", "Neuzheli konets?", "Rasshireniya faylov: "},
    {7, "tahlil al'atyaf", "altaali", "Haqana nihayatan?", "Mulhaqat almilafaat: "},
};

class EveryLanguage : public ::testing::TestWithParam<LanguageCase> {};

// Every language fills all 32 entries and its label, and the session's
// tables hold them from start-up; applying it sets the title, the paging
// buttons, the end question and the chooser's label.
TEST_P(EveryLanguage, FillsItsTableAndSwitchesTheWindow) {
  const LanguageCase& c = GetParam();
  test::FakeUi ui;
  Session s(&ui);
  for (int e = 0; e < kCaptionEntries; ++e) {
    EXPECT_FALSE(captionsOf(c.lang)[e].empty()) << "entry " << e;
    EXPECT_EQ(s.captionTable[c.lang][e], captionsOf(c.lang)[e]) << "entry " << e;
  }
  EXPECT_EQ(s.extensionsLabel[c.lang][0], c.label);

  form1::applyLanguage(s, c.lang);
  EXPECT_EQ(s.langIndex, c.lang);
  EXPECT_EQ(s.form1.title, c.title);
  const std::string next = c.next;
  EXPECT_EQ(s.form1.caption("Command6"), next + "->");
  EXPECT_EQ(s.form1.caption("Command7"), "<-" + next);
  EXPECT_EQ(s.form1.caption("Command8"), next + "++>");
  EXPECT_EQ(s.form1.caption("Command9"), "<++" + next);
  // Not in the tables: these keep their creation captions.
  EXPECT_EQ(s.form1.caption("Command3"), "ymax/2");
  EXPECT_EQ(s.form1.caption("Command4"), "Auto");
  EXPECT_EQ(s.form1.caption("Command5"), "ymax*2");
  // The language items keep their Hungarian names in every language.
  EXPECT_EQ(s.form1.caption("hung"), "magyar");
  EXPECT_EQ(s.form1.caption("arabic"), "arabic");

  ui.answers.push_back(Answer::No);
  s.progvege_Click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, c.question);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  EXPECT_FALSE(s.ended);

  chooser::Form_Activate(s);
  EXPECT_EQ(s.dialog.caption("Text1"), std::string(c.label) + "*.mca");
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "lang" + std::to_string(info.param.lang); });

TEST(Language, EnglishMenusAndButtons) {
  Session s;
  form1::applyLanguage(s, 2);
  EXPECT_EQ(s.form1.caption("adatok"), "Data");
  EXPECT_EQ(s.form1.caption("linpar"), "set linear fit parameters");
  EXPECT_EQ(s.form1.caption("progvege"), "End");
  EXPECT_EQ(s.form1.caption("Command10"), "uranium series");
  EXPECT_EQ(s.form1.caption("Command11"), "My Folder");
  EXPECT_EQ(s.form1.caption("Label3"), "Y scale");
  EXPECT_EQ(s.form1.caption("Command2"), "Total range");
  EXPECT_EQ(s.form1.caption("Command1"), "X enlargement");
  EXPECT_EQ(s.form1.caption("nyelvek"), "Language");
}

// Choosing a language redoes the captions from its table: Hungarian after
// Arabic gives the table's texts, not the eight differing creation captions.
TEST(Language, ArabicThenHungarianGivesTheTableCaptions) {
  Session s;
  struct Differs {
    const char* control;
    const char* creation;
    const char* table;
  };
  const Differs differs[] = {
      {"enerfit", "Ecal", "Energia kalibráció"},    {"mutasd", "mutasd", "mutasd a pm-ket"},
      {"egygausfit", "Manual-cal", "Manual-kalibrált"}, {"helpk", "Help", "Sugó"},
      {"Command11", "Saját mappa", "Saját Mappa"},   {"Label3", "Y skála", "Y-skála"},
      {"Command1", "X Nagyítás", "X nagyítás"},      {"Command7", "<- köv", "<-köv"},
  };
  for (const Differs& d : differs) EXPECT_EQ(s.form1.caption(d.control), d.creation) << d.control;
  form1::applyLanguage(s, 7);
  EXPECT_EQ(s.form1.caption("enerfit"), "Mueayarat altaaqa");
  EXPECT_EQ(s.form1.caption("thkecal"), "al-K");
  form1::applyLanguage(s, 1);
  for (const Differs& d : differs) EXPECT_EQ(s.form1.caption(d.control), d.table) << d.control;
  EXPECT_EQ(s.form1.caption("linpar"), "lineáris paraméterek megadása ");  // trailing blank kept
  EXPECT_EQ(s.form1.title, "Spektrumok kiértékelése");
}

TEST(Language, ChoosingAppliesAlsoTheCurrentLanguageAndRefreshesTheWindow) {
  test::FakeUi ui;
  Session s(&ui);
  EXPECT_EQ(s.langIndex, 1);
  form1::applyLanguage(s, 1);  // already Hungarian: the table still replaces the creation captions
  EXPECT_EQ(s.form1.caption("enerfit"), "Energia kalibráció");
  EXPECT_NE(std::find(s.changedWindows.begin(), s.changedWindows.end(), "Form1"),
            s.changedWindows.end());
}

TEST(Language, OutsideTheSevenTablesChangesNothing) {
  Session s;
  form1::applyLanguage(s, 2);
  for (int lang : {0, 8, 10, -1}) {
    form1::applyLanguage(s, lang);
    EXPECT_EQ(s.langIndex, 2) << lang;
    EXPECT_EQ(s.form1.title, "Analysis of spectra") << lang;
  }
}

// Each language has one menu item and one flag button, all different.
TEST(Language, MenuItemsAndFlagButtons) {
  std::set<std::string> names;
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(kLanguageChoices[k].lang, k + 1);
    names.insert(kLanguageChoices[k].menuItem);
    names.insert(kLanguageChoices[k].flagButton);
  }
  EXPECT_EQ(names.size(), 14u);
  EXPECT_STREQ(kLanguageChoices[1].flagButton, "Command12");
  EXPECT_STREQ(kLanguageChoices[0].flagButton, "Command14");
  EXPECT_STREQ(kLanguageChoices[6].menuItem, "arabic");
}

}  // namespace
}  // namespace spk
