// ORTEC / IAEA "SPE" text: sections that start with a line "$NAME:". Read are
// $DATA: (first and last channel, then the counts), $MEAS_TIM: (live and real
// seconds), $DATE_MEA: (start) and the energy calibration, $MCA_CAL: (the
// number of coefficients, then the coefficients, perhaps followed by a unit)
// or else $ENER_FIT: (offset and slope). Every other section is passed over.
// A $MCA_CAL: that cannot be read is said in a note, and counts past the
// $DATA: range refuse the file: the range and the counts disagree.
#include <cmath>
#include <optional>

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

// The number of coefficients of $MCA_CAL:, a whole number from 1 to 10;
// some writers put a "%" before it ("%2").
std::optional<std::size_t> coefficientCount(std::string_view line) {
  line = fmt::trim(line);
  if (!line.empty() && line.front() == '%') line.remove_prefix(1);
  const auto n = fmt::number(line);
  if (!n || *n < 1 || *n > 10 || *n != std::floor(*n)) return std::nullopt;
  return static_cast<std::size_t>(*n);
}

}  // namespace

ParseOutcome parseSpe(std::string_view data) {
  ParseOutcome o;
  ParsedSpectrum& p = o.spectrum;
  p.format = ParsedSpectrum::Format::Spe;
  // Walked line by line off the buffer, one section at a time.
  std::string_view rest = data;
  std::string_view line = rest.empty() ? std::string_view() : fmt::takeLine(rest);
  std::size_t i = 0;  // index of `line`
  // The first line must already be a section: that is what marks the format.
  if (!isSectionLine(line)) return fmt::failed("nem SPE fájl: az első sor nem $NÉV: szakaszcím");

  bool haveData = false;
  std::vector<double> mcaCal, enerFit;
  std::string mcaCalFault;  // why a $MCA_CAL: present was not usable
  double firstChannel = 0;  // the calibration's number of the first count
  std::string detectorDesc, detectorNumber;
  while (true) {
    const std::string_view name = fmt::trim(line);
    const std::size_t head = i;
    const bool isData = name == "$DATA:";
    if (isData && haveData) return fmt::failed(fmt::lineTag(head) + "a $DATA: szakasz kétszer szerepel");
    haveData = haveData || isData;
    std::size_t want = 0;  // counts the $DATA: range promises
    bool haveRange = false;
    std::size_t body = 0;  // lines of the section read so far
    std::string_view calCountLine;
    bool next = false;
    while (!rest.empty()) {
      line = fmt::takeLine(rest);
      ++i;
      if (isSectionLine(line)) {
        next = true;
        break;
      }
      const std::size_t j = body++;
      if (isData && j == 0) {
        const auto range = fmt::words(line);
        const auto first = range.size() == 2 ? fmt::number(range[0]) : std::nullopt;
        const auto last = range.size() == 2 ? fmt::number(range[1]) : std::nullopt;
        if (!first || !last || *first != std::floor(*first) || *last != std::floor(*last))
          return fmt::failed(fmt::lineTag(i) + "a $DATA: tartománya nem két egész szám: " +
                             fmt::shown(fmt::trim(line)));
        const double n = *last - *first + 1;
        if (n < 1) return fmt::failed(fmt::lineTag(i) + "a $DATA: tartománya üres");
        if (n > kMaxChannel) return fmt::failed(fmt::lineTag(i) + fmt::tooManyChannels());
        want = static_cast<std::size_t>(n);
        p.counts.reserve(want);
        firstChannel = *first;
        haveRange = true;
      } else if (isData) {
        for (std::string_view w : fmt::words(line)) {
          // A count past the range would be lost: the range and the counts disagree.
          if (p.counts.size() == want)
            return fmt::failed(fmt::lineTag(i) + "a $DATA: " + generalFormat(static_cast<double>(want)) +
                               " beütésszámot ígér, de több következik: " + fmt::shown(w));
          std::int32_t v = 0;
          if (const std::string fault = fmt::count(w, v); !fault.empty())
            return fmt::failed(fmt::lineTag(i) + fault);
          p.counts.push_back(v);
        }
      } else if (name == "$MEAS_TIM:" && j == 0) {
        const auto t = leadingNumbers(line, 2);
        if (t.size() == 2) {
          if (t[0] < 0 || t[1] < 0)
            return fmt::failed(fmt::lineTag(i) + "negatív mérési idő: " + fmt::shown(fmt::trim(line)));
          p.liveTime = t[0];
          p.realTime = t[1];
        }
      } else if (name == "$SPEC_REM:") {
        // The detector's description, else its number in the MCA's list.
        const std::string_view rem = fmt::trim(line);
        if (rem.rfind("DETDESC#", 0) == 0) {
          detectorDesc = std::string(fmt::trim(rem.substr(8)));
        } else if (rem.rfind("DET#", 0) == 0) {
          const std::string_view n = fmt::trim(rem.substr(4));
          if (!n.empty()) detectorNumber = "DET#" + std::string(n);
        }
      } else if (name == "$DATE_MEA:" && j == 0) {
        const auto w = fmt::words(line);
        if (w.size() >= 2) p.startTime = fmt::isoFromUsDate(w[0], w[1]);
      } else if (name == "$MCA_CAL:" && j == 0) {
        calCountLine = line;
      } else if (name == "$MCA_CAL:" && j == 1) {
        const auto n = coefficientCount(calCountLine);
        if (!n) {
          mcaCalFault = fmt::lineTag(i - 1) + "az együtthatók száma nem 1 és 10 közötti egész: " +
                        fmt::shown(fmt::trim(calCountLine));
        } else {
          mcaCal = leadingNumbers(line, *n);
          if (mcaCal.size() != *n) {
            mcaCal.clear();
            mcaCalFault = fmt::lineTag(i) + generalFormat(static_cast<double>(*n)) +
                          " együttható helyett: " + fmt::shown(fmt::trim(line));
          }
        }
      } else if (name == "$ENER_FIT:" && j == 0) {
        enerFit = leadingNumbers(line, 2);
        if (enerFit.size() != 2) enerFit.clear();
      }
    }
    if (isData) {
      if (!haveRange)
        return fmt::failed(fmt::lineTag(head) + "a $DATA: után hiányzik az első és az utolsó csatorna");
      if (p.counts.size() < want)
        return fmt::failed("a $DATA: " + generalFormat(static_cast<double>(want)) +
                           " beütésszámot ígér, de csak " +
                           generalFormat(static_cast<double>(p.counts.size())) + " következik");
    }
    if (name == "$MCA_CAL:" && body < 2 && mcaCalFault.empty())
      mcaCalFault = fmt::lineTag(head) + "a szakasz csonka";
    if (!next) break;
  }
  if (!haveData) return fmt::failed("hiányzik a $DATA: szakasz");
  // $MCA_CAL: carries all the digits; $ENER_FIT: is often rounded.
  const std::vector<double>& cal = !mcaCal.empty() ? mcaCal : enerFit;
  if (!mcaCalFault.empty())
    p.notes.push_back("a $MCA_CAL: energiakalibráció nem olvasható (" + mcaCalFault +
                      (cal.empty() ? "), a program nem vette át"
                                   : "), helyette az $ENER_FIT: kalibrációja került át"));
  if (!cal.empty()) {
    p.energy.kind = EnergyScale::Kind::Polynomial;
    p.energy.coefficients = shiftedPolynomial(cal, firstChannel);
  }
  p.detector = !detectorDesc.empty() ? detectorDesc : detectorNumber;
  p.channelCount = static_cast<std::int32_t>(p.counts.size());
  o.ok = true;
  return o;
}

}  // namespace spk
