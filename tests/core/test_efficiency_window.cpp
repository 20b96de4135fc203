// The efficiency calibration window's core: the picture of a curve (log-log
// axes, the band around the curve, the points and their residuals), the
// evaluation from files with its calibration choice, the window model's
// compute, refusal and save, and its captions in the seven languages.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/activity/efficiency_evaluation.h"
#include "core/activity/efficiency_plot.h"
#include "core/activity/efficiency_window.h"
#include "core/i18n/efficiency_captions.h"
#include "core/nuclide/time_point.h"
#include "core/session/language.h"
#include "core/session/session.h"
#include "support/activity_spectra.h"
#include "support/fake_ui.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace spk {
namespace {

// ln eps = -3 - 0.8 x, x = ln(E/100 keV), with a small covariance; three
// points on the curve, one above it left out.
EfficiencyFile smallResult() {
  EfficiencyFile f;
  f.e0 = 100;
  f.coefficients = {-3.0, -0.8};
  f.covariance = {{0.0004, 0.0001}, {0.0001, 0.0009}};
  f.energyMin = 50;
  f.energyMax = 2000;
  f.chiSquare = 1.2;
  f.dof = 1;
  const auto eps = [](double e) { return std::exp(-3.0 - 0.8 * std::log(e / 100)); };
  for (double e : {50.0, 300.0, 2000.0}) {
    EfficiencyFilePoint p;
    p.nuclide = "X";
    p.energy = e;
    p.efficiency = eps(e);
    p.efficiencyUnc = 0.03 * eps(e);
    p.used = true;
    p.residual = 0.0;
    f.points.push_back(p);
  }
  EfficiencyFilePoint out;
  out.nuclide = "Cs-134";
  out.energy = 800;
  out.efficiency = 1.3 * eps(800);
  out.efficiencyUnc = 0.03 * eps(800);
  out.reason = "koincidencia-összegződés";
  out.residual = std::log(1.3) / 0.03;
  f.points.push_back(out);
  EfficiencyFilePoint none;  // a line that gave no value is not drawn
  none.nuclide = "Y";
  none.energy = 1000;
  none.reason = "nincs csúcs";
  f.points.push_back(none);
  return f;
}

bool colourIs(const Colour& c, Rgb rgb) { return !c.foreground && c.rgb == rgb; }

TEST(EfficiencyPlot, LogAxesPointsBandAndResiduals) {
  AxesFrame frame;
  frame.width = 900;
  frame.height = 640;
  const EfficiencyFile f = smallResult();
  const EfficiencyPlot p = drawEfficiencyPlot(f, frame);
  ASSERT_FALSE(p.empty);
  EXPECT_EQ(p.list.scale(), (UserScale{0, 0, 900, 640}));

  // Log axes: a decade is as long at every place, and higher efficiencies are higher up.
  EXPECT_NEAR(p.xOf(1000) - p.xOf(100), p.xOf(100) - p.xOf(10), 1e-9);
  EXPECT_NEAR(p.yOf(0.01) - p.yOf(0.1), p.yOf(0.001) - p.yOf(0.01), 1e-9);
  EXPECT_GT(p.yOf(0.001), p.yOf(0.01));
  // Both panels share the energy axis; the residual panel lies below.
  EXPECT_EQ(p.upper.left, p.lower.left);
  EXPECT_EQ(p.upper.width, p.lower.width);
  EXPECT_GT(p.lower.top, p.upper.bottom());
  EXPECT_LT(p.upper.right(), frame.width);
  EXPECT_LT(p.lower.bottom(), frame.height);

  // The points with a value are drawn where their energy and efficiency put them.
  ASSERT_EQ(p.points.size(), 4u);
  for (const EfficiencyPlotPoint& q : p.points) {
    EXPECT_NEAR(q.x, p.upper.left + (std::log10(q.energyKeV) - p.logEMin) / (p.logEMax - p.logEMin) * p.upper.width,
                1e-9);
    EXPECT_NEAR(q.y, p.yOf(q.efficiency), 1e-9);
    EXPECT_EQ(q.used, q.reason.empty()) << q.energyKeV;
  }
  // Used points are circles of their colour at their place; the one left out
  // is a cross of the other colour, in both panels.
  int usedCircles = 0, residualCircles = 0;
  for (const DrawOp& op : p.list.ops()) {
    if (op.kind != OpKind::Circle) continue;
    EXPECT_TRUE(colourIs(op.colour, kEffUsedColour));
    for (const EfficiencyPlotPoint& q : p.points)
      if (q.used && std::abs(op.x1 - q.x) < 1e-9) {
        if (std::abs(op.y1 - q.y) < 1e-9) ++usedCircles;
        if (std::abs(op.y1 - p.residualYOf(0)) < 1e-9) ++residualCircles;
      }
  }
  EXPECT_EQ(usedCircles, 3);
  EXPECT_EQ(residualCircles, 3);
  const EfficiencyPlotPoint& left = p.points[3];
  ASSERT_FALSE(left.used);
  const double rOut = std::log(1.3) / 0.03;
  EXPECT_LE(p.resMax, 3 * std::ceil(rOut));  // the residual axis reaches it without being lost in space
  EXPECT_GE(p.resMax, rOut + 1);
  int crossArms = 0, residualArms = 0;
  for (const DrawOp& op : p.list.ops()) {
    if (op.kind != OpKind::Line || !colourIs(op.colour, kEffUnusedColour)) continue;
    const double mx = (op.x1 + op.x2) / 2, my = (op.y1 + op.y2) / 2;
    if (std::abs(mx - left.x) < 1e-9 && op.x1 != op.x2) {
      if (std::abs(my - left.y) < 1e-9) ++crossArms;
      if (std::abs(my - p.residualYOf(rOut)) < 1e-9) ++residualArms;
    }
  }
  EXPECT_GE(crossArms, 2);
  EXPECT_GE(residualArms, 2);

  // The band: a vertical line of its colour at every pixel column over the
  // curve's range, from -1 sigma to +1 sigma of the curve at that energy,
  // around the curve.
  const EfficiencyCurve curve = f.curve();
  int columns = 0;
  double xFirst = 1e9, xLast = -1e9;
  for (const DrawOp& op : p.list.ops()) {
    if (op.kind != OpKind::Line || !colourIs(op.colour, kEffBandColour) || op.x1 != op.x2) continue;
    if (op.y1 == op.y2) continue;
    ++columns;
    xFirst = std::min(xFirst, op.x1);
    xLast = std::max(xLast, op.x1);
    const double e = std::pow(10.0, p.logEMin + (op.x1 - p.upper.left) / p.upper.width * (p.logEMax - p.logEMin));
    if (e < f.energyMin || e > f.energyMax) continue;  // the legend's swatch
    const double l = curve.lnEfficiency(e), u = curve.lnEfficiencyUnc(e);
    EXPECT_NEAR(op.y1, p.yOf(std::exp(l - u)), 0.05);
    EXPECT_NEAR(op.y2, p.yOf(std::exp(l + u)), 0.05);
    EXPECT_GT(op.y1, p.yOf(std::exp(l)));  // below the curve on the screen's y
    EXPECT_LT(op.y2, p.yOf(std::exp(l)));
  }
  EXPECT_GE(columns, static_cast<int>(p.xOf(f.energyMax) - p.xOf(f.energyMin)));
  EXPECT_NEAR(xFirst, p.xOf(f.energyMin), 1e-9);

  // Decade labels on the energy axis under the lower panel, efficiency
  // labels left of the upper one.
  std::set<std::string> below, beside;
  for (const TextOp& t : p.list.texts()) {
    if (std::abs(t.y - (p.lower.bottom() + 3)) < 1e-9) below.insert(t.text);
    if (std::abs(t.x - (p.upper.left - 4)) < 1e-9 && t.y <= p.upper.bottom()) beside.insert(t.text);
  }
  for (const char* label : {"100", "1000"}) EXPECT_TRUE(below.count(label)) << label;
  EXPECT_TRUE(beside.count("0.01") || beside.count("0.001"));
}

TEST(EfficiencyPlot, NothingComputedDrawsTheEmptyFrame) {
  const EfficiencyPlot p = drawEfficiencyPlot(EfficiencyFile{}, AxesFrame{});
  EXPECT_TRUE(p.empty);
  EXPECT_TRUE(p.points.empty());
  for (const DrawOp& op : p.list.ops()) EXPECT_NE(op.kind, OpKind::Circle);
  EXPECT_FALSE(p.list.ops().empty());  // the frames and ticks
}

TEST(EfficiencyPlot, LogTicks) {
  struct Case {
    double lo, hi;
    std::vector<double> labelled;
  } cases[] = {
      {std::log10(40), std::log10(2500), {50, 100, 200, 500, 1000, 2000}},
      {-3.2, -1.1, {0.001, 0.002, 0.005, 0.01, 0.02, 0.05}},
      {0.5, 4.5, {10, 100, 1000, 10000}},  // wide: decades only
      {1, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> got;
    for (const LogTick& t : logTicks(c.lo, c.hi))
      if (t.labelled) got.push_back(t.value);
    ASSERT_EQ(got.size(), c.labelled.size()) << c.lo << " " << c.hi;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.labelled[i], 1e-12 * c.labelled[i]);
  }
}

TEST(EfficiencyEvaluation, CalibrationGivenElseTheFilesOwn) {
  SpectrumFileInfo withFile, without;
  withFile.fileCalibration = FileCalibration{0.5, 1.0, 0};
  SpectrumFileInfo flat;
  flat.fileCalibration = FileCalibration{2.9e-157, 7.5, 0};
  const std::array<double, 3> given{0.4, 2.0, 0};
  struct Case {
    std::optional<std::array<double, 3>> given;
    const SpectrumFileInfo* info;
    CalibrationFault fault;
    std::string source;
    double aa;
  } cases[] = {
      {given, &withFile, CalibrationFault::None, "option", 0.4},
      {std::nullopt, &withFile, CalibrationFault::None, "file", 0.5},
      {std::nullopt, &without, CalibrationFault::NotInFile, "", 0},
      {std::nullopt, &flat, CalibrationFault::Unusable, "file", 2.9e-157},
      {std::array<double, 3>{-0.5, 3000, 0}, &withFile, CalibrationFault::Unusable, "option", -0.5},
  };
  for (const Case& c : cases) {
    const ChosenCalibration got = chooseCalibration(c.given, *c.info, 4096);
    EXPECT_EQ(got.fault, c.fault) << c.source << " " << c.aa;
    if (c.fault == CalibrationFault::NotInFile) continue;
    EXPECT_EQ(got.source, c.source);
    EXPECT_EQ(got.cal.aa, c.aa);
    if (c.fault == CalibrationFault::None) {
      EXPECT_NEAR(got.cal.widthConst, 2 * c.aa, 1e-6);
    }
  }
}

// Files of a synthetic calibration source, its certificate and a background
// in a folder of their own.
class EfficiencyWindowFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const double elapsed = utcSeconds({2024, 3, 1, 10, 0, 0}, 60) - utcSeconds({2024, 1, 1, 12, 0, 0}, 60);
    const std::vector<std::pair<std::string, double>> source = {
        {"Am-241", 4000}, {"Co-57", 3000}, {"Ce-139", 2500}, {"Hg-203", 5000},
        {"Cs-137", 2000}, {"Mn-54", 2000}, {"Zn-65", 4000}};
    write("source.spe",
          test::speText(test::syntheticCounts(d, source, 20000, elapsed), "03/01/2024 10:00:00", 20000, 20000, d, true));
    write("nocal.spe",
          test::speText(test::syntheticCounts(d, source, 20000, elapsed), "03/01/2024 10:00:00", 20000, 20000, d, false));
    write("bg.spe", test::speText(test::syntheticCounts(d, {}, 20000, 0), "03/01/2024 10:00:00", 20000, 20000, d, true));
    std::string cert = "reference 2024-01-01T12:00:00+01:00\n";
    for (const auto& [n, a] : source) cert += n + " " + std::to_string(a) + " 1.5\n";
    write("source.cert", cert);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  std::string at(const std::string& name) const { return (dir / name).string(); }

