// Axes of the plots: nice tick steps, labels that never overlap, the energy
// axis of a calibration, the logarithmic count scale and the framed SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fit/fit_plot.h"
#include "core/navigation/navigation.h"
#include "core/plot/axes.h"
#include "core/plot/spectrum_plot.h"
#include "core/plot/svg.h"
#include "core/session/language.h"
#include "core/session/session.h"
#include "core/text/format.h"

namespace {

using spk::axes::LabelRoom;
using spk::axes::Ticks;

// Room of a label on a horizontal axis (8.5 px digits) and a vertical one (16 px lines).
const LabelRoom kAlong{8.5, 8.5, 51};
const LabelRoom kUp{0, 18, 40};

struct TickCase {
  const char* what;
  double lo, hi, pixels;
  bool vertical, log;
  double step;
  const char* first;
  const char* last;
  std::size_t count;
};

TEST(Axes, TicksAreNiceStepsThatFitTheirLabels) {
  const TickCase cases[] = {
      {"0..10 over 1000 px", 0, 10, 1000, false, false, 1, "0", "10", 11},
      {"0..1000 over 1000 px", 0, 1000, 1000, false, false, 100, "0", "1000", 11},
      {"97.5..202.5 (range 100..200 with margins)", 97.5, 202.5, 1000, false, false, 10, "100",
       "200", 11},
      {"0..30000 over 1000 px", 0, 30000, 1000, false, false, 2000, "0", "30000", 16},
      {"0..30000 over 300 px", 0, 30000, 300, false, false, 10000, "0", "30000", 4},
      {"0..10 over 60 px: one label's room", 0, 10, 60, false, false, 10, "0", "10", 2},
      {"0.1..0.7 in tenths", 0.1, 0.7, 500, false, false, 0.1, "0.1", "0.7", 7},
      {"counts 1..1e7 linear, 600 px tall", 1, 1e7, 600, true, false, 1e6, "1000000", "10000000",
       10},
      {"counts 1..1e7 linear along 600 px", 1, 1e7, 600, false, false, 2e6, "2000000",
       "10000000", 5},
      {"counts 1..1e7 log, 600 px: every decade", 0, 7, 600, true, true, 1, "1", "10000000", 8},
      {"counts 1..1e7 log, 200 px: every 2nd decade", 0, 7, 200, true, true, 2, "1", "1000000",
       4},
      {"counts 1..100 log, 600 px: 1, 2, 5", 0, 2, 600, true, true, 1, "1", "100", 7},
      {"floor 0.5 up to 1259, log", -0.30103, 3.1, 600, true, true, 1, "0.5", "1000", 11},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.what);
    const LabelRoom& room = c.vertical ? kUp : kAlong;
    const Ticks t = c.log ? spk::axes::logTicks(c.lo, c.hi, c.pixels, room)
                          : spk::axes::linearTicks(c.lo, c.hi, c.pixels, room);
    EXPECT_DOUBLE_EQ(t.step, c.step);
    ASSERT_EQ(t.labels.size(), c.count);
    ASSERT_EQ(t.values.size(), c.count);
    EXPECT_EQ(t.labels.front(), c.first);
    EXPECT_EQ(t.labels.back(), c.last);
    // Neighbouring labels never overlap: along the axis each gap holds the wider label.
    for (std::size_t i = 1; i < t.values.size(); ++i) {
      const double gap = (t.values[i] - t.values[i - 1]) / (c.hi - c.lo) * c.pixels;
      const auto ext = [&](const std::string& l) {
        return room.perChar * spk::axes::textLength(l) + room.fixed;
      };
      EXPECT_GE(gap + 1e-9, std::max(ext(t.labels[i]), ext(t.labels[i - 1]))) << t.labels[i];
    }
  }
}

