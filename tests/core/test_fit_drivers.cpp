// The peak fit drivers: start values and window widening, net area, the two
// drivers with their differences, refusals, and the fit window's drawing and
// result labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/fit/drivers.h"
#include "core/fit/fit_plot.h"
#include "core/fit/minimiser.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

using test::FakeUi;

constexpr int kChannels = 1024;

// Remembers what the windows looked like while the question was on screen.
class WatchingUi : public FakeUi {
 public:
  Answer message(const std::string& text, Buttons buttons, const std::string& title) override {
    if (session) {
      form1VisibleDuring.push_back(session->form1.visible);
      dialog1VisibleDuring.push_back(session->dialog1.visible);
    }
    return FakeUi::message(text, buttons, title);
  }
  const Session* session = nullptr;
  std::vector<bool> form1VisibleDuring;
  std::vector<bool> dialog1VisibleDuring;
};

class FitDrivers : public ::testing::Test {
 protected:
  FitDrivers() : s(&ui) {
    ui.session = &s;
    s.channelCount = kChannels;
    s.channelCountShort = kChannels;
    s.spectrumLoaded = 1;
  }

  void flat(double level) {
    for (int ch = 0; ch <= kMaxChannel; ++ch) s.spectrumCounts[ch] = 0;
    for (int ch = 0; ch < kChannels; ++ch) s.spectrumCounts[ch] = static_cast<std::int32_t>(level);
  }

  // A Gaussian of the model's own shape on a line, rounded to whole counts.
  void addPeak(double area, double sigma, double centroid) {
    for (int ch = 0; ch < kChannels; ++ch) {
      const double t = (ch - centroid) / sigma;
      s.spectrumCounts[ch] += static_cast<std::int32_t>(
          std::lround(area * std::exp(-0.5 * t * t) / (2.50662827 * sigma)));
    }
  }
  void addLine(double constant, double slope) {
    for (int ch = 0; ch < kChannels; ++ch)
      s.spectrumCounts[ch] += static_cast<std::int32_t>(std::lround(constant + slope * ch));
  }

  void queue(int k, int lo, int hi, int mode, const std::string& name = "csúcs") {
    auto& r = s.fitWindows[k];
    r.lo = static_cast<std::int16_t>(lo);
    r.hi = static_cast<std::int16_t>(hi);
    r.fitMode = static_cast<std::int16_t>(mode);
    r.name = name;
  }

  // A width function of a constant sigma (keV), independent of the energy.
  void constantWidth(float keV) {
    s.widthSlope = 0.0f;
    s.widthConst = keV;
  }

  WatchingUi ui;
  Session s;
};

// ---------------------------------------------------------------- start values

TEST_F(FitDrivers, NarrowWindowsGrowToEightChannelsExtraChannelUpwards) {
  struct Case {
    int lo, hi, wantLo, wantHi;
  };
  const Case cases[] = {
      {100, 103, 98, 106},                         // deficit 5: two down, three up
      {100, 104, 98, 106},                         // deficit 4: two each way
      {100, 100, 96, 104},  {100, 107, 100, 108},  // deficit 1 goes up
      {100, 108, 100, 108},                        // already 8 apart
      {100, 130, 100, 130},
  };
  for (const Case& c : cases) {
    flat(0);
    s.spectrumCounts[101] = 50;
    // Half-maximum without widening, and the width function with a width so
    // small that seven sigma stays inside the peak channel's neighbours.
    int lo = c.lo, hi = c.hi;
    ASSERT_TRUE(startValuesByHalfMax(s, lo, hi, 0));
    EXPECT_EQ(lo, c.wantLo) << c.lo << ".." << c.hi;
    EXPECT_EQ(hi, c.wantHi) << c.lo << ".." << c.hi;

    constantWidth(0.01f);
    lo = c.lo;
    hi = c.hi;
    ASSERT_TRUE(startValuesByWidth(s, lo, hi));
    EXPECT_EQ(lo, std::min(c.wantLo, 100)) << c.lo << ".." << c.hi;
    EXPECT_EQ(hi, c.wantHi) << c.lo << ".." << c.hi;
  }
}

TEST_F(FitDrivers, StartValuesFromTheData) {
  flat(10);
  s.spectrumCounts[300] = 410;
  s.spectrumCounts[290] = 14;
  s.spectrumCounts[310] = 20;
  s.ymax = 777;  // the plot's maximum: start values leave it alone
  int lo = 290, hi = 310;
  ASSERT_TRUE(startValuesByHalfMax(s, lo, hi, 0));
  const double edge = (14 + 20) / 2.0;
  EXPECT_EQ(s.ymax, 777.0f);
  EXPECT_EQ(s.fitPar[3], 300.0);
  EXPECT_EQ(s.fitPar[5], edge);
  EXPECT_EQ(s.fitPar[4], 0.0001);
  EXPECT_DOUBLE_EQ(s.fitPar[1], (410 - edge) * 2.50662827 * s.fitPar[2]);
}

