// spektrum-cli efficiency and activity: a certified source's spectrum to an
// efficiency file, and a sample's spectrum to activities, on synthetic
// spectra written here; the IAEA 2002 test when the shared data is there.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "core/attenuation/attenuation.h"
#include "core/nuclide/time_point.h"
#include "support/activity_spectra.h"
#include "support/cli_run.h"
#include "support/files.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using spk::test::CliRun;
using spk::test::SyntheticDetector;

constexpr double kLive = 20000;
const char* kStartUs = "03/01/2024 10:00:00";
const char* kReference = "2024-01-01T12:00:00+01:00";
const std::vector<std::pair<std::string, double>> kSource = {
    {"Am-241", 4000}, {"Co-57", 3000}, {"Ce-139", 2500}, {"Hg-203", 5000},
    {"Cs-137", 2000}, {"Mn-54", 2000}, {"Zn-65", 4000}};

double elapsed() {
  return spk::utcSeconds({2024, 3, 1, 10, 0, 0}, 60) - spk::utcSeconds({2024, 1, 1, 12, 0, 0}, 60);
}

class CliEfficiency : public ::testing::Test {
 protected:
  void SetUp() override {
    write("source.spe", spk::test::speText(spk::test::syntheticCounts(d, kSource, kLive, elapsed()), kStartUs, kLive,
                                           kLive, d, true));
    write("sample.spe", spk::test::speText(spk::test::syntheticCounts(d, {{"Cs-137", 700}}, kLive, elapsed()),
                                           kStartUs, kLive, kLive, d, true));
    write("bg.spe", spk::test::speText(spk::test::syntheticCounts(d, {}, kLive, 0), kStartUs, kLive, kLive, d, true));
    write("notime.spe", spk::test::speText(spk::test::syntheticCounts(d, kSource, kLive, elapsed()), "", kLive, kLive,
                                           d, true));
    std::string cert = std::string("# synthetic source\nreference ") + kReference + "\n";
    for (const auto& [n, a] : kSource) cert += n + " " + std::to_string(a) + " 1.5\n";
    write("source.cert", cert);
    write("one.cert", std::string("reference ") + kReference + "\nCs-137 2000 1.5\n");
    write("noref.cert", "Cs-137 2000 1.5\n");
    write("damaged.json", "{\"format\": \"spektrum-efficiency\", \"formatVersion\": 1, \"E0\": ");
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  std::string at(const std::string& name) const { return "\"" + (dir / name).string() + "\""; }
  CliRun run(const std::string& args) { return spk::test::runCli(args, dir / "run"); }
  CliRun makeEfficiency(const std::string& more = "") {
    return run("efficiency " + at("source.spe") + " --certificate " + at("source.cert") + " --background " +
               at("bg.spe") + " --measured-zone +01:00 --out " + at("eff.json") + more);
  }
  SyntheticDetector d;
  spk::test::TempFolder folder{"spk_cli_eff_"};
  const fs::path dir = folder.path();
};

TEST_F(CliEfficiency, CurveFromTheSourceThenActivitiesOfTheSample) {
  const CliRun e = makeEfficiency(" --container pillbox:6,3.5 --density 1.0 --composition H:11.2,O:88.8");
  ASSERT_EQ(e.status, 0) << e.err;
  const Json f = Json::parse(spk::test::slurp(dir / "eff.json"));
  EXPECT_EQ(f["format"], "spektrum-efficiency");
  EXPECT_EQ(f["source"]["spectrum"], "source.spe");
  EXPECT_EQ(f["source"]["spectrumSha256"].get<std::string>().size(), 64u);
  EXPECT_NE(f["source"]["zone"].get<std::string>().find("--measured-zone"), std::string::npos);
  EXPECT_EQ(f["calibration"]["source"], "file");
  EXPECT_EQ(f["geometry"]["container"]["kind"], "pillbox");
  int used = 0;
  for (const Json& p : f["points"]) {
    if (!p["used"].get<bool>()) continue;
    ++used;
    const double e = p["energy"], eff = p["efficiency"], u = p["efficiencyUnc"];
    EXPECT_NEAR(eff, d.efficiency(e), 2 * u) << p["nuclide"] << " " << e;
  }
  EXPECT_GE(used, 7);

  const std::string common = " --efficiency " + at("eff.json") + " --background " + at("bg.spe") +
                             " --measured-zone +01:00 --nuclides Cs-137,Co-57";
  const CliRun a = run("activity " + at("sample.spe") + common + " --reference-time " + kReference +
                       " --container pillbox:6,3.5 --density 1.0 --composition H:11.2,O:88.8");
  ASSERT_EQ(a.status, 0) << a.err;
  const Json r = Json::parse(a.out);
  EXPECT_EQ(r["unit"], "Bq");
  EXPECT_EQ(r["referenceTime"], kReference);
  ASSERT_EQ(r["nuclides"].size(), 2u);
  const Json& cs = r["nuclides"][0];
  EXPECT_EQ(cs["nuclide"], "Cs-137");
  EXPECT_NEAR(cs["activity"].get<double>(), 700, 2 * cs["activityUnc"].get<double>());
  EXPECT_TRUE(cs["detected"].get<bool>());
  EXPECT_TRUE(cs["lines"][0]["used"].get<bool>());
  const Json& co = r["nuclides"][1];
  EXPECT_FALSE(co["detected"].get<bool>());
  EXPECT_GT(co["detectionLimit"].get<double>(), co["decisionThreshold"].get<double>());

  // Without a reference time the activity is the one at the start, lower by
  // Cs-137's decay over the two months; with a mass it is per kg.
  const CliRun b = run("activity " + at("sample.spe") + common + " --mass 0.25");
  ASSERT_EQ(b.status, 0) << b.err;
  const Json rb = Json::parse(b.out);
  EXPECT_EQ(rb["unit"], "Bq/kg");
  const double decay = std::exp(-std::log(2.0) * elapsed() / (30.05 * 365.2422 * 86400));
  EXPECT_NEAR(rb["nuclides"][0]["activity"].get<double>(), 4 * cs["activity"].get<double>() * decay, 1e-6 * 2800);
}

TEST_F(CliEfficiency, RefusesWhatCannotBeComputed) {
  ASSERT_EQ(makeEfficiency(" --container pillbox:6,3.5 --density 1.0 --composition H:11.2,O:88.8").status, 0);
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"efficiency " + at("source.spe"), 1, "--certificate"},
      {"efficiency " + at("source.spe") + " --certificate " + at("noref.cert"), 2, "message: "},
      {"efficiency " + at("notime.spe") + " --certificate " + at("source.cert"), 2, "--start"},
      {"efficiency " + at("source.spe") + " --certificate " + at("one.cert"), 2, "nem készült hatásfokgörbe"},
      {"efficiency " + at("source.spe") + " --certificate " + at("source.cert") + " --density 1", 1, "together"},
      {"efficiency " + at("source.spe") + " --certificate " + at("source.cert") + " --degree 7", 1, "--degree"},
      {"activity " + at("sample.spe") + " --efficiency " + at("damaged.json"), 2, "damaged.json"},
      {"activity " + at("sample.spe") + " --efficiency " + at("source.cert"), 2, "nem JSON"},
      {"activity " + at("sample.spe") + " --efficiency " + at("eff.json") + " --nuclides Xx-999", 1, "Xx-999"},
      {"activity " + at("sample.spe") + " --efficiency " + at("eff.json") + " --alpha 0.7", 1, "--alpha"},
      {"activity " + at("sample.spe") + " --efficiency " + at("eff.json") +
           " --container pillbox:6,3.0 --density 1.0 --composition H:11.2,O:88.8",
       2, "tartálya eltér"},
      {"activity " + at("sample.spe") + " --efficiency " + at("eff.json") +
           " --container pillbox:6,3.5 --density 1.0 --composition H:11.2,Xx:88.8",
       1, "ismeretlen elem az összetételben: Xx"},
      {"activity " + at("sample.spe") + " --efficiency " + at("eff.json") +
           " --container pillbox:6,3.5 --density 0 --composition H:11.2,O:88.8",
       1, "--density"},
      {"activity " + at("sample.spe") + " --efficiency " + at("eff.json") +
           " --container pillbox:6,3.5 --density 1 --composition H:11.2,O:78.8",
       1, "összege nem 100"},
      {"activity " + at("sample.spe") + " --efficiency " + at("eff.json") +
           " --container marinelli:11.2,8.69,12,6.8 --density 1 --composition H:11.2,O:88.8",
       1, "kútja"},
      {"activity " + at("notime.spe") + " --efficiency " + at("eff.json"), 2, "--start"},
  };
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << c.args;
    }
  }
  // The missing start given on the command line stands for the file's.
  const CliRun given = run("efficiency " + at("notime.spe") + " --certificate " + at("source.cert") +
                           " --start 2024-03-01T10:00:00 --measured-zone +01:00");
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_NE(given.out.find("\"coefficients\""), std::string::npos);
}

