// Number conversions, Val, the field reader, the number patterns, the
// general number format and zoned lines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/text/fields.h"
#include "core/text/format.h"
#include "core/text/rounding.h"
#include "core/text/val.h"
#include "core/text/zoned.h"

namespace spk {
namespace {

// ---------------------------------------------------------------- rounding

TEST(Rounding, IntIsFloor) {
  EXPECT_EQ(Int(2.7), 2);
  EXPECT_EQ(Int(-0.4), -1);
  EXPECT_EQ(Int(-3.0), -3);
  EXPECT_EQ(Int(0.4), 0);
}

struct IntCase {
  double v;
  int expect16;
  long long expect32;
};

class ToIntTest : public ::testing::TestWithParam<IntCase> {};
TEST_P(ToIntTest, RoundsHalfToEvenAndSaturates) {
  const auto c = GetParam();
  EXPECT_EQ(toInt16(c.v), c.expect16) << c.v;
  EXPECT_EQ(toInt32(c.v), c.expect32) << c.v;
}
INSTANTIATE_TEST_SUITE_P(
    Table, ToIntTest,
    ::testing::Values(IntCase{0.5, 0, 0}, IntCase{1.5, 2, 2}, IntCase{2.5, 2, 2},
                      IntCase{-2.5, -2, -2}, IntCase{-3.5, -4, -4}, IntCase{2.4999, 2, 2},
                      IntCase{608.6, 609, 609}, IntCase{40000, 32767, 40000},
                      IntCase{-40000, -32768, -40000}, IntCase{1e12, 32767, 2147483647},
                      IntCase{-1e12, -32768, -2147483648LL},
                      IntCase{std::numeric_limits<double>::infinity(), 32767, 2147483647},
                      IntCase{std::nan(""), 0, 0}));

// ---------------------------------------------------------------- Val

struct ValCase {
  const char* text;
  double expect;
};
class ValTest : public ::testing::TestWithParam<ValCase> {};
TEST_P(ValTest, LeadingNumber) {
  const auto c = GetParam();
  EXPECT_DOUBLE_EQ(Val(c.text), c.expect) << '"' << c.text << '"';
}
INSTANTIATE_TEST_SUITE_P(
    Table, ValTest,
    ::testing::Values(ValCase{"", 0}, ValCase{"abc", 0}, ValCase{"  12.5", 12.5}, ValCase{"0,5", 0},
                      ValCase{"1460.8 keV", 1460.8}, ValCase{"-3", -3}, ValCase{"+4.25", 4.25},
                      ValCase{".5", 0.5}, ValCase{"5.", 5}, ValCase{"1e3", 1000},
                      ValCase{"2.5E-2", 0.025}, ValCase{"1D2", 100}, ValCase{"1e", 1},
                      ValCase{"1 000", 1000}, ValCase{"- 7", -7}, ValCase{"1.2.3", 1.2},
                      ValCase{"12abc", 12}, ValCase{".", 0}, ValCase{"-", 0},
                      ValCase{"\xc3\xa1"
                              "5",
                              0}));

// ---------------------------------------------------------------- FieldReader

TEST(FieldReader, CommasLinesQuotesAndBlanks) {
  FieldReader r("  vonal, 3 ,\"a, b\" ,1460.8\r\nnext line,x\n\n   tail");
  EXPECT_EQ(r.lineNumber(), 1);
  EXPECT_EQ(r.readText(), "vonal");
  EXPECT_EQ(r.readNumber(), 3.0);
  EXPECT_EQ(r.readText(), "a, b");
  EXPECT_EQ(r.readNumber(), 1460.8);
  EXPECT_EQ(r.lineNumber(), 2);
  EXPECT_EQ(r.readText(), "next line");
  EXPECT_EQ(r.readText(), "x");
  EXPECT_FALSE(r.atEnd());
  EXPECT_EQ(r.readText(), "tail");
  EXPECT_EQ(r.lineNumber(), 4);
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(r.readText(), "");
  EXPECT_FALSE(r.readNumber().has_value());
}

TEST(FieldReader, NumbersEndAtABlank) {
  FieldReader r("1 2,3  4\n5e2 -0.25");
  EXPECT_EQ(r.readNumber(), 1.0);
  EXPECT_EQ(r.readNumber(), 2.0);
  EXPECT_EQ(r.readNumber(), 3.0);
  EXPECT_EQ(r.readNumber(), 4.0);
  EXPECT_EQ(r.readNumber(), 500.0);
  EXPECT_EQ(r.readNumber(), -0.25);
  EXPECT_TRUE(r.atEnd());
}

TEST(FieldReader, FieldWithoutNumberIsConsumedAndReported) {
  FieldReader r("ter,12\nabc 7");
  EXPECT_FALSE(r.readNumber().has_value());  // "ter"
  EXPECT_EQ(r.readNumber(), 12.0);
  EXPECT_FALSE(r.readNumber().has_value());  // "abc"
  EXPECT_EQ(r.readNumber(), 7.0);
  // A quoted number is read from inside its quotes.
  FieldReader q("\"42\",x");
  EXPECT_EQ(q.readNumber(), 42.0);
  EXPECT_EQ(q.readText(), "x");
}

TEST(FieldReader, EmptyFieldBetweenCommas) {
  FieldReader r("a,,b");
  EXPECT_EQ(r.readText(), "a");
  EXPECT_EQ(r.readText(), "");
  EXPECT_EQ(r.readText(), "b");
}

TEST(FieldReader, ReadLineKeepsCommasAndAcceptsBothLineEnds) {
  FieldReader r("<<PMCA SPECTRUM>>\r\nTAG - live, data\nlast");
  EXPECT_EQ(r.readLine(), "<<PMCA SPECTRUM>>");
  EXPECT_EQ(r.readLine(), "TAG - live, data");
  EXPECT_EQ(r.lineNumber(), 3);
  EXPECT_EQ(r.readLine(), "last");
  EXPECT_TRUE(r.atEnd());
  EXPECT_EQ(r.readLine(), "");
}

// The line of a position is counted on from the previous question; jumps
// back and forth must give what a count from the start gives, with LF, CR LF
// and lone CR line ends, and positions between the CR and LF of a pair.
TEST(FieldReader, LineNumbersAfterJumpsInEveryDirection) {
  const std::string text = "a\r\nb\rc\n\r\n\rd\r\n\ne\r";
  auto direct = [&text](std::size_t pos) {
    int lines = 1;
    for (std::size_t i = 0; i < pos; ++i)
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= pos || text[i + 1] != '\n'))) ++lines;
    return lines;
  };
  const std::size_t order[] = {0, 3, 2, 17, 1, 9, 8, 16, 4, 5, 13, 12, 6, 15, 7, 14, 10, 11, 0, 17};
  FieldReader r(text);
  for (std::size_t pos : order) {
    r.seek(pos);
    EXPECT_EQ(r.lineNumber(), direct(pos)) << "at " << pos;
    EXPECT_EQ(r.lineNumber(), direct(pos)) << "again at " << pos;
  }
}

