// ORTEC "CHN" binary, little-endian throughout. A 32-byte header (the mark
// -1, MCA and segment numbers, start seconds as two ASCII digits, real and
// live time in 20 ms ticks, the start date "DDMMMYY" and a century character,
// the start time "HHMM", the first channel and the number of channels), then
// one unsigned 32-bit count per channel, then perhaps a trailer marked -101 or -102
// whose float32 energy coefficients follow a 16-bit spare field. Every field
// is taken byte by byte with its length checked first.
#include <cctype>
#include <cstring>

#include "core/io/format_text.h"
#include "core/session/spectrum_store.h"
#include "core/text/format.h"

namespace spk {
namespace {

constexpr std::size_t kHeaderBytes = 32;

std::uint16_t u16(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                    (static_cast<unsigned char>(d[at + 1]) << 8));
}
std::int16_t i16(std::string_view d, std::size_t at) { return static_cast<std::int16_t>(u16(d, at)); }
std::uint32_t u32(std::string_view d, std::size_t at) {
  return static_cast<std::uint32_t>(u16(d, at)) | (static_cast<std::uint32_t>(u16(d, at + 2)) << 16);
}
float f32(std::string_view d, std::size_t at) {
  const std::uint32_t bits = u32(d, at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

int digits(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "11Oct131" + "1030" + "10" -> 2013-10-11T10:30:10; empty when not a date.
std::string startTime(std::string_view date, std::string_view hhmm, std::string_view ss) {
  static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    bool same = true;
    for (int k = 0; k < 3; ++k)
      same = same && std::toupper(static_cast<unsigned char>(date[2 + k])) == kMonths[m][k];
    if (same) month = m + 1;
  }
  const int day = digits(date.substr(0, 2)), yy = digits(date.substr(5, 2));
  const int hour = digits(hhmm.substr(0, 2)), minute = digits(hhmm.substr(2, 2)), sec = digits(ss);
  if (month == 0 || day < 0 || yy < 0 || hour < 0 || minute < 0 || sec < 0) return {};
  const int year = (date[7] == '1' ? 2000 : 1900) + yy;
  return fmt::isoDateTime(year, month, day, hour, minute, sec);
}

}  // namespace

ParseOutcome parseChn(std::string_view d) {
  if (d.size() < kHeaderBytes)
    return fmt::failed("a CHN fejléc csonka: " + generalFormat(static_cast<double>(d.size())) +
                       " bájt a 32 helyett");
  if (i16(d, 0) != -1) return fmt::failed("nem CHN fájl: az első két bájt nem -1");
  const std::uint16_t firstChannel = u16(d, 28);
  const std::uint16_t n = u16(d, 30);
  if (n == 0) return fmt::failed("a CHN fejlécben nulla a csatornák száma");
  if (n > kMaxChannel) return fmt::failed(fmt::tooManyChannels());
  const std::size_t countBytes = static_cast<std::size_t>(n) * 4;
  if (d.size() - kHeaderBytes < countBytes)
    return fmt::failed("a beütésszámok csonkák: " + generalFormat(static_cast<double>(n)) +
                       " csatornából csak " +
                       generalFormat(static_cast<double>((d.size() - kHeaderBytes) / 4)) +
                       " teljes");
  ParseOutcome o;
  ParsedSpectrum& p = o.spectrum;
  p.format = ParsedSpectrum::Format::Chn;
  p.counts.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Counts are unsigned; the store holds them up to 2^31 - 1.
    const std::uint32_t c = u32(d, kHeaderBytes + 4 * k);
    if (c > 2147483647u)
      return fmt::failed(generalFormat(static_cast<double>(k + 1)) +
                         ". csatorna: a beütésszám túl nagy: " + generalFormat(static_cast<double>(c)));
    p.counts[k] = static_cast<std::int32_t>(c);
  }
  p.channelCount = n;
  // Ticks of 20 ms; divided, not multiplied by 0.02, so whole seconds stay exact.
  p.realTime = u32(d, 8) / 50.0;
  p.liveTime = u32(d, 12) / 50.0;
  p.startTime = startTime(d.substr(16, 8), d.substr(24, 4), d.substr(6, 2));

  // Nothing after the counts: a file without a calibration. Something that
  // is not a whole trailer is said, so a cut file does not pass for one
  // that never had a calibration.
  const std::size_t t = kHeaderBytes + countBytes;
  const std::size_t trailer = d.size() - t;
  if (trailer > 0 && trailer < 16) {
    p.notes.push_back("a CHN fájl zárórésze csonka (" + generalFormat(static_cast<double>(trailer)) +
                      " bájt), az energiakalibrációja nem olvasható");
  } else if (trailer >= 16) {
    const std::int16_t mark = i16(d, t);
    if (mark == -101 || mark == -102) {
      p.energy.kind = EnergyScale::Kind::Polynomial;
      std::vector<double> c = {f32(d, t + 4), f32(d, t + 8)};
      // Only the newer trailer keeps a quadratic term.
      if (mark == -102) c.push_back(f32(d, t + 12));
      p.energy.coefficients = shiftedPolynomial(c, firstChannel);
    } else {
      p.notes.push_back("a CHN fájl zárórésze ismeretlen (jele " + generalFormat(mark) +
                        " a -101 vagy -102 helyett), az energiakalibrációja nem olvasható");
    }
  }
  o.ok = true;
  return o;
}

}  // namespace spk
