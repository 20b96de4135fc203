#pragma once
// The number marks of the user's locale (LC_NUMERIC): the decimal mark and
// the digit grouping a window's number patterns show, and the reading of a
// number typed with them. The C locale gives the marks every file and JSON
// output uses.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/format.h"

namespace spk {

// The locale LC_NUMERIC is taken from, by the usual order: LC_ALL, then
// LC_NUMERIC, then LANG (the first that is set and not empty), else "C".
// `env` looks a variable up (tests pass their own).
using EnvLookup = const char* (*)(const char*);
std::string numericLocaleName(EnvLookup env);
std::string numericLocaleName();  // from this process's environment

// The marks of the named locale, in UTF-8. "C", "POSIX", "C.<codeset>" and
// the empty name give the C marks ("." and "," in threes). A locale that is
// not on this machine gives the C marks too, with *found = false. A locale
// without a thousands separator groups no digits.
NumberMarks numberMarksOf(const std::string& localeName, bool* found = nullptr);

// A number typed into a box that shows numbers with these marks: blanks
// around it, an optional sign, digits with at most one decimal mark (the
// locale's or '.'), an optional exponent (e or E). nullopt when the text is
// anything else (empty, letters, a second mark, trailing characters).
std::optional<double> readLocaleNumber(std::string_view text, const NumberMarks& marks);

}  // namespace spk
