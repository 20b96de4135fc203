// CSV: one column of counts, or two columns (channel or energy, and the
// count), separated by a comma, a semicolon or a tab, with or without a header
// row. A header names the columns ("Energy"/"keV", "Channel", "Counts"), in
// either order; without one the count is the second column. A first cell that
// starts like a number makes the row data, never a header. Without a header
// naming it, a scale column written in whole numbers is a channel column (it
// must rise by one) and one written with decimals an energy column. An energy
// column is the file's calibration.
#include <cctype>
#include <cmath>

#include "core/io/format_text.h"
#include "core/session/spectrum_store.h"
#include "core/text/format.h"

namespace spk {
namespace {

std::vector<std::string_view> cells(std::string_view line, char sep) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (true) {
    const std::size_t e = line.find(sep, p);
    out.push_back(fmt::trim(line.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p)));
    if (e == std::string_view::npos) break;
    p = e + 1;
  }
  // "1,2," has a trailing empty cell, not a third column.
  while (out.size() > 1 && out.back().empty()) out.pop_back();
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return fmt::trim(s.substr(1, s.size() - 2));
  return s;
}

// A header cell is words; a cell that starts as a number does ("1e400" is a
// number too large, not the name of a column).
bool beginsLikeANumber(std::string_view s) {
  if (s.empty()) return false;
  const char c = s.front();
  return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool isWholeNumberText(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
bool namesEnergy(const std::string& h) { return has(h, "energ") || has(h, "kev"); }
bool namesChannel(const std::string& h) { return has(h, "chan") || has(h, "csatorna"); }
bool namesCounts(const std::string& h) { return has(h, "count") || has(h, "beütés"); }

}  // namespace

ParseOutcome parseCsv(std::string_view data) {
  // Line by line straight off the buffer: a file of blank lines must not
  // cost a list of them.
  std::string_view rest = data;
  std::size_t i = 0;  // index of the line just taken
  std::string_view firstLine;
  for (; !rest.empty(); ++i) {
    firstLine = fmt::takeLine(rest);
    if (!fmt::trim(firstLine).empty()) break;
  }
  if (fmt::trim(firstLine).empty()) return fmt::failed("a CSV fájl üres");
  const char sep = firstLine.find('\t') != std::string_view::npos   ? '\t'
                   : firstLine.find(';') != std::string_view::npos ? ';'
                                                                    : ',';
  const auto head = cells(firstLine, sep);
  if (head.size() > 2)
    return fmt::failed(fmt::lineTag(i) + "kettőnél több oszlop (" +
                       generalFormat(static_cast<double>(head.size())) + ")");
  const std::size_t columns = head.size();
  std::size_t xColumn = 0, countColumn = columns - 1;
  enum class First { None, Channel, Energy, Unknown } first = columns == 2 ? First::Unknown : First::None;
  const bool header = !beginsLikeANumber(unquote(head[0]));
  if (header) {
    // A header row names the columns; either order of the two is read.
    const std::string h0 = lower(unquote(head[0]));
    const std::string h1 = columns == 2 ? lower(unquote(head[1])) : std::string();
    if (columns == 1 && (namesEnergy(h0) || namesChannel(h0)))
      return fmt::failed(fmt::lineTag(i) + "az egyetlen oszlop fejléce nem beütésszámot jelöl: " +
                         fmt::shown(unquote(head[0])));
    if (columns == 2) {
      const bool h0Scale = namesEnergy(h0) || namesChannel(h0);
      const bool h1Scale = namesEnergy(h1) || namesChannel(h1);
      if (h0Scale && h1Scale)
        return fmt::failed(fmt::lineTag(i) + "egyik oszlop fejléce sem beütésszámot jelöl: " +
                           fmt::shown(firstLine));
      if (h1Scale || (namesCounts(h0) && !namesCounts(h1))) {
        xColumn = 1;
        countColumn = 0;
      }
      const std::string& hx = xColumn == 0 ? h0 : h1;
      first = namesEnergy(hx) ? First::Energy : namesChannel(hx) ? First::Channel : First::Unknown;
    }
  } else {
    rest = data.substr(static_cast<std::size_t>(firstLine.data() - data.data()));
    --i;
  }

  ParseOutcome o;
  ParsedSpectrum& p = o.spectrum;
  p.format = ParsedSpectrum::Format::Csv;
  std::vector<double> x;
  bool wholeNumbers = true;  // every first cell written as a whole number
  while (!rest.empty()) {
    ++i;
    const std::string_view line = fmt::takeLine(rest);
    if (fmt::trim(line).empty()) continue;
    const auto row = cells(line, sep);
    if (row.size() != columns)
      return fmt::failed(fmt::lineTag(i) + generalFormat(static_cast<double>(row.size())) +
                         " oszlop a várt " + generalFormat(static_cast<double>(columns)) + " helyett");
    if (p.counts.size() >= static_cast<std::size_t>(kMaxChannel))
      return fmt::failed(fmt::lineTag(i) + fmt::tooManyChannels());
    if (columns == 2) {
      const std::string_view cell = unquote(row[xColumn]);
      const auto v = fmt::number(cell);
      if (!v) return fmt::failed(fmt::lineTag(i) + "nem szám: " + fmt::shown(cell));
      wholeNumbers = wholeNumbers && isWholeNumberText(cell);
      x.push_back(*v);
    }
    std::int32_t c = 0;
    if (const std::string fault = fmt::count(unquote(row[countColumn]), c); !fault.empty())
      return fmt::failed(fmt::lineTag(i) + fault);
    p.counts.push_back(c);
  }
  if (p.counts.empty()) return fmt::failed("a CSV fájlban nincs adat");

  // Channel numbers are written as whole numbers; energies need a decimal
  // point. A column of whole numbers with a gap is a channel list with a
  // row missing, not an energy scale: guessing one would invent a calibration.
  if (first == First::Unknown) first = wholeNumbers ? First::Channel : First::Energy;
  if (first == First::Channel) {
    for (std::size_t k = 1; k < x.size(); ++k)
      if (x[k] != x[k - 1] + 1)
        return fmt::failed("a csatornaszámok nem egymást követők: " + generalFormat(x[k - 1]) +
                           " után " + generalFormat(x[k]));
  } else if (first == First::Energy) {
    p.energy.kind = EnergyScale::Kind::Column;
    for (std::size_t k = 0; k < x.size(); ++k) p.energy.points.emplace_back(static_cast<double>(k), x[k]);
  }
  p.channelCount = static_cast<std::int32_t>(p.counts.size());
  o.ok = true;
  return o;
}

}  // namespace spk
