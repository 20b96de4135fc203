#include "core/text/format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace spk {

std::string Format(double v, std::string_view pattern) { return Format(v, pattern, NumberMarks{}); }

namespace {

// |v| as decimal digits: value = 0.digits x 10^point. Fifteen significant
// digits, the precision numbers have always been shown with, so that 1.005
// shows as 1.01 and not as the binary neighbour 1.00499999...
struct Decimal {
  std::string digits;  // no leading zero; empty for zero
  int point = 0;
};

Decimal toDecimal(double a) {
  Decimal d;
  if (a == 0) return d;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", a);
  // buf: d.dddddddddddddde[+-]xx
  std::string s(buf);
  const auto e = s.find('e');
  d.digits = s.substr(0, 1) + s.substr(2, e - 2);
  d.point = std::atoi(s.c_str() + e + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds half away from zero (the magnitude is rounded up) to `frac` digits
// after the point; returns the integer digits (no leading zeros, possibly
// empty) and exactly `frac` fraction digits.
void roundFixed(const Decimal& d, int frac, std::string& intPart, std::string& fracPart) {
  std::string a;
  int ip;
  if (d.point >= 0) {
    a = d.digits;
    if (static_cast<int>(a.size()) < d.point)
      a.append(static_cast<std::size_t>(d.point) - a.size(), '0');
    ip = d.point;
  } else {
    a = std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
    ip = 0;
  }
  const std::size_t keep = static_cast<std::size_t>(ip + frac);
  const bool up = a.size() > keep && a[keep] >= '5';
  if (a.size() < keep) a.append(keep - a.size(), '0');
  a.resize(keep);
  if (up) {
    int i = static_cast<int>(keep) - 1;
    while (i >= 0 && a[static_cast<std::size_t>(i)] == '9') a[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++a[static_cast<std::size_t>(i)];
    } else {
      a.insert(a.begin(), '1');
      ++ip;
    }
  }
  intPart = a.substr(0, static_cast<std::size_t>(ip));
  fracPart = a.substr(static_cast<std::size_t>(ip));
  const auto nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

// Rounds to `sig` significant digits (half away from zero); updates the
// point when the rounding carries into a new digit (9.99 -> 10.0).
Decimal roundSignificant(const Decimal& d, int sig) {
  Decimal r = d;
  if (r.digits.empty()) return r;
  const std::size_t keep = static_cast<std::size_t>(sig);
  if (r.digits.size() <= keep) return r;
  const bool up = r.digits[keep] >= '5';
  r.digits.resize(keep);
  if (up) {
    int i = static_cast<int>(keep) - 1;
    while (i >= 0 && r.digits[static_cast<std::size_t>(i)] == '9')
      r.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++r.digits[static_cast<std::size_t>(i)];
    } else {
      r.digits.insert(r.digits.begin(), '1');
      r.digits.pop_back();
      ++r.point;
    }
  }
  while (!r.digits.empty() && r.digits.back() == '0') r.digits.pop_back();
  return r;
}

bool isDigitPlace(char c) { return c == '0' || c == '#'; }

// Digits with the group mark inserted by the grouping sizes (LC_NUMERIC
// rules: from the right, the last size repeating, a size <= 0 or CHAR_MAX
// ending the grouping).
std::string group(const std::string& digits, const NumberMarks& marks) {
  if (marks.group.empty() || marks.grouping.empty()) return digits;
  std::vector<std::size_t> cuts;  // digit counts from the right where a mark goes
  std::size_t pos = 0;
  std::size_t k = 0;
  int size = 0;
  while (true) {
    if (k < marks.grouping.size()) {
      const int g = static_cast<signed char>(marks.grouping[k]);
      if (g <= 0 || g == CHAR_MAX) break;
      size = g;
      ++k;
    }
    pos += static_cast<std::size_t>(size);
    if (pos >= digits.size()) break;
    cuts.push_back(pos);
  }
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && std::find(cuts.begin(), cuts.end(), n - i) != cuts.end()) out += marks.group;
    out += digits[i];
  }
  return out;
}

// The parts of a pattern, in the order they stand.
struct Pattern {
  std::string prefix;     // literals before the number
  std::string intPlaces;  // '0'/'#' of the integer part
  std::string intLits;    // literals met inside the integer part (written after it)
  bool grouping = false;  // ',' between integer digit places
  bool hasPoint = false;
  std::string fracSeq;  // '0'/'#' places and literals after the point, in order
  bool hasExp = false;
  char expLetter = 'e';
  bool expAlwaysSign = true;  // "e+" shows '+', "e-" only '-'
  std::string expPlaces;
  std::string suffix;  // literals after the number
  bool percent = false;
};

Pattern parse(std::string_view p) {
  Pattern r;
  std::size_t i = 0;
  const std::size_t n = p.size();
  auto isNumberStart = [&](std::size_t k) { return isDigitPlace(p[k]) || p[k] == '.'; };
  while (i < n && !isNumberStart(i)) {
    if (p[i] == '%') r.percent = true;
    r.prefix += p[i++];
  }
  // Integer part.
  while (i < n && p[i] != '.') {
    const char c = p[i];
    if (isDigitPlace(c)) {
      r.intPlaces += c;
    } else if (c == ',') {
      const bool before = !r.intPlaces.empty();
      const bool after = i + 1 < n && isDigitPlace(p[i + 1]);
      if (before && after)
        r.grouping = true;
      else
        r.intLits += c;
    } else if ((c == 'e' || c == 'E') && i + 1 < n && (p[i + 1] == '+' || p[i + 1] == '-')) {
      break;
    } else {
      // A literal after the integer places ends the number unless more
      // places follow; keep literals of the middle together.
      std::size_t k = i;
      while (k < n && !isDigitPlace(p[k]) && p[k] != '.' && p[k] != ',') ++k;
      if (k >= n) break;
      if (c == '%') r.percent = true;
      r.intLits += c;
    }
    ++i;
  }
  if (i < n && p[i] == '.') {
    r.hasPoint = true;
    ++i;
    while (i < n) {
      const char c = p[i];
      if ((c == 'e' || c == 'E') && i + 1 < n && (p[i + 1] == '+' || p[i + 1] == '-')) break;
      if (!isDigitPlace(c)) {
        std::size_t k = i;
        while (k < n && !isDigitPlace(p[k])) ++k;
        if (k >= n) break;  // trailing literals go to the suffix
      }
      if (c == '%') r.percent = true;
      r.fracSeq += c;
      ++i;
    }
  }
  if (i + 1 < n && (p[i] == 'e' || p[i] == 'E') && (p[i + 1] == '+' || p[i + 1] == '-')) {
    r.hasExp = true;
    r.expLetter = p[i];
    r.expAlwaysSign = p[i + 1] == '+';
    i += 2;
    while (i < n && isDigitPlace(p[i])) r.expPlaces += p[i++];
  }
  for (; i < n; ++i) {
    if (p[i] == '%') r.percent = true;
    r.suffix += p[i];
  }
  return r;
}

int countPlaces(const std::string& s) {
  int k = 0;
  for (char c : s)
    if (isDigitPlace(c)) ++k;
  return k;
}

// Shown fraction digits: all places, then trailing zeros removed as far as
// the places are '#'.
std::string fillFraction(const Pattern& pt, std::string frac, const NumberMarks& marks) {
  int lastZero = 0;
  int k = 0;
  for (char c : pt.fracSeq) {
    if (isDigitPlace(c)) {
      ++k;
      if (c == '0') lastZero = k;
    }
  }
  while (static_cast<int>(frac.size()) > lastZero && frac.back() == '0') frac.pop_back();
  std::string out;
  if (pt.hasPoint) out += marks.decimal;
  std::size_t next = 0;
  for (char c : pt.fracSeq) {
    if (isDigitPlace(c)) {
      if (next < frac.size()) out += frac[next];
      ++next;
    } else {
      out += c;
    }
  }
  return out;
}

std::string fillInteger(const Pattern& pt, std::string digits, const NumberMarks& marks) {
  // At least as many digits as there are places from the first '0' on.
  const auto z = pt.intPlaces.find('0');
  const std::size_t minDigits = z == std::string::npos ? 0 : pt.intPlaces.size() - z;
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  if (pt.grouping) digits = group(digits, marks);
  return digits + pt.intLits;
}

}  // namespace

