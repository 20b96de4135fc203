// The line that says where the calibration on screen came from (method,
// spectrum, time of day), its mark when another spectrum is shown, and the
// gain factor with its source, set by "Erősítés…", a read and a job.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "core/analysis/job.h"
#include "core/calib/ecalbox.h"
#include "core/i18n/desk_captions.h"
#include "core/io/spectrum_import.h"
#include "core/i18n/captions.h"
#include "core/session/language.h"
#include "core/session/session.h"
#include "support/fake_ui.h"

namespace spk {
namespace {

namespace fs = std::filesystem;

std::string speText(bool withCalibration) {
  std::string t = "$SPEC_ID:\ntest\n$MEAS_TIM:\n100 110\n";
  if (withCalibration) t += "$MCA_CAL:\n2\n1.0 0.5 keV\n";
  t += "$DATA:\n0 511\n";
  for (int ch = 0; ch < 512; ++ch) t += "10\n";
  return t;
}

class CalibrationOriginTest : public ::testing::Test {
 protected:
  CalibrationOriginTest() : s(&ui) {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_calorigin_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    write("cal.spe", speText(true));
    write("other.spe", speText(false));
  }
  ~CalibrationOriginTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  void read(const std::string& name) {
    form1::setText1(s, dir.string() + "/");
    s.form1["Text2"].caption = name;
    ASSERT_TRUE(form1::adatbeo(s)) << name;
  }
  // The end of an event: the windows are brought up to date.
  std::string shown() {
    s.flushChanges();
    return s.form1.get(kCalOriginLabel).caption;
  }
  std::string gain() {
    s.flushChanges();
    return s.form1.get(kGainLabel).caption;
  }