  test::SyntheticDetector d;
  spk::test::TempFolder folder{"spk_effwin_"};
  const fs::path dir = folder.path();
};

TEST_F(EfficiencyWindowFiles, ComputeFillsTheTableAndSaveWritesTheFile) {
  test::FakeUi ui;
  Session s(&ui);
  effwin::Window w;
  effwin::open(s, w);
  EXPECT_TRUE(w.form.visible);
  EXPECT_EQ(w.form.title, "Hatásfok-kalibráció");
  EXPECT_FALSE(w.form.get(effwin::kSave).enabled);
  effwin::setText(s, w, effwin::kSpectrum, at("source.spe"));
  effwin::setText(s, w, effwin::kCertificate, at("source.cert"));
  effwin::setText(s, w, effwin::kBackground, at("bg.spe"));
  effwin::setText(s, w, effwin::kZone, "+01:00");
  effwin::setFrame(s, w, AxesFrame{800, 600, 8, 16});
  ASSERT_TRUE(effwin::compute(s, w)) << (ui.messages.empty() ? "" : ui.messages.back().text);
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_TRUE(w.result);
  EXPECT_EQ(w.result->file.calibrationSource, "file");  // the spectrum's own, as the command line takes it
  EXPECT_EQ(w.result->file.background, "bg.spe");
  ASSERT_EQ(w.rows.size(), w.result->file.points.size());
  ASSERT_EQ(w.headers.size(), 7u);
  int used = 0;
  for (std::size_t i = 0; i < w.rows.size(); ++i) {
    const EfficiencyFilePoint& p = w.result->file.points[i];
    EXPECT_EQ(w.rows[i][0], p.nuclide);
    EXPECT_EQ(w.rows[i][5], p.used ? "igen" : "nem");
    EXPECT_EQ(w.rows[i][6], p.reason);
    if (!p.used) continue;
    ++used;
    EXPECT_NEAR(std::stod(w.rows[i][2]), *p.efficiency, 1e-3 * *p.efficiency);
    EXPECT_NEAR(*p.efficiency, d.efficiency(p.energy), 2 * *p.efficiencyUnc) << p.nuclide << " " << p.energy;
  }
  EXPECT_GE(used, 7);
  EXPECT_NE(w.form.get(effwin::kSummary).caption.find("χ²/ν = "), std::string::npos);
  EXPECT_TRUE(w.form.get(effwin::kSave).enabled);
  EXPECT_FALSE(w.plot.empty);
  EXPECT_EQ(w.plot.frame.width, 800);

  const std::string out = at("eff.json");
  ASSERT_TRUE(effwin::save(s, w, out));
  const EfficiencyFileOutcome back = readEfficiencyFile(out);
  ASSERT_TRUE(back.ok) << back.why;
  EXPECT_EQ(back.file.coefficients.size(), w.result->file.coefficients.size());
  for (std::size_t i = 0; i < back.file.coefficients.size(); ++i)
    EXPECT_NEAR(back.file.coefficients[i], w.result->file.coefficients[i], 1e-9 * std::abs(w.result->file.coefficients[i]) + 1e-12);
  EXPECT_EQ(back.file.points.size(), w.result->file.points.size());
  EXPECT_EQ(back.file.spectrum, "source.spe");
  EXPECT_EQ(back.file.certificate, "source.cert");

  // The picture as SVG: the frame's size, the curve's colour in it.
  const std::string svg = effwin::pictureSvg(w);
  EXPECT_NE(svg.find("width=\"800\" height=\"600\""), std::string::npos);
  EXPECT_NE(svg.find("rgb(0,110,40)"), std::string::npos);
}