// Counts near 1e17 (a damaged count list) leave a range that a double cannot
// split into distinct ticks; the choice must end, not count up forever.
TEST(Axes, AHugeNarrowRangeEndsWithoutTicks) {
  const double lo = 8.11111111111111e17;
  for (double hi : {lo + 256.0, lo + 1000.0, lo + 1e5, lo * (1 + 1e-9)}) {
    SCOPED_TRACE(hi);
    const Ticks t = spk::axes::linearTicks(lo, hi, 600, kUp);
    EXPECT_LE(t.values.size(), 10000u);
    EXPECT_EQ(t.values.size(), t.labels.size());
  }
  // Just below 2^53 a step of 1 passes the checks at both ends, yet counting
  // up from 2^53 - 1 sticks at 2^53 (2^53 + 1 rounds back to it).
  const double p53 = 9007199254740992.0;
  const Ticks t = spk::axes::linearTicks(p53 - 1, p53 + 2, 150, kUp);
  EXPECT_LE(t.values.size(), 4u);
  EXPECT_EQ(t.values.size(), t.labels.size());
}

TEST(Axes, NiceStepsAndLabels) {
  const struct {
    double least, step;
    int decimals;
  } steps[] = {{0.6, 1, 0},        {1, 1, 0},        {1.01, 2, 0},     {2.5, 5, 0},
               {7, 10, 0},         {1530, 2000, 0},  {0.03, 0.05, 2},  {0.3000000000000001, 0.5, 1},
               {0.12, 0.2, 1},     {-3, 1, 0},       {0, 1, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.least);
    EXPECT_DOUBLE_EQ(spk::axes::niceStepAtLeast(s.least), s.step);
    EXPECT_EQ(spk::axes::decimalsFor(s.step), s.decimals);
  }
  EXPECT_DOUBLE_EQ(spk::axes::nextNiceStep(2), 5);
  EXPECT_DOUBLE_EQ(spk::axes::nextNiceStep(5), 10);
  EXPECT_EQ(spk::axes::tickLabel(-0.0001, 2), "0.00");
  EXPECT_EQ(spk::axes::tickLabel(0.30000000000000004, 1), "0.3");
  EXPECT_EQ(spk::axes::textLength("beütés"), 6);
  // Nothing to tick on an empty, reversed or endless range.
  EXPECT_TRUE(spk::axes::linearTicks(5, 5, 100, kAlong).values.empty());
  EXPECT_TRUE(spk::axes::linearTicks(0, INFINITY, 100, kAlong).values.empty());
  EXPECT_TRUE(spk::axes::logTicks(3, 1, 100, kUp).values.empty());
}

// A session showing a falling spectrum of 4096 channels.
void showSpectrum(spk::Session& s) {
  for (int ch = 0; ch <= 4096; ++ch)
    s.spectrumCounts[ch] = static_cast<std::int32_t>(50000 * std::exp(-ch / 700.0));
  s.spectrumCounts[1200] = 0;
  s.channelCount = 4096;
  s.xmin = 0;
  s.xmax = 4096;
}

struct Label {
  double x, y;
  std::string text;
  spk::HAlign h;
  spk::VAlign v;
};

std::vector<Label> labels(const spk::DisplayList& d) {
  std::vector<Label> out;
  for (const spk::TextOp& t : d.texts()) out.push_back({t.x, t.y, t.text, t.h, t.v});
  return out;
}

// Pixel x of channel ch in the main plot's frame.
double channelPixel(const spk::Session& s, double ch) {
  const spk::UserScale& u = s.picture1.scale();
  const spk::PixelRect& r = s.picture1Axes.plot;
  return r.left + (ch - u.left) / u.width * r.width;
}

