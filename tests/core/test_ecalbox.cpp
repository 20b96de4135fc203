// The calibration dialog "ecalbox" and the typed linear parameters: one-,
// two- and three-peak calibrations, the row exchange, the cases that keep the
// previous calibration, the formula text and linpar's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/calib/ecalbox.h"
#include "core/session/session.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

using test::FakeUi;

class Ecalbox : public ::testing::Test {
 protected:
  Ecalbox() : s(&ui) {}
  void type(const char* e1, const char* c1, const char* e2 = "", const char* c2 = "",
            const char* e3 = "", const char* c3 = "") {
    const char* texts[] = {e1, c1, e2, c2, e3, c3};
    for (int i = 0; i < 6; ++i) ecalbox::setText(s, w, "Text" + std::to_string(i + 1), texts[i]);
  }
  FakeUi ui;
  Session s;
  ecalbox::Window w;
};

TEST_F(Ecalbox, LoadsOnceWithItsCaptionsAndTheCurrentFormula) {
  s.aa = 0.5;
  s.bb = -2;
  s.langIndex = 3;
  ecalbox::alt2_Click(s, w);
  EXPECT_TRUE(w.form.visible);
  EXPECT_TRUE(w.form.enabled);
  EXPECT_EQ(w.form.title, "Form2");
  EXPECT_EQ(w.form.caption("Label6"), "energia = 0 * #^2 + 0.5 * # + -2");
  EXPECT_EQ(w.form.caption("Label5"), "Enegiakalibráció");
  EXPECT_EQ(w.form.caption(ecalbox::optionName(1)), "2 csúcsra ");
  EXPECT_EQ(w.form.caption("Command2"), "Bezár");
  EXPECT_EQ(w.peakCount, 1);
  EXPECT_TRUE(w.form.at("Text2").enabled);
  EXPECT_FALSE(w.form.at("Text3").enabled);
  ASSERT_EQ(s.list1.size(), 1u);
  EXPECT_EQ(s.list1[0], "ecal 3");

  // "Bezár" hides it; showing it again keeps what was typed.
  type("661.66", "1300");
  ecalbox::Command2_Click(s, w);
  EXPECT_FALSE(w.form.visible);
  ecalbox::alt2_Click(s, w);
  EXPECT_EQ(w.form.caption("Text1"), "661.66");
  EXPECT_EQ(s.list1.size(), 1u);
}

TEST_F(Ecalbox, OptionButtonsChooseThePeakCountAndTheRows) {
  ecalbox::alt2_Click(s, w);
  const struct {
    int option;
    int peaks;
    int enabledBoxes;
  } cases[] = {{1, 2, 4}, {2, 3, 6}, {0, 1, 2}};
  for (const auto& c : cases) {
    ecalbox::Option1_Click(s, w, c.option);
    EXPECT_EQ(w.peakCount, c.peaks);
    for (int box = 1; box <= 6; ++box)
      EXPECT_EQ(w.form.at("Text" + std::to_string(box)).enabled, box <= c.enabledBoxes)
          << c.option << " Text" << box;
  }
}

struct Typed {
  const char* what;
  int option;
  const char* texts[6];
  double aa, bb, cc;
  const char* formula;
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.what; }

class EcalboxCases : public Ecalbox, public ::testing::WithParamInterface<Typed> {};

TEST_P(EcalboxCases, OKComputesTheCalibrationAndTheFormula) {
  const Typed& t = GetParam();
  ecalbox::alt2_Click(s, w);
  ecalbox::Option1_Click(s, w, t.option);
  type(t.texts[0], t.texts[1], t.texts[2], t.texts[3], t.texts[4], t.texts[5]);
  s.widthSlope = 0.25f;
  ecalbox::Command1_Click(s, w);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_NEAR(s.aa, t.aa, 1e-5 * std::fabs(t.aa) + 1e-12);
  EXPECT_NEAR(s.bb, t.bb, 1e-6 + 1e-9 * std::fabs(t.bb));
  EXPECT_NEAR(s.cc, t.cc, 1e-12);
  EXPECT_EQ(w.form.caption("Label6"), t.formula);
  EXPECT_EQ(s.widthSlope, 0.25f);  // the width function is not touched
}

