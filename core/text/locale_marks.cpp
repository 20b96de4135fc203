#include "core/text/locale_marks.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace spk {

namespace {

bool isCLocale(const std::string& name) {
  return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// A mark in the locale's own codeset, as UTF-8. Plain ASCII needs nothing;
// otherwise iconv converts it, and a mark it cannot convert becomes a blank
// (the marks that are not ASCII are the spaces of grouping).
std::string toUtf8(const char* text, const char* codeset) {
  std::string in = text ? text : "";
  bool ascii = true;
  for (unsigned char c : in) ascii = ascii && c < 0x80;
  if (ascii || !codeset || std::strcmp(codeset, "UTF-8") == 0) return in;
  iconv_t cd = iconv_open("UTF-8", codeset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return " ";
  std::string out(in.size() * 4 + 4, '\0');
  char* src = in.data();
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return " ";
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace

std::string numericLocaleName(EnvLookup env) {
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* v = env ? env(var) : nullptr;
    if (v && *v) return v;
  }
  return "C";
}

std::string numericLocaleName() {
  return numericLocaleName([](const char* name) -> const char* { return std::getenv(name); });
}

NumberMarks numberMarksOf(const std::string& localeName, bool* found) {
  if (found) *found = true;
  if (isCLocale(localeName)) return NumberMarks{};
  // A locale object of its own: the program's global locale stays as it is.
  locale_t loc = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, localeName.c_str(), locale_t(nullptr));
  if (!loc) {
    if (found) *found = false;
    return NumberMarks{};
  }
  const locale_t previous = uselocale(loc);
  const lconv* lc = localeconv();
  const char* codeset = nl_langinfo_l(CODESET, loc);
  NumberMarks m;
  m.decimal = toUtf8(lc->decimal_point, codeset);
  m.group = toUtf8(lc->thousands_sep, codeset);
  m.grouping = lc->grouping ? lc->grouping : "";
  uselocale(previous);
  freelocale(loc);
  if (m.decimal.empty()) m.decimal = ".";
  if (m.group.empty()) m.grouping.clear();
  return m;
}

std::optional<double> readTypedNumber(std::string_view text, const NumberMarks& marks) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // Rewritten into the C form, then from_chars judges it whole.
  std::string c;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') c += '-';
    ++i;
  }
  const std::size_t intStart = i;
  while (i < text.size() && digit(text[i])) c += text[i++];
  const std::size_t intDigits = i - intStart;
  std::string_view mark;  // the decimal mark as typed, empty when none
  if (!marks.decimal.empty() && text.substr(i, marks.decimal.size()) == marks.decimal)
    mark = text.substr(i, marks.decimal.size());
  else if (i < text.size() && (text[i] == '.' || text[i] == ','))
    mark = text.substr(i, 1);
  std::size_t fracDigits = 0;
  if (!mark.empty()) {
    c += '.';
    i += mark.size();
    const std::size_t fracStart = i;
    while (i < text.size() && digit(text[i])) c += text[i++];
    fracDigits = i - fracStart;
  }
  if (intDigits + fracDigits == 0) return std::nullopt;
  bool exponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    exponent = true;
    c += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) c += text[i++];
    const std::size_t expStart = i;
    while (i < text.size() && digit(text[i])) c += text[i++];
    if (i == expStart) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // A point or comma that this locale writes between digit groups, standing
  // where a group mark stands ("1,460" for 1460), says nothing certain: read
  // as a decimal mark it would make a thousand of one.
  const bool localeGroupMark = !mark.empty() && mark != marks.decimal && mark == marks.group;
  if (localeGroupMark && !exponent && intDigits >= 1 && intDigits <= 3 &&
      text[intStart] != '0' && fracDigits == 3)
    return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(c.data(), c.data() + c.size(), v);
  if (r.ec != std::errc() || r.ptr != c.data() + c.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string typedNumberRefusal(std::string_view text, const std::string& what) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return "nincs megadva érték (" + what + ")";
  return "nem szám: \"" + std::string(text) + "\" (" + what + ")";
}

}  // namespace spk
