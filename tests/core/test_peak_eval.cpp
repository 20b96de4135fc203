// The peak evaluation commands: the window around an energy, "Manual-cal",
// "Manual-csatona", tobbcsucsjob, and the answers they refuse.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include "core/analysis/peak_eval.h"
#include "core/fit/calibration.h"
#include "core/session/session.h"
#include "core/text/locale_marks.h"
#include "core/text/rounding.h"
#include "support/fake_ui.h"
#include "support/synthetic_spectrum.h"

namespace spk {
namespace {

using test::FakeUi;

class PeakEval : public ::testing::Test {
 protected:
  PeakEval() : s(&ui) {
    test::clearSpectrum(s, 4096);
    test::addFloor(s, 30);
    test::addPeak(s, 1.0e5, 2.4, 1322.3);
    test::addPeak(s, 1.0e5, 2.0, 150.2);
  }
  // aa = 0.5 keV per channel and a constant width of 1.2 keV.
  void halfKeVPerChannel() {
    s.aa = 0.5;
    s.bb = 0;
    s.cc = 0;
    s.widthSlope = 0;
    s.widthConst = 1.2f;
  }
  FakeUi ui;
  Session s;
};

// The width is a single: 1.2 keV is 1.20000005, so s = 2.4000001 channels and
// lo = Int(1297.99999...) = 1297.
TEST_F(PeakEval, WindowAroundAnEnergyFollowsTheSingleWidth) {
  halfKeVPerChannel();
  const auto w = windowAroundEnergy(s, 661);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->c, 1322);
  EXPECT_EQ(w->s, static_cast<double>(1.2f) / 0.5);
  EXPECT_EQ(w->lo, 1297);
  EXPECT_EQ(w->hi, 1346);
}

TEST_F(PeakEval, QuadraticTermNarrowsTheWindow) {
  halfKeVPerChannel();
  s.cc = 1e-4;  // local slope 0.5 + 2e-4 c
  const auto w = windowAroundEnergy(s, 661);
  ASSERT_TRUE(w);
  const double c = Int(channelOfEnergy(s, 661));
  EXPECT_EQ(w->c, c);
  EXPECT_DOUBLE_EQ(w->s, static_cast<double>(1.2f) / (0.5 + 2e-4 * c));
}

TEST_F(PeakEval, EnergiesOutsideTheCalibratedRangeHaveNoWindow) {
  halfKeVPerChannel();
  EXPECT_FALSE(windowAroundEnergy(s, -10));    // below channel 0
  EXPECT_FALSE(windowAroundEnergy(s, 20000));  // beyond channel 30000
  s.cc = -1e-3;
  EXPECT_FALSE(windowAroundEnergy(s, 1000));  // no real root
  s.aa = 0;
  s.cc = 0;
  EXPECT_FALSE(windowAroundEnergy(s, 661));  // no slope
}

TEST_F(PeakEval, ManualCalFitsAroundTheTypedEnergy) {
  halfKeVPerChannel();
  ui.inputs = {"661.9"};
  form1::egygausfit_Click(s);
  ASSERT_EQ(ui.prompts.size(), 1u);
  EXPECT_EQ(ui.prompts[0].text, "energia");
  EXPECT_EQ(ui.prompts[0].title, "0");
  EXPECT_TRUE(ui.messages.empty()) << ui.texts().front();
  EXPECT_EQ(s.fitWindows[1].name, "Manual - 661");
  EXPECT_EQ(s.windowCount, 1);
  EXPECT_EQ(s.windowIndex, 0);
  EXPECT_EQ(s.peakCalMode, 0);
  EXPECT_EQ(s.fitWindows[1].fitMode, s.displayMode);
  EXPECT_TRUE(s.dialog1.visible);
  EXPECT_NEAR(s.fitPar[3], 1322.3, 0.01);
}

TEST_F(PeakEval, ManualCalNeedsACalibration) {
  form1::egygausfit_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "nincs kalibrálva");
  EXPECT_TRUE(ui.prompts.empty());
  EXPECT_FALSE(s.dialog1.visible);
}

