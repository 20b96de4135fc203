// The other detectors' formats: SPE, CHN, N42, IEC 61455 and CSV. Each reader
// on small files made here, the damaged files each must refuse with its
// reason, the file's own calibration, and the sample spectra of the shared
// data folder (skipped when that folder is absent).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/chooser.h"
#include "core/io/file_calibration.h"
#include "core/io/format_text.h"
#include "core/io/spectrum_import.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/files.h"

namespace fs = std::filesystem;
using spk::ParsedSpectrum;
using spk::Session;
using spk::test::FakeUi;
using Format = spk::ParsedSpectrum::Format;

namespace {

using spk::test::slurp;

const std::string kFormats = std::string(SPEKTRUM_FORMATS_DATA) + "/";

// ---------------------------------------------------------------- makers

std::string spe(const std::string& range, const std::vector<int>& counts,
                const std::string& cal = "$MCA_CAL:\r\n3\r\n1.0E+000 5.0E-001 1.0E-003 keV\r\n") {
  std::string s = "$SPEC_ID:\r\ntest\r\n$DATE_MEA:\r\n10/11/2013 10:30:10\r\n$MEAS_TIM:\r\n100 120\r\n";
  s += "$DATA:\r\n" + range + "\r\n";
  for (int c : counts) s += "       " + std::to_string(c) + "\r\n";
  return s + "$ROI:\r\n0\r\n" + cal;
}

void put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  put16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
void putFloat(std::string& b, std::size_t at, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  put32(b, at, bits);
}

// A CHN file of these counts with a -102 trailer of energy coefficients.
std::string chn(const std::vector<std::int32_t>& counts, float c0, float c1, float c2) {
  std::string b(32 + 4 * counts.size() + 512, '\0');
  put16(b, 0, 0xFFFF);
  put16(b, 2, 1);
  put16(b, 4, 1);
  std::memcpy(&b[6], "10", 2);
  put32(b, 8, 6000);   // real 120 s in 20 ms ticks
  put32(b, 12, 5000);  // live 100 s
  std::memcpy(&b[16], "11Oct131", 8);
  std::memcpy(&b[24], "1030", 4);
  put16(b, 28, 0);
  put16(b, 30, static_cast<std::uint16_t>(counts.size()));
  for (std::size_t k = 0; k < counts.size(); ++k) put32(b, 32 + 4 * k, static_cast<std::uint32_t>(counts[k]));
  const std::size_t t = 32 + 4 * counts.size();
  put16(b, t, static_cast<std::uint16_t>(-102));
  putFloat(b, t + 4, c0);
  putFloat(b, t + 8, c1);
  putFloat(b, t + 12, c2);
  return b;
}

std::string n42(const std::string& channelData, const std::string& extra = "") {
  return "<?xml version=\"1.0\"?>\r\n<RadInstrumentData xmlns=\"http://physics.nist.gov/N42/2011/N42\">\r\n"
         "<RadDetectorInformation id=\"G\"><RadDetectorCategoryCode>Gamma</RadDetectorCategoryCode>"
         "</RadDetectorInformation>\r\n"
         "<RadDetectorInformation id=\"N\"><RadDetectorCategoryCode>Neutron</RadDetectorCategoryCode>"
         "</RadDetectorInformation>\r\n"
         "<EnergyCalibration id=\"E\"><CoefficientValues>1 0.5 0.001 0</CoefficientValues>"
         "</EnergyCalibration>\r\n"
         "<RadMeasurement id=\"M1\"><StartDateTime>2013-10-11T10:30:10</StartDateTime>"
         "<RealTimeDuration>PT2M</RealTimeDuration>"
         "<Spectrum id=\"S1\" radDetectorInformationReference=\"N\"><ChannelData>9 9</ChannelData></Spectrum>"
         "<Spectrum id=\"S2\" radDetectorInformationReference=\"G\" energyCalibrationReference=\"E\">"
         "<LiveTimeDuration>PT100.000S</LiveTimeDuration>" +
         channelData + "</Spectrum></RadMeasurement>" + extra + "</RadInstrumentData>\r\n";
}

std::string iecRecord(const std::string& body) {
  std::string r = "A004" + body;
  return r + "\r\n";
}

// An IEC 61455 file: the header records, then 5 counts per data record.
std::string iec(const std::vector<int>& counts, int channels, const std::string& poly,
                const std::string& pairs = "") {
  std::string s = iecRecord("NUCICA   HPGE   0   0     0");
  s += iecRecord("      100.00      120.00  " + std::to_string(channels));
  s += iecRecord("10/11/13 10:30:10 10/10/13 09:00:00");
  s += iecRecord(poly);
  s += iecRecord(" 1.00000000E-01 2.00000000E-02 3.00000000E-03 4.00000000E-04");
  for (int r = 6; r <= 10; ++r) s += iecRecord("");
  s += iecRecord(pairs);
  for (int r = 12; r <= 58; ++r) s += iecRecord("");
  for (std::size_t k = 0; k < counts.size(); k += 5) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%6zu", k);
    std::string line = buf;
    for (std::size_t j = k; j < k + 5; ++j) {
      std::snprintf(buf, sizeof buf, "%10d", j < counts.size() ? counts[j] : 0);
      line += buf;
    }
    s += iecRecord(line);
  }
  return s;
}

// The file calibration offered for a parse, with its reason when refused.
std::optional<spk::FileCalibration> offered(const ParsedSpectrum& p, std::string* why = nullptr) {
  std::string w;
  auto c = spk::offeredCalibration(p.energy, p.channelCount, w);
  if (why) *why = w;
  return c;
}

// ---------------------------------------------------------------- good files

struct GoodCase {
  const char* name;
  std::string data;
  const char* file;
  Format format;
  std::vector<std::int32_t> counts;
  double live, real;  // NaN when the file has none
  const char* start;
  // E = c0 + c1 x + c2 x^2 with x = 0 at the first count; all NaN when none.
  double c0, c1, c2;
};

