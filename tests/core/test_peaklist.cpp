// The peak list window: the "*.cs" reader, the model curve with its
// fractional sampling, and the window's boxes, scroll bar and buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/peaklist/cslist.h"
#include "core/peaklist/peak_curve.h"
#include "core/peaklist/peaklist_file.h"
#include "core/fit/calibration.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "core/text/rounding.h"
#include "support/fake_ui.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace spk::cslist {
namespace {

// A list of n peaks at 100, 200, ... keV with heights 1, 2, ...
std::string listOf(int declared, int records) {
  std::string t = "proba lista, " + std::to_string(records) + " csucs\n" + std::to_string(declared) + "\n";
  for (int k = 1; k <= records; ++k)
    t += std::to_string(100 * k) + ", " + std::to_string(k) + ", 0, 0, 0\n";
  return t;
}

// ---------------------------------------------------------------- reader

struct ReadCase {
  const char* name;
  std::string data;
  bool ok;
  std::size_t peaks;
  bool truncated;
  const char* why;  // part of the message when not ok
};

class Reader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reader, ReadsOrSaysWhy) {
  const ReadCase& c = GetParam();
  const PeakListText r = parsePeakList(c.data);
  EXPECT_EQ(r.ok, c.ok);
  EXPECT_EQ(r.peaks.size(), c.peaks);
  EXPECT_EQ(r.truncated, c.truncated);
  if (!c.ok) {
    EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
  }
}

