// Wheel zoom and middle-button pan of the main plot: around the mouse, in
// whole channels, never beyond the spectrum.
#include <gtest/gtest.h>

#include "core/navigation/mouse_zoom.h"
#include "core/navigation/navigation.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"

namespace {

void withRange(spk::Session& s, double lo, double hi, int channels = 1000) {
  s.channelCount = channels;
  for (int ch = 0; ch <= channels; ++ch) s.spectrumCounts[ch] = ch % 50;
  s.xmin = lo;
  s.xmax = hi;
  spk::form1::rajzolfgv(s);
}

TEST(MouseZoom, WheelZoomsAroundTheMouseChannel) {
  const struct {
    const char* what;
    double lo, hi, x;
    int notches;
    double wantLo, wantHi;
  } cases[] = {
      {"one notch in at the middle", 0, 1000, 500, 1, 100, 900},
      {"one notch in at channel 100", 0, 1000, 100, 1, 20, 820},
      {"two notches in at 250", 0, 1000, 250, 2, 90, 730},
      {"out from 400..600 at 500", 400, 600, 500, -1, 375, 625},
      {"out near the start stops at 0", 0, 200, 10, -1, 0, 250},
      {"out near the end stops at the last channel", 800, 1000, 990, -1, 750, 1000},
      {"far out shows the whole spectrum", 400, 600, 500, -20, 0, 1000},
      {"far in stops at 10 channels", 400, 600, 500, 40, 495, 505},
      {"a mouse beyond the range zooms around its edge", 400, 600, 2000, 1, 440, 600},
      {"a 10 channel range still narrows no further", 495, 505, 500, 1, 495, 505},
      {"out from 11 channels", 495, 506, 500, -1, 494, 508},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spk::Session s;
    withRange(s, c.lo, c.hi);
    spk::form1::Picture1_Wheel(s, c.x, c.notches);
    EXPECT_EQ(s.xmin, c.wantLo);
    EXPECT_EQ(s.xmax, c.wantHi);
    EXPECT_EQ(s.picture1.scale().left, static_cast<float>(c.wantLo - (c.wantHi - c.wantLo) / 40));
  }
}

TEST(MouseZoom, WheelKeepsTheVerticalZoomAndNeedsASpectrum) {
  spk::Session s;
    withRange(s, 0, 1000);
  s.yZoom = 4;
  spk::form1::Picture1_Wheel(s, 500, 1);
  EXPECT_EQ(s.yZoom, 4);
  spk::Session empty;
  empty.xmin = 0;
  empty.xmax = 0;
  spk::form1::Picture1_Wheel(empty, 0, 1);
  EXPECT_EQ(empty.xmax, 0);
  EXPECT_TRUE(empty.picture1.ops().empty());
}

TEST(MouseZoom, MiddleDragPansByWholeChannelsWithinTheSpectrum) {
  const struct {
    const char* what;
    double lo, hi, grabbed, x;
    double wantLo, wantHi;
  } cases[] = {
      {"drag to the right shows lower channels", 400, 600, 500, 530, 370, 570},
      {"drag to the left shows higher channels", 400, 600, 500, 470.4, 430, 630},
      {"stops at channel 0", 50, 250, 100, 300, 0, 200},
      {"stops at the last channel", 700, 900, 800, 500, 800, 1000},
      {"less than half a channel moves nothing", 400, 600, 500, 500.3, 400, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spk::Session s;
    withRange(s, c.lo, c.hi);
    spk::form1::Picture1_Pan(s, c.grabbed, c.x);
    EXPECT_EQ(s.xmin, c.wantLo);
    EXPECT_EQ(s.xmax, c.wantHi);
  }
}

TEST(MouseZoom, TheButtonsKeepTheirMeaningAfterTheMouse) {
  spk::Session s;
    withRange(s, 0, 1000);
  spk::form1::Picture1_Wheel(s, 500, 3);
  spk::form1::Picture1_Pan(s, 500, 400);
  spk::form1::Command2_Click(s);  // "Teljes spektrum"
  EXPECT_EQ(s.xmin, 0);
  EXPECT_EQ(s.xmax, 1000);
  // Paging moves by the marked width from wherever the mouse left the range.
  s.marker1 = 100;
  s.marker2 = 300;
  spk::form1::Command1_Click(s);
  spk::form1::Picture1_Pan(s, 200, 150);
  EXPECT_EQ(s.xmin, 150);
  spk::form1::Command6_Click(s);  // "köv->"
  EXPECT_EQ(s.xmin, 350);
  EXPECT_EQ(s.xmax, 550);
}

}  // namespace
