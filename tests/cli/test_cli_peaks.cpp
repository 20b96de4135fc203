// spektrum-cli peaks: the JSON of a searched spectrum (energies, areas against
// the lines put in, nuclide names, a doublet's shared region), the
// calibration it takes, usage errors and the searches it cannot make.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;

class PeaksCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("spk_cli_peaks_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An SPE file of counts; cal the $MCA_CAL coefficients (file channels), or
  // none.
  std::string write(const std::string& name, const std::vector<int>& counts,
                    const std::string& cal) {
    std::string s = "$SPEC_ID:\r\ntest\r\n$MEAS_TIM:\r\n1000 1000\r\n$DATA:\r\n0 " +
                    std::to_string(counts.size() - 1) + "\r\n";
    for (int c : counts) s += std::to_string(c) + "\r\n";
    if (!cal.empty()) s += "$MCA_CAL:\r\n3\r\n" + cal + " keV\r\n";
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << s;
    return p.string();
  }
  CliRun run(const std::string& args) { return spk::test::runCli("peaks " + args, dir_ / "run"); }
  fs::path dir_;
};

struct Line {
  double energy, area;
};

// 0.5 keV a channel from 0 keV at the first channel, sigma^2 = 0.3 + 0.0004 E
// keV^2, a falling continuum, Poisson counts.
std::vector<int> spectrum(const std::vector<Line>& lines, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> y;
  for (int i = 0; i < 4096; ++i) {
    const double e = 0.5 * i;
    double m = 40 * std::exp(-e / 1500) + 2;
    for (const Line& l : lines) {
      const double s = std::sqrt(0.3 + 0.0004 * l.energy) / 0.5;  // channels
      const double t = (e - l.energy) / 0.5 / s;
      m += l.area * std::exp(-0.5 * t * t) / (2.5066282746 * s);
    }
    y.push_back(std::poisson_distribution<int>(m)(rng));
  }
  return y;
}

// The objects of the "peaks" array, one string each.
std::vector<std::string> peaksOf(const std::string& json) {
  std::vector<std::string> out;
  for (std::size_t at = json.find("{\"energy\""); at != std::string::npos;
       at = json.find("{\"energy\"", at + 1))
    out.push_back(json.substr(at, json.find('}', at) - at + 1));
  return out;
}

double number(const std::string& obj, const std::string& key) {
  return std::stod(spk::test::jsonField(obj, key).value_or("nan"));
}

const std::vector<Line> kLines = {{352.0, 20000}, {609.3, 30000}, {661.66, 12000},
                                  {665.45, 4000}, {1460.82, 8000}, {1764.49, 5000}};

TEST_F(PeaksCli, FindsAndNamesThePeaksOfACalibratedFile) {
  const std::string file = write("lines.spe", spectrum(kLines, 5), "0 0.5 0");
  const CliRun r = run(file);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(spk::test::jsonField(r.out, "calibrated"), "true");
  const std::vector<std::string> peaks = peaksOf(r.out);
  for (const Line& l : kLines) {
    const std::string* hit = nullptr;
    for (const std::string& p : peaks)
      if (std::fabs(number(p, "energy") - l.energy) < 0.3) hit = &p;
    ASSERT_NE(hit, nullptr) << l.energy << " keV\n" << r.out;
    EXPECT_EQ(spk::test::jsonField(*hit, "significant"), "true");
    EXPECT_NEAR(number(*hit, "area"), l.area, 3.5 * number(*hit, "areaUnc")) << l.energy;
    EXPECT_NEAR(number(*hit, "energy"), l.energy, 3.5 * number(*hit, "energyUnc") + 0.05);
    EXPECT_NEAR(number(*hit, "fwhm"), 2.3548 * std::sqrt(0.3 + 0.0004 * l.energy),
                0.1 * number(*hit, "fwhm"));
    EXPECT_GT(number(*hit, "area"), number(*hit, "decisionThreshold"));
  }
  const auto named = [&](double e) {
    for (const std::string& p : peaks)
      if (std::fabs(number(p, "energy") - e) < 0.3) return spk::test::jsonField(p, "nuclide").value_or("");
    return std::string("?");
  };
  EXPECT_EQ(named(661.66), "Cs-137");
  EXPECT_EQ(named(1460.82), "K-40");
  // 3.8 keV beside Cs-137's line is not Cs-137.
  EXPECT_NE(named(665.45), "Cs-137");
  // The two lines 3.8 keV apart are one region.
  std::string r1, r2;
  for (const std::string& p : peaks) {
    if (std::fabs(number(p, "energy") - 661.66) < 0.3) r1 = spk::test::jsonField(p, "region").value_or("");
    if (std::fabs(number(p, "energy") - 665.45) < 0.3) r2 = spk::test::jsonField(p, "region").value_or("");
  }
  EXPECT_EQ(r1, r2);
}