TEST_F(EfficiencyWindowFiles, RefusalsSayWhyAndKeepThePreviousResult) {
  test::FakeUi ui;
  Session s(&ui);
  effwin::Window w;
  effwin::open(s, w);
  effwin::setText(s, w, effwin::kSpectrum, at("source.spe"));
  effwin::setText(s, w, effwin::kCertificate, at("source.cert"));
  effwin::setText(s, w, effwin::kZone, "+01:00");
  ASSERT_TRUE(effwin::compute(s, w));
  const std::vector<std::vector<std::string>> rows = w.rows;
  const std::vector<double> a = w.result->file.coefficients;

  struct Case {
    const char* box;
    std::string text;
    const char* says;
  } cases[] = {
      {effwin::kCertificate, "", "Tanúsítvány: nincs megadva fájl"},
      {effwin::kCertificate, at("missing.cert"), "missing.cert"},
      {effwin::kSpectrum, at("nocal.spe"), "a fájlban nincs energiakalibráció"},
      {effwin::kCalibration, "0.5,1", "három szám kell"},
      {effwin::kCalibration, "-0.5 3000 0", "energiakalibrációja nem használható"},
      {effwin::kWidth, "0.0003", "két szám kell"},
      {effwin::kDegree, "7", "egész szám 0 és 5 között"},
      {effwin::kZone, "Europe", "időzóna kell"},
      {effwin::kBackgroundCalibration, "0.5,1,0", "nincs háttérspektrum"},
  };
  for (const Case& c : cases) {
    const std::string before = w.form.get(c.box).caption;
    effwin::setText(s, w, c.box, c.text);
    ui.messages.clear();
    EXPECT_FALSE(effwin::compute(s, w)) << c.box << " " << c.text;
    ASSERT_EQ(ui.messages.size(), 1u) << c.box;
    EXPECT_NE(ui.messages[0].text.find(c.says), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].text.rfind("Hatásfok-kalibráció: ", 0), 0u) << ui.messages[0].text;
    EXPECT_EQ(w.rows, rows);
    EXPECT_EQ(w.result->file.coefficients, a);
    effwin::setText(s, w, c.box, before);
  }

  // A typed calibration is taken as given; without a result nothing is saved.
  effwin::setText(s, w, effwin::kCalibration, "0.5; 1.0; 0");
  ASSERT_TRUE(effwin::compute(s, w));
  EXPECT_EQ(w.result->file.calibrationSource, "option");
  effwin::Window fresh;
  effwin::open(s, fresh);
  ui.messages.clear();
  EXPECT_FALSE(effwin::save(s, fresh, at("never.json")));
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "never.json"));
}

