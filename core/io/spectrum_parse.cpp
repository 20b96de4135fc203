// Parsing the three spectrum formats: the Amptek MCA text ("<<PMCA" first),
// the count list "spm" (N, then N counts) and "xds" (N, N counts, the energy
// at channel 1, keV per channel, two text fields). Only a complete parse is
// returned as ok, so the caller can keep the old spectrum on any fault.
//
// Speed: most lines of a spectrum hold one plain count. Those are taken by a
// digit loop directly from the buffer; every other line goes through the
// general field reader, so the field convention stays the one rule.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/io/format_text.h"
#include "core/io/spectrum_import.h"
#include "core/session/spectrum_store.h"
#include "core/text/fields.h"
#include "core/text/format.h"
#include "core/text/number_scan.h"
#include "core/text/rounding.h"

namespace spk {
namespace {

constexpr std::string_view kAmptekMark = "<<PMCA";
constexpr std::string_view kDataMark = "<<DATA>>";
constexpr std::string_view kEndMark = "<<END>>";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

inline bool isBlankOrEol(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Where the next field starts: blanks and empty lines are not fields.
inline std::size_t fieldStart(std::string_view d, std::size_t p) {
  const std::size_t n = d.size();
  while (p < n && isBlankOrEol(d[p])) ++p;
  return p;
}

// A line that holds nothing but an unsigned count (blanks may follow it):
// the count and the offset just after its digits. Up to nine digits, so the
// value always fits; anything longer or unusual is left to the field reader,
// which reads such a line to the same value.
inline bool plainCount(std::string_view d, std::size_t p, std::int32_t& value, std::size_t& next) {
  const char* s = d.data();
  const std::size_t n = d.size();
  std::size_t q = p;
  std::uint32_t v = 0;
  const std::size_t stop = std::min(n, p + 9);
  while (q < stop && isDigit(s[q])) {
    v = v * 10 + static_cast<std::uint32_t>(s[q] - '0');
    ++q;
  }
  if (q == p) return false;
  std::size_t e = q;
  while (e < n && (s[e] == ' ' || s[e] == '\t')) ++e;
  if (e < n && s[e] != '\n' && s[e] != '\r') return false;
  value = static_cast<std::int32_t>(v);
  next = e;
  return true;
}

// Plain count lines, one after another: one to nine digits, then LF or CRLF.
// A tight digit loop straight on the buffer; the branch predictor learns the
// run of similar line lengths a spectrum has, so this beats a loop of
// std::from_chars about twice over (no sign, no overflow test per digit).
// Stops at the first other line (blanks, a comma, a quote, an empty line,
// "<<END>>"), near the end of the data, or when `room` is used up, and
// leaves that line to the careful path. Returns how many counts were
// written to out; p moves past the lines taken.
inline std::size_t plainLines(std::string_view d, std::size_t& p, std::int32_t* out,
                              std::size_t room) {
  const char* s = d.data();
  // Eleven bytes of slack: nine digits and CRLF are read without a bound check.
  const std::size_t safe = d.size() > 11 ? d.size() - 11 : 0;
  std::size_t q = p;  // start of the next line
  std::size_t k = 0;
  while (k < room && q < safe) {
    std::size_t e = q;
    std::uint32_t v = 0;
    while (isDigit(s[e]) && e - q < 9) {
      v = v * 10 + static_cast<std::uint32_t>(s[e] - '0');
      ++e;
    }
    const std::size_t digitsEnd = e;
    if (s[e] == '\r') ++e;
    if (digitsEnd == q || s[e] != '\n') break;
    out[k++] = static_cast<std::int32_t>(v);
    q = e + 1;
  }
  p = q;
  return k;
}

// The counts read so far: grown in steps, written by index, trimmed at the
// end, so the count loop needs no capacity check per value.
struct CountBuffer {
  std::vector<std::int32_t>& v;
  std::size_t k = 0;
  std::size_t limit;
  // `expect` sizes the first step, so a usual file needs one allocation.
  CountBuffer(std::vector<std::int32_t>& out, std::size_t lim, std::size_t expect)
      : v(out), limit(lim) {
    v.resize(std::min(limit, expect));
  }
  std::size_t room() {
    if (k == v.size() && k < limit) v.resize(std::min(limit, std::max<std::size_t>(4096, 2 * k)));
    return v.size() - k;
  }
  void add(std::int32_t x) {
    room();
    v[k++] = x;
  }
  void take(std::string_view d, std::size_t& p) {
    while (room() > 0) {
      const std::size_t got = plainLines(d, p, v.data() + k, v.size() - k);
      k += got;
      if (got == 0 || k < v.size()) return;
    }
  }
  void finish() { v.resize(k); }
};

// A faulty field as the message shows it: its first 60 letters, a byte that
// cannot be seen written out (fmt::shown).
std::string echo(std::string_view field) { return fmt::shown(field); }

int lineAt(std::string_view d, std::size_t p) {
  FieldReader r(d);
  r.seek(p);
  return r.lineNumber();
}

std::string lineTag(std::string_view d, std::size_t p) {
  return generalFormat(lineAt(d, p)) + ". sor: ";
}

// A count held in a text field: the whole text must be one number. It is
// rounded to a whole number (halves to even). Empty when sound, else the fault.
std::string countFromText(const std::string& t, std::int32_t& out) {
  std::size_t used = 0;
  const auto v = scanLeadingNumber(t, used, false);
  if (!v || used != t.size()) return "a beütésszám nem szám: " + echo(t);
  if (!(*v > -2147483648.5 && *v < 2147483647.5)) return "a beütésszám túl nagy: " + echo(t);
  out = toInt32(*v);
  return {};
}

// The stated channel number N of a count list; false with the reason.
bool channelsFromText(const std::string& first, std::int32_t& n, std::string& why) {
  std::size_t used = 0;
  const auto v = scanLeadingNumber(first, used, false);
  if (!v || used != first.size()) {
    why = first.empty() ? "a fájl üres" : "1. sor: a csatornaszám nem szám: " + echo(first);
    return false;
  }
  if (*v < -0.5) {
    why = "1. sor: negatív csatornaszám: " + echo(first);
    return false;
  }
  if (*v > kMaxChannel + 0.5) {
    why = "1. sor: túl sok csatorna: " + echo(first) + " (legfeljebb " + generalFormat(kMaxChannel) + ")";
    return false;
  }
  n = toInt32(*v);
  return true;
}

ParseOutcome failed(std::string why) {
  ParseOutcome o;
  o.why = std::move(why);
  return o;
}

// Amptek text: header lines up to "<<DATA>>", then one count per field until
// a field that is exactly "<<END>>". Whatever follows "<<END>>" is not read.
ParseOutcome parseAmptek(std::string_view d, FieldReader& fr) {
  while (true) {
    if (fr.atEnd()) return failed("hiányzik a <<DATA>> sor");
    const std::string line = fr.readLine();
    if (line.starts_with(kDataMark)) break;
  }
  ParseOutcome o;
  // A count line takes at least three bytes in practice ("0" and CRLF), more
  // often five or six; a short guess only costs one more step.
  CountBuffer counts(o.spectrum.counts, kMaxChannel, (d.size() - fr.position()) / 5 + 16);
  const std::size_t n = d.size();
  std::size_t p = fr.position();
  const auto tooMany = [&] {
    return failed(lineTag(d, p) + "túl sok csatorna (legfeljebb " + generalFormat(kMaxChannel) +
                  ")");
  };
  while (true) {
    counts.take(d, p);
    p = fieldStart(d, p);
    if (p >= n) return failed("hiányzik a <<END>> sor");
    std::int32_t v = 0;
    std::size_t next = 0;
    if (plainCount(d, p, v, next)) {
      if (counts.k >= counts.limit) return tooMany();
      counts.add(v);
      p = next;
      continue;
    }
    fr.seek(p);
    const std::string t = fr.readText();
    if (t == kEndMark) break;
    if (counts.k >= counts.limit) return tooMany();
    if (const std::string fault = countFromText(t, v); !fault.empty())
      return failed(lineTag(d, p) + fault);
    counts.add(v);
    p = fr.position();
  }
  counts.finish();
  if (counts.k == 0) return failed("nincs beütésszám a <<DATA>> és a <<END>> között");
  o.ok = true;
  o.spectrum.format = ParsedSpectrum::Format::Amptek;
  // The channel after the last value is counted but not written; a full
  // store has no channel after its last one.
  o.spectrum.channelCount =
      std::min(static_cast<std::int32_t>(counts.k) + 1, static_cast<std::int32_t>(kMaxChannel));
  return o;
}

// N counts of a count list, each read as a number (a number field also ends
// at a blank).
bool readCounts(std::string_view d, FieldReader& fr, std::int32_t want,
                std::vector<std::int32_t>& out, std::string& why) {
  CountBuffer counts(out, static_cast<std::size_t>(want), static_cast<std::size_t>(want));
  const std::size_t n = d.size();
  std::size_t p = fr.position();
  while (true) {
    counts.take(d, p);
    if (counts.k >= counts.limit) break;
    p = fieldStart(d, p);
    if (p >= n) {
      why = "túl kevés adat: " + generalFormat(counts.k) + " beütésszám a megadott " +
            generalFormat(want) + " helyett";
      return false;
    }
    std::int32_t v = 0;
    std::size_t next = 0;
    if (plainCount(d, p, v, next)) {
      counts.add(v);
      p = next;
      continue;
    }
    fr.seek(p);
    FieldReader look = fr;  // the field's text, should it not be a number
    const auto num = fr.readNumber();
    if (!num) {
      why = lineTag(d, p) + "a beütésszám nem szám: " + echo(look.readText());
      return false;
    }
    if (!(*num > -2147483648.5 && *num < 2147483647.5)) {
      why = lineTag(d, p) + "a beütésszám túl nagy: " + echo(look.readText());
      return false;
    }
    counts.add(toInt32(*num));
    p = fr.position();
  }
  counts.finish();
  fr.seek(p);
  return true;
}

ParseOutcome parseCountList(std::string_view d, FieldReader& fr, const std::string& first,
                            bool xds) {
  ParseOutcome o;
  std::int32_t n = 0;
  if (!channelsFromText(first, n, o.why)) return o;
  if (!readCounts(d, fr, n, o.spectrum.counts, o.why)) return o;
  o.spectrum.channelCount = n;
  o.spectrum.format = ParsedSpectrum::Format::Spm;
  if (xds) {
    o.spectrum.format = ParsedSpectrum::Format::Xds;
    const auto a = fr.readNumber();
    const auto b = a ? fr.readNumber() : std::nullopt;
    if (!a || !b) {
      o.why = "hiányzik az energiaskála (két szám a beütésszámok után)";
      return o;
    }
    // "1e999" converts to infinity: no energy could be computed from it.
    if (!std::isfinite(*a) || !std::isfinite(*b)) {
      o.why = "az energiaskála nem véges szám (két szám a beütésszámok után)";
      return o;
    }
    o.spectrum.xdsA = *a;
    o.spectrum.xdsB = *b;
    // Two text fields close an xds file; nothing uses them, so their absence
    // is no fault.
  }
  o.ok = true;
  return o;
}

}  // namespace

ParseOutcome parseSpectrum(std::string_view data, std::string_view fileType,
                           std::string_view fileName) {
  // A byte-order mark that an editor put before the first field is not part of it.
  if (data.starts_with(kUtf8Bom)) data.remove_prefix(kUtf8Bom.size());
  // CHN's mark is two 0xFF bytes; any other text of two bytes a letter
  // would fail at its first number with a message that shows nothing.
  if (!data.starts_with("\xFF\xFF") && fmt::looksUtf16(data)) {
    ParseOutcome o;
    o.why = "UTF-16 kódolású szöveg: a program ASCII vagy UTF-8 szöveget olvas";
    return o;
  }
  FieldReader fr(data);
  const std::string first = fr.readText();
  if (first.starts_with(kAmptekMark)) {
    ParseOutcome o = parseAmptek(data, fr);
    if (o.ok) readAmptekHeader(data, o.spectrum);
    return o;
  }
  if (auto other = parseOtherFormat(data, fileName)) return std::move(*other);
  if (fileType == "spm") return parseCountList(data, fr, first, false);
  if (fileType == "xds") return parseCountList(data, fr, first, true);
  ParseOutcome o;
  o.unknownType = true;
  return o;
}

}  // namespace spk
