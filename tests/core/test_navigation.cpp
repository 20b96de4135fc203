// Zoom and scroll buttons, cursor read-out, marker setting, the double-click
// fit and the uranium-series overlay of the main window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/navigation/navigation.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

using test::FakeUi;

class Navigation : public ::testing::Test {
 protected:
  Navigation() : s(&ui) {}

  void loadFlat(int channels, int counts) {
    s.channelCount = channels;
    s.channelCountShort = static_cast<std::int16_t>(channels);
    for (int ch = 0; ch <= channels; ++ch) s.spectrumCounts[ch] = counts;
    s.xmin = 0;
    s.xmax = channels;
    s.spectrumLoaded = 1;
  }
  void addPeak(double centre, double sigma, double height) {
    for (int ch = 0; ch <= s.channelCount; ++ch) {
      const double z = (ch - centre) / sigma;
      s.spectrumCounts[ch] += static_cast<int>(std::lround(height * std::exp(-0.5 * z * z)));
    }
  }
  void showMarkers() {
    if (!s.form1["Line1"].visible) form1::Form_DblClick(s);
  }
  void range(double lo, double hi) {
    s.xmin = lo;
    s.xmax = hi;
  }
  void markers(double m1, double m2) {
    s.marker1 = m1;
    s.marker2 = m2;
  }

  FakeUi ui;
  Session s;
};

// ---------------------------------------------------------------- buttons

TEST_F(Navigation, ZoomShowsTheMarkedRangeAndWholeSpectrumRestoresIt) {
  loadFlat(1024, 5);
  markers(100, 300);
  s.yZoom = 4;
  form1::Command1_Click(s);
  EXPECT_EQ(s.xmin, 100);
  EXPECT_EQ(s.xmax, 300);
  EXPECT_EQ(s.yZoom, 1);
  // The redraw shows exactly that range (1/40 of the width beyond each side).
  EXPECT_FLOAT_EQ(s.picture1.scale().left, 95.0f);
  EXPECT_FLOAT_EQ(s.picture1.scale().width, 210.0f);
  s.yZoom = 2;
  form1::Command2_Click(s);
  EXPECT_EQ(s.xmin, 0);
  EXPECT_EQ(s.xmax, 1024);
  EXPECT_EQ(s.yZoom, 1);
}

TEST_F(Navigation, NextPagesByTheMarkedWidthUntilTheEnd) {
  loadFlat(1024, 5);
  markers(100, 300);
  range(100, 300);
  form1::Command6_Click(s);
  EXPECT_EQ(s.xmin, 300);
  EXPECT_EQ(s.xmax, 500);
  form1::Command6_Click(s);
  EXPECT_EQ(s.xmin, 500);
  EXPECT_EQ(s.xmax, 700);
  range(900, 1100);
  const auto before = s.picture1.revision();
  form1::Command6_Click(s);  // 1100 + 200 > 1024: refused, only redrawn
  EXPECT_EQ(s.xmin, 900);
  EXPECT_EQ(s.xmax, 1100);
  EXPECT_GT(s.picture1.revision(), before);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Navigation, PreviousPageRefusesToLeaveChannelZero) {
  loadFlat(1024, 5);
  markers(100, 300);
  range(150, 350);
  form1::Command7_Click(s);
  EXPECT_EQ(s.xmin, 150);
  EXPECT_EQ(s.xmax, 350);
  range(200, 400);
  form1::Command7_Click(s);
  EXPECT_EQ(s.xmin, 0);
  EXPECT_EQ(s.xmax, 200);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Navigation, GrowingButtonsExtendOneSide) {
  loadFlat(1024, 5);
  markers(100, 300);
  range(100, 300);
  form1::Command8_Click(s);
  EXPECT_EQ(s.xmin, 100);
  EXPECT_EQ(s.xmax, 500);
  form1::Command9_Click(s);  // 100 - 200 < 0: refused
  EXPECT_EQ(s.xmin, 100);
  EXPECT_EQ(s.xmax, 500);
  range(300, 900);
  form1::Command9_Click(s);
  EXPECT_EQ(s.xmin, 100);
  EXPECT_EQ(s.xmax, 900);
  form1::Command8_Click(s);  // 900 + 200 > 1024: refused
  EXPECT_EQ(s.xmax, 900);
}