TEST_F(EfficiencyWindowFiles, CalibrationOffIsSaidAndRefittedWhenAsked) {
  test::FakeUi ui;
  Session s(&ui);
  s.numberMarks.decimal = ",";  // the table speaks the person's decimal mark
  effwin::Window w;
  effwin::open(s, w);
  effwin::setText(s, w, effwin::kSpectrum, at("source.spe"));
  effwin::setText(s, w, effwin::kCertificate, at("source.cert"));
  effwin::setText(s, w, effwin::kZone, "+01:00");
  // The gain 0.6 % high puts the lines near 1 MeV several keV away from their peaks.
  effwin::setText(s, w, effwin::kCalibration, "0.503 1.0 0");
  // The curve is still made, and the notes say the calibration is doubtful.
  ASSERT_TRUE(effwin::compute(s, w));
  EXPECT_NE(w.form.get(effwin::kNotes).caption.find("illeszd újra"), std::string::npos);
  EXPECT_TRUE(w.form.get(effwin::kNotes).visible);
  EXPECT_EQ(w.result->file.calibrationSource, "option");
  ui.messages.clear();
  effwin::setRecalibrate(s, w, true);
  ASSERT_TRUE(effwin::compute(s, w)) << (ui.messages.empty() ? "" : ui.messages.back().text);
  EXPECT_EQ(w.result->file.calibrationSource, "recalibrated");
  EXPECT_NEAR(w.result->file.calibAa, d.aa, 1e-4);
  EXPECT_NE(w.form.get(effwin::kNotes).caption.find("újraillesztve"), std::string::npos);
  bool comma = false;
  for (const auto& row : w.rows)
    if (!row[2].empty()) comma = comma || row[2].find(',') != std::string::npos;
  EXPECT_TRUE(comma);
}

