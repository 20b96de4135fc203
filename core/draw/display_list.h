#pragma once
// Drawing as data. A plot area has a user coordinate system (left, top, width,
// height; a negative height makes y grow upwards). The core records drawing
// operations here; the Qt widget paints them, the command line writes them as
// SVG and tests inspect them.
#include <cstdint>
#include <string>
#include <vector>

namespace spk {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A colour of an operation: the area's foreground colour or an explicit one.
struct Colour {
  bool foreground = true;
  Rgb rgb{};
  static Colour fore() { return {}; }
  static Colour of(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {false, {r, g, b}}; }
  // Entry of the classic 16-colour palette (0 black .. 15 white).
  static Colour palette(int index);
  bool operator==(const Colour&) const = default;
};

enum class OpKind : std::uint8_t {
  Line,    // segment (x1,y1)-(x2,y2); the pen then stands at (x2,y2)
  LineTo,  // continue the polyline from the pen to (x2,y2)
  Circle,  // circle around (x1,y1) with radius r (user x units)
};

struct DrawOp {
  OpKind kind;
  Colour colour;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0;
};

// Where a text stands relative to its anchor point.
enum class HAlign : std::uint8_t { Left, Centre, Right };
enum class VAlign : std::uint8_t { Top, Middle, Bottom };

// A short text (a tick label, an axis caption) anchored at (x, y).
struct TextOp {
  double x = 0, y = 0;
  std::string text;
  HAlign h = HAlign::Left;
  VAlign v = VAlign::Top;
  Colour colour;
};

struct UserScale {
  float left = 0, top = 100, width = 4096, height = -100;
  bool operator==(const UserScale&) const = default;
};

class DisplayList {
 public:
  void setScale(float left, float top, float width, float height);
  const UserScale& scale() const { return scale_; }
  void clear() {
    ops_.clear();
    texts_.clear();
  }
  void line(double x1, double y1, double x2, double y2, Colour c = Colour::fore());
  void lineTo(double x, double y, Colour c = Colour::fore());
  void circle(double x, double y, double r, Colour c = Colour::fore());
  void text(double x, double y, std::string text, HAlign h, VAlign v,
            Colour c = Colour::fore());
  const std::vector<DrawOp>& ops() const { return ops_; }
  // Texts are painted after (over) the operations.
  const std::vector<TextOp>& texts() const { return texts_; }
  void reserve(std::size_t n) { ops_.reserve(n); }
  // Bumped on every change, so a view repaints only when something changed.
  std::uint64_t revision() const { return revision_; }

 private:
  UserScale scale_{};
  std::vector<DrawOp> ops_;
  std::vector<TextOp> texts_;
  double penX_ = 0, penY_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace spk
