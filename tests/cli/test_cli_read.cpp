// spektrum-cli read and plot: the JSON of a read spectrum, the exit status and
// message of a file that is not read, and the SVG of the plot.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

const std::string kImport = std::string(SPEKTRUM_TEST_DATA) + "/import/";

// The import fixtures' counts follow this rule.
int fixtureCount(int ch) { return (ch * 7919) % 1000; }

using spk::test::CliRun;
using spk::test::slurp;

class CliRead : public ::testing::Test {
 protected:

  CliRun run(const std::string& args) { return spk::test::runCli(args, dir); }
  spk::test::TempFolder folder{"spk_cli_read_"};
  const fs::path dir = folder.path();
};

// The text after "key": up to the next comma or closing brace; strings without quotes.
std::string field(const std::string& json, const std::string& key) {
  return spk::test::jsonField(json, key).value_or("<absent>");
}

std::vector<long long> counts(const std::string& json) {
  std::vector<long long> v;
  const auto a = json.find("\"counts\": [");
  if (a == std::string::npos) return v;
  std::istringstream in(json.substr(a + 11, json.find(']', a) - a - 11));
  std::string item;
  while (std::getline(in, item, ',')) v.push_back(std::stoll(item));
  return v;
}

TEST_F(CliRead, AmptekFileAsOneJsonObject) {
  const CliRun r = run("read \"" + kImport + "small_1024_crlf.mca\"");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(r.out.front(), '{');
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
  EXPECT_EQ(field(r.out, "fileType"), "mca");
  EXPECT_EQ(field(r.out, "channelCount"), "1025");
  // The first read's gain as a 32-bit value, written in its shortest form.
  EXPECT_EQ(std::stof(field(r.out, "gainFactor")), static_cast<float>(1025 * 0.91 / 4096));
  EXPECT_EQ(field(r.out, "aa"), "1");
  EXPECT_EQ(field(r.out, "bb"), "0");
  EXPECT_EQ(field(r.out, "cc"), "0");
  EXPECT_EQ(field(r.out, "widthSlope"), "1");
  EXPECT_EQ(field(r.out, "widthConst"), "0");
  const auto c = counts(r.out);
  ASSERT_EQ(c.size(), 1025u);  // channels 1..channelCount
  for (int ch = 1; ch <= 1024; ++ch) ASSERT_EQ(c[ch - 1], fixtureCount(ch)) << ch;
  EXPECT_EQ(c[1024], 0);  // channel 1025 is counted, not written
}

TEST_F(CliRead, TypeFromTheExtensionOrTheOption) {
  struct Case {
    std::string args;
    std::string fileType, channelCount, aa, bb;
  } cases[] = {
      {"read \"" + kImport + "small.spm\"", "spm", "1000", "1", "0"},
      {"read \"" + kImport + "small.xds\"", "xds", "16", "0.01", "1.49"},
      // An Amptek file is one whatever the chosen type.
      {"read \"" + kImport + "small_1024.mca\" --type xds", "mca", "1025", "1", "0"},
  };
  for (const auto& c : cases) {
    const CliRun r = run(c.args);
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(field(r.out, "fileType"), c.fileType) << c.args;
    EXPECT_EQ(field(r.out, "channelCount"), c.channelCount) << c.args;
    EXPECT_EQ(field(r.out, "aa"), c.aa) << c.args;
    EXPECT_EQ(field(r.out, "bb"), c.bb) << c.args;
  }
  // A count list under another name needs its type.
  fs::copy_file(kImport + "small.spm", dir / "lista.txt");
  const CliRun plain = run("read \"" + (dir / "lista.txt").string() + "\"");
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.err, "message: nem ismert fajltípus\n");
  const CliRun typed = run("read \"" + (dir / "lista.txt").string() + "\" --type spm");
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(counts(typed.out).size(), 1000u);
}

TEST_F(CliRead, FileNotReadGivesStatusTwoAndTheMessage) {
  struct Case {
    std::string file, message;
  } cases[] = {
      {kImport + "bad_count.mca", "message: hibás spektrumfájl: " + kImport +
                                      "bad_count.mca: 28. sor: a beütésszám nem szám: 12x\n"},
      {kImport + "no_end.mca",
       "message: hibás spektrumfájl: " + kImport + "no_end.mca: hiányzik a <<END>> sor\n"},
      {kImport + "not_amptek.mca", "message: nem ismert fajltípus\n"},
      {kImport + "nincs.mca",
       "message: a spektrumfájl nem olvasható: " + kImport + "nincs.mca: nincs ilyen fájl\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = run("read \"" + c.file + "\"");
    EXPECT_EQ(r.status, 2) << c.file;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err, c.message);
  }
}

TEST_F(CliRead, UsageAndHelp) {
  for (const std::string cmd : {"read", "plot"}) {
    const CliRun help = run(cmd + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: spektrum-cli " + cmd, 0), 0u) << help.out;
    const CliRun none = run(cmd);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no spectrum file given"), std::string::npos) << none.err;
  }
  EXPECT_EQ(run("read \"" + kImport + "small.spm\" --type txt").status, 1);
  EXPECT_EQ(run("read \"" + kImport + "small.spm\" --type").status, 1);
  EXPECT_EQ(run("plot \"" + kImport + "small.spm\"").status, 1);  // no --out
  const std::string out = (dir / "p.svg").string();
  EXPECT_EQ(run("plot \"" + kImport + "small.spm\" --out \"" + out + "\" --lo 50").status, 1);
  EXPECT_EQ(run("plot \"" + kImport + "small.spm\" --out \"" + out + "\" --lo 50 --hi 10").status,
            1);
  EXPECT_EQ(run("plot \"" + kImport + "small.spm\" --out \"" + out + "\" --lo x --hi 10").status,
            1);
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliRead, PlotWritesTheRangeAsSvg) {
  const fs::path out = dir / "plot.svg";
  const CliRun r = run("plot \"" + kImport + "small_1024.mca\" --out \"" + out.string() +
                       "\" --lo 100 --hi 200");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(field(r.out, "xmin"), "100");
  EXPECT_EQ(field(r.out, "xmax"), "200");
  int m = 0;
  for (int ch = 100; ch <= 200; ++ch) m = std::max(m, fixtureCount(ch));
  EXPECT_EQ(field(r.out, "ymax"), std::to_string(m));
  const std::string svg = slurp(out);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("viewBox=\"0 0 1600 900\""), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // Inside the plot's clip, after the axes: zero line, then the spectrum as
  // one polyline of 101 points.
  const auto plot = svg.find("clip-path=\"url(#plot)\"");
  ASSERT_NE(plot, std::string::npos);
  const auto spectrum = svg.find("<polyline", svg.find("<polyline", plot) + 1);
  ASSERT_NE(spectrum, std::string::npos);
  const auto a = svg.find("points=\"", spectrum) + 8;
  const std::string pts = svg.substr(a, svg.find('"', a) - a);
  EXPECT_EQ(std::count(pts.begin(), pts.end(), ','), 101);

  const CliRun whole = run("plot \"" + kImport + "small.spm\" --out \"" + out.string() + "\"");
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(field(whole.out, "xmin"), "0");
  EXPECT_EQ(field(whole.out, "xmax"), "1000");

  const CliRun bad =
      run("plot \"" + kImport + "no_end.mca\" --out \"" + (dir / "no.svg").string() + "\"");
  EXPECT_EQ(bad.status, 2);
  EXPECT_FALSE(fs::exists(dir / "no.svg"));
}

}  // namespace