// The array after "sharedWith", as its text between the brackets.
std::string sharedWith(const std::string& obj) {
  const std::size_t at = obj.find("\"sharedWith\": [");
  if (at == std::string::npos) return "?";
  const std::size_t from = obj.find('[', at) + 1;
  return obj.substr(from, obj.find(']', from) - from);
}

// A peak at 186 keV is Ra-226's 186.2 and U-235's 185.7 keV line: named by
// the nearer, the other listed; a line no other nuclide's is near lists none.
TEST_F(PeaksCli, APeakTwoNuclidesShareNamesTheOtherToo) {
  const std::string file = write("shared.spe", spectrum({{186.0, 20000}, {661.66, 12000}}, 7), "0 0.5 0");
  const CliRun r = run(file);
  ASSERT_EQ(r.status, 0) << r.err;
  int seen = 0;
  for (const std::string& p : peaksOf(r.out)) {
    const double e = number(p, "energy");
    if (std::fabs(e - 186.0) < 0.3) {
      ++seen;
      const std::string named = spk::test::jsonField(p, "nuclide").value_or("");
      ASSERT_TRUE(named == "Ra-226" || named == "U-235") << p;
      EXPECT_EQ(sharedWith(p), named == "Ra-226" ? "\"U-235\"" : "\"Ra-226\"") << p;
    } else if (std::fabs(e - 661.66) < 0.3) {
      ++seen;
      EXPECT_EQ(spk::test::jsonField(p, "nuclide"), "Cs-137");
      EXPECT_EQ(sharedWith(p), "") << p;
    }
  }
  EXPECT_EQ(seen, 2) << r.out;
}

