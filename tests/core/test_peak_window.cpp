// "Csúcskeresés" and its table: the search on the shown range only, the
// peaks marked on the main plot at their channels, the one identification
// rule, the table's sorting, a region's fit with each component in the fit
// window, and the cases that open no table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fit/fit_plot.h"
#include "core/fit/minimiser.h"
#include "core/io/spectrum_import.h"
#include "core/peaksearch/peak_identify.h"
#include "core/peaksearch/peak_search.h"
#include "core/peaksearch/peak_window.h"
#include "core/plot/peak_marks.h"
#include "core/plot/spectrum_plot.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "support/fake_ui.h"
#include "support/peak_lines_spectrum.h"

namespace spk {
namespace {

using test::kPeakLineChannels;
constexpr int kChannels = kPeakLineChannels;

void show(Session& s, double xmin, double xmax) {
  s.xmin = xmin;
  s.xmax = xmax;
  form1::rajzolfgv(s);
}

const FoundPeakEntry* peakAt(const Session& s, double energy) {
  for (const FoundPeakEntry& p : s.foundPeaks.peaks)
    if (std::fabs(p.energy - energy) < 0.3) return &p;
  return nullptr;
}

class PeakWindow : public ::testing::Test {
 protected:
  void SetUp() override { test::fillPeakLines(s, 7); }
  test::FakeUi ui;
  Session s{&ui};
};

TEST_F(PeakWindow, SearchesTheShownRangeOnly) {
  show(s, 1100, 1500);  // 550..750 keV
  peaktable::csucskereses_Click(s);
  ASSERT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  EXPECT_EQ(s.foundPeaks.lo, 1100);
  EXPECT_EQ(s.foundPeaks.hi, 1500);
  ASSERT_FALSE(s.foundPeaks.empty());
  for (const FoundPeakEntry& p : s.foundPeaks.peaks) {
    EXPECT_GE(p.centroid, 1100);
    EXPECT_LE(p.centroid, 1500);
  }
  for (double e : {609.31, 661.66, 665.45}) EXPECT_NE(peakAt(s, e), nullptr) << e;
  for (double e : {351.93, 1460.82}) EXPECT_EQ(peakAt(s, e), nullptr) << e;
  EXPECT_TRUE(s.foundPeaks.tableVisible);
  EXPECT_TRUE(peaktable::tableOf(s).visible);

  // The whole spectrum shown: every line, named by the library.
  show(s, 0, kChannels);
  peaktable::csucskereses_Click(s);
  for (const test::PeakLine& l : test::peakLines())
    ASSERT_NE(peakAt(s, l.energy), nullptr) << l.energy;
  EXPECT_EQ(peakAt(s, 661.66)->nuclide, "Cs-137");
  EXPECT_EQ(peakAt(s, 1460.82)->nuclide, "K-40");
  EXPECT_NE(peakAt(s, 665.45)->nuclide, "Cs-137");
  // The doublet is one region of two components.
  EXPECT_EQ(peakAt(s, 661.66)->region, peakAt(s, 665.45)->region);
  EXPECT_NE(peakAt(s, 661.66)->component, peakAt(s, 665.45)->component);
  for (const FoundPeakEntry& p : s.foundPeaks.peaks) EXPECT_GT(p.significance, 1);
}

TEST_F(PeakWindow, TheIdentificationRuleOfTheCommandLine) {
  struct Case {
    double energy, unc, sigma;
    const char* nuclide;  // nullptr: none
  };
  const Case cases[] = {
      {661.70, 0.02, 0.7, "Cs-137"},  // within the tolerance
      {1460.60, 0.05, 0.9, "K-40"},
      {665.45, 0.02, 0.7, nullptr},  // 3.8 keV beside Cs-137: nothing of the library
      {661.70, NAN, 0.7, "Cs-137"},  // an unknown uncertainty counts as none
      {3500.0, 0.1, 1.0, nullptr},
  };
  for (const Case& c : cases) {
    const auto got = identifyNuclide(c.energy, c.unc, c.sigma);
    if (c.nuclide)
      EXPECT_EQ(got.value_or("none"), c.nuclide) << c.energy;
    else
      EXPECT_FALSE(got.has_value()) << c.energy << " " << *got;
  }
  // The found peak in keV, named only when calibrated.
  FoundPeak p;
  p.centroid = 1323.3;
  p.centroidUnc = 0.05;
  p.sigma = 2.5;
  Calibration cal;
  cal.aa = 0.5;
  const PeakInUnits keV = peakInUnits(p, cal, true);
  EXPECT_DOUBLE_EQ(keV.energy, 661.65);
  EXPECT_DOUBLE_EQ(keV.energyUnc, 0.025);
  EXPECT_NEAR(keV.fwhm, 2.3548200450309493 * 1.25, 1e-12);
  EXPECT_EQ(keV.nuclide.value_or("none"), "Cs-137");
  EXPECT_FALSE(peakInUnits(p, cal, false).nuclide.has_value());
}

TEST_F(PeakWindow, MarksStandAtThePeaksChannels) {
  show(s, 0, kChannels);
  const std::size_t opsBefore = s.picture1.ops().size();
  ASSERT_TRUE(s.picture1.texts().empty());
  peaktable::csucskereses_Click(s);
  ASSERT_FALSE(s.foundPeaks.empty());
  const Colour mark = peakMarkColour();
  // Each peak: a triangle whose tip stands at its centroid, above its counts.
  for (const FoundPeakEntry& p : s.foundPeaks.peaks) {
    int tips = 0;
    for (const DrawOp& op : s.picture1.ops())
      if (op.kind == OpKind::Line && op.colour == mark && op.x1 == p.centroid) {
        ++tips;
        EXPECT_GE(op.y1, s.countAt(std::round(p.centroid)));
        EXPECT_GT(op.y2, op.y1);  // the base above the tip
      }
    EXPECT_EQ(tips, 1) << p.energy;
  }
  EXPECT_EQ(s.picture1.ops().size(), opsBefore + 3 * s.foundPeaks.peaks.size());
  // Every label names a peak near its own channel; the strongest are labelled.
  ASSERT_FALSE(s.picture1.texts().empty());
  const double px = s.picture1.scale().width / s.picture1Axes.plot.width;
  for (const TextOp& t : s.picture1.texts()) {
    EXPECT_EQ(t.colour, mark);
    const FoundPeakEntry* owner = nullptr;
    for (const FoundPeakEntry& p : s.foundPeaks.peaks)
      if (t.text.rfind(Format(p.energy, "####0.0"), 0) == 0) owner = &p;
    ASSERT_NE(owner, nullptr) << t.text;
    EXPECT_NEAR(t.x, owner->centroid, 200 * px) << t.text;
    if (!owner->nuclide.empty()) {
      EXPECT_NE(t.text.find(owner->nuclide), std::string::npos);
    }
  }
  bool strongest = false;
  for (const TextOp& t : s.picture1.texts()) strongest |= t.text.find("609") == 0;
  EXPECT_TRUE(strongest);

  // Only the shown range is marked, and on the log scale the marks follow.
  show(s, 1100, 1500);
  for (const DrawOp& op : s.picture1.ops())
    if (op.colour == mark) {
      EXPECT_TRUE(op.x1 >= 1090 && op.x1 <= 1510) << op.x1;
    }
  form1::setLogScale(s, true);
  for (const DrawOp& op : s.picture1.ops())
    if (op.kind == OpKind::Line && op.colour == mark) {
      EXPECT_LT(op.y1, 6);
    }
}

TEST_F(PeakWindow, NoSignificantPeakSaysSoAndOpensNoTable) {
  for (int ch = 0; ch <= kMaxChannel; ++ch) s.spectrumCounts[static_cast<std::size_t>(ch)] = 0;
  show(s, 0, kChannels);
  const std::vector<DrawOp> before = s.picture1.ops();
  peaktable::csucskereses_Click(s);
  ASSERT_EQ(ui.texts(), std::vector<std::string>{kSearchNoPeak});
  EXPECT_TRUE(s.foundPeaks.empty());
  EXPECT_FALSE(s.foundPeaks.tableVisible);
  EXPECT_FALSE(peaktable::tableOf(s).visible);
  // The plot is drawn as it was: no mark.
  ASSERT_EQ(s.picture1.ops().size(), before.size());
  EXPECT_TRUE(s.picture1.texts().empty());

  // A flat continuum with a width given: searched, nothing found, the same.
  ui.messages.clear();
  for (int ch = 1; ch <= kChannels; ++ch) s.spectrumCounts[static_cast<std::size_t>(ch)] = 100;
  peaktable::csucskereses_Click(s);
  EXPECT_EQ(ui.texts(), std::vector<std::string>{kSearchNoPeak});
  EXPECT_TRUE(s.foundPeaks.empty());
}

TEST_F(PeakWindow, RefusedSearchesKeepThePeaksFoundBefore) {
  show(s, 0, kChannels);
  peaktable::csucskereses_Click(s);
  const std::size_t found = s.foundPeaks.peaks.size();
  ASSERT_GT(found, 0u);
  s.aa = -0.5;  // falling energies
  peaktable::csucskereses_Click(s);
  s.aa = 0.5;
  s.xmin = kChannels + 10;  // a range beside the spectrum
  s.xmax = kChannels + 20;
  peaktable::csucskereses_Click(s);
  EXPECT_EQ(ui.texts(), (std::vector<std::string>{kSearchCalibration, kSearchRange}));
  EXPECT_EQ(s.foundPeaks.peaks.size(), found);
}

TEST_F(PeakWindow, WithoutCalibrationOrWidthChannelsAndAnEstimatedWidth) {
  // The start-up calibration and width function: channels, no nuclide, the
  // width estimated from the spectrum's strong single peaks.
  s.aa = 1;
  s.bb = 0;
  s.cc = 0;
  s.widthSlope = 1.0f;
  s.widthConst = 0.0f;
  show(s, 0, kChannels);
  peaktable::csucskereses_Click(s);
  ASSERT_TRUE(ui.messages.empty()) << ui.messages.front().text;
  EXPECT_FALSE(s.foundPeaks.calibrated);
  for (const test::PeakLine& l : test::peakLines()) {
    const FoundPeakEntry* p = peakAt(s, 2 * l.energy);
    ASSERT_NE(p, nullptr) << l.energy;
    EXPECT_DOUBLE_EQ(p->energy, p->centroid);
    EXPECT_TRUE(p->nuclide.empty());
  }
  const peaktable::Table t = peaktable::tableOf(s);
  EXPECT_EQ(t.headers[0], "csatorna");
  EXPECT_EQ(t.headers[2], "FWHM (csatorna)");

  // No spectrum read: nothing to search.
  test::FakeUi fresh;
  Session empty(&fresh);
  peaktable::csucskereses_Click(empty);
  EXPECT_EQ(fresh.texts(), std::vector<std::string>{kSearchEmpty});
  EXPECT_FALSE(empty.foundPeaks.tableVisible);
}

TEST_F(PeakWindow, TheTableSortsByEachColumn) {
  show(s, 0, kChannels);
  peaktable::csucskereses_Click(s);
  const std::size_t n = s.foundPeaks.peaks.size();
  ASSERT_GE(n, 5u);
  const auto key = [&](const peaktable::Row& r, int column) {
    const FoundPeakEntry& p = s.foundPeaks.peaks[static_cast<std::size_t>(r.peak)];
    const double keys[] = {p.energy, p.area, p.fwhm, p.significance};
    return keys[column];
  };
  peaktable::Table t = peaktable::tableOf(s);
  EXPECT_EQ(t.headers[0], "Energia (keV)");
  EXPECT_EQ(t.title, "Csúcskeresés");
  ASSERT_EQ(t.rows.size(), n);
  for (int column = 0; column < 4; ++column) {
    if (t.sortColumn != column) peaktable::sortBy(s, column);
    t = peaktable::tableOf(s);
    EXPECT_TRUE(t.ascending);
    for (std::size_t i = 1; i < n; ++i)
      EXPECT_LE(key(t.rows[i - 1], column), key(t.rows[i], column));
    peaktable::sortBy(s, column);  // the same header again: the other way round
    t = peaktable::tableOf(s);
    EXPECT_FALSE(t.ascending);
    for (std::size_t i = 1; i < n; ++i)
      EXPECT_GE(key(t.rows[i - 1], column), key(t.rows[i], column));
  }
  peaktable::sortBy(s, 4);
  t = peaktable::tableOf(s);
  for (std::size_t i = 1; i < n; ++i) {
    const std::string& a = t.rows[i - 1].cells[4];
    const std::string& b = t.rows[i].cells[4];
    EXPECT_TRUE(b.empty() || (!a.empty() && a <= b)) << a << " / " << b;
  }
  peaktable::sortBy(s, 7);  // no such column
  EXPECT_EQ(peaktable::tableOf(s).sortColumn, 4);
  // The cells of a row: energy, area ± u, FWHM, significance, nuclide.
  const FoundPeakEntry& cs = *peakAt(s, 661.66);
  for (const peaktable::Row& r : t.rows)
    if (r.peak == static_cast<int>(&cs - s.foundPeaks.peaks.data())) {
      EXPECT_EQ(r.cells[0], Format(cs.energy, "####0.00"));
      EXPECT_EQ(r.cells[1],
                Format(cs.area, "#########0") + " ± " + Format(cs.areaUnc, "#########0"));
      EXPECT_EQ(r.cells[4], "Cs-137");
    }
  // Captions in the language of the window.
  s.langIndex = 2;
  EXPECT_EQ(peaktable::tableOf(s).headers[4], "Nuclide");
  EXPECT_EQ(peaktable::tableOf(s).title, "Peak search");
}

TEST_F(PeakWindow, ARegionShowsEveryComponentInTheFitWindow) {
  show(s, 0, kChannels);
  peaktable::csucskereses_Click(s);
  const FoundPeakEntry* cs = peakAt(s, 661.66);
  ASSERT_NE(cs, nullptr);
  const FoundRegion& region = s.foundPeaks.regions[static_cast<std::size_t>(cs->region)];
  ASSERT_EQ(region.components.size(), 2u);
  peaktable::showRegion(s, static_cast<int>(cs - s.foundPeaks.peaks.data()));
  EXPECT_TRUE(s.dialog1.visible);
  EXPECT_TRUE(s.dialog1Picture.scale().left < region.lo);
  // One curve (a run starting with a Line) per component, in its colour,
  // peaking at the component's centroid.
  for (std::size_t k = 0; k < region.components.size(); ++k) {
    const Colour c = peaktable::componentColour(static_cast<int>(k));
    int curves = 0;
    double topX = 0, top = -1;
    for (const DrawOp& op : s.dialog1Picture.ops())
      if (op.colour == c) {
        if (op.kind == OpKind::Line) ++curves;
        if (op.y2 > top) top = op.y2, topX = op.x2;
      }
    EXPECT_EQ(curves, 1) << k;
    EXPECT_NEAR(topX, region.components[k].centroid, 0.5) << k;
  }
  EXPECT_FALSE(peaktable::componentColour(2) == peaktable::componentColour(0));
  EXPECT_NE(s.dialog1.get("Label4").caption.find("Cs-137"), std::string::npos);
  for (int b = 2; b <= 8; ++b) EXPECT_FALSE(s.dialog1.get("Command" + std::to_string(b)).enabled);
  // A converged single-peak fit shown afterwards gets its buttons back.
  dialog1::ResultTexts converged;
  converged.status = kConverged;
  dialog1::setResultLabels(s, converged);
  for (int b = 2; b <= 8; ++b) EXPECT_TRUE(s.dialog1.get("Command" + std::to_string(b)).enabled);
  peaktable::showRegion(s, -1);  // no such row: nothing
  peaktable::showRegion(s, static_cast<int>(s.foundPeaks.peaks.size()));
}

TEST_F(PeakWindow, ANewSpectrumTakesThePeaksAway) {
  show(s, 0, kChannels);
  peaktable::csucskereses_Click(s);
  ASSERT_FALSE(s.foundPeaks.empty());
  s.form1["Text1"].caption = SPEKTRUM_TEST_DATA "/";
  s.form1["Text2"].caption = "gui_small.mca";
  s.changedWindows.clear();
  ASSERT_TRUE(form1::adatbeo(s));
  EXPECT_TRUE(s.foundPeaks.empty());
  EXPECT_FALSE(s.foundPeaks.tableVisible);
  for (const DrawOp& op : s.picture1.ops()) EXPECT_FALSE(op.colour == peakMarkColour());
  EXPECT_TRUE(s.picture1.texts().empty());
  const auto& marked = s.changedWindows;
  EXPECT_NE(std::find(marked.begin(), marked.end(), kPeakTableWindow), marked.end());
}

}  // namespace
}  // namespace spk
