// spektrum-cli plot --peaklist: the known peaks drawn over the spectrum by the
// peak list window's rules, its refusals, and JSON that keeps the C marks
// whatever the locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_run.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;
using spk::test::jsonField;
using spk::test::slurp;

// The overlays' colour (palette entry 6, dark yellow) in the SVG.
constexpr const char* kOverlayStroke = "stroke=\"rgb(128,128,0)\"";

class CliPeakList : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2048 channels, flat at 20, one peak of 500 at channel 1322.
    std::string spm = "2048\n";
    for (int ch = 1; ch <= 2048; ++ch) spm += (ch == 1322 ? "500" : "20") + std::string("\n");
    write("spec.spm", spm);
    write("cs.cs", "Cs-137\n1\n661, 7, 0, 0, 0\n");
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string path(const std::string& name) const { return "\"" + (dir / name).string() + "\""; }
  CliRun plot(const std::string& more) {
    return spk::test::runCli("plot " + path("spec.spm") + " --out " + path("out.svg") + " " + more,
                             dir / "run");
  }
  spk::test::TempFolder folder{"spk_cli_peaklist_"};
  const fs::path dir = folder.path();
};

TEST_F(CliPeakList, DrawsTheListOverTheSpectrum) {
  const CliRun r = plot("--peaklist " + path("cs.cs") + " --calib 0.5,0,0 --sigma 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(jsonField(r.out, "peaks"), "1");
  EXPECT_EQ(jsonField(r.out, "sigma"), "1");
  EXPECT_EQ(jsonField(r.out, "ymax"), "500");
  const std::string svg = slurp(dir / "out.svg");
  EXPECT_NE(svg.find(kOverlayStroke), std::string::npos);
}

TEST_F(CliPeakList, WithoutAPeakListNoOverlayAndTheSameFields) {
  const CliRun r = plot("");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(jsonField(r.out, "peaks"));
  EXPECT_EQ(slurp(dir / "out.svg").find(kOverlayStroke), std::string::npos);
}

TEST_F(CliPeakList, MoreThan100PeaksSaysSoAndDrawsTheFirst100) {
  std::string list = "sok\n120\n";
  for (int k = 1; k <= 120; ++k) list += std::to_string(5 * k) + ",1,0,0,0\n";
  write("many.cs", list);
  const CliRun r = plot("--peaklist " + path("many.cs") + " --calib 0.5,0,0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "message: max 100 csucs lesz benne\n");
  EXPECT_EQ(jsonField(r.out, "peaks"), "100");
  EXPECT_EQ(jsonField(r.out, "sigma"), "0.15");
}

struct Refusal {
  const char* name;
  std::string list;     // content of the list file, or empty for none
  std::string args;     // after --peaklist LIST
  int status;
  std::string message;  // the stderr line
};

TEST_F(CliPeakList, RefusalsWriteNoPlot) {
  const Refusal cases[] = {
      {"uncalibrated", "a\n1\n661,7,0,0,0\n", "",
       2, "message: Csak kalibralt spektrumra tudom berajzolni a csucsokat!\n"},
      {"no_peaks", "a\n0\n", "--calib 0.5,0,0", 2, "message: nincs csúcs!\n"},
      {"short", "a\n3\n661,7,0,0,0\n", "--calib 0.5,0,0", 2,
       "message: a csúcslista rövidebb a megadottnál: 3 csúcs helyett 1 van benne\n"},
      {"missing_list", "", "--calib 0.5,0,0", 2, ""},
      {"bad_calib", "a\n1\n661,7,0,0,0\n", "--calib 0.5,0", 1, ""},
      {"zero_sigma", "a\n1\n661,7,0,0,0\n", "--calib 0.5,0,0 --sigma 0", 1, ""},
      {"word_sigma", "a\n1\n661,7,0,0,0\n", "--calib 0.5,0,0 --sigma wide", 1, ""},
  };
  for (const Refusal& c : cases) {
    fs::remove(dir / "out.svg");
    const std::string name = std::string(c.name) + ".cs";
    if (!c.list.empty()) write(name, c.list);
    const CliRun r = plot("--peaklist " + path(name) + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (!c.message.empty()) {
      EXPECT_EQ(r.err, c.message) << c.name;
    }
    EXPECT_TRUE(r.out.empty()) << c.name;
    EXPECT_FALSE(fs::exists(dir / "out.svg")) << c.name;
  }
  // --calib and --sigma belong to --peaklist.
  EXPECT_EQ(plot("--sigma 1").status, 1);
  EXPECT_EQ(plot("--calib 1,0,0").status, 1);
}

// A locale with a decimal comma changes no JSON output.
TEST_F(CliPeakList, JsonKeepsTheCMarksUnderAnyLocale) {
  const std::string args = "--peaklist " + path("cs.cs") + " --calib 0.5,0,0 --sigma 0.25";
  const char* before = std::getenv("LC_ALL");
  const std::string keep = before ? before : "";
  const CliRun c = plot(args);
  ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
  const CliRun fr = plot(args);
  const CliRun read = spk::test::runCli("read " + path("spec.spm"), dir / "run");
  ::setenv("LC_ALL", "hu_HU.UTF-8", 1);
  const CliRun hu = plot(args);
  if (before)
    ::setenv("LC_ALL", keep.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  const CliRun readC = spk::test::runCli("read " + path("spec.spm"), dir / "run");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(jsonField(c.out, "sigma"), "0.25");
  EXPECT_EQ(fr.out, c.out);
  EXPECT_EQ(hu.out, c.out);
  EXPECT_EQ(read.out, readC.out);
}

}  // namespace
