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

// A number a person typed, into a box of a window or an input box: every
// typed number of the windows is read here. Blanks around it, an optional
// sign, digits with at most one decimal mark, an optional exponent (e or E
// and digits). The decimal mark may be the locale's, a point or a comma, so
// "609,32" and "609.32" read alike. A point or comma that the locale puts
// between digit groups, standing where a group mark would ("1,460" where
// 1,460.5 is written), is refused rather than read as a decimal mark. nullopt
// for anything else: empty, letters, a second mark, trailing characters, a
// value beyond the range of a double. Never the leading part of a text.
std::optional<double> readTypedNumber(std::string_view text, const NumberMarks& marks);

// The message for a typed text that is no number, naming what was asked:
// "nincs megadva érték (what)" for a blank text, else "nem szám: "text" (what)".
std::string typedNumberRefusal(std::string_view text, const std::string& what);

}  // namespace spk