// A sample denser than the calibration source in the same pillbox: each
// line's efficiency is the curve's times the self-attenuation factor, below 1
// and rising with energy; the activity rises by its inverse.
TEST_F(CliEfficiency, ADenserSampleTakesTheSelfAttenuationFactor) {
  const std::string water = " --container pillbox:6,3.5 --density 1.0 --composition H:11.2,O:88.8";
  ASSERT_EQ(makeEfficiency(water).status, 0);
  const Json f = Json::parse(spk::test::slurp(dir / "eff.json"));
  std::map<double, double> selfAbsorption;  // by energy
  for (const Json& p : f["points"]) {
    const double e = p["energy"];
    // Below the attenuation data (Am-241's 26 keV) nothing is recorded.
    if (e < spk::kAttenuationMinKeV) {
      EXPECT_TRUE(p["attenuation"].is_null() && p["selfAbsorption"].is_null()) << p;
      continue;
    }
    // The calibration's own matrix at each point: mu of water, and the share
    // of the line's photons it lets out.
    ASSERT_TRUE(p["attenuation"].is_number()) << p;
    EXPECT_NEAR(p["attenuation"].get<double>(), spk::linearAttenuation({{"H", 11.2}, {"O", 88.8}}, 1.0, e).value,
                1e-9);
    selfAbsorption[e] = p["selfAbsorption"];
  }
  ASSERT_GE(selfAbsorption.size(), 7u);
  double lastF = 0;
  for (const auto& [e, selfAbs] : selfAbsorption) {
    EXPECT_GT(selfAbs, lastF) << e;
    EXPECT_LT(selfAbs, 1) << e;
    lastF = selfAbs;
  }
  const std::string common = " --efficiency " + at("eff.json") + " --background " + at("bg.spe") +
                             " --measured-zone +01:00 --nuclides Cs-137,Co-57,Am-241 --reference-time " + kReference;
  const CliRun same = run("activity " + at("sample.spe") + common + water);
  const CliRun dense =
      run("activity " + at("sample.spe") + common + " --container pillbox:6,3.5 --density 1.6 --composition H:11.2,O:88.8");
  const CliRun none = run("activity " + at("sample.spe") + common);
  ASSERT_EQ(same.status, 0) << same.err;
  ASSERT_EQ(dense.status, 0) << dense.err;
  ASSERT_EQ(none.status, 0) << none.err;
  const Json rs = Json::parse(same.out), rd = Json::parse(dense.out), rn = Json::parse(none.out);
  // Without a geometry nothing is corrected, and stderr says the file's matrix is assumed.
  EXPECT_NE(none.err.find("message: a minta geometriája nincs megadva"), std::string::npos) << none.err;
  EXPECT_EQ(same.err.find("nincs megadva"), std::string::npos) << same.err;
  std::map<double, double> factors;  // the dense sample's, by energy
  int belowData = 0;
  ASSERT_EQ(rd["nuclides"].size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    const Json &ls = rs["nuclides"][n]["lines"], &ld = rd["nuclides"][n]["lines"], &ln = rn["nuclides"][n]["lines"];
    ASSERT_EQ(ls.size(), ld.size());
    for (std::size_t i = 0; i < ls.size(); ++i) {
      EXPECT_EQ(ls[i]["selfAttenuation"], 1.0);
      EXPECT_EQ(ln[i]["selfAttenuation"], 1.0);
      const double e = ld[i]["energy"];
      if (e < spk::kAttenuationMinKeV) {
        // Am-241's 26 keV line lies below the attenuation data: no factor, not used.
        EXPECT_TRUE(ld[i]["selfAttenuation"].is_null()) << ld[i];
        EXPECT_FALSE(ld[i]["used"].get<bool>()) << ld[i];
        EXPECT_NE(ld[i]["reason"].get<std::string>().find("önabszorpciós korrekció nem számolható"),
                  std::string::npos)
            << ld[i];
        ++belowData;
        continue;
      }
      const double k = ld[i]["selfAttenuation"];
      EXPECT_LT(k, 1) << ld[i];
      factors[e] = k;
      if (!ls[i]["efficiency"].is_null()) {
        EXPECT_NEAR(ld[i]["efficiency"].get<double>(), k * ls[i]["efficiency"].get<double>(), 1e-9);
      }
    }
  }
  EXPECT_EQ(belowData, 1);
  // Am-241 59.5, Co-57 122 and 136, Cs-137 662 keV at least: rising with energy.
  ASSERT_GE(factors.size(), 4u);
  double last = 0;
  for (const auto& [e, k] : factors) {
    EXPECT_GT(k, last) << e;
    last = k;
  }
  const Json &cs = rs["nuclides"][0], &csd = rd["nuclides"][0];
  ASSERT_EQ(cs["nuclide"], "Cs-137");
  EXPECT_NEAR(csd["activity"].get<double>(),
              cs["activity"].get<double>() / csd["lines"][0]["selfAttenuation"].get<double>(),
              1e-6 * cs["activity"].get<double>());
}

