// spektrum-cli read of the other formats (format, fileCalibration, times) and
// convert: what it writes reads back to the same counts, times and calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_run.h"
#include "support/files.h"

namespace fs = std::filesystem;
using spk::test::CliRun;
using spk::test::jsonField;

namespace {

class CliConvert : public ::testing::Test {
 protected:
  CliRun run(const std::string& args) { return spk::test::runCli(args, dir / "run"); }
  std::string path(const std::string& name) { return (dir / name).string(); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // The JSON from "\"counts\"" on, and the fields before it.
  static std::string counts(const std::string& json) { return json.substr(json.find("\"counts\"")); }
  static std::string calibration(const std::string& json) {
    const std::string key = "\"fileCalibration\": ";
    const auto at = json.find(key) + key.size();
    if (json.compare(at, 4, "null") == 0) return "null";
    return json.substr(at, json.find('}', at) + 1 - at);
  }
  spk::test::TempFolder folder{"spk_cli_convert_"};
  const fs::path dir = folder.path();
};

const char* kSpe =
    "$SPEC_ID:\r\nt\r\n$DATE_MEA:\r\n10/11/2013 10:30:10\r\n$MEAS_TIM:\r\n100.5 120\r\n$DATA:\r\n0 5\r\n"
    "3\r\n0\r\n17\r\n123456\r\n0\r\n8\r\n$MCA_CAL:\r\n3\r\n-3.508700E-002 1.828039E-001 -6.866130E-004 keV\r\n";

TEST_F(CliConvert, ReadGivesFormatCalibrationAndTimes) {
  write("a.spe", kSpe);
  const CliRun r = run("read \"" + path("a.spe") + "\"");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(jsonField(r.out, "format"), "spe");
  EXPECT_EQ(jsonField(r.out, "fileType"), "spm");
  EXPECT_EQ(jsonField(r.out, "liveTime"), "100.5");
  EXPECT_EQ(jsonField(r.out, "realTime"), "120");
  EXPECT_EQ(jsonField(r.out, "startTime"), "2013-10-11T10:30:10");
  EXPECT_NE(r.out.find("\"fileCalibration\": {\"aa\": "), std::string::npos) << r.out;
  EXPECT_EQ(counts(r.out), "\"counts\": [3, 0, 17, 123456, 0, 8]}\n");

  write("plain.spm", "2\r\n4\r\n5\r\n");
  const CliRun p = run("read \"" + path("plain.spm") + "\"");
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(jsonField(p.out, "format"), "spm");
  EXPECT_EQ(jsonField(p.out, "fileCalibration"), "null");
  EXPECT_EQ(jsonField(p.out, "liveTime"), "null");
  EXPECT_EQ(jsonField(p.out, "startTime"), "null");
}

TEST_F(CliConvert, RoundTripsKeepCountsTimesAndCalibration) {
  write("a.spe", kSpe);
  const CliRun orig = run("read \"" + path("a.spe") + "\"");
  ASSERT_EQ(orig.status, 0) << orig.err;
  struct Case {
    const char* to;
    const char* file;
    bool times, calibration;
  };
  for (const Case& c : {Case{"n42", "b.n42", true, true}, Case{"csv", "b.csv", false, true},
                        Case{"spm", "b.spm", false, false}}) {
    const CliRun w = run("convert \"" + path("a.spe") + "\" --to " + c.to + " \"" + path(c.file) + "\"");
    ASSERT_EQ(w.status, 0) << c.to << ": " << w.err;
    EXPECT_EQ(jsonField(w.out, "channelCount"), "6");
    const CliRun back = run("read \"" + path(c.file) + "\"");
    ASSERT_EQ(back.status, 0) << c.to << ": " << back.err;
    EXPECT_EQ(counts(back.out), counts(orig.out)) << c.to;
    if (c.times) {
      for (const char* k : {"liveTime", "realTime", "startTime"})
        EXPECT_EQ(jsonField(back.out, k), jsonField(orig.out, k)) << c.to << " " << k;
    }
    if (c.calibration) {
      // Written in the shortest exact form: the same numbers to the last digit
      // for N42; a least-squares refit of exact energies for CSV.
      if (std::string(c.to) == "n42") {
        EXPECT_EQ(calibration(back.out), calibration(orig.out));
      } else {
        for (const char* k : {"aa", "bb", "cc"}) {
          const std::string cb = calibration(back.out), co = calibration(orig.out);
          const double vb = std::stod(jsonField(cb, k).value()), vo = std::stod(jsonField(co, k).value());
          EXPECT_NEAR(vb, vo, 1e-9 * (1 + std::fabs(vo))) << k;
        }
      }
    }
  }
}

TEST_F(CliConvert, SampleSpectraConvertToN42AndBack) {
  const std::string kelp = std::string(SPEKTRUM_FORMATS_DATA) + "/mendocino_kelp.chn";
  if (!fs::exists(kelp)) GTEST_SKIP() << "no sample spectra";
  const CliRun orig = run("read \"" + kelp + "\"");
  ASSERT_EQ(orig.status, 0) << orig.err;
  ASSERT_EQ(run("convert \"" + kelp + "\" --to n42 \"" + path("k.n42") + "\"").status, 0);
  const CliRun back = run("read \"" + path("k.n42") + "\"");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(counts(back.out), counts(orig.out));
  EXPECT_EQ(calibration(back.out), calibration(orig.out));
  EXPECT_EQ(jsonField(back.out, "liveTime"), "595642");
  EXPECT_EQ(jsonField(back.out, "gainFactor"), jsonField(orig.out, "gainFactor"));
}

TEST_F(CliConvert, UsageAndFailures) {
  write("a.spe", kSpe);
  const std::string in = "\"" + path("a.spe") + "\"";
  for (const std::string& args : {std::string("convert"), "convert " + in + " x.n42", "convert " + in + " --to xml x",
                                  "convert " + in + " --to n42"}) {
    const CliRun r = run(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_NE(r.err.find("usage: spektrum-cli convert"), std::string::npos) << args;
  }
  const CliRun missing = run("convert \"" + path("none.spe") + "\" --to n42 \"" + path("o.n42") + "\"");
  EXPECT_EQ(missing.status, 2);
  EXPECT_FALSE(fs::exists(dir / "o.n42"));
  const CliRun unwritable = run("convert " + in + " --to n42 \"" + path("no/such/folder/o.n42") + "\"");
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("message: a fájl nem írható: " + path("no/such/folder/o.n42") + ": "),
            std::string::npos)
      << unwritable.err;
  EXPECT_TRUE(unwritable.out.empty());
}

}  // namespace