TEST_F(PeakEval, ManualCalOutsideTheRangeGivesAMessageNotAFit) {
  halfKeVPerChannel();
  ui.inputs = {"20000"};
  form1::egygausfit_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("kalibrált tartományon kívül"), std::string::npos);
  EXPECT_FALSE(s.dialog1.visible);
}

TEST_F(PeakEval, ManualCsatonaFitsTheChannelsRoundedDown) {
  s.displayMode = 0;
  ui.inputs = {"100.7", "200.2"};
  form1::egygausnocal_Click(s);
  ASSERT_EQ(ui.prompts.size(), 2u);
  EXPECT_EQ(ui.prompts[0].text, "alsó határ");
  EXPECT_EQ(ui.prompts[1].text, "felső határ");
  EXPECT_EQ(ui.prompts[1].title, "0");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.fitWindows[1].lo, 100);
  EXPECT_EQ(s.fitWindows[1].hi, 200);
  EXPECT_EQ(s.fitWindows[1].name, "Manual");
  EXPECT_EQ(s.fitWindows[1].fitMode, 3);  // whatever displayMode holds
  EXPECT_EQ(s.lastFit.lo, 100);
  EXPECT_EQ(s.lastFit.hi, 200);
  EXPECT_NEAR(s.fitPar[3], 150.2, 0.01);
}

// Empty or non-numeric answers change nothing and say why.
TEST_F(PeakEval, AnswersThatAreNoNumberAreRefused) {
  struct Case {
    void (*command)(Session&);
    std::deque<std::string> answers;
    std::size_t prompts;
  } cases[] = {
      {form1::egygausfit_Click, {""}, 1},           {form1::egygausfit_Click, {"abc"}, 1},
      {form1::egygausfit_Click, {"661 keV"}, 1},    {form1::egygausnocal_Click, {""}, 1},
      {form1::egygausnocal_Click, {"100", "x"}, 2}, {form1::egygausnocal_Click, {"100", "   "}, 2},
  };
  for (const Case& c : cases) {
    halfKeVPerChannel();
    FakeUi fresh;
    s.setUi(&fresh);
    s.windowCount = 7;
    s.fitWindows[1].name = "előző";
    fresh.inputs = c.answers;
    c.command(s);
    EXPECT_EQ(fresh.prompts.size(), c.prompts) << c.answers.front();
    ASSERT_EQ(fresh.messages.size(), 1u) << c.answers.front();
    EXPECT_EQ(s.windowCount, 7);
    EXPECT_EQ(s.fitWindows[1].name, "előző");
    EXPECT_FALSE(s.dialog1.visible);
  }
  s.setUi(&ui);
}

TEST(TypedNumber, WholeAnswerIsOneNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"661.9", 661.9}, {" 100.7 ", 100.7}, {"1460,8", 1460.8}, {"-5", -5.0},
               {"1e3", 1000.0},  {"", {}},           {"abc", {}},        {"12abc", {}},
               {"1,2,3", {}},    {"1.5.2", {}}};
  for (const Case& c : cases) EXPECT_EQ(readTypedNumber(c.text, NumberMarks{}), c.value) << c.text;
}

TEST_F(PeakEval, TobbcsucsjobPlacesEveryQueuedWindow) {
  halfKeVPerChannel();
  s.windowCount = 2;
  s.windowIndex = 0;
  s.peakCalMode = 0;
  s.fitWindows[1].energy = 661.0f;
  s.fitWindows[2].energy = 75.0f;
  ASSERT_TRUE(tobbcsucsjob(s));
  EXPECT_EQ(s.fitWindows[1].name, "Manual-1");
  EXPECT_EQ(s.fitWindows[2].name, "Manual-2");
  EXPECT_EQ(s.fitWindows[2].lo, 125);  // Int(150 - 24.000001)
  EXPECT_EQ(s.fitWindows[2].hi, 174);
  EXPECT_EQ(s.fitWindows[2].fitMode, s.displayMode);
  EXPECT_TRUE(s.dialog1.visible);

  s.fitWindows[2].energy = 99999.0f;
  s.fitWindows[1].name = "marad";
  EXPECT_FALSE(tobbcsucsjob(s));
  EXPECT_EQ(s.fitWindows[1].name, "marad");
}

}  // namespace
}  // namespace spk
