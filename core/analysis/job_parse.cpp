// Reading an analysis job file into records. Every field a record needs is
// checked here, so that the run never meets a half-read record: a record that
// ends early, a number that is not one, a line count beyond the tables.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/activity/efficiency_file.h"
#include "core/analysis/job.h"
#include "core/nuclide/time_point.h"
#include "core/session/job_state.h"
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

// A field as a message quotes it: cut to a readable length, line ends and
// other control characters as '?', so that a message stays one line.
std::string shown(std::string_view field) {
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < field.size() && i < kMax; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    out += c < 0x20 || c == 0x7f ? '?' : field[i];
  }
  if (field.size() > kMax) out += "...";
  return out + "\"";
}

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

  // The line where the last field of a record stood: fields after it on that
  // line belong to the record.
  int lastFieldLine() const { return lastFieldLine_; }

  // When the next field opens a quote that its line does not close: the
  // rest of that line. Such a field would otherwise run on to a quote on a
  // later line and swallow the records between.
  std::optional<std::string> unclosedQuote() const {
    std::size_t p = r_.position();
    while (p < text_.size() && (isSpace(text_[p]) || isLineEnd(text_[p]))) ++p;
    if (p >= text_.size() || text_[p] != '"') return std::nullopt;
    std::size_t e = p + 1;
    while (e < text_.size() && text_[e] != '"' && !isLineEnd(text_[e])) ++e;
    if (e < text_.size() && text_[e] == '"') return std::nullopt;
    return std::string(text_.substr(p, e - p));
  }
  // Passes over the rest of the line of the next field.
  void skipFieldLine() {
    std::size_t p = r_.position();
    while (p < text_.size() && (isSpace(text_[p]) || isLineEnd(text_[p]))) ++p;
    r_.seek(p);
    r_.readLine();
  }

  std::string text(const std::string& what) {
    if (r_.atEnd()) throw BadRecord{what + " hiányzik: a fájl a rekord közepén véget ért"};
    refuseUnclosedQuote(what);
    lastFieldLine_ = lineNumber();
    return r_.readText();
  }

  // A number field: the whole field must be the number (a field read as a
  // number also ends at a blank). "12abc" or "abc" is refused, not read as 12
  // or 0, since a silently wrong time or mass gives a wrong activity.
  double number(const std::string& what) {
    if (r_.atEnd()) throw BadRecord{what + " hiányzik: a fájl a rekord közepén véget ért"};
    refuseUnclosedQuote(what);
    lastFieldLine_ = lineNumber();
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

  // A time or a mass: positive, and a normal double, since the activity
  // divides by it (1e-320 would make it infinite).
  double positive(const std::string& what) {
    const double v = number(what);
    if (!(v > 0)) throw BadRecord{what + " nem pozitív: " + generalFormat(v)};
    if (v < std::numeric_limits<double>::min())
      throw BadRecord{what + " túl kicsi: " + generalFormat(v)};
    return v;
  }

  // The live time of a spectrum record: a positive number as written, or
  // nullopt when the spectrum file is to give it: the word "fajl", or an
  // empty field (nothing before the next comma on its line, or a line end
  // with no number after it, as when the time was the record's last field).
  // A line end followed by a number reads that number as ever: a record may
  // go on on the next line.
  std::optional<double> liveTimeOrFile(const std::string& what) {
    const std::size_t from = r_.position();
    std::size_t p = from;
    while (p < text_.size() && isSpace(text_[p])) ++p;
    if (p < text_.size() && text_[p] == ',') {
      lastFieldLine_ = lineNumber();
      r_.seek(p + 1);
      return std::nullopt;
    }
    // The field before ended at its line's end (a number's terminator may be
    // the line end itself, or a comma with nothing after it on that line).
    std::size_t back = from;
    while (back > 0 && isSpace(text_[back - 1])) --back;
    const bool lineEnded = p >= text_.size() || isLineEnd(text_[p]) ||
                           (back > 0 && isLineEnd(text_[back - 1]));
    FieldReader ahead(text_);
    ahead.seek(p);
    if (lineEnded && !ahead.atEnd()) {
      const std::size_t at = ahead.position();
      const bool word = ahead.readText() == "fajl";
      ahead.seek(at);
      if (!word && !ahead.readNumber()) return std::nullopt;  // the record ended
    } else if (lineEnded) {
      return std::nullopt;
    }
    refuseUnclosedQuote(what);
    const int line = lineNumber();
    ahead.seek(r_.position());
    if (ahead.readText() == "fajl") {
      lastFieldLine_ = line;
      r_.seek(ahead.position());
      return std::nullopt;
    }
    return positive(what);
  }

  // An efficiency or an emission probability, kept in single precision: a
  // value below the smallest normal float would lose its digits there and
  // make the activity a number of forty digits.
  double singlePositive(const std::string& what) {
    const double v = number(what);
    if (!(v > 0)) throw BadRecord{what + " nem pozitív: " + generalFormat(v)};
    if (v < std::numeric_limits<float>::min() || v > std::numeric_limits<float>::max())
      throw BadRecord{what + " nem ábrázolható: " + generalFormat(v)};
    return v;
  }

  // A detection efficiency: a fraction, at most 1.
  double efficiency(const std::string& what) {
    const double v = singlePositive(what);
    if (v > 1) throw BadRecord{what + " 1-nél nagyobb: " + generalFormat(v)};
    return v;
  }

 private:
  void refuseUnclosedQuote(const std::string& what) {
    if (const std::optional<std::string> open = unclosedQuote())
      throw BadRecord{what + ": az idézőjel nincs lezárva a sorában: " + shown(*open)};
  }

  std::string_view text_;
  FieldReader r_;
  int lastFieldLine_ = 0;
};