bool sameList(const spk::DisplayList& a, const spk::DisplayList& b) {
  if (a.ops().size() != b.ops().size() || a.texts().size() != b.texts().size()) return false;
  for (std::size_t i = 0; i < a.ops().size(); ++i) {
    const spk::DrawOp &p = a.ops()[i], &q = b.ops()[i];
    if (p.kind != q.kind || p.x1 != q.x1 || p.y1 != q.y1 || p.x2 != q.x2 || p.y2 != q.y2 ||
        !(p.colour == q.colour))
      return false;
  }
  for (std::size_t i = 0; i < a.texts().size(); ++i)
    if (a.texts()[i].text != b.texts()[i].text || a.texts()[i].x != b.texts()[i].x ||
        a.texts()[i].y != b.texts()[i].y)
      return false;
  return true;
}

TEST(Axes, MainPlotHasChannelAndCountAxesBesideItsOwnList) {
  spk::Session s;
  showSpectrum(s);
  spk::form1::rajzolfgv(s);
  const spk::PlotAxes& a = s.picture1Axes;
  // The plot keeps its own list: zero line, then one polyline of 4097 points.
  ASSERT_EQ(s.picture1.ops().size(), 1u + 4096u);
  EXPECT_TRUE(s.picture1.texts().empty());
  // The plot sits inside the frame with room on every side.
  EXPECT_GT(a.plot.left, 0);
  EXPECT_GT(a.plot.top, 0);
  EXPECT_LT(a.plot.right(), a.frame.width);
  EXPECT_LT(a.plot.bottom(), a.frame.height);
  bool channel0 = false, channel4000 = false, counts = false;
  for (const Label& l : labels(a.list)) {
    if (l.text == "0" && l.v == spk::VAlign::Top) {
      channel0 = true;
      EXPECT_NEAR(l.x, channelPixel(s, 0), 1e-9);
    }
    if (l.text == "4000" && l.v == spk::VAlign::Top) {
      channel4000 = true;
      EXPECT_NEAR(l.x, channelPixel(s, 4000), 1e-9);
    }
    if (l.text == "50000" && l.h == spk::HAlign::Right) counts = true;
  }
  EXPECT_TRUE(channel0);
  EXPECT_TRUE(channel4000);
  EXPECT_TRUE(counts);
  // No energy axis without a calibration.
  for (const Label& l : labels(a.list)) EXPECT_NE(l.text, spk::axisCaptionsOf(1).energy);
}

TEST(Axes, ACalibrationOfOneAndZeroLeavesTheAxesAsTheyAre) {
  spk::Session s;
  showSpectrum(s);
  spk::form1::rajzolfgv(s);
  const spk::DisplayList plain = s.picture1Axes.list;
  s.aa = 0.5;
  s.bb = 3;
  spk::form1::rajzolfgv(s);
  EXPECT_FALSE(sameList(plain, s.picture1Axes.list));
  s.aa = 1;
  s.bb = 0;
  spk::form1::rajzolfgv(s);
  EXPECT_TRUE(sameList(plain, s.picture1Axes.list));
}

TEST(Axes, EnergyAxisPutsEachEnergyAtItsCalibratedChannel) {
  spk::Session s;
  showSpectrum(s);
  s.aa = 0.4;
  s.bb = -2.5;
  s.cc = 2e-5;
  spk::form1::rajzolfgv(s);
  // The channel of E from the calibration, by the quadratic formula.
  auto channelOf = [&](double E) {
    return (std::sqrt(s.aa * s.aa - 4 * s.cc * (s.bb - E)) - s.aa) / (2 * s.cc);
  };
  const spk::UserScale& u = s.picture1.scale();
  const spk::axes::EnergyScale cal{s.aa, s.bb, s.cc};
  double ch = 0;
  ASSERT_TRUE(spk::axes::channelOfEnergy(cal, 661.66, u.left, u.left + u.width, ch));
  EXPECT_NEAR(ch, channelOf(661.66), 1e-6);
  EXPECT_NEAR(cal.energyOf(ch), 661.66, 1e-9);
  EXPECT_FALSE(spk::axes::channelOfEnergy(cal, 1e6, u.left, u.left + u.width, ch));

  int energyLabels = 0;
  bool caption = false;
  for (const Label& l : labels(s.picture1Axes.list)) {
    if (l.v != spk::VAlign::Bottom) continue;  // the top row
    if (l.text == spk::axisCaptionsOf(1).energy) {
      caption = true;
      continue;
    }
    ++energyLabels;
    EXPECT_NEAR(l.x, channelPixel(s, channelOf(std::stod(l.text))), 1e-6) << l.text;
  }
  EXPECT_TRUE(caption);
  EXPECT_GE(energyLabels, 4);
}

