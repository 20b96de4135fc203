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

struct NumberMarks {
  char decimal = '.';
  char group = ',';
};

// Marks of the user's locale used by patterns ("." and ","). Defaults to '.'
// and ','; the program may set them from the locale at start.
NumberMarks& localeMarks();

// Format(v, pattern) with the locale's marks.
std::string Format(double v, std::string_view pattern);
// Same with explicit marks (result files use '.').
std::string Format(double v, std::string_view pattern, NumberMarks marks);

// General number format: the shortest text that reads back to the same value
// (as a double), without exponent for ordinary magnitudes; '.' as decimal mark.
std::string generalFormat(double v);
// The same for a value stored as a 32-bit float (shortest form of the float).
std::string generalFormat(float v);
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