std::string nth(int i, const std::string& what) {
  return "a(z) " + std::to_string(i) + ". vonal " + what;
}

double checkedEfficiency(double v, const std::string& what) {
  if (!(v > 0)) throw BadRecord{what + " nem pozitív: " + generalFormat(v)};
  if (v < std::numeric_limits<float>::min())
    throw BadRecord{what + " nem ábrázolható: " + generalFormat(v)};
  if (v > 1) throw BadRecord{what + " 1-nél nagyobb: " + generalFormat(v)};
  return v;
}

// A spectrum's file name goes into a row of "fitres.txt" and a cell of
// "fres_exc.txt": a line end would forge a row, a ';' add a cell.
void checkSpectrumName(const std::string& name) {
  if (name.empty()) throw BadRecord{"a spektrumfájl neve üres"};
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n' || c == '\r')
      throw BadRecord{"a spektrumfájl neve sortörést tartalmaz: " + shown(name)};
    if (c < 0x20 || c == 0x7f)
      throw BadRecord{"a spektrumfájl neve vezérlőkaraktert tartalmaz: " + shown(name)};
    if (c == ';')
      throw BadRecord{"a spektrumfájl neve pontosvesszőt tartalmaz (az fres_exc.txt "
                      "cellahatára): " + shown(name)};
  }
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
      l.baseEfficiency = f.efficiency(nth(i, "hatásfoka (eff0)"));
      l.attenuation = static_cast<float>(f.number(nth(i, "gyengítési együtthatója (mu)")));
      l.efficiency = 1.0f;
    } else {
      // 0 may stand for an efficiency that a "hatasfok" record gives later:
      // it is checked where a spectrum uses it.
      const std::string what = nth(i, "hatásfoka (eff)");
      const double e = f.number(what);
      l.efficiency = e == 0 ? 0.0f : static_cast<float>(checkedEfficiency(e, what));
    }
    l.yield = static_cast<float>(f.singlePositive(nth(i, "gyakorisága (y)")));
    r.lines.push_back(l);
  }
}

// Collects the fields passed over into notes: those on the line where a
// record's last field stood are more fields than that record takes; others
// start a run of fields in a keyword's place, which goes on to the end of
// their line. Empty fields (", ,") alone say nothing.
class SkippedFields {
 public:
  explicit SkippedFields(std::vector<JobNote>& notes) : notes_(notes) {}

  void field(const std::string& text, int line) {
    if (!fields_.empty() && line != line_) flush();
    if (fields_.empty()) {
      line_ = line;
      extra_ = hasRecord_ && line == recordEndLine_;
    }
    fields_.push_back(text);
  }

  void record(const JobRecord& r, int endLine) {
    flush();
    hasRecord_ = true;
    recordLine_ = r.line;
    recordKeyword_ = r.keyword;
    recordEndLine_ = endLine;
  }

  void flush() {
    const bool any = std::any_of(fields_.begin(), fields_.end(),
                                 [](const std::string& t) { return !t.empty(); });
    if (any) notes_.push_back(note());
    fields_.clear();
  }

 private:
  JobNote note() const {
    constexpr std::size_t kListed = 10;
    std::string list;
    for (std::size_t i = 0; i < fields_.size() && i < kListed; ++i)
      list += (i ? ", " : "") + shown(fields_[i]);
    if (fields_.size() > kListed) list += ", ...";
    JobNote n;
    if (extra_) {
      n.line = recordLine_;
      n.keyword = recordKeyword_;
      n.text = "a rekordnak több mezője van, mint amennyit használ; kihagyva: " + list;
      // "3600,5" read as 3600 and 5: the number after the comma was taken
      // for the next field.
      std::size_t used = 0;
      const std::string& first = fields_.front();
      if (!first.empty() && scanLeadingNumber(first, used, false) && used == first.size())
        n.text += " (tizedesvessző? a számokban a tizedesjel pont)";
    } else {
      n.line = line_;
      n.text = "ismeretlen kulcsszó: " + shown(fields_.front()) + ", kihagyva";
      if (fields_.size() > 1) {
        std::string rest;
        for (std::size_t i = 1; i < fields_.size() && i <= kListed; ++i)
          rest += (i > 1 ? ", " : "") + shown(fields_[i]);
        if (fields_.size() > kListed + 1) rest += ", ...";
        n.text += " a sor utána következő mezőivel együtt: " + rest;
      }
      n.text += std::string(" (a kulcsszavak: ") + kJobKeywords + ")";
    }
    return n;
  }