TEST(Axes, DecimalsUseTheUsersDecimalMark) {
  spk::Session s;
  showSpectrum(s);
  s.numberMarks.decimal = ",";
  s.aa = 0.01;  // 0..41 keV over the spectrum: steps of 0.5 keV or finer in a narrow range
  s.xmin = 100;
  s.xmax = 300;
  spk::form1::rajzolfgv(s);
  int decimals = 0;
  for (const Label& l : labels(s.picture1Axes.list)) {
    EXPECT_EQ(l.text.find('.'), std::string::npos) << l.text;
    if (l.text.find(',') != std::string::npos) ++decimals;
  }
  EXPECT_GT(decimals, 0);
}

// Boxes of the labels of one row, from the frame's digit width.
void expectNoOverlap(const spk::PlotAxes& a) {
  const double cw = a.frame.charWidth, lh = a.frame.lineHeight;
  struct Box {
    double l, t, r, b;
    std::string text;
  };
  std::vector<Box> boxes;
  for (const spk::TextOp& t : a.list.texts()) {
    const double w = spk::axes::textLength(t.text) * cw;
    const double l = t.h == spk::HAlign::Left ? t.x : t.h == spk::HAlign::Centre ? t.x - w / 2 : t.x - w;
    const double top = t.v == spk::VAlign::Top ? t.y : t.v == spk::VAlign::Middle ? t.y - lh / 2 : t.y - lh;
    boxes.push_back({l, top, l + w, top + lh, t.text});
    EXPECT_GE(l, -1e-9) << t.text;
    EXPECT_LE(l + w, a.frame.width + 1e-9) << t.text;
    EXPECT_GE(top, -1e-9) << t.text;
    EXPECT_LE(top + lh, a.frame.height + 1e-9) << t.text;
  }
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box &p = boxes[i], &q = boxes[j];
      const bool apart = p.r <= q.l || q.r <= p.l || p.b <= q.t || q.b <= p.t;
      EXPECT_TRUE(apart) << p.text << " / " << q.text;
    }
}

TEST(Axes, LabelsNeverOverlapAtAnySize) {
  const spk::AxesFrame frames[] = {
      {1600, 900, 8.5, 16}, {560, 420, 7, 15}, {300, 180, 7, 15}, {3600, 2000, 16, 30},
      {120, 80, 7, 15}};
  for (bool log : {false, true})
    for (double aa : {1.0, 0.37, 2.9})
      for (const spk::AxesFrame& f : frames) {
        SCOPED_TRACE(std::to_string(f.width) + (log ? " log " : " linear ") + std::to_string(aa));
        spk::Session s;
  showSpectrum(s);
        s.picture1Axes.frame = f;
        s.aa = aa;
        s.logScale = log;
        spk::form1::rajzolfgv(s);
        expectNoOverlap(s.picture1Axes);
        s.xmin = 97;
        s.xmax = 203;
        spk::form1::rajzolfgv(s);
        expectNoOverlap(s.picture1Axes);
      }
}

TEST(LogScale, OffLeavesThePlotAsItWas) {
  spk::Session a, b;
  showSpectrum(a);
  showSpectrum(b);
  spk::form1::rajzolfgv(a);
  spk::form1::setLogScale(b, true);
  spk::form1::setLogScale(b, false);
  EXPECT_TRUE(sameList(a.picture1, b.picture1));
  EXPECT_EQ(a.picture1.scale().top, b.picture1.scale().top);
  EXPECT_EQ(a.picture1.scale().height, b.picture1.scale().height);
}

