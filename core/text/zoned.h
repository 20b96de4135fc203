#pragma once
// Zoned text writing for result and peak list files: items written one after
// another; ";" writes nothing between two items, "," pads with blanks to the next
// 14-column print zone (the next column of the form 14k+1 beyond the current one,
// columns counted from 1). A plain number is written with a blank (or its minus
// sign) before it and one blank after it; texts are written unchanged.
#include <concepts>
#include <string>
#include <string_view>

namespace spk {

class ZonedLine {
 public:
  ZonedLine& text(std::string_view s);  // written as it stands
  ZonedLine& number(double v);          // sign place, general format, one blank
  ZonedLine& number(float v);           // a stored single: its own shortest form
  template <std::integral T>
  ZonedLine& number(T v) {  // whole numbers in plain digits
    return numberInteger(static_cast<long long>(v));
  }
  ZonedLine& numberInteger(long long v);
  ZonedLine& zone();  // the "," separator
  // ";" writes nothing, so there is no call for it.
  const std::string& str() const { return line_; }
  // The finished line with its line break.
  std::string finish() const { return line_ + "\n"; }

 private:
  std::string line_;
};

}  // namespace spk
