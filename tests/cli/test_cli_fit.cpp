// spektrum-cli fit: the JSON of a fitted peak, the options that change the
// start values and the calibration, the refused window and usage errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fit/uncertainty.h"
#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

// The fixture: 512 channels, a line 120 - 0.05 ch and a peak of area 30000,
// sigma 4 and centroid 250.3 in the model's own shape, rounded to counts.
const std::string kFixture = std::string(SPEKTRUM_TEST_DATA) + "/fit_peak.spm";
constexpr double kArea = 30000, kSigma = 4, kCentroid = 250.3;

using spk::test::CliRun;

CliRun runCli(const std::string& args) {
  const fs::path dir = fs::temp_directory_path() / ("spk_cli_fit_" + std::to_string(::getpid()));
  CliRun r = spk::test::runCli("fit " + args, dir);
  fs::remove_all(dir);
  return r;
}

std::string rawField(const std::string& json, const std::string& key) {
  return spk::test::jsonField(json, key).value_or("");
}

double number(const std::string& json, const std::string& key) {
  const std::string t = rawField(json, key);
  EXPECT_FALSE(t.empty()) << key << " missing in " << json;
  return t.empty() ? NAN : std::strtod(t.c_str(), nullptr);
}

std::vector<int> fixtureCounts() {
  std::ifstream in(kFixture);
  int n = 0;
  in >> n;
  std::vector<int> c(static_cast<std::size_t>(n) + 1, 0);  // channel 1..n
  for (int i = 1; i <= n; ++i) in >> c[static_cast<std::size_t>(i)];
  return c;
}

TEST(CliFit, FitsTheFixturePeakAndPrintsOneJsonObject) {
  const CliRun r = runCli("\"" + kFixture + "\" --lo 240 --hi 262");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.front(), '{');
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);  // one line, one object
  for (const char* key :
       {"lo", "hi", "area", "sigma", "centroid", "areaErr", "sigmaErr", "centroidErr", "netArea",
        "netAreaErr", "sigmaKeV", "redChi2", "status", "statusText", "iterations", "energy"})
    EXPECT_FALSE(rawField(r.out, key).empty()) << key;

  const int status = static_cast<int>(number(r.out, "status"));
  EXPECT_TRUE(status == 2 || status == 4) << r.out;
  EXPECT_EQ(rawField(r.out, "converged"), "true");
  EXPECT_EQ(rawField(r.out, "statusText"), status == 2 ? "minden DA<eps" : "chi2 beállt");
  EXPECT_GT(number(r.out, "iterations"), 0);
  // Mode 3 with widening: the window only grows.
  EXPECT_LE(number(r.out, "lo"), 240);
  EXPECT_GE(number(r.out, "hi"), 262);

  EXPECT_NEAR(number(r.out, "area"), kArea, 3 * number(r.out, "areaErr") + 1);
  EXPECT_NEAR(number(r.out, "sigma"), kSigma, 3 * number(r.out, "sigmaErr") + 1e-3);
  EXPECT_NEAR(number(r.out, "centroid"), kCentroid, 3 * number(r.out, "centroidErr") + 1e-3);
  EXPECT_NEAR(number(r.out, "netArea"), kArea, 3 * number(r.out, "netAreaErr"));
  // Uncalibrated: a keV is a channel.
  EXPECT_EQ(rawField(r.out, "sigmaKeV"), rawField(r.out, "sigma"));
  EXPECT_GE(number(r.out, "redChi2"), 0);
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(CliFit, StoredValuesPrintWithNineDigitsAndChiSquareWithSeventeen) {
  const CliRun r = runCli("\"" + kFixture + "\" --lo 240 --hi 262");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* key : {"area", "sigma", "centroid", "netArea"}) {
    const std::string t = rawField(r.out, key);
    const float v = std::strtof(t.c_str(), nullptr);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    EXPECT_EQ(t, buf) << key;
  }
  const std::string chi = rawField(r.out, "redChi2");
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", std::strtod(chi.c_str(), nullptr));
  EXPECT_EQ(chi, buf);
}