TEST(LogScale, CountsAreDrawnAsDecadesWithZeroOnTheFloor) {
  spk::Session s;
  showSpectrum(s);
  spk::form1::setLogScale(s, true);
  EXPECT_TRUE(s.logScale);
  EXPECT_EQ(s.form1.caption("Label6"), "50000");  // ymax is still counts
  const auto& ops = s.picture1.ops();
  ASSERT_EQ(ops.size(), 1u + 4096u);
  // Zero line on the floor, in orange.
  EXPECT_DOUBLE_EQ(ops[0].y1, spk::kLogFloor);
  EXPECT_EQ(ops[0].colour, spk::Colour::of(255, 128, 0));
  // ops[1] is the segment 0-1; ops[k] ends at channel k for k >= 2.
  EXPECT_DOUBLE_EQ(ops[1].y1, std::log10(50000.0));
  EXPECT_DOUBLE_EQ(ops[700].y2, std::log10(s.spectrumCounts[700]));
  EXPECT_DOUBLE_EQ(ops[1200].y2, spk::kLogFloor);  // the empty channel
  // The scale runs from the floor to log10(ymax) with 2.5 % margins.
  const spk::UserScale& u = s.picture1.scale();
  const double span = std::log10(50000.0) - spk::kLogFloor;
  EXPECT_NEAR(u.top, std::log10(50000.0) + 0.025 * span, 1e-5);
  EXPECT_NEAR(u.height, -1.05 * span, 1e-5);

  // "ymax/2" still halves the top of the scale, "Auto" restores it.
  spk::form1::Command3_Click(s);
  EXPECT_EQ(s.form1.caption("Label6"), "25000");
  EXPECT_NEAR(s.picture1.scale().top, std::log10(25000.0) + 0.025 * (std::log10(25000.0) - spk::kLogFloor), 1e-5);
  spk::form1::Command4_Click(s);
  EXPECT_EQ(s.form1.caption("Label6"), "50000");

  // The count axis is labelled in decades.
  std::vector<std::string> counts;
  for (const spk::TextOp& t : s.picture1Axes.list.texts())
    if (t.v == spk::VAlign::Middle) counts.push_back(t.text);
  EXPECT_EQ(counts.front(), "1");
  EXPECT_NE(std::find(counts.begin(), counts.end(), "10000"), counts.end());
}

// The log scale looks small whole counts up in a table; every count must
// still land exactly where log10 puts it, at the table's edges too, and
// whatever is not above half a count sits on the floor.
TEST(LogScale, CountHeightsAreExactlyLog10) {
  // The library's log10 at run time, as the plot used to call it: a constant
  // folded by the compiler may differ from it in the last bit.
  auto log10 = [](double v) {
    volatile double x = v;
    return std::log10(x);
  };
  const double nan = std::nan("");
  struct Case {
    double count;
    double height;
  };
  const Case cases[] = {
      {0.0, spk::kLogFloor},
      {-7.0, spk::kLogFloor},
      {0.5, spk::kLogFloor},
      {nan, spk::kLogFloor},
      {-1e300, spk::kLogFloor},
      {0.5000001, log10(0.5000001)},
      {1.0, 0.0},
      {2.0, log10(2.0)},
      {2.5, log10(2.5)},
      {999.0, log10(999.0)},
      {16383.0, log10(16383.0)},
      {16383.5, log10(16383.5)},
      {16384.0, log10(16384.0)},
      {16385.0, log10(16385.0)},
      {2147483647.0, log10(2147483647.0)},
      {1e300, 300.0},
  };
  for (const Case& c : cases) EXPECT_EQ(spk::logCount(c.count), c.height) << c.count;
  for (int v = 1; v <= 20000; ++v) ASSERT_EQ(spk::logCount(v), log10(v)) << v;
}

