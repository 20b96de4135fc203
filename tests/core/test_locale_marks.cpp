// The number marks of the user's locale: which locale LC_NUMERIC comes from,
// the marks of a named locale, patterns with them, and reading a typed number.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/navigation/navigation.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/locale_marks.h"

namespace spk {
namespace {

const char* const kNarrowSpace = "\u202f";  // the grouping space of many European locales

// Each case: the variables that are set, and the locale LC_NUMERIC follows.
struct EnvCase {
  std::map<std::string, std::string> vars;
  const char* expect;
};

std::map<std::string, std::string> gVars;
const char* fakeEnv(const char* name) {
  auto it = gVars.find(name);
  return it == gVars.end() ? nullptr : it->second.c_str();
}

TEST(LocaleMarks, TheLocaleComesFromLcAllThenLcNumericThenLang) {
  const EnvCase cases[] = {
      {{}, "C"},
      {{{"LANG", "hu_HU.UTF-8"}}, "hu_HU.UTF-8"},
      {{{"LANG", "hu_HU.UTF-8"}, {"LC_NUMERIC", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
      {{{"LANG", "hu_HU.UTF-8"}, {"LC_NUMERIC", "fr_FR.UTF-8"}, {"LC_ALL", "C"}}, "C"},
      {{{"LANG", "hu_HU.UTF-8"}, {"LC_ALL", ""}}, "hu_HU.UTF-8"},  // empty counts as unset
  };
  for (const EnvCase& c : cases) {
    gVars = c.vars;
    EXPECT_EQ(numericLocaleName(&fakeEnv), c.expect);
  }
  gVars.clear();
}

TEST(LocaleMarks, TheCLocaleKeepsPointAndComma) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "C.utf8", ""}) {
    bool found = false;
    const NumberMarks m = numberMarksOf(name, &found);
    EXPECT_TRUE(found) << name;
    EXPECT_EQ(m.decimal, ".") << name;
    EXPECT_EQ(m.group, ",") << name;
    EXPECT_EQ(Format(1234567.891, "#,##0.00", m), "1,234,567.89") << name;
  }
}

TEST(LocaleMarks, AnUnknownLocaleFallsBackToTheCMarks) {
  bool found = true;
  const NumberMarks m = numberMarksOf("xx_NOWHERE.UTF-8", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(m.decimal, ".");
  EXPECT_EQ(m.group, ",");
}

// A locale with a decimal comma and a space between digit groups, made by
// tools/setup.sh; skipped where the machine does not have it.
TEST(LocaleMarks, DecimalCommaAndSpaceGrouping) {
  bool found = false;
  const NumberMarks fr = numberMarksOf("fr_FR.UTF-8", &found);
  if (!found) GTEST_SKIP() << "locale fr_FR.UTF-8 is not on this machine (tools/setup.sh makes it)";
  EXPECT_EQ(fr.decimal, ",");
  EXPECT_EQ(fr.group, kNarrowSpace);
  const std::string s = kNarrowSpace;
  EXPECT_EQ(Format(1234567.891, "#,##0.00", fr), "1" + s + "234" + s + "567,89");
  EXPECT_EQ(Format(608.456, "###0.00", fr), "608,46");
  EXPECT_EQ(Format(-0.5, "0.0", fr), "-0,5");
}

TEST(LocaleMarks, HungarianLocale) {
  bool found = false;
  const NumberMarks hu = numberMarksOf("hu_HU.UTF-8", &found);
  if (!found) GTEST_SKIP() << "locale hu_HU.UTF-8 is not on this machine (tools/setup.sh makes it)";
  EXPECT_EQ(hu.decimal, ",");
  EXPECT_EQ(Format(0.3, "##0.###", hu), "0,3");
  EXPECT_EQ(Format(1460.82, "####0.00", hu), "1460,82");
  EXPECT_EQ(readTypedNumber("0,15", hu), 0.15);
}

struct GroupCase {
  const char* grouping;
  double v;
  const char* expect;
};

// LC_NUMERIC's grouping sizes: the last repeats, CHAR_MAX or none stops.
TEST(LocaleMarks, GroupingSizes) {
  const GroupCase cases[] = {
      {"\3", 1234567, "1,234,567"},        {"\3\2", 12345678, "1,23,45,678"},
      {"\3\177", 12345678, "12345,678"},   {"", 12345678, "12345678"},
      {"\3", 999, "999"},                  {"\4", 123456789, "1,2345,6789"},
  };
  for (const GroupCase& c : cases) {
    const NumberMarks m{".", ",", c.grouping};
    EXPECT_EQ(Format(c.v, "#,##0", m), c.expect) << c.v;
  }
}

struct ReadCase {
  const char* text;
  std::optional<double> expect;
};

TEST(LocaleMarks, ReadingATypedNumber) {
  const NumberMarks comma{",", ".", "\3"};
  const ReadCase cases[] = {
      {"0,3", 0.3},    {"0.3", 0.3},    {" 1,5 ", 1.5},      {"-2,25", -2.25},
      {"+4", 4.0},     {",5", 0.5},     {"1e2", 100.0},      {"1,5E-1", 0.15},
      {"", std::nullopt},   {"abc", std::nullopt}, {"1,5,0", std::nullopt},
      {"1,5x", std::nullopt}, {"1e", std::nullopt},  {",", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(readTypedNumber(c.text, comma), c.expect) << c.text;
}

// The point and the comma read alike under any locale, except where the
// locale puts that mark between digit groups and the text is shaped like a
// grouped number: then it is refused rather than read a thousand times too
// small. Never a leading part of the text.
TEST(LocaleMarks, PointAndCommaReadAlikeUnlessTheyCouldGroupDigits) {
  const NumberMarks c{};                      // "." decimal, "," groups
  const NumberMarks de{",", ".", "\3"};       // "," decimal, "." groups
  const NumberMarks hu{",", kNarrowSpace, "\3"};
  const struct {
    const char* text;
    std::optional<double> inC, inDe, inHu;
  } cases[] = {
      {"609,32", 609.32, 609.32, 609.32},
      {"609.32", 609.32, 609.32, 609.32},
      {"0,7184", 0.7184, 0.7184, 0.7184},
      {"1460,8", 1460.8, 1460.8, 1460.8},
      {"0,718", 0.718, 0.718, 0.718},  // a leading 0 is no digit group
      {"1,460", std::nullopt, 1.46, 1.46},
      {"1.460", 1.46, std::nullopt, 1.46},
      {"-12,345", std::nullopt, -12.345, -12.345},
      {"1,460e0", 1.46, 1.46, 1.46},
      {"1,460.5", std::nullopt, std::nullopt, std::nullopt},
      {"609", 609.0, 609.0, 609.0},
      {"609,", 609.0, 609.0, 609.0},
      {"609,32 keV", std::nullopt, std::nullopt, std::nullopt},
      {"1 460,8", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(readTypedNumber(k.text, c), k.inC) << k.text;
    EXPECT_EQ(readTypedNumber(k.text, de), k.inDe) << k.text;
    EXPECT_EQ(readTypedNumber(k.text, hu), k.inHu) << k.text;
  }
}

TEST(LocaleMarks, ARefusedNumberNamesWhatWasAsked) {
  EXPECT_EQ(typedNumberRefusal("  ", "aa"), "nincs megadva érték (aa)");
  EXPECT_EQ(typedNumberRefusal("12x", "energia"), "nem szám: \"12x\" (energia)");
}

TEST(LocaleMarks, GeneralFormatWithTheDecimalMark) {
  const NumberMarks comma{",", ".", "\3"};
  EXPECT_EQ(generalFormat(0.15, comma), "0,15");
  EXPECT_EQ(generalFormat(0.01f, comma), "0,01");
  EXPECT_EQ(generalFormat(15.0, comma), "15");
  EXPECT_EQ(generalFormat(0.15, NumberMarks{}), "0.15");
}

// The session's marks reach the windows' read-outs; a new session has the C marks.
TEST(LocaleMarks, TheSessionsMarksShowInTheReadouts) {
  Session s;
  s.channelCount = 4096;
  s.aa = 0.5;
  s.bb = 0.02;
  form1::Picture1_MouseMove(s, 0, 2000.4, 0);
  EXPECT_EQ(s.form1.caption("Label4"), "1000.02");
  s.numberMarks = NumberMarks{",", ".", "\3"};
  form1::Picture1_MouseMove(s, 0, 2000.4, 0);
  EXPECT_EQ(s.form1.caption("Label4"), "1000,02");
  s.reset();  // start-up again: the marks are an input of the run and stay
  EXPECT_EQ(s.numberMarks.decimal, ",");
}

}  // namespace
}  // namespace spk
