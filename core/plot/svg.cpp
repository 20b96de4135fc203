#include "core/plot/svg.h"

#include <cmath>

#include "core/text/format.h"

namespace spk {
namespace {

// Hundredths of a pixel are finer than any screen or printer shows, and keep
// a 30000-point polyline compact.
std::string px(double v) {
  if (!std::isfinite(v)) v = v > 0 ? 1e9 : -1e9;  // off the picture, still valid SVG
  double r = std::round(v * 100) / 100;
  if (r == 0) r = 0;  // no "-0"
  return generalFormat(r);
}

std::string rgb(Rgb c) {
  return "rgb(" + generalFormat(int{c.r}) + "," + generalFormat(int{c.g}) + "," +
         generalFormat(int{c.b}) + ")";
}

struct Mapper {
  double left, top, sx, sy;
  Mapper(const UserScale& u, const SvgOptions& o) : left(u.left), top(u.top) {
    // A degenerate scale draws as one unit rather than dividing by zero.
    const double w = u.width != 0 ? u.width : 1;
    const double h = u.height != 0 ? u.height : -1;
    sx = o.width / w;
    sy = o.height / h;
  }
  double x(double ux) const { return (ux - left) * sx; }
  double y(double uy) const { return (uy - top) * sy; }
};

}  // namespace

std::string toSvg(const DisplayList& list, const SvgOptions& o) {
  const Mapper m(list.scale(), o);
  const std::string W = generalFormat(o.width), H = generalFormat(o.height);
  std::string out;
  out.reserve(256 + list.ops().size() * 16);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + W + "\" height=\"" + H +
         "\" viewBox=\"0 0 " + W + " " + H + "\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + W + "\" height=\"" + H + "\" fill=\"" +
         rgb(o.background) + "\"/>\n";

  auto colourOf = [&](const Colour& c) { return c.foreground ? o.foreground : c.rgb; };
  bool open = false;
  Rgb openColour{};
  double lastX = 0, lastY = 0;
  auto close = [&] {
    if (open) out += "\"/>\n";
    open = false;
  };
  auto point = [&](double ux, double uy) {
    out += px(m.x(ux));
    out += ',';
    out += px(m.y(uy));
    lastX = ux;
    lastY = uy;
  };
  for (const DrawOp& op : list.ops()) {
    const Rgb c = colourOf(op.colour);
    switch (op.kind) {
      case OpKind::Line:
      case OpKind::LineTo: {
        const bool continues = op.kind == OpKind::LineTo && open && c == openColour &&
                               op.x1 == lastX && op.y1 == lastY;
        if (!continues) {
          close();
          out += "<polyline fill=\"none\" stroke=\"" + rgb(c) + "\" stroke-width=\"1\" points=\"";
          point(op.x1, op.y1);
          open = true;
          openColour = c;
        }
        out += ' ';
        point(op.x2, op.y2);
        break;
      }
      case OpKind::Circle: {
        close();
        out += "<circle cx=\"" + px(m.x(op.x1)) + "\" cy=\"" + px(m.y(op.y1)) + "\" r=\"" +
               px(std::abs(op.r * m.sx)) + "\" fill=\"none\" stroke=\"" + rgb(c) + "\"/>\n";
        break;
      }
    }
  }
  close();
  for (double x : o.markers) {
    const std::string X = px(m.x(x));
    out += "<line class=\"marker\" x1=\"" + X + "\" y1=\"0\" x2=\"" + X + "\" y2=\"" + H +
           "\" stroke=\"rgb(255,0,0)\" stroke-width=\"1\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

std::string picture1Svg(const Session& s, SvgOptions options) {
  auto shown = [&](const char* name) {
    const auto it = s.form1.controls.find(name);
    return it != s.form1.controls.end() && it->second.visible;
  };
  if (shown("Line1")) options.markers.push_back(s.line1X);
  if (shown("Line2")) options.markers.push_back(s.line2X);
  return toSvg(s.picture1, options);
}

}  // namespace spk