TEST(EfficiencyCaptions, SevenLanguagesAndTheMenuItem) {
  std::set<std::string> items, titles;
  for (int lang = 1; lang <= 7; ++lang) {
    const EfficiencyCaptions& c = efficiencyCaptionsOf(lang);
    for (const std::string* t : {&c.menuItem, &c.title, &c.spectrum, &c.certificate, &c.background, &c.browse,
                                 &c.calibration, &c.backgroundCalibration, &c.width, &c.degree, &c.zone,
                                 &c.recalibrate, &c.compute, &c.save, &c.savePicture, &c.close, &c.nuclide, &c.energy,
                                 &c.efficiency, &c.uncertainty, &c.residual, &c.used, &c.reason, &c.yes, &c.no,
                                 &c.degreeWord, &c.rangeWord, &c.residualAxis, &c.usedPoint, &c.unusedPoint,
                                 &c.curveBand, &c.spectrumFiles, &c.certificateFiles, &c.efficiencyFiles, &c.allFiles})
      EXPECT_FALSE(t->empty()) << lang;
    items.insert(c.menuItem);
    titles.insert(c.title);
  }
  EXPECT_EQ(items.size(), 7u);
  EXPECT_EQ(titles.size(), 7u);
  EXPECT_EQ(efficiencyCaptionsOf(1).menuItem, "Hatásfok-kalibráció…");
  EXPECT_EQ(efficiencyCaptionsOf(0).menuItem, efficiencyCaptionsOf(1).menuItem);

  // The main window's item and the open window follow the language.
  test::FakeUi ui;
  Session s(&ui);
  effwin::Window w;
  effwin::open(s, w);
  for (const LanguageChoice& l : kLanguageChoices) {
    form1::applyLanguage(s, l.lang);
    EXPECT_EQ(s.form1.get(kEfficiencyItem).caption, efficiencyCaptionsOf(l.lang).menuItem);
    effwin::followLanguage(s, w);
    EXPECT_EQ(w.form.title, efficiencyCaptionsOf(l.lang).title);
    EXPECT_EQ(w.form.get(effwin::kCompute).caption, efficiencyCaptionsOf(l.lang).compute);
    EXPECT_EQ(w.form.get(effwin::labelOf(effwin::kCertificate)).caption, efficiencyCaptionsOf(l.lang).certificate);
  }
}

}  // namespace
}  // namespace spk