// Sum peaks: Cs-134's 604.7 + 795.9 keV at 1400.6 keV and Na-22's 1274.5 +
// 511 keV at 1785.5 keV are named as those nuclides' sum peaks, with the
// photons summed, when the nuclides' own lines are in the list; without
// them the peak is no sum peak of anything.
TEST_F(PeaksCli, SumPeaksOfTheNuclidesShownAreNamedAsSuch) {
  const std::vector<Line> lines = {{569.33, 8000},  {604.72, 50000}, {795.86, 40000},
                                   {1274.54, 20000}, {1400.59, 3000}, {1785.54, 1500}};
  const CliRun r = run(write("sums.spe", spectrum(lines, 11), "0 0.5 0"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto find = [](const std::vector<std::string>& peaks, double e) -> std::string {
    for (const std::string& p : peaks)
      if (std::fabs(number(p, "energy") - e) < 0.4) return p;
    return "";
  };
  const std::vector<std::string> peaks = peaksOf(r.out);
  const std::string cs = find(peaks, 1400.59), na = find(peaks, 1785.54);
  ASSERT_FALSE(cs.empty()) << r.out;
  ASSERT_FALSE(na.empty()) << r.out;
  EXPECT_EQ(spk::test::jsonField(cs, "nuclide"), "Cs-134 (sum)") << cs;
  EXPECT_EQ(spk::test::jsonField(cs, "sumOf"), "795.9+604.7") << cs;
  EXPECT_EQ(spk::test::jsonField(na, "nuclide"), "Na-22 (sum)") << na;
  EXPECT_EQ(spk::test::jsonField(na, "sumOf"), "1274.5+511") << na;
  EXPECT_EQ(spk::test::jsonField(find(peaks, 604.72), "sumOf"), "null");

  const CliRun alone = run(write("alone.spe", spectrum({{661.66, 12000}, {1400.59, 3000}}, 12), "0 0.5 0"));
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string p = find(peaksOf(alone.out), 1400.59);
  ASSERT_FALSE(p.empty()) << alone.out;
  EXPECT_EQ(spk::test::jsonField(p, "nuclide").value_or("").find("(sum)"), std::string::npos) << p;
  EXPECT_EQ(spk::test::jsonField(p, "sumOf"), "null") << p;
}

TEST_F(PeaksCli, CalibrationWidthAndRangeFromTheOptions) {
  // No calibration in the file: channels, and no nuclide names.
  const std::vector<int> counts = spectrum(kLines, 9);
  const std::string bare = write("bare.spe", counts, "");
  const CliRun plain = run(bare);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(spk::test::jsonField(plain.out, "calibrated"), "false");
  for (const std::string& p : peaksOf(plain.out)) {
    EXPECT_EQ(spk::test::jsonField(p, "nuclide"), "null");
    EXPECT_DOUBLE_EQ(number(p, "energy"), number(p, "centroid"));
  }
  // --calib in program channels (the first count is channel 1), a width
  // function given, and a range of energies.
  const CliRun r = run(bare + " --calib 0.5,-0.5,0 --width 0.0004,0.6 --lo 600 --hi 700");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(spk::test::jsonField(r.out, "calibrated"), "true");
  const std::vector<std::string> peaks = peaksOf(r.out);
  ASSERT_FALSE(peaks.empty());
  for (const std::string& p : peaks) {
    EXPECT_GE(number(p, "energy"), 600);
    EXPECT_LE(number(p, "energy"), 700);
  }
}

struct UsageCase {
  const char* args;
  const char* why;
};

TEST_F(PeaksCli, UsageErrors) {
  const std::string file = write("u.spe", spectrum(kLines, 1), "0 0.5 0");
  const UsageCase cases[] = {
      {"", "no spectrum file given"},
      {" --calib 1,2", "--calib needs three numbers"},
      {" --width x,1", "--width needs two numbers"},
      {" --alpha 0.7", "--alpha must be a probability"},
      {" --alpha 0", "--alpha must be a probability"},
      {" --lo 800 --hi 700", "--lo must not lie above --hi"},
      {" --lo abc", "--lo must be a number"},
  };
  for (const UsageCase& c : cases) {
    const std::string args = std::string(c.args).empty() ? "" : file + c.args;
    const CliRun r = run(args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find("usage: spektrum-cli peaks"), std::string::npos) << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

TEST_F(PeaksCli, SearchesThatCannotBeMadeExitTwoWithAMessage) {
  const std::string file = write("s.spe", spectrum(kLines, 2), "0 0.5 0");
  const std::string flat = write("flat.spe", std::vector<int>(2048, 37), "0 0.5 0");
  const std::string zero = write("zero.spe", std::vector<int>(2048, 0), "0 0.5 0");
  const struct {
    std::string args;
    const char* message;
  } cases[] = {
      {(dir_ / "missing.spe").string(), nullptr},
      {file + " --lo 5000 --hi 6000", "a keresési tartomány kívül esik a spektrumon"},
      {file + " --width -0.001,0.1", "a szélességfüggvény nem ad pozitív csúcsszélességet"},
      {flat, "nincs elég erős, különálló csúcs a csúcsszélesség becsléséhez"},
      {zero, "nincs elég erős, különálló csúcs a csúcsszélesség becsléséhez"},
  };
  for (const auto& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args;
    if (c.message) {
      EXPECT_NE(r.err.find(std::string("message: ") + c.message), std::string::npos) << r.err;
    }
  }
  // A flat spectrum with a width given: searched, nothing found, and said so.
  const CliRun r = run(flat + " --width 0,0.8");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(peaksOf(r.out).empty()) << r.out;
  EXPECT_NE(r.err.find("message: nem található szignifikáns csúcs"), std::string::npos);
}

}  // namespace