TEST_F(Navigation, VerticalScaleButtons) {
  loadFlat(1024, 0);
  s.spectrumCounts[500] = 1000;
  form1::Command3_Click(s);
  form1::Command3_Click(s);
  EXPECT_EQ(s.yZoom, 4);
  EXPECT_EQ(s.form1.caption("Label6"), "250");
  form1::Command4_Click(s);
  EXPECT_EQ(s.yZoom, 1);
  EXPECT_EQ(s.form1.caption("Label6"), "1000");
  form1::Command5_Click(s);
  EXPECT_EQ(s.yZoom, 0.5);
  EXPECT_EQ(s.form1.caption("Label6"), "2000");
}

// ---------------------------------------------------------------- cursor

TEST_F(Navigation, ReadOutClampsTheChannelButKeepsTheMouseChannel) {
  loadFlat(1024, 0);
  s.spectrumCounts[1] = 17;
  s.spectrumCounts[1024] = 3;
  form1::Picture1_MouseMove(s, 0, 0.4, 0);
  EXPECT_EQ(s.mouseChannel, 0);
  EXPECT_EQ(s.form1.caption("Label7"), "1");
  EXPECT_EQ(s.form1.caption("Label4"), "1.00");
  EXPECT_EQ(s.form1.caption("Label5"), "17");
  form1::Picture1_MouseMove(s, 0, 1500.7, 0);
  EXPECT_EQ(s.mouseChannel, 1500);
  EXPECT_EQ(s.form1.caption("Label7"), "1024");
  EXPECT_EQ(s.form1.caption("Label5"), "3");
  form1::Picture1_MouseMove(s, 0, -7.5, 0);  // Int rounds down
  EXPECT_EQ(s.mouseChannel, -8);
}

TEST_F(Navigation, ReadOutShowsTheCalibratedEnergy) {
  loadFlat(4096, 2);
  s.aa = 0.5;
  s.bb = 1.25;
  s.cc = 1e-6;
  form1::Picture1_MouseMove(s, 0, 1000.9, 0);
  EXPECT_EQ(s.form1.caption("Label7"), "1000");
  EXPECT_EQ(s.form1.caption("Label4"), "502.25");  // 1.25 + 500 + 1
  EXPECT_EQ(s.form1.caption("Label5"), "2");
}

TEST_F(Navigation, ReadOutWithoutSpectrumOrWithANonNumberDoesNotReadOutside) {
  form1::Picture1_MouseMove(s, 0, 99999, 0);
  EXPECT_EQ(s.form1.caption("Label7"), "0");
  loadFlat(1024, 9);
  form1::Picture1_MouseMove(s, 0, std::nan(""), 0);
  EXPECT_EQ(s.mouseChannel, 0);
  EXPECT_EQ(s.form1.caption("Label7"), "1");
  EXPECT_EQ(s.form1.caption("Label5"), "9");
}

// ---------------------------------------------------------------- markers

TEST_F(Navigation, MarkersDoNotMoveWhileTheLinesAreHidden) {
  loadFlat(1024, 0);
  form1::Picture1_MouseDown(s, 1, 200, 0);
  form1::Picture1_MouseDown(s, 2, 700, 0);
  EXPECT_EQ(s.line1X, 10);
  EXPECT_EQ(s.line2X, 4000);
  EXPECT_EQ(s.marker1, 10);
  EXPECT_EQ(s.marker2, 4000);
  EXPECT_EQ(s.form1.caption("Label1"), "010");
  EXPECT_EQ(s.form1.caption("Label2"), "4,000");
}

struct ClampCase {
  int button;
  double x;
  double line1, line2;
};
class MarkerClamp : public Navigation, public ::testing::WithParamInterface<ClampCase> {};
TEST_P(MarkerClamp, PressPlacesTheLineInsideTheSpectrum) {
  loadFlat(1024, 0);
  showMarkers();
  s.line1X = 100;
  s.line2X = 600;
  const auto c = GetParam();
  form1::Picture1_MouseDown(s, c.button, c.x, 0);
  EXPECT_EQ(s.line1X, c.line1);
  EXPECT_EQ(s.line2X, c.line2);
}
INSTANTIATE_TEST_SUITE_P(Table, MarkerClamp,
                         ::testing::Values(ClampCase{1, -5, 0, 600}, ClampCase{1, 5000, 1021, 600},
                                           ClampCase{1, 250.9, 250, 600}, ClampCase{2, 0.5, 100, 2},
                                           ClampCase{2, 5000, 100, 1024},
                                           ClampCase{2, 700.2, 100, 700},
                                           ClampCase{3, 300, 100, 600},
                                           ClampCase{1, std::nan(""), 0, 600}));

