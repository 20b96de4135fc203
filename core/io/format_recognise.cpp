// Which reader a file goes to when it is not an Amptek file: its first bytes
// first (CHN's -1, SPE's "$", N42's "<", IEC's "A004"), then its extension
// (".csv" always; ".spe", ".chn", ".n42", ".iec" so that a damaged file of
// such a name is told what is wrong with it rather than read as a count list).
#include <cctype>
#include <filesystem>

#include "core/io/format_text.h"

namespace spk {
namespace {

std::string extensionOf(std::string_view fileName) {
  std::string ext = std::filesystem::path(std::string(fileName)).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

std::optional<ParseOutcome> parseOtherFormat(std::string_view data, std::string_view fileName) {
  if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF &&
      static_cast<unsigned char>(data[1]) == 0xFF)
    return parseChn(data);
  std::string_view text = data;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  if (text.starts_with("$")) return parseSpe(text);
  if (text.starts_with("<")) return parseN42(data);
  if (text.starts_with("A004")) return parseIec61455(data);
  const std::string ext = extensionOf(fileName);
  if (ext == ".csv") return parseCsv(data);
  if (ext == ".spe") return parseSpe(data);
  if (ext == ".chn") return parseChn(data);
  if (ext == ".n42") return parseN42(data);
  if (ext == ".iec") return parseIec61455(data);
  return std::nullopt;
}

const char* formatName(ParsedSpectrum::Format f) {
  switch (f) {
    case ParsedSpectrum::Format::Amptek: return "amptek";
    case ParsedSpectrum::Format::Spm: return "spm";
    case ParsedSpectrum::Format::Xds: return "xds";
    case ParsedSpectrum::Format::Spe: return "spe";
    case ParsedSpectrum::Format::Chn: return "chn";
    case ParsedSpectrum::Format::N42: return "n42";
    case ParsedSpectrum::Format::Iec61455: return "iec61455";
    case ParsedSpectrum::Format::Csv: return "csv";
  }
  return "";
}

}  // namespace spk
