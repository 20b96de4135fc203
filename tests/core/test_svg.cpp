// The SVG picture of a recorded drawing: mapping, polylines, colours, markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/plot/spectrum_plot.h"
#include "core/plot/svg.h"
#include "core/session/session.h"

namespace {

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The points attribute of the k-th polyline.
std::string points(const std::string& svg, int k) {
  std::size_t p = 0;
  for (int i = 0; i <= k; ++i) {
    p = svg.find("<polyline", p);
    if (p == std::string::npos) return {};
    ++p;
  }
  const auto a = svg.find("points=\"", p) + 8;
  return svg.substr(a, svg.find('"', a) - a);
}

TEST(Svg, MapsUserCoordinatesOntoTheViewBox) {
  spk::DisplayList d;
  d.setScale(0, 10, 100, -20);  // x 0..100, y from 10 at the top down to -10
  d.line(0, 10, 50, 0);
  d.lineTo(100, -10);
  spk::SvgOptions o;
  o.width = 200;
  o.height = 100;
  const std::string svg = spk::toSvg(d, o);
  EXPECT_NE(svg.find("viewBox=\"0 0 200 100\""), std::string::npos);
  EXPECT_EQ(countOf(svg, "<polyline"), 1);
  EXPECT_EQ(points(svg, 0), "0,0 100,50 200,100");
}

TEST(Svg, ColourChangeOrNewLineStartsANewPolyline) {
  spk::DisplayList d;
  d.setScale(0, 1, 4, -1);
  d.line(0, 0, 1, 1);
  d.lineTo(2, 0);
  d.lineTo(3, 1, spk::Colour::of(255, 128, 0));  // same pen, other colour
  d.line(0, 0.5, 4, 0.5);                        // a fresh segment
  d.circle(2, 0.5, 1, spk::Colour::palette(6));
  spk::SvgOptions o;
  o.width = 4;
  o.height = 1;
  const std::string svg = spk::toSvg(d, o);
  EXPECT_EQ(countOf(svg, "<polyline"), 3);
  EXPECT_EQ(points(svg, 0), "0,1 1,0 2,1");
  EXPECT_EQ(points(svg, 1), "2,1 3,0");
  EXPECT_EQ(points(svg, 2), "0,0.5 4,0.5");
  EXPECT_NE(svg.find("stroke=\"rgb(0,0,0)\""), std::string::npos);      // foreground
  EXPECT_NE(svg.find("stroke=\"rgb(255,128,0)\""), std::string::npos);  // explicit colour
  EXPECT_NE(svg.find("<circle cx=\"2\" cy=\"0.5\" r=\"1\" fill=\"none\" stroke=\"rgb(128,128,0)\""),
            std::string::npos);
}

TEST(Svg, DegenerateScaleStaysFinite) {
  spk::DisplayList d;
  d.setScale(5, 0, 0, 0);
  d.line(5, 0, 6, 1);
  const std::string svg = spk::toSvg(d);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
}

TEST(Svg, MainPlotWithItsVisibleMarkers) {
  spk::Session s;
  for (int ch = 1; ch <= 100; ++ch) s.spectrumCounts[ch] = ch;
  s.channelCount = 101;
  s.xmin = 0;
  s.xmax = 100;
  s.marker1 = 20;
  s.marker2 = 80;
  spk::form1::rajzolfgv(s);
  std::string svg = spk::picture1Svg(s);
  EXPECT_EQ(countOf(svg, "class=\"marker\""), 0);  // hidden at start
  // Zero line in orange, then the spectrum: 101 points in one polyline.
  EXPECT_NE(svg.find("stroke=\"rgb(255,128,0)\""), std::string::npos);
  EXPECT_EQ(countOf(points(svg, 1), ","), 101);

  spk::form1::Form_DblClick(s);
  svg = spk::picture1Svg(s);
  EXPECT_EQ(countOf(svg, "class=\"marker\""), 2);
  EXPECT_EQ(countOf(svg, "stroke=\"rgb(255,0,0)\""), 2);
  // Channel 20 of 0..100 with 2.5 % margins on a 1600 wide picture.
  const std::string x = std::to_string(static_cast<int>((20 + 2.5) / 105 * 1600 * 100 + 0.5));
  EXPECT_NE(svg.find("x1=\"" + x.substr(0, x.size() - 2) + "." + x.substr(x.size() - 2)),
            std::string::npos)
      << x;
}

}  // namespace