std::string Format(double v, std::string_view pattern, const NumberMarks& marks) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  const Pattern pt = parse(pattern);
  if (pt.percent) v *= 100;
  // A value near the top of the range overflows when scaled for "%"; it
  // reads as the infinity it became, like any other infinite value.
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  const bool negative = v < 0;
  const Decimal d = toDecimal(std::fabs(v));
  const int fracPlaces = countPlaces(pt.fracSeq);

  std::string body;
  if (!pt.hasExp) {
    std::string ip, fp;
    roundFixed(d, fracPlaces, ip, fp);
    body = fillInteger(pt, ip, marks) + fillFraction(pt, fp, marks);
  } else {
    const int intPlaces = std::max(1, static_cast<int>(pt.intPlaces.size()));
    int exponent = 0;
    std::string ip, fp;
    if (d.digits.empty()) {
      roundFixed(d, fracPlaces, ip, fp);
    } else {
      const Decimal r = roundSignificant(d, intPlaces + fracPlaces);
      exponent = r.point - intPlaces;
      Decimal m = r;
      m.point = intPlaces;
      roundFixed(m, fracPlaces, ip, fp);
    }
    body = fillInteger(pt, ip, marks) + fillFraction(pt, fp, marks);
    body += pt.expLetter;
    if (exponent < 0)
      body += '-';
    else if (pt.expAlwaysSign)
      body += '+';
    std::string ed = std::to_string(std::abs(exponent));
    const auto z = pt.expPlaces.find('0');
    const std::size_t minDigits = z == std::string::npos ? 1 : pt.expPlaces.size() - z;
    if (ed.size() < minDigits) ed.insert(0, minDigits - ed.size(), '0');
    body += ed;
  }
  // The sign stays even when the shown digits are all zero ("-0.000").
  return pt.prefix + (negative ? "-" : "") + body + pt.suffix;
}