TEST_F(FitDrivers, TiedMaximaStartAtTheLowerChannel) {
  flat(5);
  s.spectrumCounts[200] = 500;
  s.spectrumCounts[203] = 500;
  for (int mode : {0, 2}) {
    int lo = 190, hi = 215;
    ASSERT_TRUE(mode == 0 ? startValuesByWidth(s, lo, hi) : startValuesByHalfMax(s, lo, hi, 1));
    EXPECT_EQ(s.fitPar[3], 200.0) << "mode " << mode;
  }
}

TEST_F(FitDrivers, HalfMaximumWidthCountsThePeakChannelTwice) {
  struct Case {
    int plateau;  // channels above half height, centred on 300
    double sigma;
  };
  // A single channel gives (2 - 1) / 2.65, which is raised to 1.0.
  const Case cases[] = {{1, 1.0}, {3, (4 - 1) / 2.65}, {5, (6 - 1) / 2.65}, {9, (10 - 1) / 2.65}};
  for (const Case& c : cases) {
    flat(0);
    for (int ch = 300 - c.plateau / 2; ch <= 300 + c.plateau / 2; ++ch) s.spectrumCounts[ch] = 100;
    s.spectrumCounts[300] = 101;  // one clear maximum in the middle
    int lo = 270, hi = 330;
    ASSERT_TRUE(startValuesByHalfMax(s, lo, hi, 0));
    EXPECT_DOUBLE_EQ(s.fitPar[2], c.sigma) << c.plateau << " channels";
  }
}

TEST_F(FitDrivers, FiveSigmaWideningOnlyWhenAsked) {
  flat(0);
  for (int ch = 298; ch <= 302; ++ch) s.spectrumCounts[ch] = 100;
  s.spectrumCounts[300] = 101;
  const double sigma = (6 - 1) / 2.65;

  int lo = 297, hi = 303;
  ASSERT_TRUE(startValuesByHalfMax(s, lo, hi, 1));
  EXPECT_EQ(lo, static_cast<int>(std::floor(300 - 5 * sigma)));
  EXPECT_EQ(hi, static_cast<int>(std::floor(300 + 5 * sigma)));

  lo = 297;
  hi = 303;
  ASSERT_TRUE(startValuesByHalfMax(s, lo, hi, 0));
  EXPECT_EQ(lo, 296);  // only the minimum window
  EXPECT_EQ(hi, 304);
}

TEST_F(FitDrivers, SevenSigmaWideningFromTheWidthFunctionOnlyGrows) {
  flat(0);
  s.spectrumCounts[500] = 1000;
  struct Case {
    double aa;
    float keV;
    int lo, hi;
  };
  const Case cases[] = {
      {1.0, 2.0f, 495, 505},  // sigma 2 channels: to 486..514
      {0.5, 2.0f, 495, 505},  // the local slope halves the keV: sigma 4 channels
      {1.0, 2.0f, 400, 600},  // already wide: left alone
      {1.0, 2.0f, 480, 505},  // only the narrow side grows
  };
  for (const Case& c : cases) {
    s.aa = c.aa;
    s.bb = 0;
    s.cc = 0;
    constantWidth(c.keV);
    const double sigma = c.keV / c.aa;
    int lo = c.lo, hi = c.hi;
    ASSERT_TRUE(startValuesByWidth(s, lo, hi));
    EXPECT_DOUBLE_EQ(s.fitPar[2], sigma);
    EXPECT_EQ(lo, std::min(c.lo, static_cast<int>(std::floor(500 - 7 * sigma))));
    EXPECT_EQ(hi, std::max(c.hi, static_cast<int>(std::floor(500 + 7 * sigma))));
  }
}

TEST_F(FitDrivers, WindowWithoutCountsStartsAtItsCentre) {
  flat(0);
  s.ymax = 777;  // left from an earlier drawing
  int lo = 400, hi = 420;
  ASSERT_TRUE(startValuesByHalfMax(s, lo, hi, 1));
  EXPECT_EQ(s.fitPar[3], 410.0);
  lo = 400;
  hi = 421;
  ASSERT_TRUE(startValuesByWidth(s, lo, hi));
  EXPECT_EQ(s.fitPar[3], 410.5);
}

