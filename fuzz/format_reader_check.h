#pragma once
// What every reader of another detector's format must hold on any bytes: a
// parse ends with the counts or a reason, never past the data; what it gives
// must be a spectrum the store can hold, and its calibration goes through the
// check that decides whether to offer it. Two checks look at the counts from
// outside the reader, so a reader that silently drops or shifts counts fails:
// - the format's own target counts the count tokens of the input by a rule of
//   its own (a plain scan, no parsing of the reader's kind) and the reader
//   must have taken exactly that many;
// - the spectrum goes round through the converter's CSV, N42 and count-list
//   writers and back through their readers, and must come back the same.
// A broken promise aborts, which the fuzzer reports with the input.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/file_calibration.h"
#include "core/io/format_text.h"
#include "core/io/spectrum_export.h"
#include "core/session/spectrum_store.h"

namespace fuzzcheck {

// Lines split at CR, LF or CRLF (empty pieces between CR and LF do not matter
// to the counts below, which skip blank lines).
inline std::vector<std::string_view> rawLines(std::string_view d) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (p <= d.size()) {
    const std::size_t e = d.find_first_of("\r\n", p);
    out.push_back(d.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
    if (e == std::string_view::npos) break;
    p = e + 1;
  }
  return out;
}

inline bool blankOrTab(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blankOrTab(s.front())) s.remove_prefix(1);
  while (!s.empty() && blankOrTab(s.back())) s.remove_suffix(1);
  return s;
}

// Words separated by blanks and tabs (and, for XML text, any white space).
inline std::size_t wordCount(std::string_view s, bool anySpace = false) {
  std::size_t n = 0;
  bool in = false;
  for (char c : s) {
    const bool space = blankOrTab(c) || (anySpace && std::isspace(static_cast<unsigned char>(c)));
    if (!space && !in) ++n;
    in = !space;
  }
  return n;
}

// An independent count of the counts a file holds; nullopt when the input is
// not one the rule can tell about.
using TokenCount = std::optional<std::size_t> (*)(std::string_view);

inline void roundTrip(const spk::ParsedSpectrum& p, const std::optional<spk::FileCalibration>& cal) {
  spk::SpectrumForExport e;
  e.counts = p.counts;
  e.calibration = cal;
  const spk::ParseOutcome csv = spk::parseCsv(spk::csvText(e));
  if (!csv.ok || csv.spectrum.counts != p.counts) std::abort();
  const spk::ParseOutcome n42 = spk::parseN42(spk::n42Text(e));
  if (!n42.ok || n42.spectrum.counts != p.counts) std::abort();
  const spk::ParseOutcome spm = spk::parseSpectrum(spk::spmText(e), "spm");
  if (!spm.ok || spm.spectrum.counts != p.counts) std::abort();
}

}  // namespace fuzzcheck

inline int checkFormatReader(spk::ParseOutcome (*parse)(std::string_view), const std::uint8_t* data,
                             std::size_t size, fuzzcheck::TokenCount tokens = nullptr) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const spk::ParseOutcome o = parse(bytes);
  if (!o.ok) {
    if (o.why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const auto& p = o.spectrum;
  if (p.channelCount < 1 || p.channelCount > spk::kMaxChannel ||
      p.counts.size() != static_cast<std::size_t>(p.channelCount))
    std::abort();
  for (std::int32_t c : p.counts)
    if (c < 0) std::abort();  // no detector counts below zero
  if (p.liveTime && *p.liveTime < 0) std::abort();
  if (p.realTime && *p.realTime < 0) std::abort();
  if (tokens) {
    if (const auto n = tokens(bytes); n && *n != p.counts.size()) std::abort();
  }
  std::string why;
  const auto cal = spk::offeredCalibration(p.energy, p.channelCount, why);
  fuzzcheck::roundTrip(p, cal);
  return 0;
}
