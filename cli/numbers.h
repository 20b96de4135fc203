#pragma once
// The one reader of the numbers typed on the command line, so that every
// command takes and refuses the same texts.
//
// A number is written the C way: an optional sign, digits with at most one
// point, an optional exponent (e or E, a sign, digits); it must be finite, so
// "nan" and "inf" are refused, as are hexadecimal and every other text. Blanks
// before and after it are passed over: "--calib '0.73, 0, 0'" reads as a
// person typed it. A list is such numbers between commas; no field may be
// empty ("1,,2" and "1,2," are refused).
#include <cstddef>
#include <string_view>
#include <vector>

namespace spk::cli {

// One number, the whole text and nothing else.
bool parseNumber(std::string_view text, double& out);

// Exactly `count` numbers between commas.
bool parseNumbers(std::string_view text, std::size_t count, std::vector<double>& out);

// A whole number (no point, no exponent) from lo to hi.
bool parseWhole(std::string_view text, long long lo, long long hi, long long& out);

// The same into an int (lo and hi within int).
bool parseWhole(std::string_view text, int lo, int hi, int& out);

}  // namespace spk::cli