TEST_F(FitDrivers, HalfMaximumWalkStopsAtTheSpectrumEnds) {
  flat(0);
  // Counts above the half level right up to channel 0 and up to 30000.
  for (int ch = 0; ch <= 4; ++ch) s.spectrumCounts[ch] = 100;
  int lo = 0, hi = 10;
  ASSERT_TRUE(startValuesByHalfMax(s, lo, hi, 0));
  EXPECT_EQ(s.fitPar[3], 0.0);
  EXPECT_DOUBLE_EQ(s.fitPar[2], (1 + 5 - 1) / 2.65);

  for (int ch = kMaxChannel - 4; ch <= kMaxChannel; ++ch) s.spectrumCounts[ch] = 100;
  lo = kMaxChannel - 10;
  hi = kMaxChannel;
  ASSERT_TRUE(startValuesByHalfMax(s, lo, hi, 0));
  EXPECT_EQ(s.fitPar[3], kMaxChannel - 4.0);
  EXPECT_DOUBLE_EQ(s.fitPar[2], (1 + 5 - 1) / 2.65);
}

TEST_F(FitDrivers, UnusableWidthLeavesEverythingAsItWas) {
  flat(10);
  s.spectrumCounts[500] = 900;
  s.fitPar[2] = 3.25;
  struct Case {
    double aa, cc;
  };
  // A zero local slope, a slope that is not a number, one so small that the
  // widened window is no 16-bit channel.
  const Case cases[] = {{0.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}, {1e-9, 0.0}};
  for (const Case& c : cases) {
    s.aa = c.aa;
    s.cc = c.cc;
    constantWidth(1.0f);
    int lo = 490, hi = 510;
    EXPECT_FALSE(startValuesByWidth(s, lo, hi)) << c.aa;
    EXPECT_EQ(lo, 490);
    EXPECT_EQ(hi, 510);
    EXPECT_EQ(s.fitPar[2], 3.25);
  }
}

// ---------------------------------------------------------------- net area

TEST_F(FitDrivers, NetAreaOnlyForConvergedFits) {
  flat(0);
  for (int ch = 480; ch <= 520; ++ch) s.spectrumCounts[ch] = 40 + ch % 7;
  s.fitPar[1] = 1000;
  s.fitPar[2] = 2.5;
  s.fitPar[3] = 500.4;
  s.fitPar[4] = 0.01;
  s.fitPar[5] = 30;
  const int peakLo = static_cast<int>(std::floor(500.4 - 7.5)) - 2;
  const int peakHi = static_cast<int>(std::floor(500.4 + 7.5)) + 2;
  double gross = 0;
  for (int ch = peakLo; ch <= peakHi; ++ch) gross += s.spectrumCounts[ch];
  // Integral of 30 + 0.01 x from peakLo - 1 to peakHi.
  const double background =
      30.0 * (peakHi - peakLo + 1) + 0.01 * (peakHi * peakHi - (peakLo - 1.0) * (peakLo - 1.0)) / 2;

  for (int status : {2, 4}) {
    const NetArea a = netAreaOf(s, status);
    EXPECT_EQ(a.peakLo, peakLo);
    EXPECT_EQ(a.peakHi, peakHi);
    EXPECT_NEAR(a.net, gross - background, 1e-9);
    EXPECT_NEAR(a.err, std::sqrt(gross + background), 1e-9);
  }
  for (int status : {3, 5, static_cast<int>(kArithmeticFault)}) {
    const NetArea a = netAreaOf(s, status);
    EXPECT_EQ(a.net, 0.0) << status;
    EXPECT_EQ(a.err, 0.0) << status;
  }
}

TEST_F(FitDrivers, NegativeBackgroundCountsAsZero) {
  flat(0);
  for (int ch = 490; ch <= 510; ++ch) s.spectrumCounts[ch] = 100;
  s.fitPar[2] = 2;
  s.fitPar[3] = 500;
  s.fitPar[4] = 0;
  s.fitPar[5] = -50;
  const NetArea a = netAreaOf(s, kConverged);
  double gross = 0;
  for (int ch = static_cast<int>(a.peakLo); ch <= a.peakHi; ++ch) gross += s.spectrumCounts[ch];
  EXPECT_EQ(a.net, gross);
  EXPECT_EQ(a.err, std::sqrt(gross));
}

TEST_F(FitDrivers, GrossSumIgnoresChannelsOutsideTheStore) {
  flat(0);
  for (int ch = 0; ch <= 12; ++ch) s.spectrumCounts[ch] = 7;
  s.fitPar[2] = 2;
  s.fitPar[3] = 1;  // peakLo = -7
  s.fitPar[4] = 0;
  s.fitPar[5] = 0;
  NetArea a = netAreaOf(s, kConverged);
  EXPECT_LT(a.peakLo, 0);
  EXPECT_EQ(a.net, 7.0 * (a.peakHi + 1));

  for (int ch = kMaxChannel - 12; ch <= kMaxChannel; ++ch) s.spectrumCounts[ch] = 3;
  s.fitPar[3] = kMaxChannel - 1;  // peakHi beyond 30000
  a = netAreaOf(s, kConverged);
  EXPECT_GT(a.peakHi, kMaxChannel);
  EXPECT_EQ(a.net, 3.0 * (kMaxChannel - a.peakLo + 1));
}

