// Reading spectrum files: the three formats, the reader's effect on the
// session, and what a broken file leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/fit/drivers.h"
#include "core/io/spectrum_import.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "core/text/fields.h"
#include "core/text/number_scan.h"
#include "core/text/rounding.h"
#include "support/fake_ui.h"

namespace fs = std::filesystem;
using spk::ParsedSpectrum;
using spk::Session;
using spk::test::FakeUi;

namespace {

const std::string kImport = std::string(SPEKTRUM_TEST_DATA) + "/import/";

// The fixtures' counts follow this rule, so the tests need no copy of them.
int fixtureCount(int ch) { return (ch * 7919) % 1000; }

std::string amptek(const std::vector<std::string>& values, const std::string& eol = "\n") {
  std::string s = "<<PMCA SPECTRUM>>" + eol + "TAG - live_data_rev0" + eol + "<<DATA>>" + eol;
  for (const auto& v : values) s += v + eol;
  return s + "<<END>>" + eol;
}

std::vector<std::string> numbered(int n, int (*f)(int) = fixtureCount) {
  std::vector<std::string> v;
  for (int ch = 1; ch <= n; ++ch) v.push_back(std::to_string(f(ch)));
  return v;
}

std::string countList(int n, const std::string& extra = {}) {
  std::string s = std::to_string(n) + "\r\n";
  for (int ch = 1; ch <= n; ++ch) s += std::to_string(fixtureCount(ch)) + "\r\n";
  return s + extra;
}

// ---------------------------------------------------------------- parsing

struct ParseCase {
  const char* name;
  std::string data;
  const char* type;
  bool ok;
  std::int32_t channelCount;       // when ok
  std::vector<std::int32_t> head;  // first counts, when ok
  const char* why;                 // part of the reason, when it fails
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesTheCountsOrTheReason) {
  const ParseCase& c = GetParam();
  const auto o = spk::parseSpectrum(c.data, c.type);
  EXPECT_FALSE(o.unknownType);
  ASSERT_EQ(o.ok, c.ok) << o.why;
  if (c.ok) {
    EXPECT_EQ(o.spectrum.channelCount, c.channelCount);
    ASSERT_GE(o.spectrum.counts.size(), c.head.size());
    for (std::size_t i = 0; i < c.head.size(); ++i)
      EXPECT_EQ(o.spectrum.counts[i], c.head[i]) << "channel " << i + 1;
    EXPECT_TRUE(o.why.empty());
  } else {
    EXPECT_NE(o.why.find(c.why), std::string::npos) << o.why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ParseTable,
    ::testing::Values(
        ParseCase{"AmptekLf", amptek({"5", "0", "17"}), "mca", true, 4, {5, 0, 17}, ""},
        ParseCase{"AmptekCrlf", amptek({"5", "0", "17"}, "\r\n"), "mca", true, 4, {5, 0, 17}, ""},
        // The Amptek format is known by its first line, whatever type was chosen.
        ParseCase{"AmptekChosenAsSpm", amptek({"9", "8"}), "spm", true, 3, {9, 8}, ""},
        ParseCase{"AmptekChosenAsXds", amptek({"9", "8"}), "xds", true, 3, {9, 8}, ""},
        // Fields, not lines: a comma splits, quotes go, blank lines are no fields.
        ParseCase{"AmptekFieldConvention",
                  amptek({"1,2", "\"3\"", "", "  4  ", "5\t"}),
                  "mca",
                  true,
                  6,
                  {1, 2, 3, 4, 5},
                  ""},
        // Counts are rounded to whole numbers, halves to the even neighbour.
        ParseCase{"AmptekRounding",
                  amptek({"2.5", "3.5", "7.4", "-1", "1e2"}),
                  "mca",
                  true,
                  6,
                  {2, 4, 7, -1, 100},
                  ""},
        ParseCase{"AmptekLongNumber",
                  amptek({"2147483647", "0000000000012"}),
                  "mca",
                  true,
                  3,
                  {2147483647, 12},
                  ""},
        // A spectrum with no counts at all is no spectrum.
        ParseCase{"AmptekNoValues", amptek({}), "mca", false, 0, {}, "nincs beütésszám"},
        ParseCase{"AmptekHeaderHighBytes",
                  "<<PMCA SPECTRUM>>\nBoard Temp: 30\xb0"
                  "C\n<<DATA>>\n1\n<<END>>\n",
                  "mca",
                  true,
                  2,
                  {1},
                  ""},
        ParseCase{"AmptekSectionsAfterEnd",
                  amptek({"1", "2"}) + "<<DP5 CONFIGURATION>>\nabc\n<<END>>\n",
                  "mca",
                  true,
                  3,
                  {1, 2},
                  ""},
        ParseCase{"AmptekEndWithBlanks",
                  "<<PMCA SPECTRUM>>\n<<DATA>>\n7\n<<END>>   \r\n",
                  "mca",
                  true,
                  2,
                  {7},
                  ""},
        ParseCase{"AmptekByteOrderMark", "\xEF\xBB\xBF" + amptek({"3"}), "mca", true, 2, {3}, ""},
        ParseCase{"AmptekNoEolAtEnd",
                  "<<PMCA SPECTRUM>>\n<<DATA>>\n7\n8\n<<END>>",
                  "mca",
                  true,
                  3,
                  {7, 8},
                  ""},
        ParseCase{"SpmOneALine", "3\r\n10\r\n20\r\n30\r\n", "spm", true, 3, {10, 20, 30}, ""},
        // A number field ends at a blank, so several counts may share a line.
        ParseCase{"SpmBlanksSeparate", "4\n10 20\n30,40\n", "spm", true, 4, {10, 20, 30, 40}, ""},
        ParseCase{"SpmExtraValuesIgnored", "2\n1\n2\n3\n", "spm", true, 2, {1, 2}, ""},
        ParseCase{"SpmZeroChannels", "0\n", "spm", true, 0, {}, ""},
        ParseCase{"XdsCountsAndScale",
                  "3\n4\n5\n6\n1.5\n0.01\nkeV\nminta\n",
                  "xds",
                  true,
                  3,
                  {4, 5, 6},
                  ""},
        ParseCase{"XdsWithoutClosingTexts", "2\n4\n5\n1.5\n0.01\n", "xds", true, 2, {4, 5}, ""},
        // Faults: each names what is wrong and, where it helps, the line.
        ParseCase{
            "NoDataLine", "<<PMCA SPECTRUM>>\nTAG - x\n1\n2\n", "mca", false, 0, {}, "<<DATA>>"},
        ParseCase{
            "NoEndLine", "<<PMCA SPECTRUM>>\n<<DATA>>\n1\n2\n", "mca", false, 0, {}, "<<END>>"},
        ParseCase{"CountNotANumber",
                  amptek({"1", "2", "12x"}),
                  "mca",
                  false,
                  0,
                  {},
                  "6. sor: a beütésszám nem szám: 12x"},
        ParseCase{"EmptyCountField",
                  amptek({"1,,2"}),
                  "mca",
                  false,
                  0,
                  {},
                  "4. sor: a beütésszám nem szám"},
        ParseCase{"CountTooBig",
                  amptek({"99999999999"}),
                  "mca",
                  false,
                  0,
                  {},
                  "4. sor: a beütésszám túl nagy: 99999999999"},
        ParseCase{"SpmCountTooBig",
                  "1\n1e10\n",
                  "spm",
                  false,
                  0,
                  {},
                  "2. sor: a beütésszám túl nagy: 1e10"},
        ParseCase{"SpmCountNotANumber",
                  "3\n1\nabc\n3\n",
                  "spm",
                  false,
                  0,
                  {},
                  "3. sor: a beütésszám nem szám: abc"},
        ParseCase{"SpmNNotANumber",
                  "abc\n1\n",
                  "spm",
                  false,
                  0,
                  {},
                  "1. sor: a csatornaszám nem szám: abc"},
        ParseCase{"SpmNNegative", "-5\n1\n", "spm", false, 0, {}, "negatív csatornaszám"},
        ParseCase{"SpmNOverStore", "30001\n1\n", "spm", false, 0, {}, "túl sok csatorna"},
        ParseCase{"SpmFewerValues",
                  "5\n1\n2\n",
                  "spm",
                  false,
                  0,
                  {},
                  "túl kevés adat: 2 beütésszám a megadott 5 helyett"},
        ParseCase{"SpmEmptyFile", "", "spm", false, 0, {}, "a fájl üres"},
        ParseCase{"XdsNoScale", "2\n4\n5\n", "xds", false, 0, {}, "energiaskála"},
        ParseCase{
            "XdsScaleNotANumber", "2\n4\n5\nkeV\n0.01\n", "xds", false, 0, {}, "energiaskála"},
        ParseCase{"XdsScaleOverflows", "2\n4\n5\n1e999\n0.01\n", "xds", false, 0, {}, "nem véges"},
        ParseCase{"XdsStepOverflows", "2\n4\n5\n1\n-1e400\n", "xds", false, 0, {}, "nem véges"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Parse, XdsGivesBothScaleNumbers) {
  const auto o = spk::parseSpectrum("2\n4\n5\n1.5\n0.01\nkeV\nminta\n", "xds");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.spectrum.format, ParsedSpectrum::Format::Xds);
  EXPECT_DOUBLE_EQ(o.spectrum.xdsA, 1.5);
  EXPECT_DOUBLE_EQ(o.spectrum.xdsB, 0.01);
}

TEST(Parse, UnknownTypeWhenNotAmptekAndNotACountList) {
  for (const char* type : {"mca", "", "ana", "SPM"}) {
    const auto o = spk::parseSpectrum("1024\n1\n2\n", type);
    EXPECT_FALSE(o.ok) << type;
    EXPECT_TRUE(o.unknownType) << type;
  }
}

TEST(Parse, StoreLimitIsThirtyThousandValues) {
  const auto full = spk::parseSpectrum(amptek(numbered(spk::kMaxChannel)), "mca");
  ASSERT_TRUE(full.ok) << full.why;
  EXPECT_EQ(full.spectrum.counts.size(), static_cast<std::size_t>(spk::kMaxChannel));
  EXPECT_EQ(full.spectrum.counts.back(), fixtureCount(spk::kMaxChannel));
  // A full store has no channel after the last value to count.
  EXPECT_EQ(full.spectrum.channelCount, spk::kMaxChannel);

  const auto over = spk::parseSpectrum(amptek(numbered(spk::kMaxChannel + 1)), "mca");
  EXPECT_FALSE(over.ok);
  // The value that does not fit stands on line 3 + 30001 of the file.
  EXPECT_NE(over.why.find("30004. sor: túl sok csatorna"), std::string::npos) << over.why;

  auto spm = spk::parseSpectrum(countList(spk::kMaxChannel), "spm");
  EXPECT_TRUE(spm.ok) << spm.why;
}

// The counts of an Amptek text read field by field with the general field
// reader: the yardstick for the reader's fast path. False when a field is not
// a whole number.
::testing::AssertionResult countsAsTheFieldReaderReadsThem(const std::string& data,
                                                           std::vector<std::int32_t>& want) {
  spk::FieldReader fr(data);
  fr.readText();
  while (fr.readLine().rfind("<<DATA>>", 0) != 0) {
  }
  for (std::string t = fr.readText(); t != "<<END>>"; t = fr.readText()) {
    std::size_t used = 0;
    const auto v = spk::scanLeadingNumber(t, used, false);
    if (!v || used != t.size()) return ::testing::AssertionFailure() << "field " << t;
    want.push_back(spk::toInt32(*v));
  }
  return ::testing::AssertionSuccess();
}

// The fast path for plain lines must read exactly what the general field
// reader reads. The yardstick here uses nothing but the field reader.
TEST(Parse, PlainLinesAndUnusualLinesReadAlike) {
  const std::vector<std::string> lines = {
      "12",     "  13", "14  ", "\t15\t", "16,17",     "\"18\"",     "19.5",   "20.5", "+21", "-22",
      "000023", "1e1",  "",     "   ",    "123456789", "1234567890", "24 ,25", "26\r", "27"};
  std::string body;
  for (int rep = 0; rep < 5; ++rep)
    for (const auto& l : lines) body += l + (rep % 2 ? "\r\n" : "\n");
  const std::string data = "<<PMCA SPECTRUM>>\n<<DATA>>\n" + body + "<<END>>\n";

  std::vector<std::int32_t> want;
  ASSERT_TRUE(countsAsTheFieldReaderReadsThem(data, want));

  const auto o = spk::parseSpectrum(data, "mca");
  ASSERT_TRUE(o.ok) << o.why;
  EXPECT_EQ(o.spectrum.counts, want);
  EXPECT_EQ(o.spectrum.channelCount, static_cast<std::int32_t>(want.size()) + 1);
}

// The same on long runs of lines of every kind, so the plain-line loop meets
// unusual lines at every position, near the end of the data included.
TEST(Parse, RandomLinesReadAsTheFieldReaderReadsThem) {
  const std::vector<std::string> odd = {
      "  7", "8  ", "\t9",           "1,2",       "\"3\"",      "4.5",      "5.5", "+6",
      "-7",  "1e3", "0000000000042", "123456789", "1234567890", "12345678", "",    "  "};
  std::mt19937 rng(20240611);
  for (int round = 0; round < 40; ++round) {
    std::string body;
    const int lines = 1 + static_cast<int>(rng() % 300);
    for (int i = 0; i < lines; ++i) {
      std::string l;
      if (rng() % 4 == 0) {
        l = odd[rng() % odd.size()];
      } else {
        const int digits = 1 + static_cast<int>(rng() % 9);
        for (int j = 0; j < digits; ++j) l += static_cast<char>('0' + rng() % 10);
      }
      const unsigned eol = rng() % 8;
      body += l + (eol == 0 ? "\r" : eol < 4 ? "\r\n" : "\n");
    }
    const std::string data =
        "<<PMCA SPECTRUM>>\n<<DATA>>\n" + body + "<<END>>" + (round % 2 ? "\n" : "");

    std::vector<std::int32_t> want;
    ASSERT_TRUE(countsAsTheFieldReaderReadsThem(data, want));
    const auto o = spk::parseSpectrum(data, "mca");
    ASSERT_TRUE(o.ok) << o.why;
    ASSERT_EQ(o.spectrum.counts, want) << "round " << round;

    // The same counts as a count list.
    const std::string list = std::to_string(want.size()) + "\n" + body;
    const auto l = spk::parseSpectrum(list, "spm");
    ASSERT_TRUE(l.ok) << l.why;
    ASSERT_EQ(l.spectrum.counts, want) << "round " << round;
  }
}

TEST(ReadWholeFile, ReadsEveryByteAndSaysWhyItCannot) {
  std::string out, why;
  ASSERT_TRUE(spk::readWholeFile(kImport + "small_1024_crlf.mca", out, &why));
  std::ifstream f(kImport + "small_1024_crlf.mca", std::ios::binary);
  const std::string expect((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(out, expect);

  EXPECT_FALSE(spk::readWholeFile(kImport + "nincs_ilyen.mca", out, &why));
  EXPECT_EQ(why, "nincs ilyen fájl");
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(spk::readWholeFile(kImport, out, &why));
  EXPECT_EQ(why, "ez egy mappa, nem fájl");
}

// ---------------------------------------------------------------- reader

class Reader : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a '/': it would make a folder inside
    // the folder, and only the inner one would be removed.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = fs::temp_directory_path() / ("spk_import_" + std::to_string(::getpid()) + "_" + name);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return name;
  }
  // What the file chooser does: type, folder, then the name.
  void choose(const std::string& folder, const std::string& name, const std::string& type) {
    s.fileType = type;
    spk::form1::setText1(s, folder);
    spk::form1::setText2(s, name);
  }
  void chooseTemp(const std::string& name, const std::string& type) {
    choose(dir.string() + "/", name, type);
  }

  // Everything a failed read must leave as it was.
  struct Snapshot {
    std::vector<std::int32_t> counts;
    std::int32_t channelCount;
    std::int16_t channelCountShort;
    std::string fileType;
    double aa, bb, cc, xmin, xmax;
    float widthSlope, widthConst, gainFactor;
    int spectrumLoaded;
    std::string label9;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snap() {
    return {s.spectrumCounts,
            s.channelCount,
            s.channelCountShort,
            s.fileType,
            s.aa,
            s.bb,
            s.cc,
            s.xmin,
            s.xmax,
            s.widthSlope,
            s.widthConst,
            s.gainFactor,
            s.spectrumLoaded,
            s.form1["Label9"].caption};
  }

  fs::path dir;
  FakeUi ui;
  Session s{&ui};
};

TEST_F(Reader, Amptek1024ValuesGiveChannelCount1025) {
  s.spectrumCounts[1025] = 4242;  // not written by a 1024-value file, but emptied
  choose(kImport, "small_1024.mca", "mca");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.channelCount, 1025);
  EXPECT_EQ(s.channelCountShort, 1025);
  EXPECT_EQ(s.fileType, "mca");
  for (int ch = 1; ch <= 1024; ++ch) ASSERT_EQ(s.spectrumCounts[ch], fixtureCount(ch)) << ch;
  EXPECT_EQ(s.spectrumCounts[1025], 0);
  EXPECT_EQ(s.xmin, 0);
  EXPECT_EQ(s.xmax, 1025);
  EXPECT_EQ(s.form1.caption("Label9"), "1025");
  EXPECT_EQ(s.spectrumLoaded, 1);
  // Drawn over the whole range: zero line plus a segment per channel step.
  EXPECT_EQ(s.picture1.ops().size(), 1u + 1025u);
  EXPECT_NE(std::find(s.changedWindows.begin(), s.changedWindows.end(), "Form1"), s.changedWindows.end());
}

TEST_F(Reader, CrlfAndHighBytesReadAsLf) {
  choose(kImport, "small_1024_crlf.mca", "mca");
  EXPECT_TRUE(ui.messages.empty()) << ui.texts().front();
  EXPECT_EQ(s.channelCount, 1025);
  for (int ch = 1; ch <= 1024; ++ch) ASSERT_EQ(s.spectrumCounts[ch], fixtureCount(ch)) << ch;
}

TEST_F(Reader, GainFactorFromTheFirstAmptekFileOnly) {
  chooseTemp(write("a4096.mca", amptek(numbered(4096))), "mca");
  EXPECT_EQ(s.gainFactor, static_cast<float>(4097 * 0.91 / 4096));
  EXPECT_NEAR(s.gainFactor, 0.91022, 1e-5);
  const float first = s.gainFactor;
  choose(kImport, "small_1024.mca", "mca");
  EXPECT_EQ(s.channelCount, 1025);
  EXPECT_EQ(s.gainFactor, first);
}

TEST_F(Reader, SpmGainFactorOnlyAboveSevenAndAHalfThousand) {
  struct Case {
    int n;
    float before, after;
  } cases[] = {{8192, 1.0f, 1.6f}, {7500, 1.0f, 1.0f}, {7501, 1.0f, 1.6f}, {8192, 0.5f, 0.5f}};
  for (const auto& c : cases) {
    Session t(&ui);
    t.gainFactor = c.before;
    t.fileType = "spm";
    const std::string name = write("n" + std::to_string(c.n) + ".spm", countList(c.n));
    spk::form1::setText1(t, dir.string() + "/");
    spk::form1::setText2(t, name);
    EXPECT_EQ(t.channelCount, c.n);
    EXPECT_EQ(t.channelCountShort, c.n);
    EXPECT_EQ(t.gainFactor, c.after) << c.n << " from " << c.before;
    EXPECT_EQ(t.spectrumCounts[c.n], fixtureCount(c.n));
    EXPECT_EQ(t.fileType, "spm");
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Reader, XdsBringsItsEnergyScale) {
  s.gainFactor = 1.6f;
  s.cc = 3e-7;
  choose(kImport, "small.xds", "xds");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.channelCount, 16);
  EXPECT_EQ(s.fileType, "xds");
  EXPECT_EQ(s.gainFactor, 1.0f);
  EXPECT_DOUBLE_EQ(s.aa, 0.01);
  EXPECT_DOUBLE_EQ(s.bb, 1.5 - 0.01);
  EXPECT_NEAR(s.bb, 1.49, 1e-12);
  EXPECT_DOUBLE_EQ(s.cc, 3e-7);
  EXPECT_EQ(s.widthSlope, 0.0f);
  EXPECT_EQ(s.widthConst, 0.15f);
  for (int ch = 1; ch <= 16; ++ch) EXPECT_EQ(s.spectrumCounts[ch], fixtureCount(ch));
}

TEST_F(Reader, ShorterFileLeavesNoCountOfTheLongerOneAbove) {
  chooseTemp(write("big.mca", amptek(numbered(4096, [](int ch) { return ch + 100000; }))), "mca");
  choose(kImport, "small_1024.mca", "mca");
  EXPECT_EQ(s.channelCount, 1025);
  EXPECT_EQ(s.xmax, 1025);
  EXPECT_EQ(s.spectrumCounts[1024], fixtureCount(1024));
  for (int ch = 1025; ch <= spk::kMaxChannel; ++ch) ASSERT_EQ(s.spectrumCounts[ch], 0) << ch;
}

// A peak at the end of a short spectrum fits to the same net area whether a
// longer spectrum was read before or not: the sums past the end see nothing.
TEST_F(Reader, FitAtTheEndDoesNotDependOnTheSpectrumBefore) {
  std::string peak = "2048\n";
  for (int ch = 1; ch <= 2048; ++ch)
    peak += std::to_string(20 + static_cast<int>(4000 * std::exp(-0.5 * std::pow((ch - 2042.0) / 3, 2)))) + "\n";
  const std::string name = write("end_peak.spm", peak);
  std::string big = "4096\n";
  for (int ch = 1; ch <= 4096; ++ch) big += "900\n";
  write("big.spm", big);

  const auto netAreaAtTheEnd = [&](Session& t) {
    t.fileType = "spm";
    spk::form1::setText1(t, dir.string() + "/");
    spk::form1::setText2(t, name);
    spk::FitWindowRecord& rec = t.fitWindows[1];
    rec.lo = 2030;
    rec.hi = 2048;
    rec.fitMode = 2;  // start values from the half-maximum walk
    rec.name = "end";
    t.windowIndex = 0;
    t.windowCount = 1;
    spk::fitgauss(t, 0);
    EXPECT_TRUE(t.lastFit.fitted);
    return rec.netArea;
  };
  Session fresh(&ui);
  const float expected = netAreaAtTheEnd(fresh);
  chooseTemp("big.spm", "spm");
  ASSERT_EQ(s.channelCount, 4096);
  EXPECT_EQ(netAreaAtTheEnd(s), expected);
  EXPECT_GT(expected, 0.0f);
}

TEST_F(Reader, NotAmptekChosenAsMcaRedrawsThePreviousSpectrum) {
  choose(kImport, "small_1024.mca", "mca");
  s.xmin = 100;
  s.xmax = 200;
  s.spectrumLoaded = 0;
  const auto counts = s.spectrumCounts;
  const auto before = s.picture1.revision();
  choose(kImport, "not_amptek.mca", "mca");
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"nem ismert fajltípus"});
  EXPECT_EQ(ui.messages.front().buttons, spk::Buttons::Ok);
  EXPECT_TRUE(ui.messages.front().title.empty());
  EXPECT_EQ(s.spectrumCounts, counts);
  EXPECT_EQ(s.channelCount, 1025);
  EXPECT_EQ(s.xmin, 0);
  EXPECT_EQ(s.xmax, 1025);
  EXPECT_EQ(s.spectrumLoaded, 1);
  EXPECT_GT(s.picture1.revision(), before);
  EXPECT_EQ(s.picture1.ops().size(), 1u + 1025u);
}

struct BadFile {
  const char* file;
  const char* type;
  const char* why;
};

class BadInput : public Reader, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadInput, KeepsEverythingAndNamesFileAndFault) {
  choose(kImport, "small_1024.mca", "mca");
  s.xmin = 100;
  s.xmax = 300;
  const Snapshot before = snap();
  ui.messages.clear();
  const BadFile& b = GetParam();
  s.fileType = b.type;
  spk::form1::setText2(s, b.file);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "hibás spektrumfájl: " + kImport + b.file + ": " + b.why);
  EXPECT_EQ(ui.messages[0].buttons, spk::Buttons::Ok);
  s.fileType = "mca";  // the chooser's choice, not the reader's
  EXPECT_TRUE(snap() == before);
  // The old spectrum is on show again, over the range it had.
  EXPECT_EQ(s.picture1.ops().size(), 1u + 200u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(BadFile{"no_data.mca", "mca", "hiányzik a <<DATA>> sor"},
                      BadFile{"no_end.mca", "mca", "hiányzik a <<END>> sor"},
                      BadFile{"bad_count.mca", "mca", "28. sor: a beütésszám nem szám: 12x"},
                      BadFile{"bad_n.spm", "spm", "1. sor: a csatornaszám nem szám: abc"},
                      BadFile{"negative_n.spm", "spm", "1. sor: negatív csatornaszám: -5"},
                      BadFile{"short.spm", "spm",
                              "túl kevés adat: 60 beütésszám a megadott 100 helyett"}),
    [](const auto& info) {
      std::string n = info.param.file;
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

// What the reader refuses before anything is committed: special files
// (refused at once, a FIFO without a writer must not block), scales and
// count sections that give no usable spectrum.
struct RefusedCase {
  const char* name;
  const char* type;
  std::string content;  // empty: made by `make` instead
  void (*make)(const fs::path&);
  const char* message;  // after "<prefix>PATH: "
  bool readable;        // the file opened: "hibás spektrumfájl", else "nem olvasható"
};

class Refused : public Reader, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, KeepsEverythingAndNamesFileAndReason) {
  choose(kImport, "small_1024.mca", "mca");
  const Snapshot before = snap();
  ui.messages.clear();
  const RefusedCase& c = GetParam();
  const fs::path file = dir / "input";
  if (c.make)
    c.make(file);
  else
    write("input", c.content);
  s.fileType = c.type;
  choose(dir.string() + "/", "input", c.type);
  s.fileType = "mca";
  EXPECT_EQ(ui.texts(), std::vector<std::string>{
                            std::string(c.readable ? "hibás spektrumfájl: " : "a spektrumfájl nem olvasható: ") +
                            file.string() + ": " + c.message});
  EXPECT_TRUE(snap() == before);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Refused,
    ::testing::Values(
        RefusedCase{"Fifo", "mca", "", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                    "nem közönséges fájl", false},
        RefusedCase{"FifoAsSpm", "spm", "", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                    "nem közönséges fájl", false},
        RefusedCase{"LinkToADevice", "spm", "",
                    [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "nem közönséges fájl",
                    false},
        RefusedCase{"Folder", "mca", "", [](const fs::path& p) { fs::create_directory(p); },
                    "ez egy mappa, nem fájl", false},
        RefusedCase{"XdsInfiniteScale", "xds", "3\n1\n2\n3\n1e999\n0.01\nkeV\nx\n", nullptr,
                    "az energiaskála nem véges szám (két szám a beütésszámok után)", true},
        RefusedCase{"AmptekNoCounts", "mca", "<<PMCA SPECTRUM>>\n<<DATA>>\n<<END>>\n", nullptr,
                    "nincs beütésszám a <<DATA>> és a <<END>> között", true},
        // Far more than any spectrum needs: refused by its size, before it is read.
        RefusedCase{"Oversized", "spm", "",
                    [](const fs::path& p) {
                      std::ofstream(p) << "3\n1\n2\n3\n";
                      fs::resize_file(p, spk::kMaxSpectrumFileBytes + 1);
                    },
                    "a fájl túl nagy (egy spektrumfájl legfeljebb 16 MB)", false},
        // A byte that cannot be seen is written out in the message.
        RefusedCase{"NulInACount", "mca", std::string("<<PMCA SPECTRUM>>\n<<DATA>>\n1\n6\0\n<<END>>\n", 40),
                    nullptr, "4. sor: a beütésszám nem szám: 6\\x00", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reader, MissingFileKeepsEverything) {
  choose(kImport, "small_1024.mca", "mca");
  const Snapshot before = snap();
  ui.messages.clear();
  spk::form1::setText2(s, "nincs_ilyen.mca");
  EXPECT_EQ(ui.texts(), std::vector<std::string>{"a spektrumfájl nem olvasható: " + kImport +
                                                 "nincs_ilyen.mca: nincs ilyen fájl"});
  EXPECT_TRUE(snap() == before);
}

// A read that fails puts the names of the spectrum on show back into the
// boxes, whatever the reason; before any spectrum was read the name box is
// emptied and the folder stays as typed.
TEST_F(Reader, FailedReadPutsBackTheNamesOfTheSpectrumShown) {
  struct Case {
    const char* what;
    std::string folder;
    const char* name;
  };
  const Case cases[] = {{"missing", dir.string() + "/", "nincs_ilyen.mca"},
                        {"damaged", kImport, "no_end.mca"},
                        {"not amptek", kImport, "not_amptek.mca"}};
  for (const Case& c : cases) {
    s.reset();
    choose(c.folder, c.name, "mca");
    EXPECT_EQ(s.form1.caption("Text1"), c.folder) << c.what;
    EXPECT_EQ(s.form1.caption("Text2"), "") << c.what;

    choose(kImport, "small_1024.mca", "mca");
    ASSERT_EQ(s.channelCount, 1025);
    ui.messages.clear();
    choose(c.folder, c.name, "mca");
    EXPECT_EQ(ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(s.form1.caption("Text1"), kImport) << c.what;
    EXPECT_EQ(s.form1.caption("Text2"), "small_1024.mca") << c.what;
    EXPECT_EQ(s.channelCount, 1025) << c.what;
  }
}

TEST_F(Reader, BrokenFirstFileLeavesTheStartState) {
  s.fileType = "mca";
  const Snapshot before = snap();
  choose(kImport, "no_end.mca", "mca");
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(snap() == before);
  EXPECT_EQ(s.spectrumLoaded, 0);
  EXPECT_EQ(s.gainFactor, 1.0f);
}

TEST_F(Reader, OnlyAChangeOfText2Reads) {
  const std::string name = write("a.spm", "3\n1\n2\n3\n");
  chooseTemp(name, "spm");
  EXPECT_EQ(s.spectrumCounts[1], 1);
  write("a.spm", "3\n7\n8\n9\n");
  spk::form1::setText2(s, name);  // same text: no read
  EXPECT_EQ(s.spectrumCounts[1], 1);
  spk::form1::setText1(s, kImport);  // a new folder alone does not read
  EXPECT_EQ(s.spectrumCounts[1], 1);
  EXPECT_EQ(s.form1.caption("Text1"), kImport);
  spk::form1::setText1(s, dir.string() + "/");
  spk::form1::setText2(s, write("other.spm", "2\n4\n5\n"));
  ASSERT_EQ(s.spectrumCounts[1], 4);
  spk::form1::setText2(s, name);  // a change again: read
  EXPECT_EQ(s.spectrumCounts[1], 7);
  EXPECT_EQ(s.form1.caption("Text2"), name);
}

TEST_F(Reader, AdatbeoSaysWhetherItRead) {
  s.fileType = "mca";
  spk::form1::setText1(s, kImport);
  s.form1["Text2"].caption = "small_1024.mca";
  EXPECT_TRUE(spk::form1::adatbeo(s));
  s.form1["Text2"].caption = "not_amptek.mca";
  EXPECT_FALSE(spk::form1::adatbeo(s));
  s.form1["Text2"].caption = "no_end.mca";
  EXPECT_FALSE(spk::form1::adatbeo(s));
}

TEST_F(Reader, AmptekXrfSetsOnlyTheNominalCalibration) {
  s.aa = 0.7;
  s.bb = 12;
  s.cc = 1e-6;
  s.widthSlope = 0.002f;
  s.gainFactor = 0.5f;
  const auto drawn = s.picture1.revision();
  spk::form1::nfsc_Click(s);
  EXPECT_DOUBLE_EQ(s.aa, 0.02);
  EXPECT_EQ(s.bb, 0);
  EXPECT_EQ(s.cc, 0);
  EXPECT_EQ(s.widthSlope, 0.002f);
  EXPECT_EQ(s.gainFactor, 0.5f);
  EXPECT_EQ(s.picture1.revision(), drawn);  // nothing redrawn
}

TEST_F(Reader, ComparisonFileItemDoesNothing) {
  choose(kImport, "small_1024.mca", "mca");
  const Snapshot before = snap();
  const auto msgs = ui.messages.size();
  spk::form1::ohfilebe_Click(s);
  EXPECT_TRUE(snap() == before);
  EXPECT_EQ(ui.messages.size(), msgs);
}

TEST(ClearFitResults, EmptiesTheStoredRecordsButSigmaInKeV) {
  Session s;
  for (int k = 1; k <= 3; ++k)
    for (int e = 0; e <= 10; ++e) s.fitResults[k][e] = static_cast<float>(10 * k + e);
  s.resultCount = 2;
  spk::clearFitResults(s);
  EXPECT_EQ(s.resultCount, 0);
  for (int k = 1; k <= 2; ++k) {
    for (int e : {1, 2, 3, 5, 6, 7, 8, 9}) EXPECT_EQ(s.fitResults[k][e], 0.0f) << k << "," << e;
    for (int e : {0, 4, 10})
      EXPECT_EQ(s.fitResults[k][e], static_cast<float>(10 * k + e)) << k << "," << e;
  }
  for (int e = 0; e <= 10; ++e) EXPECT_EQ(s.fitResults[3][e], static_cast<float>(30 + e));
}

// The bundled example: the natural lines stand in the search windows of the
// known-line calibrations once those are scaled by the gain of the first read.
TEST(Example, NaturalLinesInTheirCalibrationWindows) {
  const std::string folder = std::string(SPEKTRUM_TEST_DATA) + "/../../examples/";
  if (!fs::exists(folder + "example.mca")) GTEST_SKIP() << "no example";
  FakeUi ui;
  Session s(&ui);
  s.fileType = "mca";
  spk::form1::setText1(s, folder);
  spk::form1::setText2(s, "example.mca");
  ASSERT_TRUE(ui.messages.empty());
  ASSERT_EQ(s.channelCount, 4097);
  ASSERT_EQ(s.gainFactor, static_cast<float>(4097 * 0.91 / 4096));
  // The generator's scale: E = 27.9 keV + 0.72 keV per channel.
  const struct {
    double energy;
    int lo, hi;
  } windows[] = {{351.9, 450, 510},
                 {609.3, 830, 950},
                 {609.3, 820, 950},
                 {1460.8, 2050, 2250},
                 {2614.5, 3600, 3990}};
  for (const auto& w : windows) {
    const int lo = static_cast<int>(spk::Int(s.gainFactor * w.lo));
    const int hi = static_cast<int>(spk::Int(s.gainFactor * w.hi));
    const auto first = s.spectrumCounts.begin();
    const long top = std::max_element(first + lo, first + hi + 1) - first;
    EXPECT_NEAR(top, (w.energy - 27.9) / 0.72, 1.5) << w.energy << " keV in " << lo << ".." << hi;
  }
}

// ---------------------------------------------------------------- real files

struct RealFile {
  const char* name;
  const char* type;
  std::int32_t channelCount;
  double gainFactor;
  long long sum;
  int peakChannel;  // channel of the largest count
};

// Test listings name the file instead of dumping the bytes of the record.
void PrintTo(const RealFile& r, std::ostream* os) { *os << r.name; }

class RealSpectra : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealSpectra, ChannelCountSumAndPeakAsListed) {
  const RealFile& r = GetParam();
  const std::string folder = std::string(SPEKTRUM_SHARED_DATA) + "/";
  if (!fs::exists(folder + r.name)) GTEST_SKIP() << "no shared data";
  FakeUi ui;
  Session s(&ui);
  s.fileType = r.type;
  spk::form1::setText1(s, folder);
  spk::form1::setText2(s, r.name);
  ASSERT_TRUE(ui.messages.empty()) << ui.texts().front();
  EXPECT_EQ(s.channelCount, r.channelCount);
  EXPECT_NEAR(s.gainFactor, r.gainFactor, 1e-6);
  const int values = r.type == std::string("mca") ? r.channelCount - 1 : r.channelCount;
  const auto first = s.spectrumCounts.begin() + 1;
  EXPECT_EQ(std::accumulate(first, first + values, 0LL), r.sum);
  EXPECT_EQ(std::max_element(first, first + values) - s.spectrumCounts.begin(), r.peakChannel);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, RealSpectra,
    ::testing::Values(
        RealFile{"padre_minix_au.mca", "mca", 2049, 2049 * 0.91 / 4096, 65028866, 204},
        RealFile{"padre_tube_be_unfilt.mca", "mca", 2049, 2049 * 0.91 / 4096, 1058972, 908},
        RealFile{"padre_tube_al_filt.mca", "mca", 2049, 2049 * 0.91 / 4096, 1935168, 17},
        RealFile{"grapa_xrf_cigs.mca", "mca", 1025, 1025 * 0.91 / 4096, 708772, 361},
        RealFile{"mendocino_kelp_hpge.spm", "spm", 8192, 1.6, 2279915, 3861},
        RealFile{"hmb_beach_hpge.spm", "spm", 4096, 1.0, 683658, 334},
        RealFile{"nievenheim_nai.spm", "spm", 1024, 1.0, 764745, 30}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

}  // namespace
