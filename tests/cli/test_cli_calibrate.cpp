// spektrum-cli calibrate: the JSON of a direct calibration of the bundled
// example, the digits of its fields, a line that cannot be used and the
// usage errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;

const std::string kExample = std::string(SPEKTRUM_TEST_DATA) + "/../../examples/example.mca";

CliRun runCli(const std::string& args) {
  const fs::path dir =
      fs::temp_directory_path() / ("spk_cli_calibrate_" + std::to_string(::getpid()));
  CliRun r = spk::test::runCli("calibrate " + args, dir);
  fs::remove_all(dir);
  return r;
}

std::string field(const std::string& json, const std::string& key) {
  return spk::test::jsonField(json, key).value_or("");
}

// The example's true scale is E = 27.9 keV + 0.72 keV per channel.
TEST(CliCalibrate, DirectMethodsOfTheExampleGiveItsGain) {
  if (!fs::exists(kExample)) GTEST_SKIP() << "no example";
  for (const char* method : {"U", "U-Th", "Th-K", "U-Th-K"}) {
    const CliRun r = runCli("\"" + kExample + "\" --method " + method);
    ASSERT_EQ(r.status, 0) << method << ": " << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    const double aa = std::strtod(field(r.out, "aa").c_str(), nullptr);
    const double cc = std::strtod(field(r.out, "cc").c_str(), nullptr);
    EXPECT_NEAR((aa + 2 * cc * 2000) / 0.72, 1.0, 1e-3) << method;
    // aa, bb, cc with 17 significant digits, the width function's singles with 9.
    for (const char* key : {"aa", "bb", "cc"}) {
      const std::string t = field(r.out, key);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%.17g", std::strtod(t.c_str(), nullptr));
      EXPECT_EQ(t, buf) << key;
    }
    for (const char* key : {"widthSlope", "widthConst"}) {
      const std::string t = field(r.out, key);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(std::strtof(t.c_str(), nullptr)));
      EXPECT_EQ(t, buf) << key;
    }
  }
}

// A gain of 2.5 puts the thorium window at 9000..9975: refused, the line
// named, exit status 2 and no JSON.
TEST(CliCalibrate, ALineThatCannotBeUsedExitsWithItsMessage) {
  if (!fs::exists(kExample)) GTEST_SKIP() << "no example";
  const CliRun r = runCli("\"" + kExample + "\" --method U-Th --gain 2.5");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("message: fitgauss hatarai hibasak\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("message: a(z) \"tórium 2614 keV\" vonal nem használható"),
            std::string::npos)
      << r.err;
}

// The beach-sand spectrum (4096 channels of 0.72 keV) with the gain its own
// file calibration gives another reading: the thorium window lies at
// 6734..7464, beyond the last channel. The line is refused by name, exit
// status 2, no JSON; it used to fit the empty channels and print a
// calibration of them.
TEST(CliCalibrate, AWindowBeyondTheSpectrumIsRefusedByName) {
  const std::string file = std::string(SPEKTRUM_SHARED_DATA) + "/hmb_beach_hpge.spm";
  if (!fs::exists(file)) GTEST_SKIP() << "no shared data";
  const CliRun r = runCli("\"" + file + "\" --method U-Th --gain 1.8708184");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("message: a(z) \"tórium 2614 keV\" vonal nem használható (az ablak "
                       "(6734–7464. csatorna) nincs a spektrumon belül"),
            std::string::npos)
      << r.err;
}

TEST(CliCalibrate, UsageErrors) {
  const char* cases[] = {"",
                         "\"" SPEKTRUM_TEST_DATA "/fit_peak.spm\"",
                         "\"" SPEKTRUM_TEST_DATA "/fit_peak.spm\" --method X",
                         "\"" SPEKTRUM_TEST_DATA "/fit_peak.spm\" --method U --gain 0",
                         "\"" SPEKTRUM_TEST_DATA "/fit_peak.spm\" --method U --gain abc",
                         "\"" SPEKTRUM_TEST_DATA "/fit_peak.spm\" --method U --type wav"};
  for (const char* args : cases) {
    const CliRun r = runCli(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_TRUE(r.out.empty()) << args;
    EXPECT_NE(r.err.find("usage: spektrum-cli calibrate"), std::string::npos) << r.err;
  }
}

TEST(CliCalibrate, AFileThatIsNotReadExitsWithTwo) {
  const CliRun r = runCli("no-such-file.spm --method U");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("message: "), std::string::npos);
}

}  // namespace