TEST_F(FitDrivers, WidthInKeVIsTheEnergyStepOfOneSigma) {
  s.aa = 0.5;
  s.bb = 3;
  s.cc = 2e-5;
  s.fitPar[2] = 2.5;
  s.fitPar[3] = 800;
  auto energy = [&](double ch) { return s.bb + s.aa * ch + s.cc * ch * ch; };
  EXPECT_NEAR(widthKeV(s), energy(802.5) - energy(800), 1e-12);
}

// ---------------------------------------------------------------- fitgauss

TEST_F(FitDrivers, FitgaussRecoversAKnownPeak) {
  flat(0);
  const double area = 20000, sigma = 3.2, centroid = 512.3;
  addLine(50, 0.02);
  addPeak(area, sigma, centroid);
  s.aa = 0.5;
  s.bb = 1;
  for (int mode : {0, 2}) {
    constantWidth(1.5f);  // 3 channels at aa = 0.5
    queue(1, 500, 525, mode, "teszt");
    s.windowIndex = 0;
    s.windowCount = 1;
    s.changedWindows.clear();
    fitgauss(s, 1);

    ASSERT_TRUE(s.lastFit.fitted) << "mode " << mode;
    EXPECT_TRUE(isConverged(s.lastFit.status)) << s.lastFit.status;
    EXPECT_GT(s.lastFit.iterations, 0);
    const FitWindowRecord& r = s.fitWindows[1];
    EXPECT_NEAR(r.par[1], area, 3 * r.parErr[1] + 1);
    EXPECT_NEAR(r.par[2], sigma, 3 * r.parErr[2] + 1e-3);
    EXPECT_NEAR(r.par[3], centroid, 3 * r.parErr[3] + 1e-3);
    EXPECT_GT(r.parErr[1], 0.0f);
    // The net-area region holds all but a sliver of the peak.
    EXPECT_NEAR(r.netArea, area, 3 * r.netAreaErr);
    EXPECT_EQ(r.netAreaErr, static_cast<float>(s.lastFit.netAreaErr));
    EXPECT_FLOAT_EQ(r.sigmaKeV, static_cast<float>(widthKeV(s)));
    EXPECT_EQ(s.lastFit.lo, r.lo);
    EXPECT_EQ(s.lastFit.hi, r.hi);
    EXPECT_LE(r.lo, 500);
    EXPECT_GE(r.hi, 525);
    EXPECT_EQ(s.windowIndex, 0);  // callers advance it

    EXPECT_TRUE(s.dialog1.visible);
    EXPECT_TRUE(s.dialog1.enabled);
    EXPECT_EQ(s.dialog1.caption("Label4"), "teszt");
    EXPECT_EQ(s.dialog1.caption("Label1"), std::to_string(r.lo));
    EXPECT_EQ(s.dialog1.caption("Label2"), std::to_string(r.hi));
    EXPECT_NE(std::find(s.changedWindows.begin(), s.changedWindows.end(), "Dialog1"), s.changedWindows.end());
    EXPECT_TRUE(ui.messages.empty());
  }
}

TEST_F(FitDrivers, FitgaussStoresNoKeVWidthDuringACalibrationRun) {
  flat(20);
  addPeak(5000, 2.5, 300);
  s.aa = 0.7;
  queue(1, 290, 310, 2);
  s.peakCalMode = 2;
  fitgauss(s, 1);
  ASSERT_TRUE(s.lastFit.fitted);
  EXPECT_EQ(s.fitWindows[1].sigmaKeV, 0.0f);
  EXPECT_GT(s.fitWindows[1].par[2], 0.0f);

  s.peakCalMode = 0;
  fitgauss(s, 1);
  EXPECT_FLOAT_EQ(s.fitWindows[1].sigmaKeV, static_cast<float>(widthKeV(s)));
  EXPECT_GT(s.fitWindows[1].sigmaKeV, 0.0f);
}

TEST_F(FitDrivers, FitgaussRefusesAWindowOutsideTheSpectrum) {
  flat(10);
  addPeak(4000, 2, 6);
  constantWidth(2.0f);
  struct Case {
    int lo, hi;
    std::int16_t countShort;
  };
  // Seven sigma reaches below channel 1; a window past the channel count.
  const Case cases[] = {{2, 12, kChannels}, {1000, 1020, 1010}};
  for (const Case& c : cases) {
    ui.messages.clear();
    s.channelCountShort = c.countShort;
    s.fitWindows[1] = FitWindowRecord{};
    queue(1, c.lo, c.hi, 0);
    fitgauss(s, 1);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{kWindowRefused});
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
    EXPECT_FALSE(s.lastFit.fitted);
    const FitWindowRecord& r = s.fitWindows[1];
    EXPECT_TRUE(r.lo < 1 || r.hi > c.countShort);  // widened window written back
    EXPECT_TRUE(std::isnan(r.par[3]));             // but no result
    EXPECT_TRUE(std::isnan(r.netArea));
  }
}

