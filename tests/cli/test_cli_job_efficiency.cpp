// spektrum-cli analyse on a job with an efficiency curve and a reference
// time: the report names them and digests the curve's file, --check
// reproduces it and notices a changed curve file, and a damaged curve file
// ends the job with status 2 and the reader's reason.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/activity/efficiency_file.h"
#include "support/cli_run.h"

namespace fs = std::filesystem;

namespace {

using spk::test::CliRun;
using spk::test::slurp;

struct Peak {
  double channel, sigma, area;
};

// An Amptek text spectrum with a start time: a flat floor and Gaussian peaks.
std::string mcaText(double floor, const std::vector<Peak>& peaks) {
  std::string t = "<<PMCA SPECTRUM>>\nTAG - test\nSTART_TIME - 01/15/2024 12:00:00\n<<DATA>>\n";
  for (int ch = 1; ch <= 2048; ++ch) {
    double v = floor;
    for (const Peak& p : peaks) {
      const double z = (ch - p.channel) / p.sigma;
      v += p.area * std::exp(-0.5 * z * z) / (2.50662827 * p.sigma);
    }
    t += std::to_string(std::lround(v)) + "\n";
  }
  return t + "<<END>>\n";
}

std::string curveJson() {
  spk::EfficiencyFile f;
  f.program = "test";
  f.e0 = 500;
  f.coefficients = {std::log(0.03), -0.8};
  f.covariance = {{1e-4, 2e-5}, {2e-5, 4e-4}};
  f.energyMin = 250;
  f.energyMax = 1500;
  f.spectrum = "mixed_source.mca";
  f.certificate = "cert_1234.txt";
  f.referenceTime = "2023-06-01T00:00:00+00:00";
  return spk::efficiencyFileJson(f);
}

class CliJobEfficiency : public ::testing::Test {
 protected:
  CliJobEfficiency() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("spk_cli_jobeff_" + std::to_string(rd()));
    fs::create_directories(dir / "job");
    write("job/a.mca", mcaText(20, {{600, 4, 20000}, {1323.4, 4, 8000}}));
    write("job/bg.mca", mcaText(10, {{600, 4, 2000}, {1323.4, 4, 1000}}));
    write("job/eff.json", curveJson());
    write("job/job.ana",
          "job\nnotes\nthird line\n"
          "vonal, 2, 0, 4000, 300, 0.05, 0.8, 661.7, 0.02, 0.85\n"
          "kalabc, 0.5, 0, 0\nszelesseg, 0, 2\n"
          "bizonytalansag, 0.02, 0.01, 0.001, 0\n"
          "nuklid, Ba-133, 1, 1\nnuklid, Cs-137, 1, 2\n"
          "hatter, bg.mca, 0, 2000\n"
          "hatasfokfajl, eff.json\nreferencia, 2014-01-15T12:00:00Z\n"
          "ter, a.mca, 0, 1000, 500\n");
  }
  ~CliJobEfficiency() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  CliRun run(const std::string& args) { return spk::test::runCli("analyse " + args, dir / "io"); }
  std::string job() const { return "\"" + (dir / "job" / "job.ana").string() + "\""; }
  std::string report() const { return "\"" + (dir / "report.html").string() + "\""; }

  fs::path dir;
};

TEST_F(CliJobEfficiency, TheReportNamesTheCurveAndCheckFollowsItsFile) {
  const CliRun made = run("--quiet " + job() + " --report " + report());
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string html = slurp(dir / "report.html");
  EXPECT_NE(html.find("<tr><td>Efficiency curve</td><td>eff.json: from the spectrum "
                      "mixed_source.mca and the certificate cert_1234.txt"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><td>Reference time</td><td>2014-01-15T12:00:00+00:00: activities "
                      "decay-corrected from the start of the measurement"),
            std::string::npos);
  EXPECT_NE(html.find("\nefficiency "), std::string::npos) << "the files block digests the curve";
  EXPECT_NE(html.find("eff.json (efficiency curve)</td>"), std::string::npos);

  const CliRun check = run(job() + " --check " + report() + " --quiet");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("reproduced: all "), std::string::npos) << check.out;
  EXPECT_NE(check.out.find(" numbers and 4 files of "), std::string::npos) << check.out;

  // The same curve in another file (a note in the program field) is another file.
  std::string text = curveJson();
  text.replace(text.find("\"test\""), 6, "\"test2\"");
  write("job/eff.json", text);
  const CliRun changed = run(job() + " --check " + report() + " --quiet");
  EXPECT_EQ(changed.status, 2);
  EXPECT_NE(changed.out.find("differs: file eff.json: reported "), std::string::npos) << changed.out;
}

TEST_F(CliJobEfficiency, ADamagedCurveFileEndsTheJobWithStatusTwo) {
  write("job/eff.json", "{\"format\": \"spektrum-efficiency\", \"formatVersion\": 1}");
  const CliRun r = run("--quiet " + job() + " --report " + report());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("message: az ana-fájl leállt: " + (dir / "job" / "job.ana").string() +
                       ", 11. sor, \"hatasfokfajl\" rekord: " + (dir / "job" / "eff.json").string() +
                       ": sérült hatásfokfájl: hiányzik a(z) \"program\" mező"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("report not written"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "report.html"));
}

}  // namespace
