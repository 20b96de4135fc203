// Reading an analysis job file into records. Every field a record needs is
// checked here, so that the run never meets a half-read record: a record that
// ends early, a number that is not one, a line count beyond the tables.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/analysis/job.h"
#include "core/text/fields.h"
#include "core/text/format.h"
#include "core/text/number_scan.h"
#include "core/text/rounding.h"

namespace spk {

int ParsedJob::spectrumCount() const {
  int n = 0;
  for (const JobRecord& r : records)
    if (r.kind == JobRecord::Kind::Spectrum) ++n;
  return n;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Why a record was refused; thrown only inside this file and caught by
// parseJob, which turns it into the ParsedJob's error.
struct BadRecord {
  std::string what;
};

// The fields of the job stream, with the checks a record needs.
class JobFields {
 public:
  explicit JobFields(std::string_view text) : text_(text), r_(text) {}

  bool atEnd() const { return r_.atEnd(); }
  int lineNumber() {
    // The line of the next field, not of the end of the previous one.
    const std::size_t keep = r_.position();
    std::size_t p = keep;
    while (p < text_.size() && (isSpace(text_[p]) || isLineEnd(text_[p]))) ++p;
    r_.seek(p);
    const int line = r_.lineNumber();
    r_.seek(keep);
    return line;
  }
  void skipLine() { r_.readLine(); }
  std::string keyword() { return r_.readText(); }

  std::string text(const std::string& what) {
    if (r_.atEnd()) throw BadRecord{what + " hiányzik: a fájl a rekord közepén véget ért"};
    return r_.readText();
  }

  // A number field: the whole field must be the number (a field read as a
  // number also ends at a blank). "12abc" or "abc" is refused, not read as 12
  // or 0, since a silently wrong time or mass gives a wrong activity.
  double number(const std::string& what) {
    if (r_.atEnd()) throw BadRecord{what + " hiányzik: a fájl a rekord közepén véget ért"};
    const std::size_t from = r_.position();
    const std::optional<double> v = r_.readNumber();
    const std::size_t to = r_.position();
    std::string_view raw = text_.substr(from, to - from);
    // What the field was: without the blanks and line ends before it and its
    // terminator (a comma or a line end) and blanks after it.
    while (!raw.empty() && (isSpace(raw.front()) || isLineEnd(raw.front()))) raw.remove_prefix(1);
    while (!raw.empty() && (isSpace(raw.back()) || isLineEnd(raw.back()))) raw.remove_suffix(1);
    if (!raw.empty() && raw.back() == ',') raw.remove_suffix(1);
    while (!raw.empty() && isSpace(raw.back())) raw.remove_suffix(1);
    std::string_view inner = raw;
    if (inner.size() >= 2 && inner.front() == '"') {
      inner.remove_prefix(1);
      const std::size_t q = inner.find('"');
      inner = inner.substr(0, q);
      while (!inner.empty() && isSpace(inner.front())) inner.remove_prefix(1);
      while (!inner.empty() && isSpace(inner.back())) inner.remove_suffix(1);
    }
    std::size_t used = 0;
    const std::optional<double> whole =
        inner.empty() ? std::nullopt : scanLeadingNumber(inner, used, false);
    if (!v || !whole || used != inner.size())
      throw BadRecord{what + " nem szám: \"" + std::string(raw) + "\""};
    if (!std::isfinite(*v)) throw BadRecord{what + " nem véges szám: \"" + std::string(raw) + "\""};
    return *v;
  }

  // A 16-bit whole number, rounded half to even as every conversion to a
  // 16-bit integer is.
  std::int16_t int16(const std::string& what) {
    const double v = number(what);
    if (v < std::numeric_limits<std::int16_t>::min() - 0.5 ||
        v > std::numeric_limits<std::int16_t>::max() + 0.5)
      throw BadRecord{what + " túl nagy: " + generalFormat(v)};
    return toInt16(v);
  }

  // A relative standard uncertainty, as a fraction: 0 <= u < 1 (a 5 meant as
  // 5 % is refused rather than read as 500 %).
  double fraction(const std::string& what) {
    const double v = number(what);
    if (!(v >= 0 && v < 1))
      throw BadRecord{what + " nem 0 és 1 közötti tört: " + generalFormat(v)};
    return v;
  }

  double positive(const std::string& what) {
    const double v = number(what);
    if (!(v > 0)) throw BadRecord{what + " nem pozitív: " + generalFormat(v)};
    return v;
  }

 private:
  std::string_view text_;
  FieldReader r_;
};

std::string nth(int i, const std::string& what) {
  return "a(z) " + std::to_string(i) + ". vonal " + what;
}

void readLineList(JobFields& f, JobRecord& r) {
  r.kind = JobRecord::Kind::Lines;
  r.selfAbsorption = r.keyword == "vonal2";
  r.n = f.int16("a vonalak száma (n)");
  if (r.n < 0) throw BadRecord{"a vonalak száma (n) negatív: " + generalFormat(r.n)};
  if (r.n > kMaxJobLines)
    throw BadRecord{"legfeljebb " + std::to_string(kMaxJobLines) +
                    " vonal lehet, itt n = " + generalFormat(r.n)};
  r.d = f.int16("a rajzolási mód (d)");
  r.g = f.number("az erősítés (g)");
  for (int i = 1; i <= r.n; ++i) {
    JobLineSpec l;
    l.energy = static_cast<float>(f.number(nth(i, "energiája (E)")));
    if (r.selfAbsorption) {
      l.baseEfficiency = f.positive(nth(i, "hatásfoka (eff0)"));
      l.attenuation = static_cast<float>(f.number(nth(i, "gyengítési együtthatója (mu)")));
      l.efficiency = 1.0f;
    } else {
      l.efficiency = static_cast<float>(f.positive(nth(i, "hatásfoka (eff)")));
      if (!(l.efficiency > 0)) throw BadRecord{nth(i, "hatásfoka (eff) nem pozitív")};
    }
    l.yield = static_cast<float>(f.positive(nth(i, "gyakorisága (y)")));
    if (!(l.yield > 0)) throw BadRecord{nth(i, "gyakorisága (y) nem pozitív")};
    r.lines.push_back(l);
  }
}

}  // namespace

ParsedJob parseJob(std::string_view text, int lineCount, bool selfAbsorption) {
  ParsedJob job;
  JobFields f(text);
  // The first three lines are the job's own notes.
  for (int i = 0; i < 3; ++i) f.skipLine();

  while (!f.atEnd()) {
    JobRecord r;
    r.line = f.lineNumber();
    r.keyword = f.keyword();
    try {
      if (r.keyword == "vonal" || r.keyword == "vonal2") {
        readLineList(f, r);
        lineCount = r.n;
        selfAbsorption = r.selfAbsorption;
      } else if (r.keyword == "kalabc") {
        r.kind = JobRecord::Kind::Calibration;
        r.aa = f.number("az aa kalibrációs együttható");
        r.bb = f.number("a bb kalibrációs együttható");
        r.cc = f.number("a cc kalibrációs együttható");
      } else if (r.keyword == "hatasfok") {
        r.kind = JobRecord::Kind::Efficiencies;
        for (int i = 1; i <= lineCount; ++i) {
          const double e = f.positive(nth(i, "hatásfoka"));
          if (!(static_cast<float>(e) > 0)) throw BadRecord{nth(i, "hatásfoka nem pozitív")};
          r.efficiencies.push_back(e);
        }
      } else if (r.keyword == "erosit") {
        r.kind = JobRecord::Kind::Gain;
        r.g = f.number("az erősítés (g)");
      } else if (r.keyword == "rajz") {
        r.kind = JobRecord::Kind::Display;
        r.d = f.int16("a rajzolási mód (d)");
      } else if (r.keyword == "bizonytalansag") {
        r.kind = JobRecord::Kind::Budget;
        r.urelEfficiency = f.fraction("a hatásfok relatív bizonytalansága");
        r.urelYield = f.fraction("a gyakoriság relatív bizonytalansága");
        r.urelMass = f.fraction("a tömeg relatív bizonytalansága");
        r.urelTime = f.fraction("a mérési idő relatív bizonytalansága");
      } else if (r.keyword == "nuklid") {
        r.kind = JobRecord::Kind::Nuclide;
        r.nuclide = f.text("a nuklid neve");
        if (r.nuclide.empty()) throw BadRecord{"a nuklid neve üres"};
        const int n = f.int16("a nuklid vonalainak száma");
        if (n < 1 || n > kMaxJobLines)
          throw BadRecord{"a nuklid vonalainak száma 1 és " + std::to_string(kMaxJobLines) +
                          " között lehet, itt " + generalFormat(n)};
        for (int i = 1; i <= n; ++i) {
          const int k = f.int16("a nuklid " + std::to_string(i) + ". vonalának sorszáma");
          if (k < 1 || k > lineCount)
            throw BadRecord{"a nuklid " + std::to_string(i) + ". vonala (" + generalFormat(k) +
                            ") nincs a vonallistában (1.." + std::to_string(lineCount) + ")"};
          r.nuclideLines.push_back(k);
        }
      } else if (r.keyword == "ter" || r.keyword == "cster" || r.keyword == "hatter") {
        r.kind = JobRecord::Kind::Spectrum;
        r.background = r.keyword == "hatter";
        r.file = f.text("a spektrumfájl neve");
        if (r.file.empty()) throw BadRecord{"a spektrumfájl neve üres"};
        r.mode = f.number("a kalibrációs mód");
        r.t = f.positive("a mérési idő (t)");
        if (!r.background) {
          r.m = f.positive("a minta tömege (m)");
          if (selfAbsorption) {
            r.x = f.number("az önabszorpciós paraméter (x)");
            r.hasX = true;
          }
        }
      } else {
        continue;  // not a keyword: passed over, the next field is read as one
      }
    } catch (const BadRecord& bad) {
      job.ok = false;
      job.errorLine = r.line;
      job.errorKeyword = r.keyword;
      job.error = bad.what;
      return job;
    }
    job.records.push_back(std::move(r));
  }
  return job;
}

}  // namespace spk