TEST_F(Navigation, SameChannelMovesTheLeftLineTwoChannelsDown) {
  loadFlat(1024, 0);
  showMarkers();
  form1::Picture1_MouseDown(s, 1, 50, 0);
  form1::Picture1_MouseDown(s, 2, 50, 0);
  EXPECT_EQ(s.line1X, 48);
  EXPECT_EQ(s.line2X, 50);
  EXPECT_EQ(s.marker1, 48);
  EXPECT_EQ(s.marker2, 50);
  EXPECT_EQ(s.form1.caption("Label1"), "048");
  EXPECT_EQ(s.form1.caption("Label2"), "050");
}

TEST_F(Navigation, LeftPressBeyondTheRightLineExchangesTheMarkers) {
  loadFlat(4096, 0);
  showMarkers();
  form1::Picture1_MouseDown(s, 2, 1200, 0);
  form1::Picture1_MouseDown(s, 1, 2500, 0);
  EXPECT_EQ(s.line1X, 2500);  // the line objects stay where they were put
  EXPECT_EQ(s.line2X, 1200);
  EXPECT_EQ(s.marker1, 1200);
  EXPECT_EQ(s.marker2, 2500);
  EXPECT_EQ(s.form1.caption("Label1"), "1,200");
  EXPECT_EQ(s.form1.caption("Label2"), "2,500");
  form1::Command4_Click(s);  // the next redraw puts them in order
  EXPECT_EQ(s.line1X, 1200);
  EXPECT_EQ(s.line2X, 2500);
}

// ---------------------------------------------------------------- double-click fit

TEST_F(Navigation, DoubleClickOnXdsQueuesTwoHundredChannelsAroundTheMouse) {
  loadFlat(1024, 10);
  addPeak(700, 3, 1000);
  s.fileType = "xds";
  s.windowIndex = 5;
  s.windowCount = 7;
  s.peakCalMode = 2;
  s.fitWindows[1].energy = 123.5f;
  form1::Picture1_MouseMove(s, 0, 700.3, 0);
  form1::Picture1_DblClick(s);
  EXPECT_EQ(s.windowCount, 1);
  EXPECT_EQ(s.windowIndex, 0);
  EXPECT_EQ(s.peakCalMode, 0);
  const FitWindowRecord& w = s.fitWindows[1];
  EXPECT_EQ(w.lo, 600);
  EXPECT_EQ(w.hi, 800);
  EXPECT_EQ(w.name, "klikk-700");
  EXPECT_EQ(w.fitMode, 3);
  EXPECT_EQ(w.energy, 123.5f);  // left as it was
  // The driver fitted the peak under the mouse.
  EXPECT_NEAR(w.par[3], 700.0, 0.5);
  EXPECT_TRUE(s.dialog1.visible);
}

TEST_F(Navigation, DoubleClickOnOtherSpectraUsesTenChannels) {
  loadFlat(1024, 10);
  addPeak(512, 2, 800);
  s.fileType = "mca";
  form1::Picture1_MouseMove(s, 0, 512, 0);
  form1::Picture1_DblClick(s);
  EXPECT_EQ(s.fitWindows[1].name, "klikk-512");
  EXPECT_EQ(s.fitWindows[1].lo, 502);
  EXPECT_EQ(s.fitWindows[1].hi, 522);
  EXPECT_NEAR(s.fitWindows[1].par[3], 512.0, 0.5);
}

TEST_F(Navigation, DoubleClickNearChannelZeroIsRefusedByTheDriver) {
  loadFlat(1024, 10);
  s.fileType = "mca";
  form1::Picture1_MouseMove(s, 0, 3, 0);
  form1::Picture1_DblClick(s);
  EXPECT_EQ(s.fitWindows[1].name, "klikk-3");
  EXPECT_LT(s.fitWindows[1].lo, 1);  // not clamped here
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text, "fitgauss hatarai hibasak");
}

// ---------------------------------------------------------------- uranium series

TEST_F(Navigation, UranSeriesWithoutCalibrationLeavesAFlatOverlay) {
  loadFlat(4096, 50);
  for (int ch = 0; ch <= kMaxChannel; ch += 7) s.overlaySpectra(1, ch) = 99;
  s.overlayCount = 0;
  const auto before = s.picture1.revision();
  form1::Command10_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "nincs kalibrálva");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(s.overlayCount, 1);
  for (int ch = 1; ch <= 12000; ++ch) ASSERT_EQ(s.overlaySpectra(1, ch), 0) << ch;
  EXPECT_EQ(s.picture1.revision(), before);  // not redrawn
}