TEST(FieldReader, HighBytesAndUnclosedQuoteAreHarmless) {
  FieldReader r("\xe1rv\xedzt\xfbr\xf5,\"open quote, to end\nnext");
  EXPECT_EQ(r.readText(), "\xe1rv\xedzt\xfbr\xf5");
  EXPECT_EQ(r.readText(), "open quote, to end");
  EXPECT_EQ(r.readText(), "next");
}

// ---------------------------------------------------------------- Format

struct FormatCase {
  double v;
  const char* pattern;
  const char* expect;
};
class FormatTest : public ::testing::TestWithParam<FormatCase> {};
TEST_P(FormatTest, Pattern) {
  const auto c = GetParam();
  EXPECT_EQ(Format(c.v, c.pattern, NumberMarks{}), c.expect) << c.v << " with " << c.pattern;
}
INSTANTIATE_TEST_SUITE_P(
    Table, FormatTest,
    ::testing::Values(
        FormatCase{0, "#####0", "0"}, FormatCase{499, "#####0", "499"},
        FormatCase{1234567, "#####0", "1234567"}, FormatCase{2.5, "######0", "3"},
        FormatCase{-2.5, "######0", "-3"}, FormatCase{512, "######0", "512"},
        FormatCase{0.4, "######0", "0"}, FormatCase{1, "###0.00", "1.00"},
        FormatCase{608.456, "###0.00", "608.46"}, FormatCase{1.005, "###0.00", "1.01"},
        FormatCase{-0.001, "###0.00", "-0.00"}, FormatCase{5, "###0,00", "005"},
        FormatCase{48, "###0,00", "048"}, FormatCase{1234, "###0,00", "1,234"},
        FormatCase{30000, "###0,00", "30,000"}, FormatCase{1234567, "###0,00", "1,234,567"},
        FormatCase{0, "###0,00", "000"}, FormatCase{1234.56, "########00.0", "1234.6"},
        FormatCase{3, "########00.0", "03.0"}, FormatCase{12.345, "########0.00", "12.35"},
        FormatCase{0, "########0.00", "0.00"}, FormatCase{1.23456, "###0.000", "1.235"},
        FormatCase{-0.0004, "###0.000", "-0.000"}, FormatCase{0.50897, "#.###", ".509"},
        FormatCase{2, "#.###", "2."}, FormatCase{-137.5, "#.###", "-137.5"},
        FormatCase{0.001, "#e+###", "1e-3"}, FormatCase{-0.00123, "#e+###", "-1e-3"},
        FormatCase{25000, "#e+###", "3e+4"}, FormatCase{9.6, "#e+###", "1e+1"},
        FormatCase{0.5, "##0.00%", "50.00%"}, FormatCase{0.01, "  ##0.00%", "  1.00%"},
        FormatCase{400, "0.000", "400.000"}, FormatCase{16, "0.000", "16.000"},
        FormatCase{0.0004, "0.000", "0.000"}, FormatCase{1460.8, "####0.0", "1460.8"},
        FormatCase{351.93, "####0.0", "351.9"}, FormatCase{12.3, "###0.00  ", "12.30  "},
        FormatCase{1000, "######0  ", "1000  "}, FormatCase{12345.678, "0.00E+00", "1.23E+04"},
        FormatCase{-1e307, "0%", "-Inf"}, FormatCase{1e307, "##0.00%", "Inf"}));

