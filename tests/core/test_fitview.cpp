// Buttons of the fit inspection window: limit moves with their refusals,
// "O.K." stepping and the calibration it completes, and the peak list file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/fit/drivers.h"
#include "core/fit/minimiser.h"
#include "core/fitview/fitview.h"
#include "core/navigation/navigation.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/file_size_limit.h"

namespace fs = std::filesystem;
using spk::Session;
using spk::test::FakeUi;

namespace {

constexpr int kChannels = 1024;

// A spectrum of Gaussian peaks (centre, sigma, height) on a sloping background.
void fillSpectrum(Session& s, const std::vector<std::array<double, 3>>& peaks) {
  for (int ch = 0; ch <= spk::kMaxChannel; ++ch) s.spectrumCounts[ch] = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    double y = 20.0 + 0.01 * ch;
    for (const auto& p : peaks) y += p[2] * std::exp(-0.5 * std::pow((ch - p[0]) / p[1], 2));
    s.spectrumCounts[ch] = static_cast<std::int32_t>(std::lround(y));
  }
  s.channelCount = kChannels;
  s.channelCountShort = kChannels;
  s.spectrumLoaded = 1;
}

void queueWindow(Session& s, int k, int lo, int hi, int mode = 2, float energy = 0) {
  auto& r = s.fitWindows[k];
  r.lo = static_cast<std::int16_t>(lo);
  r.hi = static_cast<std::int16_t>(hi);
  r.fitMode = static_cast<std::int16_t>(mode);
  r.energy = energy;
  r.name = "csúcs " + std::to_string(k);
}

class FitviewTest : public ::testing::Test {
 protected:
  FitviewTest() : s(&ui) {}
  void TearDown() override { spk::dialog1::setClock({}); }
  FakeUi ui;
  Session s;
};

// ---------------------------------------------------------------- limits

using Click = std::function<void(Session&)>;

struct LimitRow {
  const char* button;
  Click click;
  int lo, hi;
  bool refits;
  int wantLo, wantHi;
};

class LimitButtons : public FitviewTest, public ::testing::WithParamInterface<LimitRow> {};

TEST_P(LimitButtons, MoveTheLimitOnlyWhenAllowed) {
  const LimitRow& row = GetParam();
  fillSpectrum(s, {{500, 4, 2000}});
  queueWindow(s, 1, row.lo, row.hi);
  s.windowIndex = 0;
  s.windowCount = 1;
  const auto before = s.dialog1Picture.revision();

  row.click(s);

  EXPECT_EQ(s.fitWindows[1].lo, row.wantLo) << row.button;
  EXPECT_EQ(s.fitWindows[1].hi, row.wantHi) << row.button;
  if (row.refits) {
    EXPECT_NE(s.dialog1Picture.revision(), before) << row.button << " should refit";
  } else {
    EXPECT_EQ(s.dialog1Picture.revision(), before) << row.button << " must not refit";
    EXPECT_TRUE(ui.messages.empty());
  }
  EXPECT_EQ(s.windowIndex, 0);
}