INSTANTIATE_TEST_SUITE_P(
    PeakListFiles, Reader,
    ::testing::Values(
        ReadCase{"plain", listOf(3, 3), true, 3, false, ""},
        ReadCase{"fields_across_lines", "cim\n2, 661.66\n 5 ,1,2,3\n1460.8\n7\n0,0,0\n", true, 2,
                 false, ""},
        ReadCase{"crlf_and_bom", "\xEF\xBB\xBF" "cim\r\n1\r\n661.66,5,0,0,0\r\n", true, 1, false, ""},
        ReadCase{"more_than_100", listOf(150, 150), true, 100, true, ""},
        ReadCase{"exactly_100", listOf(100, 100), true, 100, false, ""},
        ReadCase{"beyond_16_bits", listOf(99999, 100), true, 100, true, ""},
        ReadCase{"more_records_than_told", listOf(2, 5), true, 2, false, ""},
        ReadCase{"no_peaks", listOf(0, 0), false, 0, false, "nincs csúcs!"},
        ReadCase{"negative_count", "cim\n-3\n", false, 0, false, "nincs csúcs!"},
        ReadCase{"title_only", "cim\n", false, 0, false, "nincs csúcs!"},
        ReadCase{"empty", "", false, 0, false, "nincs csúcs!"},
        ReadCase{"count_not_a_number", "cim\nsok\n", false, 0, false, "nincs csúcs!"},
        ReadCase{"short", listOf(3, 2), false, 0, false, "3 csúcs helyett 2"},
        ReadCase{"record_cut", "cim\n1\n661.66, 5\n", false, 0, false, "1 csúcs helyett 0"},
        ReadCase{"more_than_100_short", listOf(150, 20), false, 0, true, "100 csúcs helyett 20"},
        ReadCase{"empty_field", "cim\n1\n661.66,,0,0,0\n", false, 0, false, "(1. csúcs, magasság)"},
        ReadCase{"energy_not_a_number", "cim\n1\ncezium, 5, 0, 0, 0\n", false, 0, false,
                 "3. sorában (1. csúcs, energia)"},
        ReadCase{"height_too_large", "cim\n1\n661, 1e999, 0, 0, 0\n", false, 0, false,
                 "(1. csúcs, magasság)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, KeepsTheTitleAndTheValues) {
  const PeakListText r = parsePeakList("Cs-137, \"K-40\" es U\n2\n661.66,5.5,1,2,3\n1460.82,-2,0,0,0\n");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.title, "Cs-137, \"K-40\" es U");  // the whole first line, commas and quotes kept
  EXPECT_DOUBLE_EQ(r.peaks[0].energy, 661.66);
  EXPECT_DOUBLE_EQ(r.peaks[0].height, 5.5);
  EXPECT_DOUBLE_EQ(r.peaks[1].energy, 1460.82);
  EXPECT_DOUBLE_EQ(r.peaks[1].height, -2);
}

// ---------------------------------------------------------------- model

double gauss(double h, double x, double ch, double s) {
  const double z = (x - ch) / s;
  return h * std::exp(-0.5 * z * z);
}

// 661 keV with aa = 0.5 and the start width 0.15 keV: ch = 1322, s = 0.3.
// lo = 1320.5, hi = 1324 (1323.5 to even): samples 1320.5 .. 1323.5 land on
// 1320, 1322, 1322, 1324; 1321 and 1323 get nothing.
TEST(PeakCurve, FractionalSamplesGoToTheNearestEvenChannel) {
  const double s = static_cast<double>(0.15f) / 0.5;
  const PeakCurveResult r = peakCurve({{1322.0f, 1000.0, s}}, 4096);
  const auto v = [&](int i) { return static_cast<double>(r.values[static_cast<std::size_t>(i)]); };
  EXPECT_FLOAT_EQ(v(1320), static_cast<float>(gauss(1000, 1320.5, 1322, s)));
  EXPECT_FLOAT_EQ(v(1322), static_cast<float>(static_cast<float>(gauss(1000, 1321.5, 1322, s)) +
                                              gauss(1000, 1322.5, 1322, s)));
  EXPECT_FLOAT_EQ(v(1324), static_cast<float>(gauss(1000, 1323.5, 1322, s)));
  EXPECT_EQ(v(1321), 0.0);
  EXPECT_EQ(v(1323), 0.0);
  double sum = 0;
  for (float x : r.values) sum += x;
  EXPECT_NEAR(sum, v(1320) + v(1322) + v(1324), 1e-3);
}

TEST(PeakCurve, APeakNearChannelOneIsSampledOnWholeChannels) {
  // lo = 1.2 - 2.5 is raised to exactly 1: samples at 1, 2, 3, 4 (hi = 3.7 -> 4).
  const PeakCurveResult r = peakCurve({{1.2f, 50.0, 0.5}}, 100);
  const double ch = 1.2f;
  for (int i = 1; i <= 4; ++i)
    EXPECT_FLOAT_EQ(r.values[static_cast<std::size_t>(i)], static_cast<float>(gauss(50, i, ch, 0.5)))
        << i;
  EXPECT_EQ(r.values[0], 0.0f);
  EXPECT_EQ(r.values[5], 0.0f);
}

TEST(PeakCurve, APeakPastTheLastChannelIsCut) {
  const PeakCurveResult r = peakCurve({{99.0f, 10.0, 2.0}}, 100);
  ASSERT_EQ(r.values.size(), 101u);
  EXPECT_FLOAT_EQ(r.values[100], static_cast<float>(gauss(10, 100, 99, 2)));
  EXPECT_FLOAT_EQ(r.values[89], static_cast<float>(gauss(10, 89, 99, 2)));
  EXPECT_EQ(r.values[88], 0.0f);  // lo = 89
}

TEST(PeakCurve, PeaksAddUp) {
  const PeakCurveResult one = peakCurve({{50.0f, 10.0, 3.0}}, 100);
  const PeakCurveResult two = peakCurve({{50.0f, 10.0, 3.0}, {50.0f, 10.0, 3.0}}, 100);
  for (int i = 40; i <= 60; ++i)
    EXPECT_FLOAT_EQ(two.values[static_cast<std::size_t>(i)], 2 * one.values[static_cast<std::size_t>(i)]);
}

TEST(PeakCurve, WidthsThatCannotBeDrawnAreLeftOutAndNamed) {
  const PeakCurveResult r =
      peakCurve({{10.0f, 5.0, 0.0}, {20.0f, 5.0, INFINITY}, {30.0f, 5.0, NAN}, {40.0f, 5.0, 1.0}}, 100);
  EXPECT_EQ(r.zeroWidth, std::vector<int>{0});
  EXPECT_EQ(r.noWidth, (std::vector<int>{1, 2}));
  EXPECT_EQ(r.values[10], 0.0f);
  EXPECT_EQ(r.values[20], 0.0f);
  EXPECT_GT(r.values[40], 0.0f);
}

TEST(PeakCurve, OutsideTheStoreDrawsNothingAndCostsNothing) {
  const PeakCurveResult r = peakCurve(
      {{-1.0e9f, 5.0, 0.3}, {1.0e9f, 5.0, 0.3}, {50.0f, 5.0, -2.0}, {50.0f, 1e300, 1e300}}, 40000);
  EXPECT_EQ(r.values.size(), static_cast<std::size_t>(kMaxChannel) + 1);
  for (std::size_t i = 0; i + 1 < r.values.size(); ++i)
    if (r.values[i] != 0.0f && !std::isinf(r.values[i])) ADD_FAILURE() << i;
}

// ---------------------------------------------------------------- window

class PeakListWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A spectrum of 4096 channels, flat at 10 with a largest count of 400.
    s.channelCount = 4096;
    s.channelCountShort = 4096;
    for (int i = 1; i <= 4096; ++i) s.spectrumCounts[static_cast<std::size_t>(i)] = 10;
    s.spectrumCounts[2000] = 400;
    s.xmin = 0;
    s.xmax = 4096;
    s.form1["Text1"].caption = dir.string() + "/";
    form1::rajzolfgv(s);
    s.aa = 0.5;  // calibrated
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  int overlay(int ch) const { return s.overlaySpectra(1, ch); }

  spk::test::TempFolder folder{"spk_peaklist_"};
  const fs::path dir = folder.path();
  test::FakeUi ui;
  Session s{&ui};
};