class GoodFiles : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodFiles, ReadCountsTimesAndCalibration) {
  const GoodCase& g = GetParam();
  const auto o = spk::parseSpectrum(g.data, "mca", g.file);
  ASSERT_TRUE(o.ok) << o.why;
  const ParsedSpectrum& p = o.spectrum;
  EXPECT_EQ(p.format, g.format);
  EXPECT_EQ(p.counts, g.counts);
  EXPECT_EQ(p.channelCount, static_cast<std::int32_t>(g.counts.size()));
  if (std::isnan(g.live)) {
    EXPECT_FALSE(p.liveTime);
  } else {
    ASSERT_TRUE(p.liveTime && p.realTime);
    EXPECT_DOUBLE_EQ(*p.liveTime, g.live);
    EXPECT_DOUBLE_EQ(*p.realTime, g.real);
  }
  EXPECT_EQ(p.startTime, g.start);
  const auto cal = offered(p);
  if (std::isnan(g.c1)) {
    EXPECT_FALSE(cal);
    return;
  }
  ASSERT_TRUE(cal);
  // Program channel c is the file's x = c - 1.
  for (double c : {1.0, 2.0, 3.5, static_cast<double>(g.counts.size())}) {
    const double x = c - 1;
    EXPECT_NEAR(cal->bb + cal->aa * c + cal->cc * c * c, g.c0 + g.c1 * x + g.c2 * x * x, 1e-6)
        << "program channel " << c;
  }
}

const double kNone = NAN;