TEST_F(FitDrivers, FitgaussRefusesAWidthThatIsNotANumber) {
  flat(10);
  addPeak(4000, 2, 500);
  s.aa = 0;  // no local slope: the width in channels is infinite
  queue(1, 490, 510, 1);
  fitgauss(s, 1);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kWindowRefused});
  EXPECT_EQ(s.fitWindows[1].lo, 490);  // nothing converted from garbage
  EXPECT_EQ(s.fitWindows[1].hi, 510);
  EXPECT_FALSE(s.lastFit.fitted);
}

TEST_F(FitDrivers, FitgaussRefusesRecordsBeyondTheTable) {
  flat(10);
  s.windowIndex = kMaxFitWindows;
  const bool shownBefore = s.dialog1.visible;
  fitgauss(s, 1);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kTooManyWindows});
  EXPECT_EQ(s.dialog1.visible, shownBefore);
  EXPECT_FALSE(s.lastFit.fitted);
}

TEST_F(FitDrivers, FitgaussOtherModeStartsFromThePreviousParameters) {
  flat(0);
  addLine(30, 0);
  addPeak(8000, 3, 600);
  // Mode 9 has no start-value procedure and no minimum window.
  queue(1, 598, 601, 9);
  fitgauss(s, 1);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kWindowRefused});

  ui.messages.clear();
  s.fitPar[1] = 7000;
  s.fitPar[2] = 2.5;
  s.fitPar[3] = 601;
  s.fitPar[4] = 0;
  s.fitPar[5] = 25;
  queue(1, 580, 620, 9);
  fitgauss(s, 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(s.fitWindows[1].lo, 580);
  EXPECT_EQ(s.fitWindows[1].hi, 620);
  EXPECT_NEAR(s.fitWindows[1].par[3], 600, 0.05);
}

// ---------------------------------------------------------------- fitgaussAna

TEST_F(FitDrivers, FitgaussAnaModesStoreShowAndAsk) {
  flat(0);
  addLine(40, 0);
  addPeak(10000, 2.8, 400.6);
  s.aa = 0.3;
  s.peakCalMode = 3;  // not consulted by the batch driver
  constantWidth(0.84f);
  struct Case {
    int mode;
    bool stores, asks;
  };
  const Case cases[] = {{0, true, false}, {1, true, true}, {2, false, false}, {3, false, true}};
  for (const Case& c : cases) {
    const int before = s.resultCount;
    s.dialog1Picture.clear();
    ui.messages.clear();
    ui.form1VisibleDuring.clear();
    ui.dialog1VisibleDuring.clear();
    int lo = 390, hi = 410;
    double area = -1, sigma = -1, centroid = -1;
    ASSERT_TRUE(fitgaussAna(s, lo, hi, area, sigma, centroid, "Cs-137", c.mode)) << c.mode;

    EXPECT_NEAR(centroid, 400.6, 0.05) << c.mode;
    EXPECT_EQ(area, s.fitPar[1]);
    EXPECT_EQ(sigma, s.fitPar[2]);
    EXPECT_LE(lo, 390);
    EXPECT_GE(hi, 410);
    EXPECT_EQ(s.lastFit.lo, lo);
    EXPECT_EQ(s.resultCount, before + (c.stores ? 1 : 0)) << c.mode;
    if (c.stores) {
      const FitResultRecord& r = s.fitResults[static_cast<std::size_t>(s.resultCount)];
      EXPECT_EQ(r[1], static_cast<float>(area));
      EXPECT_EQ(r[2], static_cast<float>(sigma));
      EXPECT_EQ(r[3], static_cast<float>(centroid));
      EXPECT_EQ(r[5], static_cast<float>(s.fitErr[1]));
      EXPECT_EQ(r[6], static_cast<float>(s.fitErr[2]));
      EXPECT_EQ(r[7], static_cast<float>(s.fitErr[3]));
      EXPECT_EQ(r[8], static_cast<float>(s.lastFit.netArea));
      EXPECT_EQ(r[9], static_cast<float>(s.lastFit.netAreaErr));
      // The keV width is stored even with peakCalMode set.
      EXPECT_FLOAT_EQ(r[10], static_cast<float>(sigma * (s.aa + s.cc * (2 * centroid + sigma))));
      EXPECT_GT(r[10], 0.0f);
      EXPECT_EQ(r[0], 0.0f);
      EXPECT_EQ(r[4], 0.0f);
    }
    if (c.asks) {
      ASSERT_EQ(ui.messages.size(), 1u) << c.mode;
      EXPECT_EQ(ui.messages[0].text, kAnaQuestion);
      EXPECT_EQ(ui.messages[0].buttons, Buttons::OkCancel);
      EXPECT_EQ(ui.messages[0].title, "");
      EXPECT_FALSE(ui.form1VisibleDuring[0]);  // the main window steps aside
      EXPECT_TRUE(ui.dialog1VisibleDuring[0]);
      EXPECT_FALSE(s.dialog1Picture.ops().empty());
      EXPECT_EQ(s.dialog1.caption("Label4"), "Cs-137");
      EXPECT_EQ(s.dialog1.caption("Label1"), std::to_string(lo));
    } else {
      EXPECT_TRUE(ui.messages.empty()) << c.mode;
      EXPECT_TRUE(s.dialog1Picture.ops().empty()) << c.mode;
    }
    EXPECT_TRUE(s.form1.visible);
    EXPECT_FALSE(s.dialog1.visible);
    EXPECT_EQ(s.cancelFlag, 0);
  }
}

