// spektrum-cli activity on a peak two nuclides share: K-40 1460.8 keV with
// Ac-228 1459.1 keV, a synthetic sample under a flat efficiency file written
// here. With Ac-228's 911 and 969 keV lines K-40 gets the doublet less
// Ac-228's part; without them the doublet is given to neither.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/activity/efficiency_file.h"
#include "support/activity_spectra.h"
#include "support/cli_run.h"
#include "support/files.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using spk::test::CliRun;
using spk::test::SyntheticDetector;

constexpr double kLive = 20000, kEff = 0.02, kK40 = 100, kAc228 = 300;

class CliInterference : public ::testing::Test {
 protected:
  void SetUp() override {
    spk::EfficiencyFile f;
    f.program = "test";
    f.e0 = 300;
    f.coefficients = {std::log(kEff)};
    f.covariance = {{0.02 * 0.02}};
    f.energyMin = 50;
    f.energyMax = 2000;
    f.widthSlope = d.widthSlope;
    f.widthConst = d.widthConst;
    write("flat.json", spk::efficiencyFileJson(f));
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // A sample of K-40 with Ac-228, or of K-40 alone.
  void sample(bool withAc228) {
    std::vector<std::pair<std::string, double>> activities = {{"K-40", kK40}};
    if (withAc228) activities.push_back({"Ac-228", kAc228});
    const auto counts = spk::test::syntheticCountsWith(d, activities, kLive, 0, [](double) { return kEff; },
                                                       [](const std::string&, double) { return true; });
    write("sample.spe", spk::test::speText(counts, "03/01/2024 10:00:00", kLive, kLive, d, true));
  }
  CliRun activity() {
    char width[64];
    std::snprintf(width, sizeof width, "%.6g,%.6g", d.widthSlope, d.widthConst);
    return spk::test::runCli("activity \"" + (dir / "sample.spe").string() + "\" --efficiency \"" +
                                 (dir / "flat.json").string() + "\" --nuclides K-40,Ac-228 --measured-zone +01:00" +
                                 " --width " + width,
                             dir / "run");
  }
  static const Json& line(const Json& nuclide, double energy) {
    for (const Json& l : nuclide["lines"])
      if (std::fabs(l["energy"].get<double>() - energy) < 0.5) return l;
    throw std::runtime_error("no line");
  }
  SyntheticDetector d;
  spk::test::TempFolder folder{"spk_cli_interf_"};
  const fs::path dir = folder.path();
};

TEST_F(CliInterference, K40TakesTheDoubletLessAc228) {
  sample(true);
  const CliRun r = activity();
  ASSERT_EQ(r.status, 0) << r.err;
  const Json out = Json::parse(r.out);
  const Json& k = out["nuclides"][0];
  ASSERT_EQ(k["nuclide"], "K-40");
  EXPECT_NEAR(k["activity"].get<double>(), kK40, k["activityUnc"].get<double>());
  const Json& l = line(k, 1460.82);
  EXPECT_TRUE(l["used"].get<bool>());
  const std::string reason = l["reason"];
  EXPECT_NE(reason.find("Ac-228 1459.138 keV"), std::string::npos) << reason;
  EXPECT_NE(reason.find("levonva"), std::string::npos) << reason;
  const Json& a = out["nuclides"][1];
  EXPECT_NEAR(a["activity"].get<double>(), kAc228, 2 * a["activityUnc"].get<double>());
  EXPECT_FALSE(line(a, 1459.138)["used"].get<bool>());
}

// Potassium without thorium: Ac-228's own lines are in range and absent, so
// nothing is subtracted from the K-40 peak, and the line says so.
TEST_F(CliInterference, WithoutAc228TheDoubletIsK40sAndSaysSo) {
  sample(false);
  const CliRun r = activity();
  ASSERT_EQ(r.status, 0) << r.err;
  const Json out = Json::parse(r.out);
  const Json& k = out["nuclides"][0];
  ASSERT_EQ(k["nuclide"], "K-40");
  ASSERT_FALSE(k["activity"].is_null()) << r.out;
  EXPECT_NEAR(k["activity"].get<double>(), kK40, 2 * k["activityUnc"].get<double>());
  const Json& l = line(k, 1460.82);
  EXPECT_TRUE(l["used"].get<bool>());
  const std::string reason = l["reason"];
  EXPECT_NE(reason.find("Ac-228"), std::string::npos) << reason;
  EXPECT_NE(reason.find("nullának véve"), std::string::npos) << reason;
  EXPECT_FALSE(out["nuclides"][1]["detected"].get<bool>());
}

}  // namespace