// Wide windows around a narrow peak, so the fit's own widening leaves the
// limits where the button put them.
INSTANTIATE_TEST_SUITE_P(
    Table, LimitButtons,
    ::testing::Values(
        LimitRow{"<- 10", spk::dialog1::Command2_Click, 300, 700, true, 290, 700},
        LimitRow{"<- 10 to 6", spk::dialog1::Command2_Click, 16, 700, true, 6, 700},
        LimitRow{"<- 10 at 15", spk::dialog1::Command2_Click, 15, 700, false, 15, 700},
        LimitRow{"<- 10 at 6", spk::dialog1::Command2_Click, 6, 700, false, 6, 700},
        LimitRow{"10 ->", spk::dialog1::Command3_Click, 300, 700, true, 300, 710},
        LimitRow{"10 -> to end-6", spk::dialog1::Command3_Click, 300, kChannels - 16, true, 300,
                 kChannels - 6},
        LimitRow{"10 -> at end-15", spk::dialog1::Command3_Click, 300, kChannels - 15, false, 300,
                 kChannels - 15},
        LimitRow{"10 >", spk::dialog1::Command4_Click, 300, 700, true, 310, 700},
        LimitRow{"10 > at 20 apart", spk::dialog1::Command4_Click, 480, 500, false, 480, 500},
        LimitRow{"< 10", spk::dialog1::Command5_Click, 300, 700, true, 300, 690},
        LimitRow{"< 10 at 20 apart", spk::dialog1::Command5_Click, 480, 500, false, 480, 500},
        LimitRow{"10-->", spk::dialog1::Command6_Click, 300, 700, true, 310, 700},
        LimitRow{"10--> at 21 apart", spk::dialog1::Command6_Click, 480, 501, true, 490, 501},
        LimitRow{"10--> at 20 apart", spk::dialog1::Command6_Click, 480, 500, false, 480, 500},
        LimitRow{"<--10", spk::dialog1::Command7_Click, 300, 700, true, 300, 690},
        LimitRow{"<--10 at 21 apart", spk::dialog1::Command7_Click, 499, 520, true, 499, 510},
        LimitRow{"<--10 at 20 apart", spk::dialog1::Command7_Click, 480, 500, false, 480, 500}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_F(FitviewTest, NarrowingPassesTheWideningArgument) {
  // Half-maximum start values (fit mode 2) widen to five sigma only with the
  // driver argument 1: "10 >" lets the window grow back, "10-->" does not.
  fillSpectrum(s, {{500, 4, 2000}});
  s.windowCount = 1;

  queueWindow(s, 1, 480, 520);
  spk::dialog1::Command4_Click(s);
  EXPECT_LT(s.fitWindows[1].lo, 490);

  queueWindow(s, 1, 480, 520);
  spk::dialog1::Command6_Click(s);
  EXPECT_EQ(s.fitWindows[1].lo, 490);

  queueWindow(s, 1, 480, 520);
  spk::dialog1::Command5_Click(s);
  EXPECT_GT(s.fitWindows[1].hi, 510);

  queueWindow(s, 1, 480, 520);
  spk::dialog1::Command7_Click(s);
  EXPECT_EQ(s.fitWindows[1].hi, 510);
}

TEST_F(FitviewTest, LimitButtonOutsideTheTableDoesNothing) {
  fillSpectrum(s, {{500, 4, 2000}});
  s.windowIndex = spk::kMaxFitWindows;  // past the last record
  spk::dialog1::Command2_Click(s);
  spk::dialog1::Command8_Click(s);
  EXPECT_EQ(s.windowIndex, spk::kMaxFitWindows);
  EXPECT_TRUE(ui.messages.empty());
}

// ---------------------------------------------------------------- "O.K."

TEST_F(FitviewTest, OkStepsThroughThreeWindowsThenHides) {
  fillSpectrum(s, {{300, 4, 1500}, {500, 4, 2000}, {700, 5, 1000}});
  queueWindow(s, 1, 285, 315);
  queueWindow(s, 2, 485, 515);
  queueWindow(s, 3, 680, 720);
  s.windowIndex = 0;
  s.windowCount = 3;
  spk::fitgauss(s, 1);
  ASSERT_TRUE(s.dialog1.visible);
  EXPECT_NEAR(s.fitWindows[1].par[3], 300.0, 0.5);
  EXPECT_EQ(s.fitWindows[2].par[3], 0.f);

  spk::dialog1::Command1_Click(s);
  EXPECT_EQ(s.windowIndex, 1);
  EXPECT_TRUE(s.dialog1.visible);
  EXPECT_NEAR(s.fitWindows[2].par[3], 500.0, 0.5);
  EXPECT_EQ(s.fitWindows[3].par[3], 0.f);

  spk::dialog1::Command1_Click(s);
  EXPECT_EQ(s.windowIndex, 2);
  EXPECT_TRUE(s.dialog1.visible);
  EXPECT_NEAR(s.fitWindows[3].par[3], 700.0, 0.5);

  s.changedWindows.clear();
  const double aa = s.aa, bb = s.bb;
  spk::dialog1::Command1_Click(s);
  EXPECT_EQ(s.windowIndex, 3);
  EXPECT_FALSE(s.dialog1.visible);
  EXPECT_FALSE(s.dialog1.enabled);
  EXPECT_NE(std::find(s.changedWindows.begin(), s.changedWindows.end(), "Dialog1"), s.changedWindows.end());
  EXPECT_EQ(s.aa, aa);  // no calibration run: calibration untouched
  EXPECT_EQ(s.bb, bb);
}

// The record of a converged fit of a peak (the last "O.K." uses converged
// fits with a positive area only).
void putPeak(Session& s, int k, float centroid, float sigma, float energy) {
  s.fitWindows[k].status = spk::kConverged;
  s.fitWindows[k].par[1] = 1000;
  s.fitWindows[k].par[3] = centroid;
  s.fitWindows[k].par[2] = sigma;
  s.fitWindows[k].energy = energy;
}

TEST_F(FitviewTest, LastOkOfTwoPeakRunCalibrates) {
  putPeak(s, 1, 1000, 2.0f, 661.66f);
  putPeak(s, 2, 2000, 3.0f, 1460.82f);
  s.peakCalMode = 2;
  s.windowCount = 2;
  s.windowIndex = 1;
  s.dialog1.visible = true;
  s.cc = 0.5;  // the two-point rule also clears the quadratic term

  spk::dialog1::Command1_Click(s);

  EXPECT_FALSE(s.dialog1.visible);
  EXPECT_NEAR(s.aa, 0.79916, 1e-5);
  EXPECT_NEAR(s.bb, -137.50, 1e-3);
  EXPECT_EQ(s.cc, 0.0);
  // Width function through both peaks, sigma in channels against keV.
  EXPECT_NEAR(s.widthSlope, (2.0 - 3.0) / (661.66 - 1460.82), 1e-6);
  EXPECT_NEAR(s.widthConst, 2.0 - 661.66 * (2.0 - 3.0) / (661.66 - 1460.82), 1e-4);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FitviewTest, LastOkOfThreePeakRunCalibrates) {
  // E = 10 + 2c + 0.001c^2, reproduced to single-precision rounding.
  putPeak(s, 1, 100, 1.5f, 220);
  putPeak(s, 2, 200, 9.0f, 450);
  putPeak(s, 3, 300, 2.5f, 700);
  s.peakCalMode = 3;
  s.windowCount = 3;
  s.windowIndex = 2;

  spk::dialog1::Command1_Click(s);

  EXPECT_NEAR(s.bb, 10.0, 1e-3);
  EXPECT_NEAR(s.aa, 2.0, 1e-5);
  EXPECT_NEAR(s.cc, 0.001, 1e-7);
  // The width function runs through the first and third lines only.
  EXPECT_NEAR(s.widthSlope, (1.5 - 2.5) / (220.0 - 700.0), 1e-6);
  EXPECT_NEAR(s.widthConst, 1.5 - 220.0 * (1.5 - 2.5) / (220.0 - 700.0), 1e-4);
  EXPECT_TRUE(ui.messages.empty());
}

struct RefusedCal {
  const char* what;
  int mode;
  std::array<std::array<float, 2>, 3> peaks;  // centroid, energy
};

class RefusedCalibration : public FitviewTest, public ::testing::WithParamInterface<RefusedCal> {};

TEST_P(RefusedCalibration, KeepsThePreviousCalibrationAndSaysWhy) {
  const RefusedCal& row = GetParam();
  for (int k = 1; k <= 3; ++k) putPeak(s, k, row.peaks[k - 1][0], 2.0f, row.peaks[k - 1][1]);
  s.peakCalMode = static_cast<std::int16_t>(row.mode);
  s.windowCount = static_cast<std::int16_t>(row.mode);
  s.windowIndex = static_cast<std::int16_t>(row.mode - 1);
  s.aa = 0.5;
  s.bb = 3;
  s.cc = 1e-6;
  s.widthSlope = 0.002f;
  s.widthConst = 0.7f;

  spk::dialog1::Command1_Click(s);

  EXPECT_FALSE(s.dialog1.visible) << row.what;
  EXPECT_EQ(s.aa, 0.5);
  EXPECT_EQ(s.bb, 3.0);
  EXPECT_EQ(s.cc, 1e-6);
  EXPECT_EQ(s.widthSlope, 0.002f);
  EXPECT_EQ(s.widthConst, 0.7f);
  ASSERT_EQ(ui.messages.size(), 1u) << row.what;
  const std::string prefix = "a kalibráció nem számolható: ";
  EXPECT_EQ(ui.messages[0].text.rfind(prefix, 0), 0u) << ui.messages[0].text;
  EXPECT_GT(ui.messages[0].text.size(), prefix.size());
  EXPECT_EQ(ui.messages[0].buttons, spk::Buttons::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RefusedCalibration,
    ::testing::Values(RefusedCal{"same position", 2, {{{1000, 661.66f}, {1000, 1460.82f}, {0, 0}}}},
                      RefusedCal{"equal energies", 2, {{{1000, 661.66f}, {2000, 661.66f}, {0, 0}}}},
                      RefusedCal{"singular system", 3, {{{100, 220}, {100, 450}, {300, 700}}}}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// ---------------------------------------------------------------- "Listába"

class PeakList : public FitviewTest {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir = fs::temp_directory_path() / ("spk_fitview_" + std::to_string(std::random_device{}()) +
                                       "_" + std::to_string(++serial));
    fs::create_directories(dir);
    s.form1["Text1"].caption = dir.string() + "/";
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;  // March
    t.tm_mday = 7;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    spk::dialog1::setClock([t] { return t; });
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
    FitviewTest::TearDown();
  }

  // One accepted peak of a one-window run, values put straight into the record.
  void listPeak(const std::string& spectrum, float centroid, float net, float netErr,
                float sigmaKeV) {
    s.form1["Text2"].caption = spectrum;
    s.windowIndex = 0;
    s.windowCount = 1;
    s.dialog1.visible = true;
    auto& r = s.fitWindows[1];
    r.par[3] = centroid;
    r.netArea = net;
    r.netAreaErr = netErr;
    r.sigmaKeV = sigmaKeV;
    spk::dialog1::Command8_Click(s);
  }

  std::vector<std::string> lines(const std::string& name) const {
    std::ifstream in(dir / name);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // Pads `line` with blanks to the next print zone (column 14k+1 beyond the
  // current one), counting UTF-8 letters as one column each.
  static std::string toZone(std::string line) {
    std::size_t cols = 0;
    for (unsigned char c : line)
      if ((c & 0xC0) != 0x80) ++cols;
    const std::size_t next = (cols / 14 + 1) * 14;
    return line + std::string(next - cols, ' ');
  }

  fs::path dir;
};

TEST_F(PeakList, TwoPeaksThenAnotherSpectrum) {
  listPeak("a.mca", 661.5f, 1234.5f, 40.25f, 0.75f);
  EXPECT_FALSE(s.dialog1.visible);  // acts as "O.K." on the last window
  EXPECT_EQ(s.windowIndex, 1);
  listPeak("a.mca", 1460.75f, 88.0f, 12.5f, 1.25f);

  const std::string folder = dir.string() + "/";
  const std::string header1 =
      toZone(toZone(toZone(folder + "a.mca") + "időpont: ") + "03-07-2024") + "14:05:09";
  const std::string header2 =
      " sorszám, csúcs helye, ster, ster bizonytalansága, vonal szélessege (szigma)";
  const std::vector<std::string> want = {
      header1,
      header2,
      //  1            |661.5 keV      |net  err  sigma unit
      " 1            "
      " 661.5 keV    "
      " 1234.5  40.25  0.75 keV",
      " 2            "
      " 1460.75 keV  "
      " 88  12.5  1.25 keV",
  };
  EXPECT_EQ(lines("csucsok_a.txt"), want);
  EXPECT_EQ(s.peakListCounter, 2);
  EXPECT_EQ(s.lastPeakListName, "a.txt");
  EXPECT_TRUE(ui.messages.empty());

  listPeak("b.mca", 100.0f, 5.0f, 2.5f, 0.5f);
  const auto b = lines("csucsok_b.txt");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0],
            toZone(toZone(toZone(folder + "b.mca") + "időpont: ") + "03-07-2024") + "14:05:09");
  EXPECT_EQ(b[1], header2);
  EXPECT_EQ(b[2],
            " 1            "
            " 100 keV      "
            " 5  2.5  0.5 keV");
  EXPECT_EQ(s.peakListCounter, 1);
  EXPECT_EQ(lines("csucsok_a.txt").size(), 4u);  // the first list is untouched
}

TEST_F(PeakList, EnergyUsesTheCalibration) {
  s.aa = 0.5;
  s.bb = 10;
  s.cc = 0.0625;
  listPeak("kal.spm", 100.0f, 1.0f, 1.0f, 0.0f);  // 10 + 50 + 625 = 685 keV
  const auto l = lines("csucsok_kal.txt");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2],
            " 1            "
            " 685 keV      "
            " 1  1  0 keV");
}

TEST_F(PeakList, XdsSpectraUseDegrees) {
  s.fileType = "xds";
  listPeak("minta.xds", 40.5f, 300.0f, 20.0f, 0.25f);
  const auto l = lines("csucsok_minta.txt");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2],
            " 1            "
            " 40.5 fok     "
            " 300  20  0.25 fok");
  EXPECT_EQ(l[2].find("keV"), std::string::npos);
}