TEST_F(FitDrivers, FitgaussAnaCancelStopsTheWholeJob) {
  flat(0);
  addLine(40, 0);
  addPeak(10000, 2.8, 400.6);
  for (Answer answer : {Answer::Ok, Answer::Cancel}) {
    s.cancelFlag = 0;
    ui.answers.push_back(answer);
    int lo = 390, hi = 410;
    double area = 0, sigma = 0, centroid = 0;
    ASSERT_TRUE(fitgaussAna(s, lo, hi, area, sigma, centroid, "x", 3));
    EXPECT_EQ(s.cancelFlag, answer == Answer::Cancel ? 1 : 0);
    EXPECT_TRUE(s.form1.visible);
    EXPECT_FALSE(s.dialog1.visible);
    EXPECT_FALSE(s.dialog1.enabled);
  }
}

TEST_F(FitDrivers, FitgaussAnaRefusesWindowsOutsideItsRange) {
  flat(10);
  s.channelCount = 20000;
  s.channelCountShort = 20000;
  constantWidth(0.01f);  // seven sigma stays inside the window
  struct Case {
    int lo, hi;
  };
  const Case cases[] = {{-3, 10}, {8990, 9005}, {0, 5}};
  for (const Case& c : cases) {
    ui.messages.clear();
    const int before = s.resultCount;
    int lo = c.lo, hi = c.hi;
    double area = -1, sigma = -1, centroid = -1;
    EXPECT_FALSE(fitgaussAna(s, lo, hi, area, sigma, centroid, "x", 0));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{kWindowRefused});
    EXPECT_EQ(area, -1);  // outputs untouched
    EXPECT_EQ(centroid, -1);
    EXPECT_EQ(s.resultCount, before);
    EXPECT_FALSE(s.lastFit.fitted);
  }
}

TEST_F(FitDrivers, FitgaussAnaRefusesThe101stResult) {
  flat(0);
  addLine(40, 0);
  addPeak(10000, 2.8, 400.6);
  s.resultCount = kMaxResults;
  const FitResultRecord last = s.fitResults[kMaxResults];
  int lo = 390, hi = 410;
  double area = -1, sigma = -1, centroid = -1;
  EXPECT_FALSE(fitgaussAna(s, lo, hi, area, sigma, centroid, "x", 1));
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kTooManyResults});
  EXPECT_EQ(s.resultCount, kMaxResults);
  EXPECT_EQ(s.fitResults[kMaxResults], last);
  EXPECT_EQ(lo, 390);
  EXPECT_EQ(area, -1);

  // Modes that store nothing still fit.
  ui.messages.clear();
  EXPECT_TRUE(fitgaussAna(s, lo, hi, area, sigma, centroid, "x", 2));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_NEAR(centroid, 400.6, 0.05);
}

// ---------------------------------------------------------------- Dialog1

TEST_F(FitDrivers, WindowModelIsCreatedOnce) {
  s.langIndex = 3;
  dialog1::ensureCreated(s);
  dialog1::ensureCreated(s);
  EXPECT_TRUE(s.dialog1Created);
  EXPECT_EQ(s.dialog1.title, "Illesztés eredménye");
  EXPECT_EQ(std::count(s.list1.begin(), s.list1.end(), "fitres 3"), 1);
  const char* captions[] = {"O.K.", "<- 10", "10 ->", "10 >", "< 10", "10-->", "<--10", "Listába"};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(s.dialog1.caption("Command" + std::to_string(i + 1)), captions[i]);
  EXPECT_EQ(s.dialog1.caption("Label1"), "xmin");
  EXPECT_EQ(s.dialog1.caption("Label2"), "xmax");
  EXPECT_EQ(s.dialog1.caption("Label10"), "iter");
  for (int i = 3; i <= 15; ++i) EXPECT_TRUE(s.dialog1.controls.count("Label" + std::to_string(i)));
  EXPECT_TRUE(s.dialog1.controls.count("Picture1"));
  EXPECT_FALSE(s.dialog1.visible);
}

