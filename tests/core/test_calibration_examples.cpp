// The worked numbers of the calibration and evaluation commands, one row each:
// scaled windows, the two- and three-point rules, the window around an
// energy, the channels of "Manual-csatona", the calibration dialog and linpar
// (the label "Manual - 661" is checked with its command in test_peak_eval).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/analysis/peak_eval.h"
#include "core/calib/ecalbox.h"
#include "core/calib/known_lines.h"
#include "core/fit/calibration.h"
#include "core/session/session.h"
#include "core/text/locale_marks.h"
#include "core/text/rounding.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

using test::FakeUi;

// The two-point rule of "U" with peaks at 300.0 (351.9 keV, sigma 2.0) and
// 519.0 (609.32 keV, sigma 2.6).
Session& uraniumPair(Session& s) {
  std::string why;
  EXPECT_TRUE(applyTwoPointRule(s, {300.0, 351.9, 2.0}, {519.0, 609.32, 2.6}, &why)) << why;
  return s;
}

// Three exactly linear points: E = 0.7 ch.
Session& linearThree(Session& s) {
  std::string why;
  EXPECT_TRUE(applyThreePointRule(s, {3700, 2590, 3}, {2100, 1470, 2.5}, {880, 616, 2}, &why))
      << why;
  return s;
}

// aa = 0.5, bb = cc = 0 and a width of 1.2 keV at every energy.
EnergyWindow window661(Session& s) {
  s.aa = 0.5;
  s.widthSlope = 0;
  s.widthConst = 1.2f;
  return windowAroundEnergy(s, 661).value_or(EnergyWindow{});
}

// The calibration dialog with typed rows; returns the session's aa.
double dialog(Session& s, int option, std::initializer_list<const char*> texts) {
  ecalbox::Window w;
  ecalbox::alt2_Click(s, w);
  ecalbox::Option1_Click(s, w, option);
  int i = 1;
  for (const char* t : texts) ecalbox::setText(s, w, "Text" + std::to_string(i++), t);
  ecalbox::Command1_Click(s, w);
  return s.aa;
}

double linparEmpty(Session& s, FakeUi& ui, bool constant) {
  s.aa = 0.3;
  s.bb = 7;
  ui.inputs = {"", ""};
  form1::linpar_Click(s);
  return constant ? s.bb : s.aa;
}

struct Example {
  const char* what;
  std::function<double(Session&, FakeUi&)> got;
  double expected;
  double tolerance;
};

TEST(CalibrationExamples, WorkedNumbers) {
  const Example examples[] = {
      {"gain 1.82: thorium window from 3600",
       [](Session&, FakeUi&) { return scaledBound(1.82f, 3600); }, 6552, 0},
      {"gain 1.82: thorium window to 3990",
       [](Session&, FakeUi&) { return scaledBound(1.82f, 3990); }, 7261, 0},
      {"U at 300.0/519.0: aa", [](Session& s, FakeUi&) { return uraniumPair(s).aa; }, 257.42 / 219,
       1e-15},
      {"U at 300.0/519.0: bb", [](Session& s, FakeUi&) { return uraniumPair(s).bb; },
       351.9 - 300 * (257.42 / 219), 1e-12},
      {"U at 300.0/519.0: cc", [](Session& s, FakeUi&) { return uraniumPair(s).cc; }, 0, 0},
      {"sigmas 2.0/2.6: widthSlope",
       [](Session& s, FakeUi&) { return static_cast<double>(uraniumPair(s).widthSlope); },
       static_cast<float>(0.6 / 257.42), 0},
      {"sigmas 2.0/2.6: widthConst",
       [](Session& s, FakeUi&) { return static_cast<double>(uraniumPair(s).widthConst); },
       2.0 - 351.9 * (0.6 / 257.42), 1e-6},
      {"three linear points: cc", [](Session& s, FakeUi&) { return linearThree(s).cc; }, 0, 1e-9},
      {"three linear points: aa", [](Session& s, FakeUi&) { return linearThree(s).aa; }, 0.7, 1e-5},
      {"661 keV, aa 0.5: c", [](Session& s, FakeUi&) { return window661(s).c; }, 1322, 0},
      {"661 keV, aa 0.5: s is 2.4000001", [](Session& s, FakeUi&) { return window661(s).s; },
       static_cast<double>(1.2f) / 0.5, 0},
      {"661 keV, aa 0.5: lo", [](Session& s, FakeUi&) { return window661(s).lo; }, 1297, 0},
      {"661 keV, aa 0.5: hi", [](Session& s, FakeUi&) { return window661(s).hi; }, 1346, 0},
      {"Manual-csatona 100.7", [](Session&, FakeUi&) { return Int(*readTypedNumber("100.7", NumberMarks{})); }, 100,
       0},
      {"Manual-csatona 200.2", [](Session&, FakeUi&) { return Int(*readTypedNumber("200.2", NumberMarks{})); }, 200,
       0},
      {"one peak 661.66 at 1300",
       [](Session& s, FakeUi&) {
         return dialog(s, 0, {"661.66", "1300"});
       },
       0.50897, 5e-6},
      {"two peaks in order",
       [](Session& s, FakeUi&) {
         return dialog(s, 1, {"609.32", "1200", "1460.8", "2900"});
       },
       851.48 / 1700, 1e-15},
      {"two peaks exchanged",
       [](Session& s, FakeUi&) {
         return dialog(s, 1, {"1460.8", "2900", "609.32", "1200"});
       },
       851.48 / 1700, 1e-15},
      {"linpar empty: aa", [](Session& s, FakeUi& ui) { return linparEmpty(s, ui, false); }, 1, 0},
      {"linpar empty: bb", [](Session& s, FakeUi& ui) { return linparEmpty(s, ui, true); }, 0, 0},
  };
  for (const Example& e : examples) {
    FakeUi ui;
    Session s(&ui);
    EXPECT_NEAR(e.got(s, ui), e.expected, e.tolerance) << e.what;
  }
}

}  // namespace
}  // namespace spk