  std::vector<JobNote>& notes_;
  std::vector<std::string> fields_;
  int line_ = 0;
  bool extra_ = false;
  bool hasRecord_ = false;
  int recordLine_ = 0;
  std::string recordKeyword_;
  int recordEndLine_ = 0;
};

}  // namespace

ParsedJob parseJob(std::string_view text, int lineCount, bool selfAbsorption) {
  ParsedJob job;
  JobFields f(text);
  // The first three lines are the job's own notes.
  for (int i = 0; i < 3; ++i) f.skipLine();

  SkippedFields skipped(job.notes);
  while (!f.atEnd()) {
    JobRecord r;
    r.line = f.lineNumber();
    if (const std::optional<std::string> open = f.unclosedQuote()) {
      f.skipFieldLine();
      skipped.field(*open + " (lezáratlan idézőjel)", r.line);
      continue;
    }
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
        for (int i = 1; i <= lineCount; ++i) r.efficiencies.push_back(f.efficiency(nth(i, "hatásfoka")));
      } else if (r.keyword == "hatasfokfajl") {
        // The file is read where the record stands in the run, so the
        // spectra before it are evaluated whatever it holds.
        r.kind = JobRecord::Kind::EfficiencyFile;
        r.file = f.text("a hatásfokfájl neve");
        if (r.file.empty()) throw BadRecord{"a hatásfokfájl neve üres"};
      } else if (r.keyword == "detektor") {
        r.kind = JobRecord::Kind::Detector;
        r.detector = f.text("a detektor neve");
        if (r.detector.empty()) throw BadRecord{"a detektor neve üres"};
        for (const char c : r.detector)
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw BadRecord{"a detektor neve vezérlőkaraktert tartalmaz: " + shown(r.detector)};
      } else if (r.keyword == "minta") {
        // The composition holds commas: it is written in quotes.
        r.kind = JobRecord::Kind::Matrix;
        r.matrixDensity = f.number("a minta sűrűsége (g/cm3)");
        if (!(r.matrixDensity > 0) || !std::isfinite(r.matrixDensity))
          throw BadRecord{"a minta sűrűsége nem pozitív szám: " + generalFormat(r.matrixDensity)};
        const std::string composition = f.text("a minta összetétele");
        Geometry g;
        if (const std::string why = parseComposition(composition, g); !why.empty()) throw BadRecord{why};
        r.matrixComposition = g.composition;
      } else if (r.keyword == "referencia") {
        r.kind = JobRecord::Kind::Reference;
        r.reference = f.text("a referenciaidő");
        // With its own zone: a time read in the computer's zone would give
        // another activity on a computer elsewhere.
        const std::optional<IsoTime> iso = parseIsoTime(r.reference);
        if (!iso || !iso->offsetMinutes)
          throw BadRecord{"a referenciaidő nem ÉÉÉÉ-HH-NNTÓÓ:PP:MM±ÓÓ:PP alakú idő időzónával: " +
                          shown(r.reference)};
        r.referenceZone = *iso->offsetMinutes;
        r.referenceUtc = utcSeconds(iso->wall, r.referenceZone);
      } else if (r.keyword == "szelesseg") {
        r.kind = JobRecord::Kind::Width;
        r.widthSlope = f.number("a szélességfüggvény meredeksége (a)");
        r.widthConst = f.number("a szélességfüggvény állandója (b)");
        const double most = std::numeric_limits<float>::max();
        if (r.widthSlope < 0 || r.widthConst < 0 || (r.widthSlope == 0 && r.widthConst == 0) ||
            r.widthSlope > most || r.widthConst > most)
          throw BadRecord{"a szélességfüggvény (σ = a·E + b keV) nem használható: a = " +
                          generalFormat(r.widthSlope) + ", b = " + generalFormat(r.widthConst) +
                          " (egyik sem lehet negatív, és nem lehet mindkettő nulla)"};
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
        checkSpectrumName(r.file);
        r.mode = f.number("a kalibrációs mód");
        // Empty or "fajl": the live time the spectrum file holds, taken when
        // the record runs (the file need not exist yet).
        if (const std::optional<double> t = f.liveTimeOrFile("a mérési idő (t)"))
          r.t = *t;
        else
          r.liveFromFile = true;
        if (!r.background) {
          r.m = f.positive("a minta tömege (m)");
          if (selfAbsorption) {
            r.x = f.number("az önabszorpciós paraméter (x)");
            r.hasX = true;
          }
        }
      } else {
        // Not a keyword: passed over, the next field is read as one.
        skipped.field(r.keyword, r.line);
        continue;
      }
    } catch (const BadRecord& bad) {
      skipped.flush();
      job.ok = false;
      job.errorLine = r.line;
      job.errorKeyword = r.keyword;
      job.error = bad.what;
      return job;
    }
    // A record of no fields ("hatasfok" with no lines) ends on its own line.
    skipped.record(r, std::max(f.lastFieldLine(), r.line));
    job.records.push_back(std::move(r));
  }
  skipped.flush();
  return job;
}

}  // namespace spk
