// Calibration from known lines: the table of commands, the scaled windows, the
// direct methods on synthetic and bundled spectra, the refusals that keep the
// previous calibration, the stepwise commands through the fit inspection
// window, "Cézium" and "mutasd".
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/calib/known_lines.h"
#include "core/fit/calibration.h"
#include "core/fitview/fitview.h"
#include "core/io/spectrum_import.h"
#include "core/session/session.h"
#include "support/fake_ui.h"
#include "support/synthetic_spectrum.h"

namespace spk {
namespace {

namespace fs = std::filesystem;
using test::FakeUi;

double energyOf(const Session& s, double ch) { return s.bb + s.aa * ch + s.cc * (ch * ch); }

struct Previous {
  double aa, bb, cc;
  float widthSlope, widthConst;
};
Previous previousOf(const Session& s) { return {s.aa, s.bb, s.cc, s.widthSlope, s.widthConst}; }
void expectUnchanged(const Session& s, const Previous& p) {
  EXPECT_EQ(s.aa, p.aa);
  EXPECT_EQ(s.bb, p.bb);
  EXPECT_EQ(s.cc, p.cc);
  EXPECT_EQ(s.widthSlope, p.widthSlope);
  EXPECT_EQ(s.widthConst, p.widthConst);
}

// ---------------------------------------------------------------- the table

TEST(KnownLineTable, LabelsEnergiesAndWindowsAsTheCommandsUseThem) {
  struct Row {
    const char* method;
    CalStyle style;
    std::vector<KnownLine> lines;
  };
  const Row rows[] = {
      {"csakuran_Click",
       CalStyle::Direct2,
       {{"uránsor 351.9 keV", 351.9, 450, 510}, {"uránsor 609.3 keV", 609.32, 830, 950}}},
      {"uthcal_Click",
       CalStyle::Direct2,
       {{"tórium 2614 keV", 2614.53, 3600, 3990}, {"uránsor 609.3 keV", 609.32, 830, 950}}},
      {"annk_Click",
       CalStyle::Direct2,
       {{"annihiláció 511 keV", 511, 490, 525}, {"kálium  1460.8 keV", 1460.8, 2050, 2250}}},
      {"europiumst_Click",
       CalStyle::Direct2,
       {{"Eu152 344 keV", 344.28, 450, 500}, {"Eu152 1408 keV", 1408, 1950, 2000}}},
      {"thkecalb",
       CalStyle::Direct2,
       {{"tórium 2614 keV", 2614.53, 3600, 3990}, {"kálium  1460.8 keV", 1460.8, 2050, 2250}}},
      {"uecalb",
       CalStyle::Direct3,
       {{"tórium 2614.5 keV", 2614.53, 3600, 3990},
        {"kálium 1460.8 keV", 1460.8, 2050, 2250},
        {"uránsor 609.3 keV", 609.32, 820, 950}}},
      {"thkecal_Click",
       CalStyle::Stepwise,
       {{"kalibráció 2614.5 keV", 2614.53, 3600, 3990},
        {"kalibráció 1460.8 keV", 1460.8, 2050, 2250}}},
      {"uecal_Click",
       CalStyle::Stepwise,
       {{"kalibráció 2614.5 keV", 2614.53, 3600, 3990},
        {"kalibráció 1460.8 keV", 1460.8, 2050, 2250},
        {"kalibráció 609.3 keV", 609.32, 830, 950}}},
  };
  ASSERT_EQ(std::size(rows), kKnownLineCommands.size());
  for (const Row& r : rows) {
    const KnownLineCommand* c = knownLineCommand(r.method);
    ASSERT_NE(c, nullptr) << r.method;
    EXPECT_EQ(c->style, r.style) << r.method;
    ASSERT_EQ(c->lineCount, static_cast<int>(r.lines.size())) << r.method;
    for (std::size_t k = 0; k < r.lines.size(); ++k) {
      EXPECT_EQ(std::string(c->lines[k].label), r.lines[k].label) << r.method;
      EXPECT_EQ(c->lines[k].energy, r.lines[k].energy) << r.method;
      EXPECT_EQ(c->lines[k].lo, r.lines[k].lo) << r.method;
      EXPECT_EQ(c->lines[k].hi, r.lines[k].hi) << r.method;
    }
  }
  EXPECT_EQ(knownLineCommand("nincs ilyen"), nullptr);
}

TEST(KnownLineTable, WindowsScaleWithTheGainRoundedDown) {
  struct Case {
    float gain;
    int nominal, channel;
  } cases[] = {{1.82f, 3600, 6552},
               {1.82f, 3990, 7261},
               {1.0f, 830, 830},
               {0.91022f, 3990, 3631},
               {0.5f, 525, 262}};
  for (const Case& c : cases) EXPECT_EQ(scaledBound(c.gain, c.nominal), c.channel) << c.nominal;
}

// ---------------------------------------------------------------- direct methods

class DirectCalibration : public ::testing::Test {
 protected:
  DirectCalibration() : s(&ui) {
    test::clearSpectrum(s, 4200);
    test::addFloor(s, 40);
    s.displayMode = 0;  // silent fits
  }
  FakeUi ui;
  Session s;
};

struct DirectCase {
  const char* method;
  bool (*run)(Session&);
};

class DirectMethods : public DirectCalibration, public ::testing::WithParamInterface<DirectCase> {};

// Each line's peak sits a little off the middle of its window; the method
// must find it and give the line's energy at its channel.
TEST_P(DirectMethods, PutEveryLineAtItsPeak) {
  const KnownLineCommand& c = *knownLineCommand(GetParam().method);
  std::vector<double> centres;
  for (int k = 0; k < c.lineCount; ++k) {
    const KnownLine& l = c.lines[static_cast<std::size_t>(k)];
    centres.push_back((l.lo + l.hi) / 2.0 + 0.3);
    test::addPeak(s, 2.0e5, 2.0 + 0.001 * l.energy, centres.back());
  }
  ASSERT_TRUE(GetParam().run(s)) << (ui.messages.empty() ? "" : ui.texts().front());
  EXPECT_TRUE(ui.messages.empty());
  for (int k = 0; k < c.lineCount; ++k) {
    const KnownLine& l = c.lines[static_cast<std::size_t>(k)];
    EXPECT_NEAR(energyOf(s, centres[static_cast<std::size_t>(k)]), l.energy, 0.05) << l.label;
  }
  if (c.lineCount == 2) {
    EXPECT_EQ(s.cc, 0.0);
  }
  // The width function in channels runs through the first line's sigma.
  EXPECT_NEAR(sigmaAt(s, c.lines[0].energy), 2.0 + 0.001 * c.lines[0].energy, 0.01);
  // The common start: whole spectrum, markers hidden.
  EXPECT_EQ(s.xmin, 0);
  EXPECT_EQ(s.xmax, s.channelCount);
  EXPECT_FALSE(s.form1["Line1"].visible);
  EXPECT_FALSE(s.form1["Line2"].visible);
  // Silent fits keep nothing in the result table.
  EXPECT_EQ(s.resultCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, DirectMethods,
                         ::testing::Values(DirectCase{"csakuran_Click", form1::csakuran_Click},
                                           DirectCase{"uthcal_Click", form1::uthcal_Click},
                                           DirectCase{"annk_Click", form1::annk_Click},
                                           DirectCase{"europiumst_Click", form1::europiumst_Click},
                                           DirectCase{"thkecalb", thkecalb},
                                           DirectCase{"uecalb", uecalb}),
                         [](const auto& info) { return std::string(info.param.method); });

// "U" with peaks fitted at channels 300.0 and 519.0 of sigmas 2.0 and 2.6: a
// gain of 0.6 brings both into the scaled windows (270..306, 498..570).
TEST_F(DirectCalibration, UraniumPairGivesTheRuleOfTheTwoPoints) {
  s.gainFactor = 0.6f;
  test::addPeak(s, 4.0e5, 2.0, 300.0);
  test::addPeak(s, 4.0e5, 2.6, 519.0);
  ASSERT_TRUE(form1::csakuran_Click(s));
  EXPECT_NEAR(s.aa, 257.42 / 219, 2e-6);
  EXPECT_NEAR(s.bb, 351.9 - 300 * (257.42 / 219), 1e-3);
  EXPECT_EQ(s.cc, 0.0);
  EXPECT_NEAR(s.widthSlope, 0.6 / 257.42, 1e-6);
  EXPECT_NEAR(s.widthConst, 2.0 - 351.9 * (0.6 / 257.42), 2e-4);
}

// Shown fits: each line is shown and confirmed; the answer is not a stop.
TEST_F(DirectCalibration, ShownFitsAskForEachLine) {
  s.displayMode = 1;
  s.gainFactor = 0.6f;
  test::addPeak(s, 4.0e5, 2.0, 300.0);
  test::addPeak(s, 4.0e5, 2.6, 519.0);
  ui.answers = {Answer::Cancel, Answer::Ok};
  ASSERT_TRUE(form1::csakuran_Click(s));
  ASSERT_EQ(ui.messages.size(), 2u);
  for (const auto& m : ui.messages) EXPECT_EQ(m.buttons, Buttons::OkCancel);
  EXPECT_EQ(s.resultCount, 0);
  EXPECT_NEAR(s.aa, 257.42 / 219, 2e-6);
}

// Cases the rules cannot compute keep the previous calibration and say which
// line could not be used.
TEST_F(DirectCalibration, RefusalsKeepThePreviousCalibration) {
  test::addPeak(s, 2.0e5, 3.0, 880.0);
  test::addPeak(s, 2.0e5, 3.0, 2100.0);
  s.aa = 0.7;
  s.bb = 12;
  s.cc = 1e-6;
  s.widthSlope = 0.002f;
  s.widthConst = 1.5f;
  const Previous before = previousOf(s);

  struct Case {
    const char* what;
    std::function<bool(Session&)> run;
    const char* named;  // a label the message must name
  } cases[] = {
      {"same window twice (p1 = p2)",
       [](Session& x) { return ecal2p(x, 850, 910, 850, 910, 609.32, 351.9, "egyik", "másik"); },
       "\"egyik\", \"másik\""},
      {"same energies (E1 = E2)",
       [](Session& x) { return ecal2p(x, 850, 910, 2050, 2150, 609.32, 609.32, "egyik", "másik"); },
       "egyik"},
      {"thorium window beyond channel 9000",
       [](Session& x) {
         x.gainFactor = 2.5f;
         return form1::uthcal_Click(x);
       },
       "tórium 2614 keV"},
      {"second window refused",
       [](Session& x) { return ecal2p(x, 850, 910, 2050, 9500, 609.32, 1460.8, "egyik", "másik"); },
       "\"másik\""},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    s.gainFactor = 1.0f;
    EXPECT_FALSE(c.run(s)) << c.what;
    expectUnchanged(s, before);
    ASSERT_FALSE(ui.messages.empty()) << c.what;
    const std::string last = ui.messages.back().text;
    EXPECT_NE(last.find(c.named), std::string::npos) << c.what << ": " << last;
    // Said once: the rules' reasons used to carry it too.
    const std::string kept = "a kalibráció nem változott";
    const std::size_t at = last.find(kept);
    EXPECT_NE(at, std::string::npos) << last;
    EXPECT_EQ(last.find(kept, at + 1), std::string::npos) << last;
  }
}

// The rule a fitted line must pass before a calibration uses it.
TEST(FittedLine, OnlyAConvergedPeakWithPositiveAreaAndWidthIsUsed) {
  FakeUi ui;
  Session s(&ui);
  struct Case {
    const char* what;
    int status;
    double area, sigma, centroid;
    std::string reason;  // empty: usable
  } cases[] = {
      {"converged", 2, 500, 2.5, 3640, ""},
      {"chi-square settled", 4, 500, 2.5, 3640, ""},
      {"wrong way", 3, 500, 2.5, 3640, "az illesztés nem konvergált: " + s.stopReasonText[3]},
      {"iteration limit", 5, 500, 2.5, 3640, "az illesztés nem konvergált: " + s.stopReasonText[5]},
      {"arithmetic fault", 6, 500, 2.5, 3640, "az illesztés nem konvergált: számolási hiba"},
      {"not fitted", 0, 500, 2.5, 3640, "az illesztés nem konvergált"},
      {"zero area", 2, 0, 2.5, 3640, "a csúcs területe nem pozitív"},
      {"negative area", 4, -80, 2.5, 3640, "a csúcs területe nem pozitív"},
      {"area not a number", 2, NAN, 2.5, 3640, "a csúcs területe nem pozitív"},
      {"zero width", 2, 500, 0, 3640, "a csúcs szélessége nem pozitív"},
      {"negative width", 2, 500, -2.5, 3640, "a csúcs szélessége nem pozitív"},
      {"centroid not a number", 2, 500, 2.5, NAN, "az illesztés nem adott helyet"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fittedLineProblem(s, c.status, c.area, c.sigma, c.centroid), c.reason) << c.what;
}

// A line whose window lies outside the spectrum, or whose fit found no peak,
// is refused by name and the previous calibration stays: the direct commands
// used to fit the empty channels beyond the last one and apply the result.
TEST_F(DirectCalibration, LinesWithoutAPeakAreRefusedByName) {
  s.aa = 0.7;
  s.bb = 12;
  s.cc = 1e-6;
  s.widthSlope = 0.002f;
  s.widthConst = 1.5f;
  const Previous before = previousOf(s);
  struct Case {
    const char* what;
    float gain;
    std::function<void(Session&)> peaks;
    const char* line;
    const char* reason;
  } cases[] = {
      // 1.87 puts the thorium window at 6732..7461 of a 4200-channel spectrum;
      // the uranium line stands where that gain puts it.
      {"thorium window beyond the last channel", 1.87f,
       [](Session& x) { test::addPeak(x, 2.0e5, 3.0, 1.87 * 890); }, "tórium 2614 keV",
       "az ablak (6732–7461. csatorna) nincs a spektrumon belül (1–4200. csatorna)"},
      {"uranium window empty", 1.0f, [](Session& x) { test::addPeak(x, 2.0e5, 3.0, 3795); },
       "uránsor 609.3 keV", ""},
      {"uranium window holds a dip", 1.0f,
       [](Session& x) {
         test::addPeak(x, 2.0e5, 3.0, 3795);
         test::addPeak(x, -250, 3.0, 890);
       },
       "uránsor 609.3 keV", ""},
  };
  for (const Case& c : cases) {
    test::clearSpectrum(s, 4200);
    test::addFloor(s, 40);
    c.peaks(s);
    s.gainFactor = c.gain;
    ui.messages.clear();
    EXPECT_FALSE(form1::uthcal_Click(s)) << c.what;
    expectUnchanged(s, before);
    ASSERT_FALSE(ui.messages.empty()) << c.what;
    const std::string last = ui.messages.back().text;
    const std::string prefix = std::string("a(z) \"") + c.line + "\" vonal nem használható (";
    EXPECT_EQ(last.rfind(prefix, 0), 0u) << c.what << ": " << last;
    EXPECT_NE(last.find(c.reason), std::string::npos) << c.what << ": " << last;
    const std::string tail = "), a kalibráció nem változott";
    ASSERT_GT(last.size(), tail.size());
    EXPECT_EQ(last.substr(last.size() - tail.size()), tail) << last;
  }
}

// ---------------------------------------------------------------- the bundled example

// The example's scale is E = 27.9 keV + 0.72 keV per channel; each method
// whose lines it holds recovers that gain within 0.1 %. It has no
// annihilation line in its window (the 351.9 keV line of the same scale
// stands there) and no europium, so "K-511" and "Eu152" do not apply.
TEST(Example, DirectMethodsRecoverTheTrueGain) {
  const std::string folder = std::string(SPEKTRUM_TEST_DATA) + "/../../examples/";
  if (!fs::exists(folder + "example.mca")) GTEST_SKIP() << "no example";
  const DirectCase methods[] = {{"csakuran_Click", form1::csakuran_Click},
                                {"uthcal_Click", form1::uthcal_Click},
                                {"thkecalb", thkecalb},
                                {"uecalb", uecalb}};
  for (const DirectCase& m : methods) {
    FakeUi ui;
    Session s(&ui);
    s.fileType = "mca";
    s.displayMode = 0;
    form1::setText1(s, folder);
    form1::setText2(s, "example.mca");
    ASSERT_EQ(s.channelCount, 4097);
    ASSERT_TRUE(m.run(s)) << m.method;
    // The local slope at the middle of the scale, for the quadratic too.
    EXPECT_NEAR((s.aa + 2 * s.cc * 2000) / 0.72, 1.0, 1e-3) << m.method;
    EXPECT_NEAR(energyOf(s, (1460.8 - 27.9) / 0.72), 1460.8, 1.0) << m.method;
  }
}

// ---------------------------------------------------------------- real spectra

struct RealCalibration {
  const char* file;
  const char* method;
  bool (*run)(Session&);
  float gain;
  double potassiumChannel;  // where 1460.8 keV lies in the file
  double within;            // channels
};

void PrintTo(const RealCalibration& r, std::ostream* os) { *os << r.file << " " << r.method; }

class RealSpectra : public ::testing::TestWithParam<RealCalibration> {};

// A direct method on a measured spectrum: the calibration it makes puts the
// potassium line where the file shows it.
TEST_P(RealSpectra, DirectMethodPutsPotassiumWhereTheFileShowsIt) {
  const RealCalibration& r = GetParam();
  const std::string folder = std::string(SPEKTRUM_SHARED_DATA) + "/";
  if (!fs::exists(folder + r.file)) GTEST_SKIP() << "no shared data";
  FakeUi ui;
  Session s(&ui);
  s.fileType = "spm";
  form1::setText1(s, folder);
  form1::setText2(s, r.file);
  ASSERT_TRUE(ui.messages.empty()) << ui.texts().front();
  s.gainFactor = r.gain;
  s.displayMode = 0;
  ASSERT_TRUE(r.run(s)) << (ui.messages.empty() ? "" : ui.texts().back());
  EXPECT_NEAR(channelOfEnergy(s, 1460.8), r.potassiumChannel, r.within);
}

// Which methods apply to which file, and why the others do not:
// - hmb_beach_hpge.spm (0.719 keV per channel; sand rich in thorium and
//   uranium, weak potassium): "U" and "U-Th" apply. Its potassium peak (65
//   counts) is smaller than the Bi-214 1509 keV peak in the same window, so
//   "Th-K" and "U-Th-K" fit that instead; the annihilation window holds the
//   Pb-214 351.9 keV line; there is no europium.
//   Its own calibration puts 1460.8 keV at channel 2033.0 and the K-40 peak's
//   centroid is 2033.25, but the detector is not linear to a channel: the
//   line through the fitted thorium (3640.1) and uranium (848.9) peaks puts
//   1460.8 keV at 2034.15, 1.15 channels above.
// - mendocino_kelp_hpge.spm (0.378 keV per channel, 8192 channels): with the
//   gain 1.85 every window holds its line, so "U", "U-Th", "Th-K" and
//   "U-Th-K" apply (the first read's 1.6 puts the thorium window short of the
//   2614.5 keV line). "K-511" cannot: on any gain that brings 511 keV into
//   its window, 1460.8 keV falls outside the potassium window.
// - nievenheim_nai.spm (NaI, about 3.2 keV per channel, 1024 channels): with
//   the gain 0.227 the thorium and potassium windows hold their lines, so
//   "Th-K" and the quadratic "U-Th-K" apply (the scintillator is not linear:
//   only the quadratic one also puts 609.3 keV on its peak). "U" does not:
//   the 351.9 keV line is not resolved, and the widened window starts below
//   channel 1. The X-ray spectra (*.mca of the shared data) hold no gamma
//   lines at all.
INSTANTIATE_TEST_SUITE_P(
    Shared, RealSpectra,
    ::testing::Values(
        RealCalibration{"hmb_beach_hpge.spm", "U", form1::csakuran_Click, 0.962f, 2033, 1.0},
        RealCalibration{"hmb_beach_hpge.spm", "U-Th", form1::uthcal_Click, 0.962f, 2033, 1.2},
        RealCalibration{"mendocino_kelp_hpge.spm", "U", form1::csakuran_Click, 1.85f, 3861, 1.0},
        RealCalibration{"mendocino_kelp_hpge.spm", "U-Th", form1::uthcal_Click, 1.85f, 3861, 1.0},
        RealCalibration{"mendocino_kelp_hpge.spm", "Th-K", thkecalb, 1.85f, 3861, 1.0},
        RealCalibration{"mendocino_kelp_hpge.spm", "U-Th-K", uecalb, 1.85f, 3861, 1.0},
        RealCalibration{"nievenheim_nai.spm", "Th-K", thkecalb, 0.227f, 466, 1.0},
        RealCalibration{"nievenheim_nai.spm", "U-Th-K", uecalb, 0.227f, 466, 1.0}),
    [](const auto& info) {
      const std::string file = info.param.file;
      std::string n = file.substr(0, file.find('_')) + "_" + info.param.method;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

// ---------------------------------------------------------------- stepwise

class Stepwise : public DirectCalibration {
 protected:
  Stepwise() {
    s.displayMode = 1;
    // Thorium, potassium and uranium at channels of E = 10 + 0.68 ch.
    for (double e : {2614.53, 1460.8, 609.32}) test::addPeak(s, 2.0e5, 3.0, (e - 10) / 0.68);
    s.aa = 0.9;
    s.bb = 3;
  }
};

TEST_F(Stepwise, UThKSetsTheCalibrationOnlyAtTheThirdOK) {
  const Previous before = previousOf(s);
  form1::uecal_Click(s);
  EXPECT_EQ(s.windowCount, 3);
  EXPECT_EQ(s.peakCalMode, 3);
  EXPECT_EQ(s.windowIndex, 0);
  EXPECT_TRUE(s.dialog1.visible);
  const char* names[] = {"kalibráció 2614.5 keV", "kalibráció 1460.8 keV", "kalibráció 609.3 keV"};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(s.fitWindows[k].name, names[k - 1]);
    EXPECT_EQ(s.fitWindows[k].fitMode, 3);
  }
  EXPECT_EQ(s.fitWindows[3].energy, 609.32f);
  EXPECT_EQ(s.fitWindows[3].lo, 830);

  dialog1::Command1_Click(s);
  dialog1::Command1_Click(s);
  expectUnchanged(s, before);
  EXPECT_TRUE(s.dialog1.visible);
  dialog1::Command1_Click(s);
  EXPECT_FALSE(s.dialog1.visible);
  EXPECT_TRUE(ui.messages.empty());
  for (double e : {2614.53, 1460.8, 609.32}) EXPECT_NEAR(energyOf(s, (e - 10) / 0.68), e, 0.05);
  EXPECT_NEAR(s.aa, 0.68, 1e-4);
  EXPECT_NEAR(s.cc, 0, 1e-7);
}

TEST_F(Stepwise, ThKRunsTwoWindowsAndALinearRule) {
  form1::thkecal_Click(s);
  EXPECT_EQ(s.windowCount, 2);
  EXPECT_EQ(s.peakCalMode, 2);
  dialog1::Command1_Click(s);
  dialog1::Command1_Click(s);
  EXPECT_NEAR(s.aa, 0.68, 1e-4);
  EXPECT_NEAR(s.bb, 10, 0.1);
  EXPECT_EQ(s.cc, 0.0);
}

// A window the driver refused leaves no position; the last "O.K." names the
// line instead of computing with a stale or zero value.
TEST_F(Stepwise, ARefusedWindowKeepsThePreviousCalibration) {
  s.gainFactor = 2.5f;  // thorium window 9000..9975: beyond the spectrum
  const Previous before = previousOf(s);
  form1::thkecal_Click(s);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.front().text, "fitgauss hatarai hibasak");
  // Nothing to append to the peak list either: "Listába" is disabled while
  // the window stays on show, and a click that reaches it changes nothing.
  EXPECT_FALSE(s.dialog1["Command8"].enabled);
  const std::size_t shown = ui.messages.size();
  dialog1::Command8_Click(s);
  EXPECT_EQ(ui.messages.size(), shown);
  EXPECT_EQ(s.windowIndex, 0);
  dialog1::Command1_Click(s);
  dialog1::Command1_Click(s);
  expectUnchanged(s, before);
  EXPECT_NE(ui.messages.back().text.find("kalibráció 2614.5 keV"), std::string::npos)
      << ui.messages.back().text;
}

// The last "O.K." of a stepwise run checks every window's fit as the direct
// commands do: a window that found no peak is named and nothing changes.
TEST_F(Stepwise, AWindowWithoutAPeakKeepsThePreviousCalibration) {
  test::clearSpectrum(s, 4200);
  test::addFloor(s, 40);
  // Thorium and potassium only: the uranium window holds the floor.
  for (double e : {2614.53, 1460.8}) test::addPeak(s, 2.0e5, 3.0, (e - 10) / 0.68);
  const Previous before = previousOf(s);
  form1::uecal_Click(s);
  dialog1::Command1_Click(s);
  dialog1::Command1_Click(s);
  dialog1::Command1_Click(s);
  expectUnchanged(s, before);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text.rfind("a(z) \"kalibráció 609.3 keV\" vonal nem használható (", 0),
            0u)
      << ui.messages.back().text;
}

// ---------------------------------------------------------------- Cézium, mutasd

TEST_F(DirectCalibration, CeziumNeedsACalibration) {
  struct Case {
    double aa, bb;
    bool fits;
  } cases[] = {{1, 0, false}, {1, 5, true}, {0.5, 0, true}};
  for (const Case& c : cases) {
    ui.messages.clear();
    s.fitWindows[1].name.clear();
    s.aa = c.aa;
    s.bb = c.bb;
    s.widthSlope = 0;
    s.widthConst = 1.2f;
    const double xmax = s.xmax = 1234;
    form1::cster_Click(s);
    if (c.fits) {
      EXPECT_EQ(s.fitWindows[1].name, "Cézium 661") << c.aa << "," << c.bb;
      EXPECT_EQ(s.windowCount, 1);
      EXPECT_EQ(s.peakCalMode, 0);
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, "Nincs kalibrálva");
      EXPECT_TRUE(s.fitWindows[1].name.empty());
    }
    EXPECT_EQ(s.xmax, xmax);  // no common start
    EXPECT_EQ(s.aa, c.aa);
  }
}

TEST_F(DirectCalibration, MutasdShowsTheThreeCoefficients) {
  s.aa = 0.5;
  s.bb = -1.25;
  s.cc = 0;
  form1::mutasd_Click(s);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "aa=0.5   bb=-1.25   cc=0");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  EXPECT_EQ(ui.messages[0].title, "");
}

}  // namespace
}  // namespace spk
