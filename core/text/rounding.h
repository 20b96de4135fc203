#pragma once
// Number conversions used everywhere a value becomes a whole number.
// The system rounds to the nearest integer with halves going to the even
// neighbour (banker's rounding); Int() is the floor, not truncation.
#include <cstdint>

namespace spk {

// Largest whole number not greater than v.
double Int(double v);

// Conversions to 16- and 32-bit integers: round half to even. Values out of
// range (or NaN) saturate at the type's limits instead of being undefined;
// NaN becomes 0.
std::int16_t toInt16(double v);
std::int32_t toInt32(double v);

}  // namespace spk
