#include "cli/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace spk::cli {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
  return t;
}

// Digits from t[i] on; how many.
std::size_t digitsAt(std::string_view t, std::size_t& i) {
  const std::size_t from = i;
  while (i < t.size() && isDigit(t[i])) ++i;
  return i - from;
}

// Whether t (already trimmed) is a number in the C way: the strict grammar is
// checked here, so that strtod, which would also take "0x1p3", "inf" or
// leading blanks, only ever converts a plain decimal.
bool isDecimal(std::string_view t, bool whole) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa = digitsAt(t, i);
  if (!whole && i < t.size() && t[i] == '.') {
    ++i;
    mantissa += digitsAt(t, i);
  }
  if (mantissa == 0) return false;
  if (!whole && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digitsAt(t, i) == 0) return false;
  }
  return i == t.size();
}

}  // namespace

bool parseNumber(std::string_view text, double& out) {
  const std::string t(trimmed(text));
  if (!isDecimal(t, false)) return false;
  const double v = std::strtod(t.c_str(), nullptr);
  if (!std::isfinite(v)) return false;  // beyond the range of a double
  out = v;
  return true;
}

bool parseNumbers(std::string_view text, std::size_t count, std::vector<double>& out) {
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    double v = 0;
    if (!parseNumber(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start), v))
      return false;
    out.push_back(v);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out.size() == count;
}

bool parseWhole(std::string_view text, long long lo, long long hi, long long& out) {
  const std::string t(trimmed(text));
  if (!isDecimal(t, true)) return false;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), nullptr, 10);
  if (errno == ERANGE || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool parseWhole(std::string_view text, int lo, int hi, int& out) {
  long long v = 0;
  if (!parseWhole(text, static_cast<long long>(lo), static_cast<long long>(hi), v)) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace spk::cli
