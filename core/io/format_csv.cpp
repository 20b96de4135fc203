// CSV: one column of counts, or two columns (channel or energy, then the
// count), separated by a comma, a semicolon or a tab, with or without a header
// row. A header naming energy ("Energy", "keV") marks an energy column; without
// a header, a first column of whole numbers rising by one is a channel column
// and any other first column an energy column. An energy column is the file's
// calibration.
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

}  // namespace

ParseOutcome parseCsv(std::string_view data) {
  const auto ls = fmt::lines(data);
  std::size_t i = 0;
  while (i < ls.size() && fmt::trim(ls[i]).empty()) ++i;
  if (i == ls.size()) return fmt::failed("a CSV fájl üres");
  const std::string_view firstLine = ls[i];
  const char sep = firstLine.find('\t') != std::string_view::npos   ? '\t'
                   : firstLine.find(';') != std::string_view::npos ? ';'
                                                                    : ',';
  const auto head = cells(firstLine, sep);
  if (head.size() > 2)
    return fmt::failed(fmt::lineTag(i) + "kettőnél több oszlop (" +
                       generalFormat(static_cast<double>(head.size())) + ")");
  const std::size_t columns = head.size();
  enum class First { None, Channel, Energy, Unknown } first = columns == 2 ? First::Unknown : First::None;
  if (!fmt::number(unquote(head[0]))) {
    // A header row names the columns.
    const std::string h = lower(unquote(head[0]));
    if (columns == 2)
      first = (h.find("energ") != std::string::npos || h.find("kev") != std::string::npos)
                  ? First::Energy
                  : First::Channel;
    ++i;
  }

  ParseOutcome o;
  ParsedSpectrum& p = o.spectrum;
  p.format = ParsedSpectrum::Format::Csv;
  std::vector<double> x;
  for (; i < ls.size(); ++i) {
    if (fmt::trim(ls[i]).empty()) continue;
    const auto row = cells(ls[i], sep);
    if (row.size() != columns)
      return fmt::failed(fmt::lineTag(i) + generalFormat(static_cast<double>(row.size())) +
                         " oszlop a várt " + generalFormat(static_cast<double>(columns)) + " helyett");
    if (p.counts.size() >= static_cast<std::size_t>(kMaxChannel))
      return fmt::failed(fmt::lineTag(i) + fmt::tooManyChannels());
    if (columns == 2) {
      const auto v = fmt::number(unquote(row[0]));
      if (!v) return fmt::failed(fmt::lineTag(i) + "nem szám: " + std::string(row[0]));
      x.push_back(*v);
    }
    std::int32_t c = 0;
    if (const std::string fault = fmt::count(unquote(row.back()), c); !fault.empty())
      return fmt::failed(fmt::lineTag(i) + fault);
    p.counts.push_back(c);
  }
  if (p.counts.empty()) return fmt::failed("a CSV fájlban nincs adat");

  if (first == First::Unknown) {
    bool channels = true;
    for (std::size_t k = 0; k < x.size() && channels; ++k)
      channels = x[k] == std::floor(x[k]) && (k == 0 || x[k] == x[k - 1] + 1);
    first = channels ? First::Channel : First::Energy;
  }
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