TEST(Format, MarksFollowThePattern) {
  const NumberMarks de{",", ".", "\3"};
  EXPECT_EQ(Format(608.456, "###0.00", de), "608,46");
  EXPECT_EQ(Format(1234, "###0,00", de), "1.234");
  // Without marks: those of the C locale.
  EXPECT_EQ(Format(1234.5, "#,##0.0"), "1,234.5");
}

TEST(Format, NonFiniteValuesDoNotCrash) {
  EXPECT_EQ(Format(std::nan(""), "###0.00"), "NaN");
  EXPECT_EQ(Format(-std::numeric_limits<double>::infinity(), "###0.00"), "-Inf");
  EXPECT_EQ(Format(1e300, "0").size(), 301u);
}

// ---------------------------------------------------------------- generalFormat

struct GeneralCase {
  double v;
  const char* expect;
};
class GeneralTest : public ::testing::TestWithParam<GeneralCase> {};
TEST_P(GeneralTest, ShortestForm) {
  const auto c = GetParam();
  EXPECT_EQ(generalFormat(c.v), c.expect);
  // What is shown reads back to the same value.
  if (std::string(c.expect).find('E') == std::string::npos) {
    EXPECT_EQ(Val(generalFormat(c.v)), c.v);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Table, GeneralTest,
    ::testing::Values(GeneralCase{512, "512"}, GeneralCase{0.5, "0.5"}, GeneralCase{-1.25, "-1.25"},
                      GeneralCase{1460.8, "1460.8"}, GeneralCase{0, "0"}, GeneralCase{-0.0, "0"},
                      GeneralCase{0.1, "0.1"}, GeneralCase{1e20, "1E+20"},
                      GeneralCase{1.5e-7, "1.5E-07"}, GeneralCase{0.00015, "0.00015"},
                      GeneralCase{123456789012, "123456789012"}));

TEST(GeneralFormat, FloatUsesItsOwnShortestForm) {
  EXPECT_EQ(generalFormat(0.1f), "0.1");
  EXPECT_EQ(generalFormat(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(generalFormat(1234.5677f), "1234.5677");
}

TEST(GeneralFormat, WholeNumbersInPlainDigits) {
  const std::int16_t channel = 700;
  EXPECT_EQ(generalFormat(channel), "700");
  EXPECT_EQ(generalFormat(-12), "-12");
  EXPECT_EQ(generalFormat(std::size_t{42}), "42");
}

// ---------------------------------------------------------------- ZonedLine

TEST(ZonedLine, NumbersHaveASignPlaceAndATrailingBlank) {
  ZonedLine z;
  z.number(2).text("Ter(").number(-1.5);
  EXPECT_EQ(z.str(), " 2 Ter(-1.5 ");
  EXPECT_EQ(z.finish(), " 2 Ter(-1.5 \n");
}

TEST(ZonedLine, ZonesStartAtColumnsOf14kPlus1) {
  ZonedLine z;
  z.zone();
  EXPECT_EQ(z.str().size(), 14u);  // empty line: continue at column 15
  ZonedLine y;
  y.number(1).zone().number(661.66f).text("keV").zone().number(1234.5f).number(35.25f);
  // " 1 " ends at column 3, so 11 blanks lead to column 15; " 661.66 keV"
  // fills columns 15..25, so 3 blanks lead to column 29.
  EXPECT_EQ(y.str(),
            " 1 " + std::string(11, ' ') + " 661.66 keV" + std::string(3, ' ') + " 1234.5  35.25 ");
  // Exactly at a zone start the next zone is taken.
  ZonedLine x;
  x.text(std::string(14, 'a')).zone();
  EXPECT_EQ(x.str().size(), 28u);
}

TEST(ZonedLine, ColumnsCountLettersNotBytes) {
  ZonedLine z;
  z.text("időpont: ").zone().text("x");
  // "időpont: " is 9 letters (10 bytes): 5 blanks to column 15.
  EXPECT_EQ(z.str(), "időpont:      x");
}

}  // namespace
}  // namespace spk
