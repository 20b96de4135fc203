#include "core/io/format_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/session/spectrum_store.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk::fmt {

std::string_view takeLine(std::string_view& rest) {
  std::size_t e = 0;
  while (e < rest.size() && rest[e] != '\n' && rest[e] != '\r') ++e;
  const std::string_view line = rest.substr(0, e);
  if (e < rest.size() && rest[e] == '\r') {
    ++e;
    if (e < rest.size() && rest[e] == '\n') ++e;
  } else if (e < rest.size()) {
    ++e;
  }
  rest.remove_prefix(e);
  return line;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) out.push_back(takeLine(text));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (p < s.size()) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    std::size_t e = p;
    while (e < s.size() && s[e] != ' ' && s[e] != '\t') ++e;
    if (e > p) out.push_back(s.substr(p, e - p));
    p = e;
  }
  return out;
}

std::optional<double> number(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string countFromValue(double v, std::string_view text, std::int32_t& out) {
  if (v < 0) return "negatív beütésszám: " + shown(text);
  if (!(v < 2147483647.5)) return "a beütésszám túl nagy: " + shown(text);
  out = toInt32(v);
  return {};
}

std::string count(std::string_view s, std::int32_t& out) {
  s = trim(s);
  if (const auto v = number(s)) return countFromValue(*v, s, out);
  // "1e400" is a number, only not one a double holds.
  std::string_view digits = s;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ec == std::errc::result_out_of_range && r.ptr == digits.data() + digits.size()) {
    const bool tiny = digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
    if (tiny) return countFromValue(0, s, out);  // below any count: zero
    return (s.front() == '-' ? "negatív beütésszám: " : "a beütésszám túl nagy: ") + shown(s);
  }
  return "a beütésszám nem szám: " + shown(s);
}

std::string shown(std::string_view text) {
  constexpr std::size_t kLetters = 60;
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  std::size_t letters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) {  // inside a UTF-8 letter
      out += text[i];
      continue;
    }
    if (letters == kLetters) return out + "...";
    ++letters;
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += text[i];
    }
  }
  return out;
}

bool looksUtf16(std::string_view d) {
  if (d.size() >= 2 && ((d[0] == '\xFF' && d[1] == '\xFE') || (d[0] == '\xFE' && d[1] == '\xFF')))
    return true;
  // ASCII letters in UTF-16: every other byte of the first few is zero.
  if (d.size() < 4) return false;
  const std::size_t n = std::min<std::size_t>(d.size() & ~std::size_t{1}, 16);
  int zeroEven = 0, zeroOdd = 0;
  for (std::size_t i = 0; i < n; ++i) (i % 2 ? zeroOdd : zeroEven) += d[i] == '\0';
  const int half = static_cast<int>(n / 2);
  return (zeroOdd == half && zeroEven == 0) || (zeroEven == half && zeroOdd == 0);
}

std::string isoDateTime(int year, int month, int day, int hour, int minute, double second) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || !(second >= 0 && second < 61))
    return {};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return {};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                static_cast<int>(second));
  return buf;
}

namespace {
// Whole numbers separated by `sep`, exactly `n` of them.
bool splitInts(std::string_view s, char sep, int n, int* out) {
  for (int i = 0; i < n; ++i) {
    const std::size_t e = i + 1 < n ? s.find(sep) : s.size();
    if (e == std::string_view::npos || e == 0) return false;
    const std::string_view part = s.substr(0, e);
    const auto r = std::from_chars(part.data(), part.data() + part.size(), out[i]);
    if (r.ec != std::errc() || r.ptr != part.data() + part.size()) return false;
    s.remove_prefix(i + 1 < n ? e + 1 : e);
  }
  return s.empty();
}
}  // namespace

std::string isoFromUsDate(std::string_view date, std::string_view time) {
  int d[3], t[3] = {0, 0, 0};
  if (!splitInts(trim(date), '/', 3, d)) return {};
  time = trim(time);
  if (!splitInts(time, ':', 3, t) && !splitInts(time, ':', 2, t)) return {};
  int year = d[2];
  if (trim(date).size() <= 8 && year < 100) year += year >= 70 ? 1900 : 2000;
  return isoDateTime(year, d[0], d[1], t[0], t[1], t[2]);
}

std::optional<double> isoDuration(std::string_view s) {
  s = trim(s);
  if (s.empty() || s.front() != 'P') return std::nullopt;
  s.remove_prefix(1);
  double total = 0;
  bool inTime = false, any = false;
  while (!s.empty()) {
    if (s.front() == 'T') {
      if (inTime) return std::nullopt;
      inTime = true;
      s.remove_prefix(1);
      continue;
    }
    std::size_t e = 0;
    while (e < s.size() && (std::isdigit(static_cast<unsigned char>(s[e])) || s[e] == '.')) ++e;
    if (e == 0 || e == s.size()) return std::nullopt;
    const auto v = number(s.substr(0, e));
    if (!v) return std::nullopt;
    const char unit = s[e];
    double scale = 0;
    if (!inTime && unit == 'D') scale = 86400;
    else if (inTime && unit == 'H') scale = 3600;
    else if (inTime && unit == 'M') scale = 60;
    else if (inTime && unit == 'S') scale = 1;
    else return std::nullopt;  // years and months have no fixed length
    total += *v * scale;
    any = true;
    s.remove_prefix(e + 1);
  }
  if (!any) return std::nullopt;
  return total;
}

std::string lineTag(std::size_t i) { return generalFormat(static_cast<double>(i + 1)) + ". sor: "; }

std::string tooManyChannels() {
  return "túl sok csatorna (legfeljebb " + generalFormat(kMaxChannel) + ")";
}

ParseOutcome failed(std::string why) {
  ParseOutcome o;
  o.why = std::move(why);
  return o;
}

}  // namespace spk::fmt