// The 2002 IAEA test: the calibration Marinelli gives the curve, the test
// Marinelli's Cr-51 (free of coincidence summing) must agree with its
// certificate within two combined standard uncertainties; the two share
// beaker, density and composition, so no line is corrected for its matrix.
TEST_F(CliEfficiency, IaeaTestMarinelliCr51AgreesWithItsCertificate) {
  const fs::path data = fs::path(SPEKTRUM_SHARED_DATA).parent_path() / "iaea2002";
  if (!fs::exists(data / "maricsmall.spe")) GTEST_SKIP() << "no " << data;
  const auto q = [&](const char* n) { return "\"" + (data / n).string() + "\""; };
  const std::string geometry =
      " --container marinelli:11.2,8.69,7.85,6.8 --density 1.15 --composition C:72.1,H:6.0,O:21.9"
      " --measured-zone +01:00 --background " + q("BGSMALLMARI.spe") +
      " --background-calib 0.432653447,7.63572504,1.01501e-07";
  const CliRun e = run("efficiency " + q("maricsmall.spe") + " --certificate " + q("maric.cert") +
                       " --calib 0.432868308,7.57185653,7.50509e-08 --out " + at("eff.json") + geometry);
  ASSERT_EQ(e.status, 0) << e.err;
  const CliRun a = run("activity " + q("maritsmall.spe") + " --efficiency " + at("eff.json") +
                       " --calib 0.432859831,7.58034677,8.36657e-08 --nuclides Cr-51"
                       " --reference-time 2002-11-01T12:00:00-05:00" + geometry);
  ASSERT_EQ(a.status, 0) << a.err;
  const Json cr = Json::parse(a.out)["nuclides"][0];
  const double certified = 7903, certUnc = 0.017 * 7903;
  const double value = cr["activity"], unc = cr["activityUnc"];
  EXPECT_LT(std::fabs(value - certified), 2 * std::hypot(unc, certUnc)) << value << " ± " << unc;
  // The test Marinelli's matrix is the calibration's: nothing to correct.
  for (const Json& l : cr["lines"]) EXPECT_EQ(l["selfAttenuation"], 1.0) << l;
}