INSTANTIATE_TEST_SUITE_P(
    Peaks, EcalboxCases,
    ::testing::Values(Typed{"one peak",
                            0,
                            {"661.66", "1300", "", "", "", ""},
                            0.50897,
                            0,
                            0,
                            "energia = .509 * # "},
                      // Row 2 energy 0 with one peak: no exchange.
                      Typed{"one peak, row 2 energy 0",
                            0,
                            {"661.66", "1300", "0", "7", "", ""},
                            0.50897,
                            0,
                            0,
                            "energia = .509 * # "},
                      Typed{"two peaks",
                            1,
                            {"609.32", "1200", "1460.8", "2900", "", ""},
                            851.48 / 1700,
                            609.32 - 1200 * (851.48 / 1700),
                            0,
                            "energia = .501 * #  + 8.275"},
                      // Typed the other way round: exchanged first, the same line.
                      Typed{"two peaks exchanged",
                            1,
                            {"1460.8", "2900", "609.32", "1200", "", ""},
                            851.48 / 1700,
                            609.32 - 1200 * (851.48 / 1700),
                            0,
                            "energia = .501 * #  + 8.275"},
                      // E = 10 + 2c + 0.001c^2 through 100, 200, 300.
                      Typed{"three peaks",
                            2,
                            {"220", "100", "450", "200", "700", "300"},
                            2,
                            10,
                            0.001,
                            "energia = 2. * #  + 10. + 1e-3 * #^2 "},
                      Typed{"three linear peaks",
                            2,
                            {"100", "200", "200", "400", "300", "600"},
                            0.5,
                            0,
                            0,
                            "energia = .5 * # "}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(Ecalbox, FormulaPartsStandAlone) {
  EXPECT_EQ(ecalbox::formulaText(0, 5, 0), "energia =  + 5.");
  EXPECT_EQ(ecalbox::formulaText(0, 0, 2e-5), "energia = 2e-5 * #^2 ");
  EXPECT_EQ(ecalbox::formulaText(0, 0, 0), "energia = ");
  EXPECT_EQ(ecalbox::formulaText(1.5, 0, -3e-4), "energia = 1.5 * #  + -3e-4 * #^2 ");
}

// Label6 writes its numbers with the user's decimal mark, as every window
// does; it used to write a point whatever the locale.
TEST_F(Ecalbox, Label6FollowsTheDecimalMark) {
  const struct {
    const char* decimal;
    const char* loaded;
    const char* computed;
  } cases[] = {
      {".", "energia = 0 * #^2 + 0.5 * # + -2.25", "energia = .501 * #  + 8.275"},
      {",", "energia = 0 * #^2 + 0,5 * # + -2,25", "energia = ,501 * #  + 8,275"},
  };
  for (const auto& c : cases) {
    FakeUi fresh;
    Session x(&fresh);
    ecalbox::Window win;
    x.numberMarks.decimal = c.decimal;
    x.aa = 0.5;
    x.bb = -2.25;
    ecalbox::alt2_Click(x, win);
    EXPECT_EQ(win.form.caption("Label6"), c.loaded) << c.decimal;
    ecalbox::Option1_Click(x, win, 1);
    const char* typed[] = {"1460.8", "2900", "609.32", "1200", "", ""};
    for (int i = 0; i < 6; ++i) ecalbox::setText(x, win, "Text" + std::to_string(i + 1), typed[i]);
    ecalbox::Command1_Click(x, win);
    EXPECT_EQ(win.form.caption("Label6"), c.computed) << c.decimal;
  }
}

// Rows that give no calibration keep the previous one; only the equal
// channels of two peaks pass without a word.
TEST_F(Ecalbox, RowsWithoutACalibrationKeepThePreviousOne) {
  const struct {
    const char* what;
    int option;
    const char* texts[6];
    bool message;
  } cases[] = {
      {"two equal channels", 1, {"609.32", "1200", "1460.8", "1200", "", ""}, false},
      {"one peak at channel 0", 0, {"661.66", "0", "", "", "", ""}, true},
      {"one peak, channel not a number", 0, {"661.66", "abc", "", "", "", ""}, true},
      {"three channels, two equal", 2, {"100", "10", "200", "10", "300", "30"}, true},
  };
  ecalbox::alt2_Click(s, w);
  for (const auto& c : cases) {
    ui.messages.clear();
    s.aa = 0.7;
    s.bb = 3;
    s.cc = 1e-6;
    w.form["Label6"].caption = "előző";
    ecalbox::Option1_Click(s, w, c.option);
    type(c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.texts[4], c.texts[5]);
    ecalbox::Command1_Click(s, w);
    EXPECT_EQ(s.aa, 0.7) << c.what;
    EXPECT_EQ(s.bb, 3) << c.what;
    EXPECT_EQ(s.cc, 1e-6) << c.what;
    EXPECT_EQ(w.form.caption("Label6"), "előző") << c.what;
    EXPECT_EQ(ui.messages.size(), c.message ? 1u : 0u) << c.what;
  }
}

// Each answer is one number, with a decimal point or comma, or it is refused
// with a message and the calibration stays; never its leading part.
TEST_F(Ecalbox, LinparTakesTheTypedSlopeAndConstant) {
  const struct {
    const char* aaAnswer;
    const char* bbAnswer;
    std::size_t prompts;  // the second box is not asked after a refused first
    double aa, bb;        // the calibration afterwards (0.3, 7 before)
    const char* text;
  } cases[] = {
      {"0.72", "27.9", 2, 0.72, 27.9, "aa=0.72   bb=27.9"},
      {"", "", 2, 1, 0, "aa=1   bb=0"},  // both empty: the uncalibrated state
      {"0,5", "3", 2, 0.5, 3, "aa=0.5   bb=3"},
      {"0,7184", " -61,25 ", 2, 0.7184, -61.25, "aa=0.7184   bb=-61.25"},
      {"2 keV", "1", 1, 0.3, 7, "nem szám: \"2 keV\" (aa), a kalibráció nem változott"},
      {"1", "-1.5x", 2, 0.3, 7, "nem szám: \"-1.5x\" (bb), a kalibráció nem változott"},
      {"1,5,0", "1", 1, 0.3, 7, "nem szám: \"1,5,0\" (aa), a kalibráció nem változott"},
      {"1e999", "1", 1, 0.3, 7, "nem szám: \"1e999\" (aa), a kalibráció nem változott"},
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    ui.prompts.clear();
    s.aa = 0.3;
    s.bb = 7;
    s.cc = 4e-7;
    ui.inputs = {c.aaAnswer, c.bbAnswer};
    form1::linpar_Click(s);
    ASSERT_EQ(ui.prompts.size(), c.prompts) << c.aaAnswer;
    EXPECT_EQ(ui.prompts[0].text, "a meredekség paraméter (tizedesponttal)");
    EXPECT_EQ(ui.prompts[0].title, "aa");
    if (c.prompts == 2) {
      EXPECT_EQ(ui.prompts[1].text, "a konstans paraméter (tizedesponttal");
      EXPECT_EQ(ui.prompts[1].title, "bb");
    }
    EXPECT_EQ(s.aa, c.aa) << c.aaAnswer;
    EXPECT_EQ(s.bb, c.bb) << c.bbAnswer;
    EXPECT_EQ(s.cc, 4e-7);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.text);
    EXPECT_EQ(ui.messages[0].title, "paraméterek");
  }
}

// A box of a row in use holds one number, with a decimal point or comma; any
// other text is refused with a message naming the box, and the calibration
// stays. The boxes of rows not in use are disabled and do not stop it.
TEST_F(Ecalbox, TypedBoxesAreReadWholeOrRefused) {
  const struct {
    int option;
    const char* texts[6];
    double aa;  // afterwards; 0.7 is the calibration before
    const char* message;
  } cases[] = {
      {0, {"609,32", "1200", "", "", "", ""}, 609.32 / 1200, nullptr},
      {0, {"609.32", " 1200,0 ", "", "", "", ""}, 609.32 / 1200, nullptr},
      {0, {"609,32", "1200", "", "", "x", "y"}, 609.32 / 1200, nullptr},
      {0, {"609.32x", "1200", "", "", "", ""}, 0.7,
       "nem szám: \"609.32x\" (1. csúcs, Energia), a kalibráció nem változott"},
      {0, {"", "1200", "", "", "", ""}, 0.7,
       "nincs megadva érték (1. csúcs, Energia), a kalibráció nem változott"},
      {1, {"609,32", "1200", "1460,8", "12 00", "", ""}, 0.7,
       "nem szám: \"12 00\" (2. csúcs, csúcs helye #), a kalibráció nem változott"},
      {1, {"609,32", "1200", "1460,8", "2900", "", ""}, 851.48 / 1700, nullptr},
  };
  ecalbox::alt2_Click(s, w);
  for (const auto& c : cases) {
    ui.messages.clear();
    s.aa = 0.7;
    ecalbox::Option1_Click(s, w, c.option);
    type(c.texts[0], c.texts[1], c.texts[2], c.texts[3], c.texts[4], c.texts[5]);
    ecalbox::Command1_Click(s, w);
    EXPECT_NEAR(s.aa, c.aa, 1e-12) << c.texts[0] << " " << c.texts[1];
    if (c.message) {
      ASSERT_EQ(ui.messages.size(), 1u) << c.message;
      EXPECT_EQ(ui.messages[0].text, c.message);
    } else {
      EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    }
  }
}

}  // namespace
}  // namespace spk