TEST_F(PeakListWindow, LoadSetsTheWidthAndPreparesTheFileList) {
  write("b.cs", listOf(1, 1));
  write("a.CS", listOf(1, 1));
  write("c.txt", "x");
  s.widthSlope = 0.002f;
  Window w(s);
  EXPECT_EQ(w.form.title, "csucslista rajz");
  EXPECT_FALSE(w.form.visible);
  EXPECT_EQ(s.widthSlope, 0.0f);
  EXPECT_EQ(s.widthConst, 0.15f);
  EXPECT_EQ(w.scrollValue, 15);
  EXPECT_EQ(w.form.caption("Text1"), "0.15");
  EXPECT_EQ(w.form.caption("Text2"), "0.01");
  EXPECT_EQ(w.form.caption("Label3"), "= 15 * step ->");
  EXPECT_EQ(w.form.caption("Label1"), "szigma =");
  EXPECT_EQ(w.files(), (std::vector<std::string>{"a.CS", "b.cs"}));
  ASSERT_FALSE(s.list1.empty());
  EXPECT_EQ(s.list1.back(), "cs 1");
  EXPECT_TRUE(ui.messages.empty());
  w.csucslis_Click();
  EXPECT_TRUE(w.form.visible);
  EXPECT_TRUE(w.form.enabled);
}

TEST_F(PeakListWindow, AnUncalibratedSpectrumStopsTheLoad) {
  write("a.cs", listOf(1, 1));
  s.aa = 1;
  s.bb = 0;
  Window w(s);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kUncalibrated});
  EXPECT_TRUE(w.files().empty());
  EXPECT_TRUE(s.list1.empty());
  EXPECT_EQ(s.widthConst, 0.15f);  // the width steps ran before the check
  w.File1_Select("a.cs");
  w.Command1_Click();
  EXPECT_EQ(ui.texts().back(), kNoFileSelected);
  EXPECT_EQ(s.overlayCount, 0);
}

TEST_F(PeakListWindow, ScrollValue30GivesTheWidth03) {
  Window w(s);
  w.HScroll1_Change(30);
  EXPECT_FLOAT_EQ(s.widthConst, 0.3f);
  EXPECT_EQ(w.form.caption("Label3"), "= 30 * step ->");
  EXPECT_EQ(w.form.caption("Text1"), "0.3");
  EXPECT_EQ(w.scrollValue, 30);
}

struct WidthCase {
  const char* typed;
  float width;  // widthConst after it
  int scroll;   // scroll bar after it
};