// The peak-to-total command: a curve from single-line sources written here,
// and its refusals.
TEST_F(CliEfficiency, PeakToTotalFromPointSourcesAndItsRefusals) {
  for (const char* n : {"Cs-137", "Mn-54", "Zn-65", "Hg-203"})
    write(std::string(n) + ".spe",
          spk::test::speText(spk::test::syntheticCounts(d, {{n, 30000}}, 2000, 0), kStartUs, 2000, 2000, d, true));
  // The room's background over the same live time: the sources' flat floor.
  write("bg2k.spe", spk::test::speText(spk::test::syntheticCounts(d, {}, 2000, 0), kStartUs, 2000, 2000, d, true));
  const CliRun ok = run("peak-to-total " + at("Cs-137.spe") + ":Cs-137 " + at("Mn-54.spe") + ":Mn-54 " +
                        at("Zn-65.spe") + ":Zn-65 " + at("Hg-203.spe") + ":Hg-203 --background " + at("bg2k.spe") +
                        " --out " + at("pt.json"));
  ASSERT_EQ(ok.status, 0) << ok.err;
  std::ifstream in(dir / "pt.json");
  const Json pt = Json::parse(in);
  EXPECT_EQ(pt["format"], "spektrum-peak-to-total");
  ASSERT_EQ(pt["curve"]["points"].size(), 4u);
  // Synthetic spectra are peaks on a flat floor the background takes away: all
  // peak, so the ratio is 1 within its counting uncertainty.
  for (const Json& p : pt["curve"]["points"]) EXPECT_NEAR(p["ratio"].get<double>(), 1, 0.02) << p.dump();
  // The efficiency file made with it holds the curve.
  const CliRun e = makeEfficiency(" --peak-to-total " + at("pt.json"));
  ASSERT_EQ(e.status, 0) << e.err;
  std::ifstream effIn(dir / "eff.json");
  EXPECT_TRUE(Json::parse(effIn)["peakToTotal"].is_object());

  struct Case {
    std::string args;
    int status;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {"peak-to-total", 1, "no spectrum file given"},
           {"peak-to-total " + at("Cs-137.spe"), 1, "each source is FILE:NUCLIDE"},
           {"peak-to-total " + at("Cs-137.spe") + ":Xx-999", 1, "no such nuclide in the library: Xx-999"},
           {"peak-to-total " + at("Cs-137.spe") + ":Cs-137 --threshold -5", 1, "--threshold must be"},
           {"peak-to-total " + at("Cs-137.spe") + ":Cs-137 --background-calib 1,0,0", 1, "needs --background"},
           {"peak-to-total " + at("Cs-137.spe") + ":Cs-137", 2, "legalább két mért pont kell (1 van)"},
           {"peak-to-total " + at("bg.spe") + ":Cs-137 " + at("Mn-54.spe") + ":Mn-54 --width 0.0003,0.45", 2,
            "bg.spe: Cs-137: a(z) 661.659 keV vonal csúcsa nem található"},
           {"efficiency " + at("source.spe") + " --certificate " + at("source.cert") + " --peak-to-total " +
                at("damaged.json"), 2, "a csúcs/teljes fájl nem JSON"},
           {"efficiency " + at("source.spe") + " --certificate " + at("source.cert") + " --peak-to-total " +
                at("eff.json"), 2, "nem Spektrum csúcs/teljes fájl"},
       }) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
  }
}

