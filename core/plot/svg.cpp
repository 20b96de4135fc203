#include "core/plot/svg.h"

#include <cmath>

#include "core/session/session.h"
#include "core/text/format.h"

namespace spk {

std::string xmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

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

// Maps a user coordinate system onto the rectangle x0, y0, w, h of the picture.
struct Mapper {
  double left, top, sx, sy, x0 = 0, y0 = 0;
  Mapper(const UserScale& u, double x0_, double y0_, double w_, double h_)
      : left(u.left), top(u.top), x0(x0_), y0(y0_) {
    // A degenerate scale draws as one unit rather than dividing by zero.
    const double w = u.width != 0 ? u.width : 1;
    const double h = u.height != 0 ? u.height : -1;
    sx = w_ / w;
    sy = h_ / h;
  }
  double x(double ux) const { return x0 + (ux - left) * sx; }
  double y(double uy) const { return y0 + (uy - top) * sy; }
};

std::string header(const std::string& W, const std::string& H, Rgb background) {
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + W + "\" height=\"" + H +
         "\" viewBox=\"0 0 " + W + " " + H + "\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + W + "\" height=\"" + H + "\" fill=\"" +
         rgb(background) + "\"/>\n";
  return out;
}

// The operations and texts of a list, mapped by m.
void writeList(std::string& out, const DisplayList& list, const Mapper& m, const SvgOptions& o,
               double fontSize) {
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
  for (const TextOp& t : list.texts()) {
    // Anchored on the alphabetic baseline, which every renderer places alike.
    double y = m.y(t.y);
    if (t.v == VAlign::Top) y += 0.8 * fontSize;
    if (t.v == VAlign::Middle) y += 0.35 * fontSize;
    if (t.v == VAlign::Bottom) y -= 0.2 * fontSize;
    const char* anchor = t.h == HAlign::Left ? "start" : t.h == HAlign::Centre ? "middle" : "end";
    out += "<text x=\"" + px(m.x(t.x)) + "\" y=\"" + px(y) + "\" text-anchor=\"" + anchor +
           "\" fill=\"" + rgb(colourOf(t.colour)) + "\">" + xmlText(t.text) + "</text>\n";
  }
}

void writeMarkers(std::string& out, const Mapper& m, const SvgOptions& o, double y0, double y1) {
  for (double x : o.markers) {
    const std::string X = px(m.x(x));
    out += "<line class=\"marker\" x1=\"" + X + "\" y1=\"" + px(y0) + "\" x2=\"" + X +
           "\" y2=\"" + px(y1) + "\" stroke=\"rgb(255,0,0)\" stroke-width=\"1\"/>\n";
  }
}

void addMarkers(const Session& s, SvgOptions& options) {
  auto shown = [&](const char* name) {
    const auto it = s.form1.controls.find(name);
    return it != s.form1.controls.end() && it->second.visible;
  };
  if (shown("Line1")) options.markers.push_back(s.line1X);
  if (shown("Line2")) options.markers.push_back(s.line2X);
}

}  // namespace

std::string toSvg(const DisplayList& list, const SvgOptions& o) {
  const Mapper m(list.scale(), 0, 0, o.width, o.height);
  const std::string W = generalFormat(o.width), H = generalFormat(o.height);
  std::string out = header(W, H, o.background);
  out.reserve(256 + list.ops().size() * 16);
  writeList(out, list, m, o, 13);
  writeMarkers(out, m, o, 0, o.height);
  out += "</svg>\n";
  return out;
}

std::string framedSvg(const DisplayList& plot, const PlotAxes& axes, const SvgOptions& o) {
  const AxesFrame& f = axes.frame;
  const std::string W = generalFormat(f.width), H = generalFormat(f.height);
  const double fontSize = std::round(f.lineHeight * 0.8 * 10) / 10;
  std::string out = header(W, H, o.background);
  out.reserve(512 + plot.ops().size() * 16);
  out += "<g font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"" +
         generalFormat(fontSize) + "\">\n";
  writeList(out, axes.list, Mapper(axes.list.scale(), 0, 0, f.width, f.height), o, fontSize);
  out += "</g>\n";
  const PixelRect& r = axes.plot;
  out += "<clipPath id=\"" + o.clipId + "\"><rect x=\"" + px(r.left) + "\" y=\"" + px(r.top) +
         "\" width=\"" + px(r.width) + "\" height=\"" + px(r.height) + "\"/></clipPath>\n";
  out += "<g clip-path=\"url(#" + o.clipId + ")\">\n";
  const Mapper m(plot.scale(), r.left, r.top, r.width, r.height);
  writeList(out, plot, m, o, fontSize);
  writeMarkers(out, m, o, r.top, r.bottom());
  out += "</g>\n</svg>\n";
  return out;
}

std::string picture1FramedSvg(const Session& s, SvgOptions options) {
  addMarkers(s, options);
  return framedSvg(s.picture1, s.picture1Axes, options);
}

std::string dialog1Svg(const Session& s, const SvgOptions& options) {
  return framedSvg(s.dialog1Picture, s.dialog1Axes, options);
}

std::string picture1Svg(const Session& s, SvgOptions options) {
  addMarkers(s, options);
  return toSvg(s.picture1, options);
}

}  // namespace spk