// The width box: its value is the width, the bar follows when it can; text
// that is no number or a bar value out of range stops quietly.
TEST_F(PeakListWindow, WidthBox) {
  const WidthCase cases[] = {
      {"0.25", 0.25f, 25}, {"0.3", 0.3f, 30}, {"sok", 0.3f, 30},  {"", 0.3f, 30},
      {"20", 20.0f, 30},   {"0", 0.0f, 30},   {"1.5", 1.5f, 150}, {"0.005", 0.005f, 150},
  };
  Window w(s);
  for (const WidthCase& c : cases) {
    w.Text1_Change(c.typed);
    EXPECT_FLOAT_EQ(s.widthConst, c.width) << c.typed;
    EXPECT_EQ(w.scrollValue, c.scroll) << c.typed;
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PeakListWindow, StepBox) {
  Window w(s);
  w.Text2_Change("0.02");
  EXPECT_FLOAT_EQ(w.widthStep, 0.02f);
  EXPECT_EQ(w.form.caption("Text1"), "0.3");  // 15 * 0.02
  EXPECT_FLOAT_EQ(s.widthConst, 0.3f);
  EXPECT_EQ(w.scrollValue, 15);
  for (const char* ignored : {"0", "-1", "", "x"}) {
    w.Text2_Change(ignored);
    EXPECT_FLOAT_EQ(w.widthStep, 0.02f) << ignored;
    EXPECT_FLOAT_EQ(s.widthConst, 0.3f) << ignored;
  }
  w.HScroll1_Change(40);
  EXPECT_FLOAT_EQ(s.widthConst, 0.8f);
  EXPECT_EQ(w.form.caption("Text1"), "0.8");
}

TEST_F(PeakListWindow, BoxesFollowTheLocalesDecimalMark) {
  s.numberMarks = NumberMarks{",", ".", "\3"};
  Window w(s);
  EXPECT_EQ(w.form.caption("Text1"), "0,15");
  EXPECT_EQ(w.form.caption("Text2"), "0,01");
  w.HScroll1_Change(30);
  EXPECT_EQ(w.form.caption("Text1"), "0,3");
  w.Text1_Change("0,45");
  EXPECT_EQ(w.scrollValue, 45);
  EXPECT_FLOAT_EQ(s.widthConst, 0.45f);
}

// The Part's example through the window: 661 keV, aa = 0.5, width 0.15 keV.
TEST_F(PeakListWindow, ReadingAListDrawsItAsOverlayOne) {
  write("cs137.cs", "Cs-137\n1\n661, 7, 0, 0, 0\n");
  Window w(s);
  w.File1_Select("cs137.cs");
  w.Command1_Click();
  EXPECT_TRUE(ui.messages.empty()) << ui.texts().front();
  EXPECT_EQ(w.form.caption("Label2"), "Cs-137");
  EXPECT_EQ(w.listPeakCount, 1);
  EXPECT_FLOAT_EQ(w.peaks[1].channel, 1322.0f);
  EXPECT_DOUBLE_EQ(w.peaks[1].height, 400.0);  // the only peak reaches ymax
  EXPECT_DOUBLE_EQ(w.peaks[1].sigma, static_cast<double>(0.15f) / 0.5);
  EXPECT_EQ(s.overlayCount, 1);
  const double sg = w.peaks[1].sigma;
  EXPECT_EQ(overlay(1320), toInt32(w.peakCurve[1320]));
  EXPECT_EQ(w.peakCurve[1320], static_cast<float>(gauss(400, 1320.5, 1322, sg)));
  // Two samples at half a channel from the centre: the top itself is never sampled.
  EXPECT_EQ(overlay(1322), toInt32(static_cast<float>(static_cast<float>(gauss(400, 1321.5, 1322, sg)) +
                                                      gauss(400, 1322.5, 1322, sg))));
  EXPECT_EQ(overlay(1321), 0);
  EXPECT_EQ(overlay(1323), 0);
  EXPECT_EQ(w.peakCurve[1321], 0.0f);
  // The width changes the model only after "rajzol".
  w.HScroll1_Change(100);  // 1 keV: 2 channels
  EXPECT_EQ(overlay(1321), 0);
  w.Command2_Click();
  EXPECT_GT(overlay(1321), 0);
  EXPECT_EQ(overlay(1321), toInt32(static_cast<float>(gauss(400, 1321, 1322, w.peaks[1].sigma))));
}

TEST_F(PeakListWindow, HeightsAreScaledToTheLargestSoughtFromMinus100) {
  write("neg.cs", "negativ\n2\n500, -100, 0,0,0\n1000, -300, 0,0,0\n");
  write("mixed.cs", "vegyes\n2\n500, 2, 0,0,0\n1000, -4, 0,0,0\n");
  Window w(s);
  w.File1_Select("neg.cs");
  w.Command1_Click();
  // m stays -100: every height is multiplied by ymax / -100.
  EXPECT_DOUBLE_EQ(w.peaks[1].height, 400.0 * -100 / -100);
  EXPECT_DOUBLE_EQ(w.peaks[2].height, 400.0 * -300 / -100);
  w.File1_Select("mixed.cs");
  w.Command1_Click();
  EXPECT_DOUBLE_EQ(w.peaks[1].height, 400.0);
  EXPECT_DOUBLE_EQ(w.peaks[2].height, -800.0);
  EXPECT_LT(overlay(2000), 0);  // the 1000 keV peak points down
}

TEST_F(PeakListWindow, MoreThan100PeaksUsesTheFirst100) {
  write("sok.cs", listOf(130, 130));
  Window w(s);
  w.File1_Select("sok.cs");
  w.Command1_Click();
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kTooManyPeaks});
  EXPECT_EQ(w.listPeakCount, 100);
  EXPECT_DOUBLE_EQ(w.peaks[100].energy, 10000);
  EXPECT_EQ(s.overlayCount, 1);
}