TEST_F(Navigation, UranSeriesScalesTheTableToTheMeasured609Peak) {
  loadFlat(4096, 20);
  addPeak(1218, 2.5, 780);  // the 609.312 keV line sits exactly on channel 1218
  s.aa = 0.5;
  s.bb = 609.312 - 0.5 * 1218;
  s.widthSlope = 0.001f;
  s.widthConst = 0.8f;
  for (int ch = 0; ch <= kMaxChannel; ++ch) s.overlaySpectra(1, ch) = 5;
  const auto before = s.picture1.revision();
  form1::Command10_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.overlayCount, 1);
  EXPECT_EQ(s.picture1.revision(), before);

  const int measured = s.spectrumCounts[1218];
  EXPECT_EQ(measured, 800);
  EXPECT_EQ(s.overlaySpectra(1, 1218), measured);
  for (int ch = 1208; ch <= 1228; ++ch) EXPECT_LE(s.overlaySpectra(1, ch), measured);

  // The 351.9 keV line of Pb-214 in proportion to its intensity.
  const double sigma = 0.001 * 351.932 + 0.8;
  const double A = uranLines[2].intensity * measured / uranLines[1].intensity;
  const int c = 703;  // (351.932 - bb) / 0.5 = 703.24
  const double E = s.bb + 0.5 * c;
  EXPECT_EQ(s.overlaySpectra(1, c),
            static_cast<int>(
                std::nearbyint(A * std::exp(-(E - 351.932) * (E - 351.932) / (sigma * sigma)))));
  // Between the lines nothing is drawn.
  EXPECT_EQ(s.overlaySpectra(1, 1000), 0);
  EXPECT_EQ(s.overlaySpectra(1, 20000), 0);
  // The highest line of the table is there too (2447.86 keV near channel 4895).
  EXPECT_GT(s.overlaySpectra(1, 4895), 0);
}

TEST_F(Navigation, UranSeriesSkipsLinesOutsideTheStore) {
  loadFlat(16000, 20);
  s.aa = 0.05;  // 609 keV at channel 12180; lines above 1500 keV beyond 30000
  s.bb = 0;
  s.widthSlope = 0.001f;
  s.widthConst = 0.8f;
  s.spectrumCounts[12180] = 500;
  form1::Command10_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.overlaySpectra(1, 12186), 500);  // 609.312 keV -> channel 12186
  EXPECT_GT(s.overlaySpectra(1, 7039), 0);     // 351.932 keV
  EXPECT_EQ(s.overlaySpectra(1, kMaxChannel), 0);
}

TEST_F(Navigation, UranSeriesWithTheReferenceLineOutsideTheStoreStaysFlat) {
  loadFlat(4096, 20);
  s.aa = 0.01;  // 609 keV would be channel 60900
  form1::Command10_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.overlayCount, 1);
  for (int ch = 0; ch <= kMaxChannel; ++ch) ASSERT_EQ(s.overlaySpectra(1, ch), 0) << ch;
}

TEST_F(Navigation, UranSeriesSkipsEnergiesWithoutARealChannel) {
  loadFlat(4096, 20);
  // A falling quadratic: energies above 625 keV have no channel at all.
  s.aa = 0.5;
  s.bb = 0;
  s.cc = -0.0001;
  s.widthSlope = 0.001f;
  s.widthConst = 0.8f;
  s.spectrumCounts[2100] = 400;
  form1::Command10_Click(s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_GT(s.overlaySpectra(1, 2100), 0);  // 609 keV
  // Nothing was written around channel 0, where a non-number would have landed.
  for (int ch = 0; ch <= 20; ++ch) EXPECT_EQ(s.overlaySpectra(1, ch), 0) << ch;
}

TEST(UranLines, ReferenceLineFirstAndTwentyLines) {
  EXPECT_NEAR(uranLines[1].energy, 609.3, 0.05);
  for (int d = 1; d <= 20; ++d) {
    EXPECT_GT(uranLines[d].energy, 0) << d;
    EXPECT_GT(uranLines[d].intensity, 0) << d;
    EXPECT_LE(uranLines[d].intensity, uranLines[1].intensity) << d;
  }
}

}  // namespace
}  // namespace spk