TEST_F(FitDrivers, DrawingOfAFittedWindow) {
  flat(0);
  addLine(20, 0);
  addPeak(3000, 2, 125);
  s.fitPar[1] = 3000;
  s.fitPar[2] = 2;
  s.fitPar[3] = 125;
  s.fitPar[4] = 0.01;
  s.fitPar[5] = 19;
  int m = 0;
  for (int ch = 100; ch <= 150; ++ch) m = std::max(m, s.spectrumCounts[ch]);

  struct Case {
    double yysc;
  };
  for (const Case& c : {Case{1.0}, Case{2.0}}) {
    s.changedWindows.clear();
    dialog1::rajzpic1(s, 100, 150, c.yysc, s.spectrumCounts.data());
    const float ymax = static_cast<float>(std::floor(m / c.yysc));
    EXPECT_EQ(s.ymax, ymax);
    EXPECT_EQ(s.dialog1.caption("Label6"), Format(ymax, "#####0"));
    EXPECT_EQ(s.dialog1.caption("Label1"), "100");
    EXPECT_EQ(s.dialog1.caption("Label2"), "150");
    EXPECT_NE(std::find(s.changedWindows.begin(), s.changedWindows.end(), "Dialog1"),
              s.changedWindows.end());

    const UserScale& sc = s.dialog1Picture.scale();
    EXPECT_FLOAT_EQ(sc.top, static_cast<float>(1.025 * ymax));
    EXPECT_FLOAT_EQ(sc.height, static_cast<float>(-1.05 * ymax));
    EXPECT_FLOAT_EQ(sc.left, static_cast<float>(100 - 50.0 / 40));

    const auto& ops = s.dialog1Picture.ops();
    std::vector<DrawOp> circles, lines, lineTos;
    for (const DrawOp& op : ops) {
      if (op.kind == OpKind::Circle) circles.push_back(op);
      if (op.kind == OpKind::Line) lines.push_back(op);
      if (op.kind == OpKind::LineTo) lineTos.push_back(op);
    }
    ASSERT_EQ(circles.size(), 51u);
    for (std::size_t i = 0; i < circles.size(); ++i) {
      EXPECT_EQ(circles[i].x1, 100.0 + i);
      EXPECT_EQ(circles[i].y1, s.spectrumCounts[100 + i]);
      EXPECT_EQ(circles[i].r, 1.0);  // (150 - 100) / 50
      EXPECT_EQ(circles[i].colour, Colour::palette(4));
    }
    // Zero line, first model segment, three outline segments.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].colour, Colour::of(255, 128, 0));
    EXPECT_EQ(lines[1].x1, 100);
    EXPECT_EQ(lines[1].x2, 101);
    EXPECT_EQ(lines[1].colour, Colour::fore());
    ASSERT_EQ(lineTos.size(), 49u);
    EXPECT_EQ(lineTos.back().x2, 150);
    EXPECT_DOUBLE_EQ(lineTos[23].y2, gaussModel(s, 125));

    const double L = std::floor(125 - 6.0) - 2, R = std::floor(125 + 6.0) + 2;
    EXPECT_EQ(lines[2].x1, L);
    EXPECT_EQ(lines[2].y1, 0);
    EXPECT_DOUBLE_EQ(lines[2].y2, 19 + 0.01 * L);
    EXPECT_EQ(lines[3].x2, R);
    EXPECT_DOUBLE_EQ(lines[3].y2, 19 + 0.01 * R);
    EXPECT_EQ(lines[4].x2, R);
    EXPECT_EQ(lines[4].y2, 0);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(lines[i].colour, Colour::fore());
  }
}

TEST_F(FitDrivers, DrawingOfAnEmptyWindowKeepsAUsableScale) {
  flat(0);
  dialog1::rajzpic1(s, 10, 20, 1.0, s.spectrumCounts.data());
  EXPECT_EQ(s.ymax, 1.0f);
  EXPECT_EQ(s.dialog1.caption("Label6"), "1");
}

