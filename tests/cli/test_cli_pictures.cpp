// The pictures of spektrum-cli: the plot with its axes, linear and --log, and
// the fit window's picture of a fit with --svg; a picture that cannot be
// written is said and leaves an older one as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixture = std::string(SPEKTRUM_TEST_DATA) + "/fit_peak.spm";

class CliPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("spk_cli_pictures_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  spk::test::CliRun run(const std::string& args) {
    return spk::test::runCli(args, dir_ / "run");
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST_F(CliPictures, PlotCarriesItsAxes) {
  const std::string out = path("plot.svg");
  const auto r = run("plot \"" + kFixture + "\" --out \"" + out + "\"");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = spk::test::slurp(out);
  for (const char* label : {">0</text>", ">100</text>", ">500</text>", ">csatorna</text>",
                            ">beütés</text>"})
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  EXPECT_NE(svg.find("clip-path=\"url(#plot)\""), std::string::npos);
  // Uncalibrated: no energy axis.
  EXPECT_EQ(svg.find(">keV</text>"), std::string::npos);
  // JSON as before.
  EXPECT_NE(r.out.find("\"ymax\": "), std::string::npos);
}

TEST_F(CliPictures, PlotLogShowsDecades) {
  const std::string lin = path("lin.svg"), log = path("log.svg");
  ASSERT_EQ(run("plot \"" + kFixture + "\" --out \"" + lin + "\"").status, 0);
  const auto r = run("plot \"" + kFixture + "\" --out \"" + log + "\" --log --lo 200 --hi 300");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(spk::test::jsonField(r.out, "xmin").value_or(""), "200");
  const std::string svg = spk::test::slurp(log);
  // Counts from 1 up past a thousand: the decades and their 2 and 5.
  for (const char* label : {">1</text>", ">10</text>", ">100</text>", ">1000</text>",
                            ">200</text>", ">300</text>"})
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  EXPECT_NE(svg, spk::test::slurp(lin));
  EXPECT_EQ(svg.find(">1000</text>"), svg.rfind(">1000</text>"));
}

TEST_F(CliPictures, FitWritesTheFitWindowsPicture) {
  const std::string out = path("fit.svg");
  const auto r =
      run("fit \"" + kFixture + "\" --lo 240 --hi 262 --calib 0.5,10,0 --svg \"" + out + "\"");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"centroid\": "), std::string::npos);
  const std::string svg = spk::test::slurp(out);
  // One circle per channel of the window, channel and energy axes.
  const int lo = std::stoi(spk::test::jsonField(r.out, "lo").value_or("0"));
  const int hi = std::stoi(spk::test::jsonField(r.out, "hi").value_or("0"));
  EXPECT_EQ(countOf(svg, "<circle"), hi - lo + 1);
  EXPECT_NE(svg.find(">250</text>"), std::string::npos);
  EXPECT_NE(svg.find(">keV</text>"), std::string::npos);
  EXPECT_NE(svg.find(">135</text>"), std::string::npos);  // 10 + 0.5 * 250 keV
}

TEST_F(CliPictures, APictureThatCannotBeWrittenIsSaid) {
  // A folder where the picture should go: refused, the folder untouched.
  const std::string folder = path("taken");
  fs::create_directories(folder);
  auto r = run("fit \"" + kFixture + "\" --lo 240 --hi 262 --svg \"" + folder + "\"");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(folder));
  // A folder that does not exist: an older picture elsewhere is not touched.
  const std::string old = path("old.svg");
  std::ofstream(old) << "older picture";
  r = run("plot \"" + kFixture + "\" --out \"" + path("nincs/plot.svg") + "\"");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(spk::test::slurp(old), "older picture");
  EXPECT_FALSE(fs::exists(path("nincs")));
  // A refused fit window writes no picture.
  r = run("fit \"" + kFixture + "\" --lo 2 --hi 4 --svg \"" + path("none.svg") + "\"");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(path("none.svg")));
  // No name at all is a usage error.
  r = run("fit \"" + kFixture + "\" --lo 240 --hi 262 --svg \"\"");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