bool hasText(const spk::DisplayList& d, const std::string& text) {
  return std::any_of(d.texts().begin(), d.texts().end(),
                     [&](const spk::TextOp& t) { return t.text == text; });
}

// The axis captions follow the window's language, in the main plot, the fit
// window and the saved picture alike, and go back with it.
TEST(Axes, CaptionsFollowTheLanguage) {
  spk::Session s;
  showSpectrum(s);
  s.aa = 0.5;  // calibrated: the energy axis shows too
  spk::form1::rajzolfgv(s);
  spk::dialog1::rajzpic1(s, 500, 540, 1, s.spectrumCounts.data());
  const spk::AxisCaptions& hungarian = spk::axisCaptionsOf(1);
  for (int lang : {2, 3, 4, 5, 6, 7, 1}) {
    spk::form1::applyLanguage(s, lang);
    spk::form1::drawAxes(s);
    spk::dialog1::drawAxes(s);
    const spk::AxisCaptions& c = spk::axisCaptionsOf(lang);
    ASSERT_FALSE(c.channel.empty() || c.counts.empty() || c.energy.empty()) << lang;
    for (const spk::PlotAxes* a : {&s.picture1Axes, &s.dialog1Axes}) {
      for (const std::string& word : {c.channel, c.energy, c.counts})
        EXPECT_TRUE(hasText(a->list, word)) << lang << " " << word;
      if (lang != 1) {
        EXPECT_FALSE(hasText(a->list, hungarian.counts)) << lang;
      }
      expectNoOverlap(*a);
    }
    const std::string svg = spk::picture1FramedSvg(s);
    EXPECT_NE(svg.find(">" + c.channel + "</text>"), std::string::npos) << lang;
    EXPECT_NE(svg.find(">" + c.counts + "</text>"), std::string::npos) << lang;
  }
  // Hungarian again, as at start.
  EXPECT_TRUE(hasText(s.picture1Axes.list, "csatorna"));
  EXPECT_TRUE(hasText(s.picture1Axes.list, "beütés"));
  // Only the seven languages exist; anything else reads as the language at start.
  EXPECT_EQ(spk::axisCaptionsOf(0), hungarian);
  EXPECT_EQ(spk::axisCaptionsOf(8), hungarian);
  EXPECT_EQ(spk::axisCaptionsOf(2).channel, "channel");
}

TEST(Axes, FitWindowHasItsOwnAxes) {
  spk::Session s;
  showSpectrum(s);
  s.fitPar[2] = 3;
  s.fitPar[3] = 520;
  spk::dialog1::rajzpic1(s, 500, 540, 1, s.spectrumCounts.data());
  bool ch520 = false;
  for (const spk::TextOp& t : s.dialog1Axes.list.texts()) ch520 |= t.text == "520";
  EXPECT_TRUE(ch520);
  expectNoOverlap(s.dialog1Axes);
}

TEST(Svg, FramedPictureHoldsTheAxesAndClipsThePlot) {
  spk::Session s;
  showSpectrum(s);
  spk::form1::setLogScale(s, true);
  spk::form1::Form_DblClick(s);  // markers shown
  const std::string svg = spk::picture1FramedSvg(s);
  EXPECT_NE(svg.find("viewBox=\"0 0 1600 900\""), std::string::npos);
  for (const char* text : {">1</text>", ">10</text>", ">10000</text>", ">4000</text>",
                           ">csatorna</text>", ">beütés</text>"})
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  EXPECT_NE(svg.find("<clipPath id=\"plot\">"), std::string::npos);
  EXPECT_NE(svg.find("clip-path=\"url(#plot)\""), std::string::npos);
  // Markers span the plot, not the labels around it.
  const auto m = svg.find("class=\"marker\"");
  ASSERT_NE(m, std::string::npos);
  EXPECT_NE(svg.find("y1=\"" + spk::generalFormat(s.picture1Axes.plot.top) + "\"", m),
            std::string::npos);
}

}  // namespace