TEST_F(FitDrivers, ResultLabelsUseTheirPatterns) {
  s.aa = 2;
  s.bb = 1;
  s.cc = 0;
  s.dialog1.setCaption("Label15", "minta.mca");
  dialog1::ResultTexts t;
  t.area = 1234.56;
  t.areaErr = 12.3456;
  t.sigma = 2.5;
  t.centroid = 512.25;
  t.status = kConverged;
  t.name = "K-40";
  t.redChi2 = 1.5;
  t.iterations = 7;
  t.netArea = 5.04;
  t.netAreaErr = 0.5;
  dialog1::setResultLabels(s, t);
  const FormModel& d = s.dialog1;
  EXPECT_EQ(d.caption("Label7"), "Ter= 1234.6");
  EXPECT_EQ(d.caption("Label11"), "Hiba-ter 12.35");
  EXPECT_EQ(d.caption("Label5"), "Sig= 2.500#");
  EXPECT_EQ(d.caption("Label3"), "Pos= 512.25");
  EXPECT_EQ(d.caption("Label12"), "Energia= 1025.50 keV");
  EXPECT_EQ(d.caption("Label8"), "minden DA<eps");
  EXPECT_EQ(d.caption("Label4"), "K-40");
  EXPECT_EQ(d.caption("Label9"), "chi2= 1.500");
  EXPECT_EQ(d.caption("Label10"), "7");
  EXPECT_EQ(d.caption("Label13"), "STer= 05.0");
  EXPECT_EQ(d.caption("Label14"), "Ster-h 0.50");
  EXPECT_EQ(d.caption("Label15"), "minta.mca");  // the batch run's, untouched

  t.status = kArithmeticFault;
  dialog1::setResultLabels(s, t);
  EXPECT_EQ(d.caption("Label8"),
            std::string(dialog1::kFitFailedMark) + ": " + stopText(s, kArithmeticFault));
  EXPECT_FALSE(stopText(s, kArithmeticFault).empty());
}

// A fit that did not converge stopped where there is no peak: its energy,
// uncertainties and net area show "—" and the status label marks it failed.
// They used to show an energy and zero uncertainties as if they were results.
TEST_F(FitDrivers, AFitThatDidNotConvergeShowsNoResults) {
  s.aa = 2;
  s.bb = 1;
  dialog1::ResultTexts t;
  t.area = 1234.56;
  t.areaErr = 0;
  t.sigma = 2.5;
  t.centroid = -140;
  t.name = "K-40";
  t.netArea = 0;
  t.netAreaErr = 0;
  for (int status : {int{kWrongWay}, int{kMaxIter}, int{kArithmeticFault}, 0}) {
    t.status = status;
    dialog1::setResultLabels(s, t);
    const FormModel& d = s.dialog1;
    EXPECT_EQ(d.caption("Label11"), "Hiba-ter —") << status;
    EXPECT_EQ(d.caption("Label12"), "Energia= — keV") << status;
    EXPECT_EQ(d.caption("Label13"), "STer= —") << status;
    EXPECT_EQ(d.caption("Label14"), "Ster-h —") << status;
    EXPECT_EQ(d.caption("Label8"), std::string(dialog1::kFitFailedMark) + ": " + stopText(s, status))
        << status;
    // Where the iteration stopped is still shown.
    EXPECT_EQ(d.caption("Label7"), "Ter= 1234.6") << status;
    EXPECT_EQ(d.caption("Label3"), "Pos= -140.00") << status;
  }
  for (int status : {int{kConverged}, int{kChi2Settled}}) {
    t.status = status;
    dialog1::setResultLabels(s, t);
    EXPECT_EQ(s.dialog1.caption("Label12"), "Energia= -279.00 keV") << status;
    EXPECT_EQ(s.dialog1.caption("Label11"), "Hiba-ter 0.00") << status;
    EXPECT_EQ(s.dialog1.caption("Label8"), stopText(s, status)) << status;
  }
}

TEST_F(FitDrivers, EnergyLabelSquaresTheCentroidFirst) {
  // Pure quadratic calibrations where cc * (c * c) is exactly a half-cent
  // energy and (cc * c) * c is one unit in the last place below it, so the
  // two orders round (half away from zero) to different labels. The label must show the calibration's
  // energy, as the peak list and the cursor read-out do.
  struct Case {
    double cc;
    double centroid;
    const char* label;
  };
  const Case cases[] = {
      {0.0012975778546712802, 17, "Energia= 0.38 keV"},  // 0.375, the other order 0.37499999999999994
      {0.010802469135802469, 9, "Energia= 0.88 keV"},    // 0.875, the other order 0.8749999999999999
  };
  for (const Case& c : cases) {
    s.aa = 0;
    s.bb = 0;
    s.cc = c.cc;
    ASSERT_EQ(s.energyOf(c.centroid), c.cc * (c.centroid * c.centroid));
    ASSERT_NE(s.energyOf(c.centroid), c.cc * c.centroid * c.centroid) << "not a telling case";
    dialog1::ResultTexts t;
    t.centroid = c.centroid;
    t.status = kConverged;
    dialog1::setResultLabels(s, t);
    EXPECT_EQ(s.dialog1.caption("Label12"), c.label) << c.centroid;
    EXPECT_EQ(s.dialog1.caption("Label12"),
              "Energia= " + Format(s.energyOf(c.centroid), "####0.00") + " keV");
  }
}

}  // namespace
}  // namespace spk