TEST(CliFit, WidthFunctionModeWidensToSevenSigmaAndCalibrationGivesKeV) {
  // aa = 0.5 keV per channel and a constant 2 keV width: 4 channels.
  const CliRun r =
      runCli("\"" + kFixture + "\" --lo 240 --hi 262 --mode 0 --calib 0.5,10,0 --width 0,2");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<int> c = fixtureCounts();
  int peak = 240;
  for (int ch = 240; ch <= 262; ++ch)
    if (c[static_cast<std::size_t>(ch)] > c[static_cast<std::size_t>(peak)]) peak = ch;
  EXPECT_EQ(number(r.out, "lo"), std::floor(peak - 7 * 4.0));
  EXPECT_EQ(number(r.out, "hi"), std::floor(peak + 7 * 4.0));
  EXPECT_NEAR(number(r.out, "centroid"), kCentroid, 0.01);
  EXPECT_FLOAT_EQ(number(r.out, "sigmaKeV"), static_cast<float>(number(r.out, "sigma") * 0.5));
}

// --energy: the window of ten sigmas around the energy's channel, fit mode 1,
// and the centroid's calibrated energy in "energy".
TEST(CliFit, EnergyFitsTheWindowAroundItsChannel) {
  // aa = 0.5 keV per channel, 10 keV at channel 0, a constant 2 keV width:
  // the peak at 250.3 is 135.15 keV and 4 channels wide.
  const CliRun r = runCli("\"" + kFixture + "\" --energy 135.15 --calib 0.5,10,0 --width 0,2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(number(r.out, "lo"), 210);  // Int(250 - 10 * 4)
  EXPECT_EQ(number(r.out, "hi"), 290);
  EXPECT_NEAR(number(r.out, "centroid"), kCentroid, 0.01);
  const double c = std::strtof(rawField(r.out, "centroid").c_str(), nullptr);
  EXPECT_DOUBLE_EQ(number(r.out, "energy"), 10 + 0.5 * c);
  EXPECT_TRUE(r.err.empty()) << r.err;
}

// The counting-statistics uncertainties: the core's figures for the printed
// window and parameters, far above the fit's own errors, and the energy's
// through the slope of the calibration at the centroid.
TEST(CliFit, UncertaintiesFromCountingStatisticsBesideTheFitErrors) {
  for (const std::string& args : {std::string("--lo 240 --hi 262 --calib 0.5,10,0.0001"),
                                 std::string("--energy 141.5 --calib 0.5,10,0.0001 --width 0,2")}) {
    const CliRun r = runCli("\"" + kFixture + "\" " + args);
    ASSERT_EQ(r.status, 0) << args << ": " << r.err;
    const std::vector<int> counts = fixtureCounts();
    const int lo = static_cast<int>(number(r.out, "lo")), hi = static_cast<int>(number(r.out, "hi"));
    ASSERT_GE(lo, 1);
    ASSERT_LT(hi, static_cast<int>(counts.size()));
    std::vector<double> x, y;
    for (int ch = lo; ch <= hi; ++ch) {
      x.push_back(ch);
      y.push_back(counts[static_cast<std::size_t>(ch)]);
    }
    // The background line is not printed; the fixture's own 120 - 0.05 ch
    // stands in for the fitted one (the counts are noise-free).
    const std::array<double, 6> par = {0, number(r.out, "area"), number(r.out, "sigma"),
                                       number(r.out, "centroid"), -0.05, 120};
    const std::array<bool, 6> all = {false, true, true, true, true, true};
    const spk::PeakUncertainty u =
        spk::peakUncertainty(par, all, x.data(), y.data(), static_cast<int>(x.size()));
    ASSERT_TRUE(u.valid);
    EXPECT_NEAR(number(r.out, "areaUnc"), u.area, 0.01 * u.area) << args;
    EXPECT_NEAR(number(r.out, "sigmaUnc"), u.sigma, 0.01 * u.sigma) << args;
    EXPECT_NEAR(number(r.out, "centroidUnc"), u.centroid, 0.01 * u.centroid) << args;
    // At least the counting limit of the area, far above the fit's own error.
    EXPECT_GT(number(r.out, "areaUnc"), std::sqrt(kArea));
    EXPECT_GT(number(r.out, "centroidUnc"), 10 * number(r.out, "centroidErr"));
    const double c = number(r.out, "centroid");
    EXPECT_NEAR(number(r.out, "energyUnc"), (0.5 + 2 * 0.0001 * c) * number(r.out, "centroidUnc"),
                1e-9 * number(r.out, "energyUnc"))
        << args;
  }
}

TEST(CliFit, EnergyOutsideTheCalibrationOrWithChannelsIsRefused) {
  const CliRun outside =
      runCli("\"" + kFixture + "\" --energy 99999 --calib 0.5,10,0 --width 0,2");
  EXPECT_EQ(outside.status, 2);
  EXPECT_TRUE(outside.out.empty());
  EXPECT_NE(outside.err.find("message: a(z) 99999 keV energia a kalibrált tartományon kívül esik"),
            std::string::npos)
      << outside.err;
  for (const char* args : {"--energy 100 --lo 3", "--energy 100 --mode 1", "--energy x",
                           "--energy"}) {
    const CliRun r = runCli("\"" + kFixture + "\" " + std::string(args));
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_TRUE(r.out.empty()) << args;
  }
}

TEST(CliFit, HalfMaximumModeWithoutWideningKeepsAWideWindow) {
  const CliRun r = runCli("\"" + kFixture + "\" --lo 200 --hi 300 --mode 2 --widen 0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(number(r.out, "lo"), 200);
  EXPECT_EQ(number(r.out, "hi"), 300);
  EXPECT_NEAR(number(r.out, "sigma"), kSigma, 0.01);
}

TEST(CliFit, RefusedWindowSaysWhyAndPrintsNoJson) {
  struct Case {
    const char* args;
  };
  // Seven sigma below channel 1; a window past the 512 channels.
  const Case cases[] = {{"--lo 2 --hi 12 --mode 0 --width 0,5"}, {"--lo 500 --hi 520"}};
  for (const Case& c : cases) {
    const CliRun r = runCli("\"" + kFixture + "\" " + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("message: fitgauss hatarai hibasak"), std::string::npos) << r.err;
  }
}

// A window of equal counts has no peak: the fit stops without converging.
// Its JSON keeps every field, says it did not converge, and has null for the
// energy, the width in keV, the net area and every uncertainty; the exit
// status is 2 with a message. It used to exit 0 with uncertainties of 0.
TEST(CliFit, AFitThatDidNotConvergeHasNoResults) {
  const fs::path dir =
      fs::temp_directory_path() / ("spk_cli_fit_flat_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string flat = "64\n";
  for (int i = 0; i < 64; ++i) flat += "40\n";
  std::ofstream(dir / "flat.spm") << flat;
  const CliRun r = runCli("\"" + (dir / "flat.spm").string() + "\" --lo 20 --hi 40 --calib 0.5,10,0");
  fs::remove_all(dir);
  EXPECT_EQ(r.status, 2) << r.err;
  const int status = static_cast<int>(number(r.out, "status"));
  EXPECT_TRUE(status != 2 && status != 4) << r.out;
  EXPECT_EQ(rawField(r.out, "converged"), "false");
  for (const char* key : {"areaErr", "sigmaErr", "centroidErr", "netArea", "netAreaErr", "sigmaKeV",
                          "energy", "areaUnc", "sigmaUnc", "centroidUnc", "energyUnc"})
    EXPECT_EQ(rawField(r.out, key), "null") << key << " in " << r.out;
  for (const char* key : {"lo", "hi", "area", "sigma", "centroid", "redChi2", "iterations"})
    EXPECT_TRUE(spk::test::jsonField(r.out, key)) << key << " missing in " << r.out;
  EXPECT_NE(r.err.find("message: az illesztés nem konvergált (" + std::to_string(status) + ": " +
                       rawField(r.out, "statusText") + "), nincs eredmény\n"),
            std::string::npos)
      << r.err;
}

TEST(CliFit, UnreadableFileExitsTwo) {
  const CliRun r =
      runCli("\"" + std::string(SPEKTRUM_TEST_DATA) + "/nincs_ilyen.spm\" --lo 10 --hi 30");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("message: "), std::string::npos);
}

TEST(CliFit, UsageErrors) {
  const std::string f = "\"" + kFixture + "\" ";
  const std::string cases[] = {
      f + "--lo abc --hi 262",
      f + "--lo 240",
      f + "--lo 240 --hi 26x",
      f + "--lo 240 --hi 262 --mode 2.5",
      f + "--lo 240 --hi 262 --calib 1,2",
      f + "--lo 240 --hi 262 --width a,b",
      f + "--lo 240 --hi 262 --type txt",
      f + "--lo 99999 --hi 262",
      "--lo 240 --hi 262",
      f + "--lo 240 --hi 262 --mode",
  };
  for (const std::string& args : cases) {
    const CliRun r = runCli(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_TRUE(r.out.empty()) << args;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
  }
}

TEST(CliFit, HelpPrintsUsage) {
  const CliRun r = runCli("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: spektrum-cli fit"), std::string::npos);
}

}  // namespace
