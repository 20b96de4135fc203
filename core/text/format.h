#pragma once
// The one formatter for number patterns: "0" an always-shown digit, "#" a digit
// shown only when significant, "." the decimal mark, "," between digits a
// thousands separator, "%" multiplies by 100 and appends the sign, "e+" an
// exponent with its sign; other characters (blanks) are copied.
// A negative value that rounds to zero keeps its minus sign ("-0.000").
#include <concepts>
#include <string>
#include <string_view>

namespace spk {

// The marks a pattern's "." and "," stand for. The desktop program takes
// them from the user's locale (LC_NUMERIC, see locale_marks.h); files, JSON
// and the command line use the marks of the C locale, the default here.
struct NumberMarks {
  std::string decimal = ".";
  std::string group = ",";
  // Sizes of the digit groups, from the decimal mark leftwards, as LC_NUMERIC
  // gives them: one char per size, the last size repeats, a size of 0 or
  // below (or CHAR_MAX) ends the grouping. Empty: no grouping at all.
  std::string grouping = "\3";
};

// Format(v, pattern) with the marks of the C locale.
std::string Format(double v, std::string_view pattern);
// Format(v, pattern) with the given marks (a window's numbers: the session's).
std::string Format(double v, std::string_view pattern, const NumberMarks& marks);

// General number format: the shortest text that reads back to the same value
// (as a double), without exponent for ordinary magnitudes; '.' as decimal mark.
std::string generalFormat(double v);
// The same for a value stored as a 32-bit float (shortest form of the float).
std::string generalFormat(float v);
// The general format with the given decimal mark (numbers a window shows in
// a box that reads them back with the same mark).
std::string generalFormat(double v, const NumberMarks& marks);
std::string generalFormat(float v, const NumberMarks& marks);
// Whole numbers in plain digits (a 16-bit channel reads "512", not "512.0").
// Ordinary magnitudes read "0.5", "-1.25", "1460.8"; beyond 1E+15 and below
// 1E-05 the exponent form "1E+20", "1.5E-07" is used.
std::string generalFormatInteger(long long v);
std::string generalFormatUnsigned(unsigned long long v);
template <std::integral T>
std::string generalFormat(T v) {
  if constexpr (std::is_signed_v<T>)
    return generalFormatInteger(static_cast<long long>(v));
  else
    return generalFormatUnsigned(static_cast<unsigned long long>(v));
}

}  // namespace spk
