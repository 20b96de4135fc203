// IEC 61455 (formerly IEC 1455) text: records that begin with "A004".
// Record 2 holds the live and real time and the number of channels, record 3
// the start date and time (MM/DD/YY), record 4 the energy polynomial in four
// fixed fields of 15 characters (which may touch: "8.0E-01-2.9E-08"), records
// 11..22 (energy, channel) pairs in fields of 16 characters, and records from
// 59 on the counts: the index of the line's first channel in 6 characters,
// then up to 5 counts of 10 characters each. Values after the last channel
// are padding and are not read.
#include <algorithm>
#include <cmath>

#include "core/io/format_text.h"
#include "core/session/spectrum_store.h"
#include "core/text/format.h"

namespace spk {
namespace {

constexpr std::string_view kMark = "A004";
constexpr std::size_t kFirstDataRecord = 59;

// Fixed fields of `width` characters after the mark; a field cut short by the
// end of the line is taken as far as it goes, an empty one is not a field.
std::vector<std::string_view> fixedFields(std::string_view body, std::size_t width,
                                          std::size_t from = 0) {
  std::vector<std::string_view> out;
  for (std::size_t p = from; p < body.size(); p += width) {
    const std::string_view f = fmt::trim(body.substr(p, width));
    out.push_back(f);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

ParseOutcome parseIec61455(std::string_view data) {
  // The records are taken one at a time off the buffer: the header ones are
  // kept, the data ones read as they come.
  std::string_view rest = data;
  std::size_t lineIndex = 0;
  std::size_t recordLine = 0;  // the line of the record nextRecord gave
  const auto nextRecord = [&](std::string_view& body, std::string& fault) {
    while (!rest.empty()) {
      const std::string_view line = fmt::takeLine(rest);
      const std::size_t i = lineIndex++;
      if (fmt::trim(line).empty()) continue;  // a blank line at the end
      if (!line.starts_with(kMark)) {
        fault = fmt::lineTag(i) + "nem A004 kezdetű rekord";
        return false;
      }
      body = line.substr(kMark.size());
      recordLine = i;
      return true;
    }
    return false;
  };
  std::vector<std::string_view> recs;  // bodies after the mark, header records only
  std::vector<std::size_t> lineOf;
  std::string fault;
  for (std::string_view body; recs.size() + 1 < kFirstDataRecord && nextRecord(body, fault);) {
    recs.push_back(body);
    lineOf.push_back(recordLine);
  }
  if (!fault.empty()) return fmt::failed(fault);
  if (recs.size() + 1 < kFirstDataRecord)
    return fmt::failed("csonka IEC 61455 fejléc: " + generalFormat(static_cast<double>(recs.size())) +
                       " rekord, az adatok az 59. rekordnál kezdődnek");

  ParseOutcome o;
  ParsedSpectrum& p = o.spectrum;
  p.format = ParsedSpectrum::Format::Iec61455;
  const auto r2 = fmt::words(recs[1]);
  const auto live = r2.size() >= 3 ? fmt::number(r2[0]) : std::nullopt;
  const auto real = r2.size() >= 3 ? fmt::number(r2[1]) : std::nullopt;
  const auto n = r2.size() >= 3 ? fmt::number(r2[2]) : std::nullopt;
  if (!n || *n != std::floor(*n))
    return fmt::failed(fmt::lineTag(lineOf[1]) + "a 2. rekordban nincs csatornaszám");
  if (*n < 1) return fmt::failed(fmt::lineTag(lineOf[1]) + "a csatornák száma kisebb 1-nél");
  if (*n > kMaxChannel) return fmt::failed(fmt::lineTag(lineOf[1]) + fmt::tooManyChannels());
  if ((live && *live < 0) || (real && *real < 0))
    return fmt::failed(fmt::lineTag(lineOf[1]) + "negatív mérési idő a 2. rekordban");
  p.liveTime = live;
  p.realTime = real;
  const auto r3 = fmt::words(recs[2]);
  if (r3.size() >= 2) p.startTime = fmt::isoFromUsDate(r3[0], r3[1]);

  std::vector<double> poly;
  bool polyOk = true;
  for (std::string_view f : fixedFields(recs[3], 15)) {
    const auto v = fmt::number(f);
    if (!v) polyOk = false;
    poly.push_back(v ? *v : NAN);
  }
  std::vector<std::pair<double, double>> points;
  for (std::size_t r = 10; r < 22; ++r) {
    const auto f = fixedFields(recs[r], 16);
    for (std::size_t k = 0; k + 1 < f.size(); k += 2) {
      const auto e = fmt::number(f[k]), ch = fmt::number(f[k + 1]);
      if (e && ch && (*e != 0 || *ch != 0)) points.emplace_back(*ch, *e);
    }
  }
  const bool polyZero = polyOk && std::all_of(poly.begin(), poly.end(), [](double v) { return v == 0; });
  if (polyZero && !points.empty()) {
    p.energy.kind = EnergyScale::Kind::Points;
    p.energy.points = std::move(points);
  } else if (!poly.empty()) {
    p.energy.kind = EnergyScale::Kind::Polynomial;
    p.energy.coefficients = std::move(poly);
  }

  const auto want = static_cast<std::size_t>(*n);
  p.counts.reserve(want);
  for (std::string_view body; nextRecord(body, fault);) {
    if (p.counts.size() == want) continue;  // padding records: only their mark is checked
    const auto index = fmt::number(body.substr(0, 6));
    if (!index || *index != static_cast<double>(p.counts.size()))
      return fmt::failed(fmt::lineTag(recordLine) + "a sor első csatornája " +
                         fmt::shown(fmt::trim(body.substr(0, 6))) + ", várt " +
                         generalFormat(static_cast<double>(p.counts.size())));
    for (std::string_view f : fixedFields(body, 10, 6)) {
      if (p.counts.size() == want) break;
      std::int32_t v = 0;
      if (const std::string why = fmt::count(f, v); !why.empty())
        return fmt::failed(fmt::lineTag(recordLine) + why);
      p.counts.push_back(v);
    }
  }
  if (!fault.empty()) return fmt::failed(fault);
  if (p.counts.size() < want)
    return fmt::failed("a 2. rekord " + generalFormat(static_cast<double>(want)) +
                       " csatornát ígér, de csak " +
                       generalFormat(static_cast<double>(p.counts.size())) + " beütésszám következik");
  p.channelCount = static_cast<std::int32_t>(want);
  o.ok = true;
  return o;
}

}  // namespace spk
