#include "core/draw/display_list.h"

namespace spk {

Colour Colour::palette(int index) {
  // The classic 16-colour palette of the platform's basic drawing colours.
  static constexpr Rgb table[16] = {
      {0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {0, 128, 128},
      {128, 0, 0},     {128, 0, 128},   {128, 128, 0}, {192, 192, 192},
      {128, 128, 128}, {0, 0, 255},     {0, 255, 0},   {0, 255, 255},
      {255, 0, 0},     {255, 0, 255},   {255, 255, 0}, {255, 255, 255}};
  if (index < 0 || index > 15) index = 0;
  return {false, table[index]};
}

void DisplayList::setScale(float left, float top, float width, float height) {
  scale_ = {left, top, width, height};
  ++revision_;
}

void DisplayList::line(double x1, double y1, double x2, double y2, Colour c) {
  ops_.push_back({OpKind::Line, c, x1, y1, x2, y2, 0});
  penX_ = x2;
  penY_ = y2;
  ++revision_;
}

void DisplayList::lineTo(double x, double y, Colour c) {
  ops_.push_back({OpKind::LineTo, c, penX_, penY_, x, y, 0});
  penX_ = x;
  penY_ = y;
  ++revision_;
}

void DisplayList::circle(double x, double y, double r, Colour c) {
  ops_.push_back({OpKind::Circle, c, x, y, 0, 0, r});
  ++revision_;
}

void DisplayList::text(double x, double y, std::string text, HAlign h, VAlign v, Colour c) {
  texts_.push_back({x, y, std::move(text), h, v, c});
  ++revision_;
}

}  // namespace spk