INSTANTIATE_TEST_SUITE_P(
    Formats, GoodFiles,
    ::testing::Values(
        GoodCase{"Spe", spe("0 4", {5, 0, 17, 3, 2}), "a.spe", Format::Spe, {5, 0, 17, 3, 2}, 100, 120,
                 "2013-10-11T10:30:10", 1, 0.5, 0.001},
        // The calibration numbers channels from the range's first channel.
        GoodCase{"SpeRangeFromTwo", spe("2 4", {7, 8, 9}), "a.spe", Format::Spe, {7, 8, 9}, 100, 120,
                 "2013-10-11T10:30:10", 1 + 1 + 0.004, 0.5 + 0.004, 0.001},
        // Only $ENER_FIT: offset and slope.
        GoodCase{"SpeEnerFit", spe("0 2", {1, 2, 3}, "$ENER_FIT:\r\n0.25 0.75\r\n"), "x.txt",
                 Format::Spe, {1, 2, 3}, 100, 120, "2013-10-11T10:30:10", 0.25, 0.75, 0},
        GoodCase{"SpeNoCalibration", spe("0 1", {4, 4}, ""), "x.spe", Format::Spe, {4, 4}, 100, 120,
                 "2013-10-11T10:30:10", kNone, kNone, kNone},
        GoodCase{"Chn", chn({1, 2, 300000, 4}, 1.0f, 0.5f, 0.001f), "a.chn", Format::Chn,
                 {1, 2, 300000, 4}, 100, 120, "2013-10-11T10:30:10", 1.0, 0.5, static_cast<double>(0.001f)},
        GoodCase{"N42CountedZeroes",
                 n42("<ChannelData compressionCode=\"CountedZeroes\">0 3 5 6 0 1 7 0 2</ChannelData>"),
                 "a.n42", Format::N42, {0, 0, 0, 5, 6, 0, 7, 0, 0}, 100, 120, "2013-10-11T10:30:10", 1,
                 0.5, 0.001},
        GoodCase{"N42Plain", n42("<ChannelData>\r\n 4 0 2\r\n</ChannelData>"), "a.xml", Format::N42,
                 {4, 0, 2}, 100, 120, "2013-10-11T10:30:10", 1, 0.5, 0.001},
        GoodCase{"Iec",
                 iec({10, 20, 30, 40, 50, 60, 70}, 7,
                     "-1.55656000E-02 8.00000000E-01-2.97939000E-08 0.00000000E+00"),
                 "a.iec", Format::Iec61455, {10, 20, 30, 40, 50, 60, 70}, 100, 120,
                 "2013-10-11T10:30:10", -1.55656e-2, 0.8, -2.97939e-8},
        // An all-zero polynomial: the (energy, channel) pairs give the line.
        GoodCase{"IecPoints",
                 iec({1, 2, 3, 4, 5}, 5,
                     " 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00",
                     " 1.000000000E+02 1.000000000E+00 3.000000000E+02 3.000000000E+00"),
                 "a.iec", Format::Iec61455, {1, 2, 3, 4, 5}, 100, 120, "2013-10-11T10:30:10", 0, 100,
                 0},
        GoodCase{"CsvOneColumn", "5\r\n6\r\n7\r\n", "a.csv", Format::Csv, {5, 6, 7}, kNone, kNone, "",
                 kNone, kNone, kNone},
        GoodCase{"CsvChannelsSemicolon", "Channel;Counts\n0;5\n1;6\n2;7\n", "a.csv", Format::Csv,
                 {5, 6, 7}, kNone, kNone, "", kNone, kNone, kNone},
        GoodCase{"CsvChannelsTabNoHeader", "1\t5\n2\t6\n", "a.csv", Format::Csv, {5, 6}, kNone, kNone,
                 "", kNone, kNone, kNone},
        GoodCase{"CsvEnergyHeader", "Energy, Data  \r\n0.500000, 3\r\n1.000000, 4\r\n1.500000, 5\r\n",
                 "a.csv", Format::Csv, {3, 4, 5}, kNone, kNone, "", 0.5, 0.5, 0},
        // Without a header, a first column that is not channel numbers is energy.
        GoodCase{"CsvEnergyNoHeader", "1.0,3\n3.0,4\n7.0,5\n13.0,6\n", "a.csv", Format::Csv,
                 {3, 4, 5, 6}, kNone, kNone, "", 1, 1, 1},
        // The header names the columns in either order.
        GoodCase{"CsvCountsThenEnergy", "Counts,Energy\n3,0.5\n4,1.0\n5,1.5\n", "a.csv", Format::Csv,
                 {3, 4, 5}, kNone, kNone, "", 0.5, 0.5, 0},
        GoodCase{"CsvCountsThenChannel", "Counts;Channel\n7;0\n8;1\n", "a.csv", Format::Csv, {7, 8},
                 kNone, kNone, "", kNone, kNone, kNone},
        // A comment or a CDATA section splits the element's text; all of it is read.
        GoodCase{"N42CommentInChannelData", n42("<ChannelData>1 2 <!-- half way --> 3 4</ChannelData>"),
                 "a.n42", Format::N42, {1, 2, 3, 4}, 100, 120, "2013-10-11T10:30:10", 1, 0.5, 0.001},
        GoodCase{"N42CdataInChannelData", n42("<ChannelData>1 2 <![CDATA[3 4]]> 5</ChannelData>"),
                 "a.n42", Format::N42, {1, 2, 3, 4, 5}, 100, 120, "2013-10-11T10:30:10", 1, 0.5, 0.001},
        // Blanks alone between a comment and a CDATA section still part two counts.
        GoodCase{"N42BlanksBetweenCommentAndCdata",
                 n42("<ChannelData>1 2<!-- -->  <![CDATA[5 4]]></ChannelData>"), "a.n42", Format::N42,
                 {1, 2, 5, 4}, 100, 120, "2013-10-11T10:30:10", 1, 0.5, 0.001},
        // The count line of $MCA_CAL: written with a "%".
        GoodCase{"SpeMcaCalPercentCount", spe("0 2", {1, 2, 3}, "$MCA_CAL:\r\n%2\r\n1.5E+000 2.5E-001\r\n"),
                 "a.spe", Format::Spe, {1, 2, 3}, 100, 120, "2013-10-11T10:30:10", 1.5, 0.25, 0},
        GoodCase{"ChnLargestCount", chn({1, 2147483647, 3}, 1.0f, 0.5f, 0.0f), "a.chn", Format::Chn,
                 {1, 2147483647, 3}, 100, 120, "2013-10-11T10:30:10", 1.0, 0.5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- damaged files

struct BrokenCase {
  const char* name;
  std::string data;
  const char* file;
  const char* why;
};

class BrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFiles, GiveTheFault) {
  const BrokenCase& b = GetParam();
  const auto o = spk::parseSpectrum(b.data, "mca", b.file);
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(o.unknownType);
  EXPECT_NE(o.why.find(b.why), std::string::npos) << o.why;
}

std::string cut(std::string s, std::size_t n) { return s.substr(0, n); }

INSTANTIATE_TEST_SUITE_P(
    Formats, BrokenFiles,
    ::testing::Values(
        BrokenCase{"ChnCutInHeader", cut(chn({1, 2, 3}, 0, 1, 0), 20), "a.chn",
                   "a CHN fejléc csonka: 20 bájt a 32 helyett"},
        BrokenCase{"ChnCutInCounts", cut(chn({1, 2, 3}, 0, 1, 0), 32 + 9), "a.chn",
                   "a beütésszámok csonkák: 3 csatornából csak 2 teljes"},
        BrokenCase{"ChnNotMarked", std::string(40, 'x'), "a.chn", "nem CHN fájl"},
        BrokenCase{"N42NoChannelData", n42(""), "a.n42", "hiányzik a ChannelData elem (S2)"},
        BrokenCase{"N42CountedZeroesRunMissing",
                   n42("<ChannelData compressionCode=\"CountedZeroes\">5 0</ChannelData>"), "a.n42",
                   "az utolsó 0 után hiányzik a nullák száma"},
        BrokenCase{"N42CountedZeroesRunPastTheEnd",
                   n42("<ChannelData compressionCode=\"CountedZeroes\">5 0 40000</ChannelData>"),
                   "a.n42", "túlfutnak a spektrum végén"},
        BrokenCase{"N42TextCount", n42("<ChannelData>1 x 2</ChannelData>"), "a.n42",
                   "a ChannelData beütésszáma nem szám: x"},
        BrokenCase{"N42BadXml", "<RadInstrumentData><Spectrum>", "a.n42", "hibás XML"},
        BrokenCase{"N42OtherXml", "<?xml version=\"1.0\"?><html/>", "a.n42",
                   "nem N42 fájl: a gyökérelem html"},
        BrokenCase{"SpeDataPromisesMore", spe("0 9", {1, 2, 3}), "a.spe",
                   "a $DATA: 10 beütésszámot ígér, de csak 3 következik"},
        BrokenCase{"SpeNoData", "$SPEC_ID:\r\nx\r\n", "a.spe", "hiányzik a $DATA: szakasz"},
        BrokenCase{"SpeTextCount", spe("0 2", {1, 2, 3}).replace(spe("0 2", {1, 2, 3}).find("  2\r"), 3, " 2x"),
                   "a.spe", "a beütésszám nem szám: 2x"},
        BrokenCase{"SpeTooMany", spe("0 40000", {1}), "a.spe", "túl sok csatorna"},
        BrokenCase{"SpeByExtensionOnly", "12\r\n13\r\n", "a.spe", "nem SPE fájl"},
        BrokenCase{"CsvTextCell", "Channel,Counts\n0,5\n1,abc\n", "a.csv",
                   "3. sor: a beütésszám nem szám: abc"},
        BrokenCase{"CsvThreeColumns", "1,2,3\n", "a.csv", "kettőnél több oszlop"},
        BrokenCase{"CsvRaggedRow", "1,2\n3\n", "a.csv", "2. sor: 1 oszlop a várt 2 helyett"},
        BrokenCase{"CsvEmpty", "\r\n", "a.csv", "a CSV fájl üres"},
        BrokenCase{"IecShortHeader", "A004 x\r\nA004 y\r\n", "a.iec", "csonka IEC 61455 fejléc"},
        BrokenCase{"IecFewerCounts", iec({1, 2, 3, 4, 5}, 12, " 0.0"), "a.iec",
                   "a 2. rekord 12 csatornát ígér, de csak 5 beütésszám következik"},
        BrokenCase{"IecForeignLine", iec({1}, 1, "") + "junk\r\n", "a.iec", "nem A004 kezdetű rekord"},
        // Counts past the range would be dropped.
        BrokenCase{"SpeCountsPastTheRange", spe("0 2", {1, 2, 3, 4}), "a.spe",
                   "a $DATA: 3 beütésszámot ígér, de több következik: 4"},
        // Unsigned counts above what the store holds.
        BrokenCase{"ChnCountOfTwoToThe31", chn({1, std::numeric_limits<std::int32_t>::min(), 3}, 0, 1, 0),
                   "a.chn", "2. csatorna: a beütésszám túl nagy: 2147483648"},
        // A number too large is a count, not a header.
        BrokenCase{"CsvFirstRowOverflows", "1e400\n5\n6\n", "a.csv", "1. sor: a beütésszám túl nagy: 1e400"},
        // Whole channel numbers with a gap are not an energy scale.
        BrokenCase{"CsvChannelRowMissing", "0,5\n1,6\n3,7\n", "a.csv",
                   "a csatornaszámok nem egymást követők: 1 után 3"},
        BrokenCase{"CsvOneColumnNamedEnergy", "Energy\n5\n", "a.csv",
                   "1. sor: az egyetlen oszlop fejléce nem beütésszámot jelöl: Energy"},
        BrokenCase{"CsvNoCountColumn", "Channel,Energy\n0,5\n", "a.csv",
                   "egyik oszlop fejléce sem beütésszámot jelöl"},
        // No detector counts below zero, nor measures a negative time.
        BrokenCase{"SpeNegativeCount", spe("0 1", {5, -3}), "a.spe", "negatív beütésszám: -3"},
        BrokenCase{"CsvNegativeCount", "Channel,Counts\n0,5\n1,-1\n", "a.csv", "3. sor: negatív beütésszám: -1"},
        BrokenCase{"N42NegativeCount", n42("<ChannelData>1 -2</ChannelData>"), "a.n42",
                   "negatív beütésszám: -2"},
        BrokenCase{"IecNegativeCount", iec({1, -2}, 2, " 0.0"), "a.iec", "negatív beütésszám: -2"},
        BrokenCase{"SpeNegativeLiveTime",
                   [] {
                     std::string t = spe("0 1", {4, 4});
                     return t.replace(t.find("100 120"), 7, "-100 120");
                   }(),
                   "a.spe", "negatív mérési idő: -100 120"},
        BrokenCase{"IecNegativeLiveTime",
                   [] {
                     std::string t = iec({1, 2}, 2, " 0.0");
                     return t.replace(t.find(" 100.00"), 7, "-100.00");
                   }(),
                   "a.iec", "2. sor: negatív mérési idő a 2. rekordban"},
        // Bytes that cannot be seen are written out, not left to end the message.
        BrokenCase{"CsvNulInACount", std::string("5\n6\0\n", 5), "a.csv", "2. sor: a beütésszám nem szám: 6\\x00"},
        BrokenCase{"CsvInUtf16", std::string("\xFF\xFE" "5\0\r\0\n\0" "6\0", 10), "a.csv",
                   "UTF-16 kódolású szöveg"},
        BrokenCase{"CsvInUtf16WithoutMark", std::string("5\0\r\0\n\0" "6\0\r\0\n\0", 12), "a.csv",
                   "UTF-16 kódolású szöveg"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- calibration

TEST(FileCalibration, RefusedScalesSayWhy) {
  using K = spk::EnergyScale::Kind;
  struct Case {
    spk::EnergyScale scale;
    const char* why;
  };
  const Case cases[] = {
      {{K::Polynomial, {0, 0, 0}, {}}, "minden együtthatója nulla"},
      {{K::Polynomial, {0, -0.5}, {}}, "az energia nem nő a csatornákkal"},
      // Rising at first, falling before the last channel.
      {{K::Polynomial, {0, 1, -0.01}, {}}, "az energia nem nő a csatornákkal"},
      {{K::Polynomial, {0, 1, 0, 1e-9}, {}}, "másodfokúnál magasabb fokú"},
      {{K::Polynomial, {0, NAN}, {}}, "nem véges szám"},
      {{K::Points, {}, {{5, 10}}}, "két különböző csatornájú pontnál kevesebb"},
      {{K::Points, {}, {{5, 10}, {5, 11}}}, "két különböző csatornájú pontnál kevesebb"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(spk::offeredCalibration(c.scale, 1000, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  std::string why = "x";
  EXPECT_FALSE(spk::offeredCalibration({}, 1000, why));
  EXPECT_TRUE(why.empty()) << "no calibration is no fault";
}

TEST(FileCalibration, PointsGiveALineThroughTwoAndLeastSquaresForMore) {
  using K = spk::EnergyScale::Kind;
  std::string why;
  // Two points: exactly through them; x = 10 is program channel 11.
  auto two = spk::offeredCalibration({K::Points, {}, {{10, 20}, {30, 50}}}, 100, why);
  ASSERT_TRUE(two);
  EXPECT_NEAR(two->aa, 1.5, 1e-12);
  EXPECT_NEAR(two->bb + two->aa * 11, 20, 1e-9);
  EXPECT_EQ(two->cc, 0);
  // Four points around a line: the least-squares line.
  auto four = spk::offeredCalibration({K::Points, {}, {{0, 1}, {1, 3.1}, {2, 4.9}, {3, 7}}}, 100, why);
  ASSERT_TRUE(four);
  EXPECT_NEAR(four->aa, 1.98, 1e-9);  // slope of the least-squares line
  EXPECT_NEAR(four->bb + four->aa, 1.03, 1e-9);
}

TEST(FileCalibration, GainPutsTheNominalWindowsOnTheLines) {
  // A 0.378444 keV per channel HPGe spectrum of 8192 channels.
  const spk::FileCalibration cal{0.378444, -0.378444, 0};
  const double g = spk::gainForCalibration(cal, 8192);
  EXPECT_NEAR(g, 0.708 / 0.378444, 1e-9);
  // Each nominal window, scaled, holds its line's channel under this calibration.
  const struct {
    double e, lo, hi;
  } windows[] = {{2614.53, 3600, 3990}, {1460.8, 2050, 2250}, {609.32, 830, 950},
                 {351.9, 450, 510},    {344.28, 450, 500},  {1408, 1950, 2000}};
  for (const auto& w : windows) {
    const double ch = (w.e - cal.bb) / cal.aa;
    EXPECT_GT(ch, std::floor(g * w.lo)) << w.e;
    EXPECT_LT(ch, std::floor(g * w.hi)) << w.e;
  }
}

TEST(IsoText, DurationsAndDates) {
  EXPECT_EQ(spk::fmt::isoDuration("PT595798.000S"), 595798.0);
  EXPECT_EQ(spk::fmt::isoDuration(" P1DT2H3M4.5S "), 86400 + 7200 + 180 + 4.5);
  EXPECT_EQ(spk::fmt::isoDuration("PT2M"), 120.0);
  for (const char* bad : {"", "P", "PT", "595798", "P1Y", "PT5", "PTS", "P1H"})
    EXPECT_FALSE(spk::fmt::isoDuration(bad)) << bad;
  EXPECT_EQ(spk::fmt::isoFromUsDate("10/11/2013", "10:30:10"), "2013-10-11T10:30:10");
  EXPECT_EQ(spk::fmt::isoFromUsDate("09/12/21", "10:54:31"), "2021-09-12T10:54:31");
  EXPECT_EQ(spk::fmt::isoFromUsDate("02/29/2023", "10:00:00"), "");
  EXPECT_EQ(spk::fmt::isoFromUsDate("13/01/2023", "10:00:00"), "");
}

// ---------------------------------------------------------------- through the main window

class FormatReader : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& data) {
    std::ofstream(dir / name, std::ios::binary) << data;
  }
  void read(const std::string& name, const std::string& type = "spe;chn;n42;iec;csv") {
    s.fileType = type;
    spk::form1::setText1(s, dir.string() + "/");
    spk::form1::setText2(s, name);
  }
  spk::test::TempFolder folder{"spk_formats_"};
  const fs::path dir = folder.path();
  FakeUi ui;
  Session s{&ui};
};

TEST_F(FormatReader, SpeIsReadAsACountListWithItsCalibrationOffered) {
  write("a.spe", spe("0 4", {5, 0, 17, 3, 2}));
  s.gainFactor = 0.5f;  // an earlier spectrum's gain does not stand in the way
  read("a.spe", "mca");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.fileType, "spm");
  EXPECT_EQ(s.channelCount, 5);
  EXPECT_EQ(s.spectrumCounts[3], 17);
  EXPECT_EQ(s.fileInfo.format, "spe");
  ASSERT_TRUE(s.fileInfo.fileCalibration);
  EXPECT_NEAR(s.fileInfo.fileCalibration->aa, 0.498, 1e-12);
  EXPECT_NEAR(s.fileInfo.fileCalibration->bb, 0.501, 1e-12);
  EXPECT_NEAR(s.fileInfo.fileCalibration->cc, 0.001, 1e-12);
  EXPECT_EQ(s.fileInfo.liveTime, 100.0);
  EXPECT_EQ(s.fileInfo.realTime, 120.0);
  EXPECT_EQ(s.fileInfo.startTime, "2013-10-11T10:30:10");
  EXPECT_EQ(s.gainFactor, static_cast<float>(spk::gainForCalibration(*s.fileInfo.fileCalibration, 5)));
  // Offered, not applied: the calibration is the one before until the menu item.
  EXPECT_EQ(s.aa, 1);
  EXPECT_EQ(s.bb, 0);
  spk::form1::fajlkal_Click(s);
  EXPECT_DOUBLE_EQ(s.aa, s.fileInfo.fileCalibration->aa);
  EXPECT_DOUBLE_EQ(s.bb, s.fileInfo.fileCalibration->bb);
  EXPECT_DOUBLE_EQ(s.cc, s.fileInfo.fileCalibration->cc);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FormatReader, WithoutACalibrationTheMenuItemSaysSoAndChangesNothing) {
  write("a.csv", "5\n6\n");
  s.aa = 0.3;
  s.bb = 2;
  read("a.csv");
  EXPECT_FALSE(s.fileInfo.fileCalibration);
  spk::form1::fajlkal_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "A beolvasott fájlnak nincs használható energiakalibrációja");
  EXPECT_EQ(s.aa, 0.3);
  EXPECT_EQ(s.bb, 2);
}

TEST_F(FormatReader, WithoutACalibrationTheGainFollowsTheCountListRule) {
  std::string big;
  for (int i = 0; i < 8000; ++i) big += "1\n";
  write("big.csv", big);
  read("big.csv");
  EXPECT_EQ(s.gainFactor, 1.6f);
}

// The gain a file's own calibration gives holds while that spectrum is
// shown; the next file follows its own type's rule from the gain before it.
// It used to stay, so a later count list searched its calibration lines at
// the calibrated file's scale.
TEST_F(FormatReader, AFileCalibrationsGainHoldsOnlyForItsSpectrum) {
  std::string big;
  for (int i = 0; i < 8000; ++i) big += "1\n";
  const std::string amptek = "<<PMCA SPECTRUM>>\r\n<<DATA>>\r\n1\r\n2\r\n<<END>>\r\n";
  struct Case {
    const char* next;
    const char* type;
    std::string data;
    float before;     // the gain before the calibrated file
    float afterNext;  // the rule of the next file's own type
  } cases[] = {
      {"big.csv", "spe;chn;n42;iec;csv", big, 1.0f, 1.6f},
      {"small.csv", "spe;chn;n42;iec;csv", "5\n6\n", 1.0f, 1.0f},
      {"b.mca", "mca", amptek, 1.0f, static_cast<float>(3 * 0.91 / 4096)},
      {"big.csv", "spe;chn;n42;iec;csv", big, 0.91f, 0.91f},
      {"b.mca", "mca", amptek, 0.91f, 0.91f},
  };
  write("a.spe", spe("0 4", {5, 0, 17, 3, 2}));
  for (const Case& c : cases) {
    write(c.next, c.data);
    s.gainFactor = c.before;
    s.form1["Text2"].caption.clear();
    read("a.spe");
    ASSERT_TRUE(s.fileInfo.fileCalibration);
    const float own =
        static_cast<float>(spk::gainForCalibration(*s.fileInfo.fileCalibration, s.channelCount));
    ASSERT_EQ(s.gainFactor, own) << c.next;
    ASSERT_NE(own, c.afterNext);
    read(c.next, c.type);
    EXPECT_EQ(s.gainFactor, c.afterNext) << c.next << " after a gain of " << c.before;
  }
}

// A gain set after the calibrated file was read (a job's "erosit", the
// command line's --gain) is the user's, and the next read keeps it.
TEST_F(FormatReader, AGainSetAfterTheCalibratedFileStays) {
  write("a.spe", spe("0 4", {5, 0, 17, 3, 2}));
  write("small.csv", "5\n6\n");
  read("a.spe");
  s.gainFactor = 0.5f;
  read("small.csv");
  EXPECT_EQ(s.gainFactor, 0.5f);
}

TEST_F(FormatReader, AnUnusableCalibrationIsSaidAndTheSpectrumRead) {
  write("zero.spe", spe("0 1", {4, 4}, "$MCA_CAL:\r\n3\r\n0.000000E+000 0.000000E+000 0.000000E+000\r\n"));
  read("zero.spe");
  EXPECT_EQ(s.channelCount, 2);
  EXPECT_FALSE(s.fileInfo.fileCalibration);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            dir.string() + "/zero.spe: a fájl energiakalibrációja nem használható (minden "
                           "együtthatója nulla), a program nem vette át");
}

TEST_F(FormatReader, N42WithSeveralGammaSpectraSaysWhichWasRead) {
  const std::string second =
      "<RadMeasurement id=\"M2\"><Spectrum id=\"S3\"><ChannelData>1 1</ChannelData></Spectrum>"
      "</RadMeasurement>";
  write("two.n42", n42("<ChannelData>4 5</ChannelData>", second));
  read("two.n42");
  EXPECT_EQ(s.channelCount, 2);
  EXPECT_EQ(s.spectrumCounts[1], 4);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            dir.string() +
                "/two.n42: a fájl 2 gamma-spektrumából az első mérés első gamma-spektruma került "
                "beolvasásra (S2)");
}

TEST_F(FormatReader, N42Of2006) {
  write("old.n42",
        "<?xml version=\"1.0\"?>\n<N42InstrumentData "
        "xmlns=\"http://physics.nist.gov/Divisions/Div846/Gp4/ANSIN4242/2005/ANSIN4242\">"
        "<Measurement><Spectrum Detector=\"gamma\" ID=\"g\"><StartTime>2016-01-15T16:44:20</StartTime>"
        "<RealTime>PT1276.80S</RealTime><LiveTime>PT1200.0S</LiveTime>"
        "<Calibration Type=\"Energy\" EnergyUnits=\"keV\"><Equation Model=\"Polynomial\">"
        "<Coefficients>0 0.37 0</Coefficients></Equation></Calibration>"
        "<ChannelData Compression=\"CountedZeroes\">0 2 8 9</ChannelData></Spectrum>"
        "<Spectrum Detector=\"neutron\"><ChannelData>3</ChannelData></Spectrum>"
        "</Measurement></N42InstrumentData>");
  read("old.n42");
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
  EXPECT_EQ(s.channelCount, 4);
  EXPECT_EQ(s.spectrumCounts[3], 8);
  EXPECT_EQ(s.fileInfo.realTime, 1276.8);
  EXPECT_EQ(s.fileInfo.liveTime, 1200.0);
  EXPECT_EQ(s.fileInfo.startTime, "2016-01-15T16:44:20");
  ASSERT_TRUE(s.fileInfo.fileCalibration);
  EXPECT_NEAR(s.fileInfo.fileCalibration->aa, 0.37, 1e-12);
  EXPECT_NEAR(s.fileInfo.fileCalibration->bb, -0.37, 1e-12);
}

TEST_F(FormatReader, DamagedFilesKeepThePreviousSpectrumAndNameFileAndFault) {
  write("good.spe", spe("0 2", {1, 2, 3}));
  read("good.spe");
  spk::form1::fajlkal_Click(s);
  const auto counts = s.spectrumCounts;
  const auto info = s.fileInfo;
  const double aa = s.aa;
  const float gain = s.gainFactor;
  struct Case {
    const char* name;
    std::string data;
    const char* why;
  };
  const Case cases[] = {
      {"cut.chn", cut(chn({1, 2, 3}, 0, 1, 0), 40), "a beütésszámok csonkák"},
      {"nodata.n42", n42(""), "hiányzik a ChannelData elem"},
      {"short.spe", spe("0 9", {1}), "ígér"},
      {"text.csv", "1\nx\n", "a beütésszám nem szám: x"},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    write(c.name, c.data);
    read(c.name);
    ASSERT_EQ(ui.messages.size(), 1u) << c.name;
    EXPECT_EQ(ui.messages[0].text.rfind("hibás spektrumfájl: " + dir.string() + "/" + c.name + ": ", 0), 0u)
        << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find(c.why), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(s.spectrumCounts, counts);
    EXPECT_EQ(s.channelCount, 3);
    EXPECT_EQ(s.fileInfo.format, info.format);
    EXPECT_EQ(s.fileInfo.fileCalibration->aa, info.fileCalibration->aa);
    EXPECT_EQ(s.aa, aa);
    EXPECT_EQ(s.gainFactor, gain);
  }
}

TEST_F(FormatReader, AmptekCalibrationPointsAreOfferedTheGainRuleStays) {
  write("x.mca",
        "<<PMCA SPECTRUM>>\r\nLIVE_TIME - 8994.994673\r\nREAL_TIME - 9252.206000\r\n"
        "START_TIME - 06/07/2024 12:04:33\r\n<<CALIBRATION>>\r\nLABEL - Energy (eV)\r\n"
        "1 0.000000\r\n322 13950.000000\r\n<<ROI>>\r\n312 330\r\n<<DATA>>\r\n1\r\n2\r\n<<END>>\r\n");
  read("x.mca", "mca");
  EXPECT_EQ(s.fileType, "mca");
  EXPECT_EQ(s.fileInfo.format, "amptek");
  EXPECT_EQ(s.gainFactor, static_cast<float>(3 * 0.91 / 4096));
  EXPECT_EQ(s.fileInfo.liveTime, 8994.994673);
  EXPECT_EQ(s.fileInfo.realTime, 9252.206);
  EXPECT_EQ(s.fileInfo.startTime, "2024-06-07T12:04:33");
  ASSERT_TRUE(s.fileInfo.fileCalibration);
  // eV in the file: 13.95 keV at Amptek channel 322, program channel 323.
  const auto& c = *s.fileInfo.fileCalibration;
  EXPECT_NEAR(c.bb + c.aa * 323, 13.95, 1e-9);
  EXPECT_NEAR(c.bb + c.aa * 2, 0, 1e-9);
}

// What a reader reads but cannot take whole is said after the spectrum is
// shown; the counts are there and the calibration is left as described.
TEST_F(FormatReader, PartsNotTakenAreSaid) {
  struct Case {
    const char* file;
    std::string data;
    std::int32_t channels;
    bool calibrated;  // a calibration is still offered
    const char* note;
  };
  const std::string chnCounts = chn({1, 2, 3}, 0, 1, 0);
  const Case cases[] = {
      {"cal.spe", spe("0 1", {4, 4}, "$MCA_CAL:\r\nx\r\n1 2\r\n"), 2, false,
       "a $MCA_CAL: energiakalibráció nem olvasható (14. sor: az együtthatók száma nem 1 és 10 "
       "közötti egész: x), a program nem vette át"},
      {"calfit.spe", spe("0 1", {4, 4}, "$MCA_CAL:\r\n3\r\n1 2\r\n$ENER_FIT:\r\n0.5 0.25\r\n"), 2, true,
       "a $MCA_CAL: energiakalibráció nem olvasható (15. sor: 3 együttható helyett: 1 2), helyette az "
       "$ENER_FIT: kalibrációja került át"},
      {"cutcal.spe", spe("0 1", {4, 4}, "$MCA_CAL:\r\n3\r\n"), 2, false,
       "a $MCA_CAL: energiakalibráció nem olvasható (13. sor: a szakasz csonka), a program nem vette át"},
      {"cut.chn", cut(chnCounts, 32 + 12 + 8), 3, false,
       "a CHN fájl zárórésze csonka (8 bájt), az energiakalibrációja nem olvasható"},
      {"other.chn",
       [&] {
         std::string t = chnCounts;
         t[32 + 12] = 5;
         t[32 + 13] = 0;
         return t;
       }(),
       3, false,
       "a CHN fájl zárórésze ismeretlen (jele 5 a -101 vagy -102 helyett), az energiakalibrációja nem "
       "olvasható"},
      {"negative.mca", "<<PMCA SPECTRUM>>\r\nLIVE_TIME - -5\r\n<<DATA>>\r\n1\r\n2\r\n<<END>>\r\n", 3, false,
       "negatív LIVE_TIME a fejlécben (-5), a program nem vette át"},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    write(c.file, c.data);
    read(c.file);
    EXPECT_EQ(s.channelCount, c.channels) << c.file;
    EXPECT_EQ(s.fileInfo.fileCalibration.has_value(), c.calibrated) << c.file;
    ASSERT_EQ(ui.messages.size(), 1u) << c.file;
    EXPECT_EQ(ui.messages[0].text, dir.string() + "/" + c.file + ": " + c.note);
  }
  EXPECT_FALSE(s.fileInfo.liveTime);
}

// The unit of an Amptek calibration is the word the label names.
TEST(AmptekHeader, CalibrationUnitIsTheLabelsWord) {
  const struct {
    const char* label;
    double keV;  // energy taken for the file's 1000
  } cases[] = {{"Energy (eV)", 1}, {"eV", 1}, {"Energy (keV)", 1000}, {"KEV", 1000},
               {"MeV", 1e6},       {"Energy [MeV]", 1e6}, {"Level", 1000}, {"Channel", 1000}};
  for (const auto& c : cases) {
    ParsedSpectrum p;
    spk::readAmptekHeader(std::string("<<PMCA SPECTRUM>>\n<<CALIBRATION>>\nLABEL - ") + c.label +
                              "\n0 0\n10 1000\n<<DATA>>\n1\n<<END>>\n",
                          p);
    ASSERT_EQ(p.energy.points.size(), 2u) << c.label;
    EXPECT_DOUBLE_EQ(p.energy.points[1].second, c.keV) << c.label;
  }
}

// A file nested far deeper than any real one is walked without recursion:
// the spectrum at the bottom is found.
TEST(N42, DeepNestingIsReadWithoutRecursion) {
  constexpr int kDepth = 1'000'000;
  std::string data = "<N42InstrumentData><Measurement>";
  data.reserve(8 * kDepth);
  for (int k = 0; k < kDepth; ++k) data += "<a>";
  data += "<Spectrum><ChannelData>7 8 9</ChannelData></Spectrum>";
  for (int k = 0; k < kDepth; ++k) data += "</a>";
  data += "</Measurement></N42InstrumentData>";
  const auto o = spk::parseN42(data);
  ASSERT_TRUE(o.ok) << o.why;
  EXPECT_EQ(o.spectrum.counts, (std::vector<std::int32_t>{7, 8, 9}));
}

TEST(Chooser, TheFourthTypeListsTheOtherFormats) {
  FakeUi ui;
  Session s(&ui);
  const auto items = spk::chooser::comboItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[3], "más formátum (*.spe;*.chn;*.n42;*.iec;*.csv)");
  const fs::path dir = fs::temp_directory_path() / ("spk_formats_chooser_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* n : {"a.SPE", "b.chn", "c.n42", "d.iec", "e.csv", "f.mca", "g.spm"})
    std::ofstream(dir / n) << "x";
  spk::chooser::Dir1_Change(s, dir.string());
  spk::chooser::Combo1_Click(s, 3);
  EXPECT_EQ(s.chooser.pattern, "*.spe;*.chn;*.n42;*.iec;*.csv");
  EXPECT_EQ(s.dialog.caption("Combo1"), items[3]);
  EXPECT_EQ(spk::chooser::listFiles(s),
            (std::vector<std::string>{"a.SPE", "b.chn", "c.n42", "d.iec", "e.csv"}));
  // OK on such a file reads it like any spectrum.
  std::ofstream(dir / "e.csv") << "4\n5\n";
  spk::chooser::File1_Select(s, "e.csv");
  spk::chooser::OKButton_Click(s);
  EXPECT_EQ(s.channelCount, 2);
  EXPECT_EQ(s.spectrumCounts[2], 5);
  EXPECT_TRUE(s.form1["enerfit"].enabled);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- the sample spectra

struct Sample {
  const char* file;
  Format format;
  std::size_t channels;
  long long sum;
  std::size_t peakIndex;  // 0-based index of the largest count
  std::int32_t peak;
  double live, real;
  const char* start;
};

class Samples : public ::testing::TestWithParam<Sample> {};

TEST_P(Samples, CountsTimesAndPeakAsListed) {
  const Sample& m = GetParam();
  if (!fs::exists(kFormats + m.file)) GTEST_SKIP() << "no sample spectra";
  const auto o = spk::parseSpectrum(slurp(kFormats + m.file), "mca", m.file);
  ASSERT_TRUE(o.ok) << o.why;
  const auto& c = o.spectrum.counts;
  EXPECT_EQ(o.spectrum.format, m.format);
  ASSERT_EQ(c.size(), m.channels);
  EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0LL), m.sum);
  const auto top = std::max_element(c.begin(), c.end());
  EXPECT_EQ(static_cast<std::size_t>(top - c.begin()), m.peakIndex);
  EXPECT_EQ(*top, m.peak);
  if (std::isnan(m.live)) {
    EXPECT_FALSE(o.spectrum.liveTime);
  } else {
    EXPECT_EQ(o.spectrum.liveTime, m.live);
    EXPECT_EQ(o.spectrum.realTime, m.real);
  }
  EXPECT_EQ(o.spectrum.startTime, m.start);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, Samples,
    ::testing::Values(
        Sample{"mendocino_kelp.spe", Format::Spe, 8192, 2279915, 3860, 33492, 595642, 595798, "2013-10-11T10:30:10"},
        Sample{"mendocino_kelp.chn", Format::Chn, 8192, 2279915, 3860, 33492, 595642, 595798, "2013-10-11T10:30:10"},
        Sample{"mendocino_kelp.n42", Format::N42, 8192, 2279915, 3860, 33492, 595642, 595798, "2013-10-11T10:30:10"},
        Sample{"mendocino_kelp.csv", Format::Csv, 8192, 2279915, 3860, 33492, NAN, NAN, ""},
        Sample{"cave_pottery.spe", Format::Spe, 16384, 304706, 667, 2423, 16543, 16557, "2017-04-25T12:54:27"},
        Sample{"cave_pottery.chn", Format::Chn, 16384, 304706, 667, 2423, 16543, 16557, "2017-04-25T12:54:27"},
        Sample{"digibase_nai_badcal.spe", Format::Spe, 1024, 892301, 17, 21957, 296, 300, "2018-02-09T10:03:36"},
        Sample{"iec_hpge_dummy.iec", Format::Iec61455, 2048, 74305419, 1466, 1499345, 3564, 3600, "2021-09-12T10:54:31"}),
    [](const auto& info) {
      std::string n = info.param.file;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

TEST(SharedSamples, OneMeasurementInEveryFormatReadsAlike) {
  const std::vector<std::string> kelp = {"mendocino_kelp.spe", "mendocino_kelp.chn", "mendocino_kelp.n42",
                                         "mendocino_kelp.csv"};
  const std::vector<std::string> pottery = {"cave_pottery.spe", "cave_pottery.chn"};
  for (const auto* group : {&kelp, &pottery}) {
    if (!fs::exists(kFormats + group->front())) GTEST_SKIP() << "no sample spectra";
    const auto first = spk::parseSpectrum(slurp(kFormats + group->front()), "mca", group->front());
    ASSERT_TRUE(first.ok);
    const auto firstCal = offered(first.spectrum);
    ASSERT_TRUE(firstCal);
    for (const std::string& f : *group) {
      const auto o = spk::parseSpectrum(slurp(kFormats + f), "mca", f);
      ASSERT_TRUE(o.ok) << f << ": " << o.why;
      EXPECT_EQ(o.spectrum.counts, first.spectrum.counts) << f;
      if (o.spectrum.liveTime) {
        EXPECT_EQ(o.spectrum.liveTime, first.spectrum.liveTime) << f;
        EXPECT_EQ(o.spectrum.realTime, first.spectrum.realTime) << f;
      }
      const auto cal = offered(o.spectrum);
      ASSERT_TRUE(cal) << f;
      // float32 in the CHN, six decimals in the CSV: the same scale to well
      // under a hundredth of a keV over the whole spectrum.
      const double last = static_cast<double>(o.spectrum.channelCount);
      for (double ch : {1.0, last / 2, last}) {
        const double e = cal->bb + cal->aa * ch + cal->cc * ch * ch;
        const double e0 = firstCal->bb + firstCal->aa * ch + firstCal->cc * ch * ch;
        EXPECT_NEAR(e, e0, 0.005) << f << " channel " << ch;
      }
    }
  }
}

TEST(SharedSamples, KelpPeaksOnTheFileCalibration) {
  if (!fs::exists(kFormats + "mendocino_kelp.spe")) GTEST_SKIP() << "no sample spectra";
  const auto o = spk::parseSpectrum(slurp(kFormats + "mendocino_kelp.spe"), "mca", "mendocino_kelp.spe");
  ASSERT_TRUE(o.ok);
  const auto cal = offered(o.spectrum);
  ASSERT_TRUE(cal);
  // K-40 in index 3860 = program channel 3861; $MCA_CAL, not the rounded $ENER_FIT.
  EXPECT_NEAR(cal->aa, 0.378444, 1e-12);
  EXPECT_NEAR(cal->bb + cal->aa * 3861, 1460.79, 0.01);
}

TEST(SharedSamples, IecCalibrationAndNaIWithout) {
  if (!fs::exists(kFormats + "iec_hpge_dummy.iec")) GTEST_SKIP() << "no sample spectra";
  const auto iecRead = spk::parseSpectrum(slurp(kFormats + "iec_hpge_dummy.iec"), "mca", "x.iec");
  ASSERT_TRUE(iecRead.ok);
  const auto cal = offered(iecRead.spectrum);
  ASSERT_TRUE(cal);
  // Co-60 at indices 1466 and 1665: 1172.7 and 1331.9 keV by the file's polynomial.
  for (const auto& [index, keV] : {std::pair{1466.0, 1172.7}, std::pair{1665.0, 1331.9}}) {
    const double ch = index + 1;
    EXPECT_NEAR(cal->bb + cal->aa * ch + cal->cc * ch * ch, keV, 0.05);
  }
  const auto nai = spk::parseSpectrum(slurp(kFormats + "digibase_nai_badcal.spe"), "mca", "x.spe");
  ASSERT_TRUE(nai.ok);
  std::string why;
  EXPECT_FALSE(offered(nai.spectrum, &why));
  EXPECT_EQ(why, "minden együtthatója nulla");
}

}  // namespace