// The 2002 IAEA test Marinelli with the summing corrections: a peak-to-total
// curve from the point sources (not Cd-109 and Am-241, whose X-rays spoil
// their totals), the calibration Marinelli's cascade lines
// (Cs-134, Y-88) corrected into the curve, and all five nuclides of the test
// Marinelli within two combined standard uncertainties of their certificate.
TEST_F(CliEfficiency, IaeaTestMarinelliAllNuclidesAgreeWithSummingCorrections) {
  const fs::path data = fs::path(SPEKTRUM_SHARED_DATA).parent_path() / "iaea2002";
  if (!fs::exists(data / "maricsmall.spe")) GTEST_SKIP() << "no " << data;
  const auto q = [&](const char* n) { return "\"" + (data / n).string() + "\""; };
  const std::string background =
      " --background " + q("BGSMALLMARI.spe") + " --background-calib 0.432653447,7.63572504,1.01501e-07";
  std::string sources;
  for (const auto& [file, nuclide] : std::vector<std::pair<const char*, const char*>>{
           {"Co57SMALL.spe", "Co-57"}, {"Sn113SMALL.spe", "Sn-113"}, {"Cs137SMALL.spe", "Cs-137"},
           {"Mn54SMALL.spe", "Mn-54"}, {"Zn65SMALL.spe", "Zn-65"}})
    sources += " " + q(file) + ":" + nuclide;
  const CliRun pt = run("peak-to-total" + sources + " --calib 0.432868308,7.57185653,7.50509e-08 --width 0.00025,0.45" +
                        background + " --out " + at("pt.json"));
  ASSERT_EQ(pt.status, 0) << pt.err;
  const std::string geometry =
      " --container marinelli:11.2,8.69,7.85,6.8 --density 1.15 --composition C:72.1,H:6.0,O:21.9"
      " --measured-zone +01:00" + background;
  const CliRun e = run("efficiency " + q("maricsmall.spe") + " --certificate " + q("maric.cert") +
                       " --calib 0.432868308,7.57185653,7.50509e-08 --peak-to-total " + at("pt.json") + " --out " +
                       at("eff.json") + geometry);
  ASSERT_EQ(e.status, 0) << e.err;
  std::ifstream effIn(dir / "eff.json");
  const Json eff = Json::parse(effIn);
  int corrected = 0;
  for (const Json& p : eff["points"])
    if (p["nuclide"] == "Cs-134" || p["nuclide"] == "Y-88") {
      ASSERT_TRUE(p.contains("coincidence")) << p.dump();
      EXPECT_TRUE(p["used"].get<bool>()) << p.dump();
      EXPECT_LT(p["coincidence"].get<double>(), 1.2) << p.dump();
      ++corrected;
    }
  EXPECT_GE(corrected, 6);
  const CliRun a = run("activity " + q("maritsmall.spe") + " --efficiency " + at("eff.json") +
                       " --calib 0.432859831,7.58034677,8.36657e-08 --nuclides Ba-133,Co-60,Eu-152,Cr-51,Na-22"
                       " --reference-time 2002-11-01T12:00:00-05:00" + geometry);
  ASSERT_EQ(a.status, 0) << a.err;
  const std::map<std::string, double> certified = {
      {"Ba-133", 1713}, {"Co-60", 1076}, {"Eu-152", 3739}, {"Cr-51", 7903}, {"Na-22", 1073}};
  const Json out = Json::parse(a.out);
  ASSERT_EQ(out["nuclides"].size(), 5u);
  for (const Json& n : out["nuclides"]) {
    const std::string name = n["nuclide"];
    ASSERT_TRUE(n["activity"].is_number()) << name << " " << n.dump();
    const double value = n["activity"], unc = n["activityUnc"], c = certified.at(name);
    EXPECT_LT(std::fabs(value - c), 2 * std::hypot(unc, 0.017 * c)) << name << " " << value << " ± " << unc;
    for (const Json& l : n["lines"]) {
      ASSERT_TRUE(l.contains("coincidence")) << l.dump();
      if (name == "Cr-51") {
        EXPECT_TRUE(l["coincidence"].is_null());
      }
      if (name == "Co-60") {
        EXPECT_LT(l["coincidence"].get<double>(), 1) << l.dump();
      }
    }
  }
}

}  // namespace
