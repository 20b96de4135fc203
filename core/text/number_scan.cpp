#include "core/text/number_scan.h"

#include <charconv>
#include <cmath>
#include <string>

namespace spk {
namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<double> scanLeadingNumber(std::string_view text, std::size_t& used,
                                        bool skipInnerBlanks) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && isBlank(text[i])) ++i;
  auto skip = [&] {
    if (skipInnerBlanks)
      while (i < n && isBlank(text[i])) ++i;
  };

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
    skip();
  }
  std::string clean;  // digits, '.', 'e' and exponent sign only
  bool digits = false;
  bool point = false;
  std::size_t end = i;
  while (i < n) {
    const char c = text[i];
    if (isDigit(c)) {
      clean += c;
      digits = true;
    } else if (c == '.' && !point) {
      clean += c;
      point = true;
    } else if (skipInnerBlanks && isBlank(c)) {
      ++i;
      continue;
    } else {
      break;
    }
    ++i;
    end = i;
  }
  if (!digits) {
    used = 0;
    return std::nullopt;
  }
  // Exponent: taken only when at least one digit follows the letter.
  i = end;
  skip();
  if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::size_t j = i + 1;
    std::string expo = "e";
    auto skipJ = [&] {
      if (skipInnerBlanks)
        while (j < n && isBlank(text[j])) ++j;
    };
    skipJ();
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      expo += text[j];
      ++j;
      skipJ();
    }
    bool expDigits = false;
    std::size_t expEnd = j;
    while (j < n) {
      if (isDigit(text[j])) {
        expo += text[j];
        expDigits = true;
        ++j;
        expEnd = j;
      } else if (skipInnerBlanks && isBlank(text[j])) {
        ++j;
      } else {
        break;
      }
    }
    if (expDigits) {
      clean += expo;
      end = expEnd;
    }
  }
  used = end;
  double v = 0;
  const auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves v untouched on range errors: decide by the exponent's sign.
    const auto e = clean.find('e');
    const bool tiny = e != std::string::npos && e + 1 < clean.size() && clean[e + 1] == '-';
    v = tiny ? 0.0 : HUGE_VAL;
  }
  return negative ? -v : v;
}

}  // namespace spk
