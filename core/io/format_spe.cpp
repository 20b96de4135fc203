// ORTEC / IAEA "SPE" text: sections that start with a line "$NAME:". Read are
// $DATA: (first and last channel, then the counts), $MEAS_TIM: (live and real
// seconds), $DATE_MEA: (start) and the energy calibration, $MCA_CAL: (the
// number of coefficients, then the coefficients, perhaps followed by a unit)
// or else $ENER_FIT: (offset and slope). Every other section is passed over.
#include <cmath>

#include "core/io/format_text.h"
#include "core/session/spectrum_store.h"
#include "core/text/format.h"

namespace spk {
namespace {

bool isSectionLine(std::string_view line) {
  line = fmt::trim(line);
  return line.size() >= 2 && line.front() == '$' && line.back() == ':';
}

// Numbers at the start of a line, up to `want` of them (a unit may follow).
std::vector<double> leadingNumbers(std::string_view line, std::size_t want) {
  std::vector<double> out;
  for (std::string_view w : fmt::words(line)) {
    if (out.size() == want) break;
    const auto v = fmt::number(w);
    if (!v) break;
    out.push_back(*v);
  }
  return out;
}

}  // namespace

ParseOutcome parseSpe(std::string_view data) {
  const auto ls = fmt::lines(data);
  ParseOutcome o;
  ParsedSpectrum& p = o.spectrum;
  p.format = ParsedSpectrum::Format::Spe;
  bool haveData = false;
  std::vector<double> mcaCal, enerFit;
  double firstChannel = 0;  // the calibration's number of the first count
  std::size_t i = 0;
  // The first line must already be a section: that is what marks the format.
  if (ls.empty() || !isSectionLine(ls[0])) return fmt::failed("nem SPE fájl: az első sor nem $NÉV: szakaszcím");
  while (i < ls.size()) {
    const std::string_view name = fmt::trim(ls[i]);
    const std::size_t head = i++;
    std::size_t end = i;
    while (end < ls.size() && !isSectionLine(ls[end])) ++end;
    if (name == "$DATA:") {
      if (haveData) return fmt::failed(fmt::lineTag(head) + "a $DATA: szakasz kétszer szerepel");
      haveData = true;
      if (i >= end) return fmt::failed(fmt::lineTag(head) + "a $DATA: után hiányzik az első és az utolsó csatorna");
      const auto range = fmt::words(ls[i]);
      const auto first = range.size() == 2 ? fmt::number(range[0]) : std::nullopt;
      const auto last = range.size() == 2 ? fmt::number(range[1]) : std::nullopt;
      if (!first || !last || *first != std::floor(*first) || *last != std::floor(*last))
        return fmt::failed(fmt::lineTag(i) + "a $DATA: tartománya nem két egész szám: " +
                           std::string(fmt::trim(ls[i])));
      const double n = *last - *first + 1;
      if (n < 1) return fmt::failed(fmt::lineTag(i) + "a $DATA: tartománya üres");
      if (n > kMaxChannel) return fmt::failed(fmt::lineTag(i) + fmt::tooManyChannels());
      const auto want = static_cast<std::size_t>(n);
      p.counts.reserve(want);
      for (std::size_t k = i + 1; k < end && p.counts.size() < want; ++k) {
        for (std::string_view w : fmt::words(ls[k])) {
          if (p.counts.size() == want) break;
          std::int32_t v = 0;
          if (const std::string fault = fmt::count(w, v); !fault.empty())
            return fmt::failed(fmt::lineTag(k) + fault);
          p.counts.push_back(v);
        }
      }
      if (p.counts.size() < want)
        return fmt::failed("a $DATA: " + generalFormat(static_cast<double>(want)) +
                           " beütésszámot ígér, de csak " +
                           generalFormat(static_cast<double>(p.counts.size())) + " következik");
      firstChannel = *first;
    } else if (name == "$MEAS_TIM:" && i < end) {
      const auto t = leadingNumbers(ls[i], 2);
      if (t.size() == 2) {
        p.liveTime = t[0];
        p.realTime = t[1];
      }
    } else if (name == "$DATE_MEA:" && i < end) {
      const auto w = fmt::words(ls[i]);
      if (w.size() >= 2) p.startTime = fmt::isoFromUsDate(w[0], w[1]);
    } else if (name == "$MCA_CAL:" && i + 1 < end) {
      const auto n = fmt::number(ls[i]);
      if (n && *n >= 1 && *n <= 10 && *n == std::floor(*n)) {
        mcaCal = leadingNumbers(ls[i + 1], static_cast<std::size_t>(*n));
        if (mcaCal.size() != static_cast<std::size_t>(*n)) mcaCal.clear();
      }
    } else if (name == "$ENER_FIT:" && i < end) {
      enerFit = leadingNumbers(ls[i], 2);
      if (enerFit.size() != 2) enerFit.clear();
    }
    i = end;
  }
  if (!haveData) return fmt::failed("hiányzik a $DATA: szakasz");
  // $MCA_CAL: carries all the digits; $ENER_FIT: is often rounded.
  const std::vector<double>& cal = !mcaCal.empty() ? mcaCal : enerFit;
  if (!cal.empty()) {
    p.energy.kind = EnergyScale::Kind::Polynomial;
    p.energy.coefficients = shiftedPolynomial(cal, firstChannel);
  }
  p.channelCount = static_cast<std::int32_t>(p.counts.size());
  o.ok = true;
  return o;
}

}  // namespace spk
