#pragma once
// The leading-number scanner behind Val() and FieldReader::readNumber().
#include <cstddef>
#include <optional>
#include <string_view>

namespace spk {

// Reads the number at the start of text: leading blanks, an optional sign,
// digits with at most one '.', and an optional exponent introduced by e, E,
// d or D (the old double-precision letter). With skipInnerBlanks, blanks
// (space, tab, CR, LF) between the characters of the number are passed over,
// as typed numbers like "1 000" have always been read as 1000.
// Returns nullopt when no digit of a mantissa is found. `used` is the number
// of characters consumed.
std::optional<double> scanLeadingNumber(std::string_view text, std::size_t& used,
                                        bool skipInnerBlanks);

}  // namespace spk