  test::FakeUi ui;
  Session s;
  fs::path dir;
};

const std::string kTime = "[0-2][0-9]:[0-5][0-9]";

TEST_F(CalibrationOriginTest, EachWayOfCalibratingIsNamedWithItsSpectrumAndTime) {
  EXPECT_EQ(shown(), "Kalibráció: nincs");
  EXPECT_FALSE(s.form1.get(kCalOriginLabel).foreColour);
  read("cal.spe");
  EXPECT_EQ(shown(), "Kalibráció: nincs");  // a read offers the file's calibration, no more

  form1::fajlkal_Click(s);
  EXPECT_TRUE(std::regex_match(shown(), std::regex("Kalibráció: a fájl kalibrációja, cal\\.spe, " +
                                                   kTime)))
      << shown();

  // A command of known lines, named by its caption (the window declares it).
  form1::declareCalibration(s, CalibrationSource::Command, "U-Th");
  s.aa = 0.7;
  EXPECT_TRUE(std::regex_match(shown(), std::regex("Kalibráció: U-Th, cal\\.spe, " + kTime)));

  ui.inputs = {"0.25", "3"};  // linpar: aa, bb
  form1::linpar_Click(s);
  EXPECT_EQ(s.aa, 0.25);
  EXPECT_TRUE(std::regex_match(shown(), std::regex("Kalibráció: kézi, cal\\.spe, " + kTime)));

  // A change nothing declared is not put down to the last command.
  form1::declareCalibration(s, CalibrationSource::None);
  s.bb = 4;
  EXPECT_TRUE(std::regex_match(shown(), std::regex("Kalibráció: kézi, cal\\.spe, " + kTime)));
}

// The calibration stays across reads, as ever; the line says it was made on
// another spectrum, in red, until one is made on the spectrum shown.
TEST_F(CalibrationOriginTest, AnotherSpectrumShownIsMarked) {
  read("cal.spe");
  form1::fajlkal_Click(s);
  const double aa = s.aa, bb = s.bb;
  shown();
  read("other.spe");
  EXPECT_EQ(s.aa, aa);
  EXPECT_EQ(s.bb, bb);
  const std::string line = shown();
  EXPECT_NE(line.find("cal.spe"), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(" (más spektrumon készült)")) << line;
  EXPECT_TRUE(s.form1.get(kCalOriginLabel).foreColour);
  read("cal.spe");  // back on the spectrum it was made on
  EXPECT_FALSE(shown().ends_with("(más spektrumon készült)"));
  EXPECT_FALSE(s.form1.get(kCalOriginLabel).foreColour);
  form1::applyLanguage(s, 2);
  read("other.spe");
  EXPECT_TRUE(std::regex_match(shown(), std::regex("Calibration: the file's calibration, "
                                                   "cal\\.spe, " + kTime +
                                                   " \\(made on another spectrum\\)")))
      << shown();
}

TEST_F(CalibrationOriginTest, GainIsSetThroughTheBoxAndRefusesBadText) {
  EXPECT_EQ(gain(), "Erősítés: 1 (alap)");
  struct Case {
    const char* typed;
    float gain;         // the gain after it
    const char* refusal;  // part of the message, empty: none
  };
  const Case cases[] = {
      {"1.5", 1.5f, ""},
      {"abc", 1.5f, "nem szám: \"abc\" (Erősítés), az erősítés nem változott"},
      {"2x", 1.5f, "nem szám"},
      {"-1", 1.5f, "az erősítés pozitív szám legyen"},
      {"0", 1.5f, "az erősítés pozitív szám legyen"},
      {"", 1.5f, ""},  // Cancel
      {"0.75", 0.75f, ""},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    ui.inputs = {c.typed};
    form1::erosites_Click(s);
    EXPECT_EQ(s.gainFactor, c.gain) << c.typed;
    ASSERT_FALSE(ui.prompts.empty());
    EXPECT_EQ(ui.prompts.back().text, deskCaptionsOf(1).gainPrompt);
    if (*c.refusal) {
      ASSERT_EQ(ui.messages.size(), 1u) << c.typed;
      EXPECT_NE(ui.messages[0].text.find(c.refusal), std::string::npos) << ui.messages[0].text;
    } else {
      EXPECT_TRUE(ui.messages.empty()) << c.typed;
    }
  }
  EXPECT_EQ(gain(), "Erősítés: 0.75 (kézi)");
  form1::applyLanguage(s, 7);
  EXPECT_EQ(gain(), "Alkasb: 0.75 (yadawi)");
}

TEST_F(CalibrationOriginTest, AJobNamesItselfForItsCalibrationAndGain) {
  read("cal.spe");
  write("building.ana", "job\nnotes\nthird\nerosit, 6000\nkalabc, 0.5, 0, 0\n");
  s.jobFolder = dir.string() + "/";
  s.jobFileName = "building.ana";
  const JobResult r = runJob(s, JobOptions{});
  EXPECT_EQ(r.end, JobResult::End::Completed) << r.error;
  EXPECT_TRUE(std::regex_match(shown(), std::regex("Kalibráció: job: building\\.ana, cal\\.spe, " +
                                                   kTime)))
      << shown();
  EXPECT_EQ(gain(), "Erősítés: 1.5 (job: building.ana)");
  // After the job, a change no command declared is not the job's.
  s.aa = 0.6;
  EXPECT_TRUE(shown().starts_with("Kalibráció: kézi")) << shown();
}

}  // namespace

// A command is named by its menu caption, in the window's present language
// when the caption is one of the tables'; another name stays as it was.
TEST_F(CalibrationOriginTest, ACommandsNameFollowsTheLanguage) {
  read("cal.spe");
  form1::declareCalibration(s, CalibrationSource::Command, captionsOf(1)[15]);  // "Cézium"
  s.aa = 0.7f;
  form1::trackCalibration(s);
  EXPECT_EQ(shown().rfind("Kalibráció: Cézium, cal.spe, ", 0), 0u) << shown();
  for (int lang = 2; lang <= kLanguages; ++lang) {
    form1::applyLanguage(s, lang);
    EXPECT_EQ(shown().rfind(deskCaptionsOf(lang).calibration + ": " + captionsOf(lang)[15] + ", cal.spe, ", 0),
              0u)
        << shown();
  }
  form1::declareCalibration(s, CalibrationSource::Command, "Manual-cal");
  s.aa = 0.8f;
  form1::trackCalibration(s);
  EXPECT_EQ(shown().rfind(deskCaptionsOf(kLanguages).calibration + ": Manual-cal, ", 0), 0u) << shown();
}

}  // namespace spk