// A list that cannot be used leaves everything as the last good list left it.
TEST_F(PeakListWindow, ABadListChangesNothing) {
  write("good.cs", "jo\n1\n661, 7, 0, 0, 0\n");
  write("none.cs", "ures\n0\n");
  write("short.cs", listOf(4, 3));
  write("flat.cs", "nulla\n1\n661, 0, 0, 0, 0\n");
  Window w(s);
  w.File1_Select("good.cs");
  w.Command1_Click();
  const std::vector<std::int32_t> before(s.overlaySpectraStore);
  const struct {
    const char* file;
    std::string message;
  } bad[] = {{"none.cs", kNoPeaks},
             {"short.cs", "a csúcslista rövidebb a megadottnál: 4 csúcs helyett 3 van benne"},
             {"flat.cs", "a csúcsok legnagyobb magassága 0, nincs mihez méretezni"},
             {"missing.cs", ""}};
  for (const auto& b : bad) {
    ui.messages.clear();
    w.File1_Select(b.file);
    w.Command1_Click();
    ASSERT_EQ(ui.messages.size(), 1u) << b.file;
    if (!b.message.empty()) {
      EXPECT_EQ(ui.messages[0].text, b.message);
    }
    EXPECT_EQ(w.form.caption("Label2"), "jo") << b.file;
    EXPECT_EQ(w.listPeakCount, 1) << b.file;
    EXPECT_EQ(s.overlaySpectraStore, before) << b.file;
    EXPECT_EQ(s.overlayCount, 1) << b.file;
  }
  w.File1_Select("");
  w.Command1_Click();
  EXPECT_EQ(ui.texts().back(), kNoFileSelected);
}

TEST_F(PeakListWindow, DrawWithoutAListSaysSoAndKeepsTheOverlay) {
  s.overlaySpectra(1, 700) = 55;  // another overlay in slot 1
  Window w(s);
  w.Command2_Click();
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kNoListRead});
  EXPECT_EQ(overlay(700), 55);
}

TEST_F(PeakListWindow, CloseHidesAndTheOverlayGoesAway) {
  write("a.cs", "a\n1\n661, 7, 0, 0, 0\n");
  Window w(s);
  w.csucslis_Click();
  w.File1_Select("a.cs");
  w.Command1_Click();
  w.HScroll1_Change(40);
  w.Command3_Click();
  EXPECT_EQ(s.overlayCount, 0);
  EXPECT_FALSE(w.form.visible);
  EXPECT_FALSE(w.form.enabled);
  // Shown again it keeps its list, width and step.
  w.csucslis_Click();
  EXPECT_TRUE(w.form.visible && w.form.enabled);
  EXPECT_EQ(w.scrollValue, 40);
  EXPECT_EQ(w.listPeakCount, 1);
  EXPECT_EQ(w.form.caption("Label2"), "a");
}

TEST_F(PeakListWindow, APeakOutsideTheCalibrationDrawsNothing) {
  s.cc = -1e-4;  // energies above bb - aa^2 / (4 cc) = 625 keV have no channel
  write("far.cs", "messze\n2\n3000, 5, 0,0,0\n100, 5, 0,0,0\n");
  Window w(s);
  w.File1_Select("far.cs");
  w.Command1_Click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(w.peaks[1].channel, kNoChannel);
  double sum = 0;
  for (float v : w.peakCurve) sum += v;
  EXPECT_GT(sum, 0);  // the other peak is drawn
}

}  // namespace
}  // namespace spk::cslist