namespace {
// Shortest round-trip digits in the traditional look: plain decimals for
// ordinary magnitudes, "1.5E+20" / "1E-07" beyond them.
template <typename T>
std::string general(T v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  if (v == 0) return "0";
  const T a = std::fabs(v);
  char buf[400];
  std::string out = v < 0 ? "-" : "";
  if (a >= static_cast<T>(1e-5) && a < static_cast<T>(1e15)) {
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed);
    return out + std::string(buf, r.ptr);
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  const auto e = s.find('e');
  std::string mant = s.substr(0, e);
  const char sign = s[e + 1];
  std::string ex = s.substr(e + 2);
  while (ex.size() > 2 && ex[0] == '0') ex.erase(0, 1);
  if (ex.size() < 2) ex.insert(0, 2 - ex.size(), '0');
  return out + mant + "E" + sign + ex;
}
}  // namespace

std::string generalFormat(double v) { return general(v); }
std::string generalFormat(float v) { return general(v); }
namespace {
std::string withDecimalMark(std::string text, const NumberMarks& marks) {
  const auto p = text.find('.');
  if (p != std::string::npos) text.replace(p, 1, marks.decimal);
  return text;
}
}  // namespace
std::string generalFormat(double v, const NumberMarks& marks) {
  return withDecimalMark(general(v), marks);
}
std::string generalFormat(float v, const NumberMarks& marks) {
  return withDecimalMark(general(v), marks);
}
std::string generalFormatInteger(long long v) { return std::to_string(v); }
std::string generalFormatUnsigned(unsigned long long v) { return std::to_string(v); }

}  // namespace spk
