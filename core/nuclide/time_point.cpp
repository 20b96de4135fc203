#include "core/nuclide/time_point.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/io/format_text.h"

namespace spk {

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 0001-01-01 to the first of January of year y (y >= 1), Gregorian.
long long daysBeforeYear(long long y) {
  const long long p = y - 1;
  return 365 * p + p / 4 - p / 100 + p / 400;
}

// Days from the first of January to the first of month m.
int daysBeforeMonth(int y, int m) {
  static constexpr int kCumulative[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return kCumulative[m - 1] + (m > 2 && leapYear(y) ? 1 : 0);
}

// Days since 1970-01-01.
long long daysFromCivil(int y, int m, int d) {
  return daysBeforeYear(y) + daysBeforeMonth(y, m) + (d - 1) - daysBeforeYear(1970);
}

void civilFromDays(long long days, int& y, int& m, int& d) {
  const long long n = days + daysBeforeYear(1970);  // days since 0001-01-01
  long long year = n * 400 / 146097 + 1;           // within one of the true year
  while (daysBeforeYear(year) > n) --year;
  while (daysBeforeYear(year + 1) <= n) ++year;
  y = static_cast<int>(year);
  const int doy = static_cast<int>(n - daysBeforeYear(year));
  m = 12;
  while (daysBeforeMonth(y, m) > doy) --m;
  d = doy - daysBeforeMonth(y, m) + 1;
}

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Exactly n digits at the start of s, taken off it.
bool digits(std::string_view& s, std::size_t n, int& out) {
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  std::from_chars(s.data(), s.data() + n, out);
  s.remove_prefix(n);
  return true;
}

bool take(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<int> parseZone(std::string_view s) {
  if (s == "Z" || s == "z") return 0;
  if (s.empty() || (s[0] != '+' && s[0] != '-')) return std::nullopt;
  const int sign = s[0] == '-' ? -1 : 1;
  s.remove_prefix(1);
  int h = 0, m = 0;
  if (!digits(s, 2, h)) return std::nullopt;
  if (!s.empty()) {
    take(s, ':');
    if (!digits(s, 2, m) || !s.empty()) return std::nullopt;
  }
  if (m >= 60 || h * 60 + m > 18 * 60) return std::nullopt;
  return sign * (h * 60 + m);
}

std::optional<IsoTime> parseIsoTime(std::string_view s) {
  s = fmt::trim(s);
  IsoTime t;
  CivilTime& w = t.wall;
  if (!digits(s, 4, w.year) || !take(s, '-') || !digits(s, 2, w.month) || !take(s, '-') ||
      !digits(s, 2, w.day))
    return std::nullopt;
  if (!take(s, 'T') && !take(s, 't') && !take(s, ' ')) return std::nullopt;
  if (!digits(s, 2, w.hour) || !take(s, ':') || !digits(s, 2, w.minute)) return std::nullopt;
  if (take(s, ':')) {
    int sec = 0;
    if (!digits(s, 2, sec)) return std::nullopt;
    w.second = sec;
    if (take(s, '.') || take(s, ',')) {
      std::size_t n = 0;
      double scale = 0.1;
      while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
        w.second += (s[n] - '0') * scale;
        scale /= 10;
        ++n;
      }
      if (n == 0) return std::nullopt;
      s.remove_prefix(n);
    }
  }
  if (!s.empty()) {
    t.offsetMinutes = parseZone(s);
    if (!t.offsetMinutes) return std::nullopt;
  }
  if (w.year < 1 || w.month < 1 || w.month > 12 || w.day < 1 || w.day > daysInMonth(w.year, w.month) ||
      w.hour > 23 || w.minute > 59 || w.second >= 61)
    return std::nullopt;
  return t;
}

double utcSeconds(const CivilTime& w, int offsetMinutes) {
  const long long days = daysFromCivil(w.year, w.month, w.day);
  return static_cast<double>(days * 86400 + w.hour * 3600 + w.minute * 60 - offsetMinutes * 60) +
         w.second;
}

std::string zoneText(int offsetMinutes) {
  const int a = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', a / 60, a % 60);
  return buf;
}

std::string isoText(double utc, int offsetMinutes) {
  const long long t = std::llround(utc) + offsetMinutes * 60LL;
  long long days = t / 86400, rest = t % 86400;
  if (rest < 0) rest += 86400, --days;
  int y = 0, m = 0, d = 0;
  civilFromDays(days, y, m, d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buf + zoneText(offsetMinutes);
}

int localZoneOffset(const CivilTime& w) {
  std::tm tm{};
  tm.tm_year = w.year - 1900;
  tm.tm_mon = w.month - 1;
  tm.tm_mday = w.day;
  tm.tm_hour = w.hour;
  tm.tm_min = w.minute;
  tm.tm_sec = static_cast<int>(w.second);
  tm.tm_isdst = -1;  // the C library decides whether daylight saving applies
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return 0;
  CivilTime whole = w;
  whole.second = static_cast<int>(w.second);
  return static_cast<int>(std::lround((utcSeconds(whole, 0) - static_cast<double>(t)) / 60));
}

std::optional<Moment> resolveTime(std::string_view iso, std::optional<int> assumed, LocalZone local) {
  const auto t = parseIsoTime(iso);
  if (!t) return std::nullopt;
  Moment m;
  if (t->offsetMinutes) {
    m.offsetMinutes = *t->offsetMinutes;
    m.zone = ZoneOrigin::Text;
  } else if (assumed) {
    m.offsetMinutes = *assumed;
    m.zone = ZoneOrigin::Option;
  } else {
    m.offsetMinutes = local(t->wall);
    m.zone = ZoneOrigin::Local;
  }
  m.utc = utcSeconds(t->wall, m.offsetMinutes);
  return m;
}

std::string zoneNote(const Moment& m) {
  const char* from = m.zone == ZoneOrigin::Text     ? "a megadott időből"
                     : m.zone == ZoneOrigin::Option ? "a --measured-zone opcióból"
                                                    : "a számítógép helyi időzónája";
  return "időzóna: " + zoneText(m.offsetMinutes) + ", " + from;
}

}  // namespace spk