TEST_F(PeakList, CounterRestartsAfterNewFileRead) {
  listPeak("a.mca", 661.5f, 1.0f, 1.0f, 1.0f);
  s.peakListCounter = 0;  // "file beolvasás" of the same spectrum again
  listPeak("a.mca", 661.5f, 1.0f, 1.0f, 1.0f);
  const auto l = lines("csucsok_a.txt");
  ASSERT_EQ(l.size(), 6u);  // the list continues with a new header
  EXPECT_NE(l[3].find("időpont: "), std::string::npos);
  EXPECT_EQ(l[5].substr(0, 3), " 1 ");
}

TEST_F(PeakList, NameWithoutExtensionIsRefused) {
  for (const std::string name : {"abc", "ab", "", "mappa.v/minta"}) {
    ui.messages.clear();
    listPeak(name, 661.5f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(ui.messages.size(), 1u) << name;
    EXPECT_EQ(ui.messages[0].text, "a spektrum nevének kiterjesztés kell (pl. minta.mca)");
    EXPECT_TRUE(s.dialog1.visible) << "the peak stays on show";
    EXPECT_EQ(s.windowIndex, 0);
    EXPECT_EQ(s.peakListCounter, 0);
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(PeakList, UnwritableFolderCountsNothing) {
  listPeak("a.mca", 661.5f, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(s.peakListCounter, 1);

  const std::string missing = (dir / "nincs").string() + "/";
  s.form1["Text1"].caption = missing;
  listPeak("a.mca", 700.0f, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "a csúcslista nem írható: " + missing + "csucsok_a.txt");
  EXPECT_EQ(s.peakListCounter, 1);
  EXPECT_EQ(s.lastPeakListName, "a.txt");
  EXPECT_EQ(s.windowIndex, 0);  // not accepted: the user can retry
  EXPECT_TRUE(s.dialog1.visible);

  // A new name that fails leaves the old list's counter alone as well.
  listPeak("b.mca", 700.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(s.peakListCounter, 1);
  EXPECT_EQ(s.lastPeakListName, "a.txt");
}

std::string wholeFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A write that breaks off mid-record (a full disk) leaves the list as it was,
// and the retry writes the record whole, straight after the previous one.
TEST_F(PeakList, FailedAppendLeavesNoFragmentForTheRetry) {
  listPeak("a.mca", 661.5f, 1.0f, 1.0f, 1.0f);
  const fs::path list = dir / "csucsok_a.txt";
  const std::string before = wholeFile(list);
  {
    const spk::test::FileSizeLimit limit(before.size() + 10);
    listPeak("a.mca", 700.0f, 2.0f, 2.0f, 2.0f);
  }
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "a csúcslista nem írható: " + dir.string() + "/csucsok_a.txt");
  EXPECT_EQ(wholeFile(list), before);
  EXPECT_EQ(s.peakListCounter, 1);

  s.windowIndex = 0;
  listPeak("a.mca", 700.0f, 2.0f, 2.0f, 2.0f);
  const auto l = lines("csucsok_a.txt");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[3],
            " 2            "
            " 700 keV      "
            " 2  2  2 keV");
}

// A double-click fit (or a refit) that is refused leaves nothing of the fit
// shown before: no picture, no results, and "Listába" lists nothing.
TEST_F(PeakList, RefusedFitOffersNoEarlierPeak) {
  fillSpectrum(s, {{500, 4, 2000}});
  s.form1["Text2"].caption = "a.mca";
  s.mouseChannel = 500;
  spk::form1::Picture1_DblClick(s);
  ASSERT_TRUE(s.lastFit.fitted);
  ASSERT_FALSE(s.dialog1Picture.ops().empty());
  ASSERT_NE(s.dialog1.caption("Label3"), "");

  s.mouseChannel = 3;  // the window reaches below channel 1
  spk::form1::Picture1_DblClick(s);
  ASSERT_EQ(ui.texts(), std::vector<std::string>{"fitgauss hatarai hibasak"});
  EXPECT_TRUE(s.dialog1.visible);
  EXPECT_TRUE(s.dialog1Picture.ops().empty());
  for (const char* label : {"Label3", "Label5", "Label7", "Label12", "Label13", "Label14"})
    EXPECT_EQ(s.dialog1.caption(label), "") << label;
  EXPECT_EQ(s.dialog1.caption("Label4"), "klikk-3");
  EXPECT_FALSE(s.dialog1.at("Command8").enabled);

  spk::dialog1::Command8_Click(s);
  EXPECT_FALSE(fs::exists(dir / "csucsok_a.txt"));
  EXPECT_EQ(s.peakListCounter, 0);

  // The next good fit offers its own peak again.
  s.mouseChannel = 500;
  spk::form1::Picture1_DblClick(s);
  EXPECT_TRUE(s.dialog1.at("Command8").enabled);
  spk::dialog1::Command8_Click(s);
  EXPECT_EQ(lines("csucsok_a.txt").size(), 3u);
}

TEST(PeakListName, ReplacesTheLastThreeCharacters) {
  struct Row {
    const char* in;
    const char* out;
  };
  for (const Row& r : {Row{"minta.mca", "minta.txt"}, Row{"a.mca", "a.txt"},
                       Row{"spek.spm", "spek.txt"}, Row{"x.sp", "xtxt"}, Row{".mca", ".txt"},
                       Row{"abc.data", "abc.dtxt"}, Row{"abc", ""}, Row{"ab", ""}, Row{"a.b", ""},
                       Row{"", ""}, Row{"mappa.v/minta", ""}})
    EXPECT_EQ(spk::dialog1::peakListName(r.in), r.out) << r.in;
}

}  // namespace
