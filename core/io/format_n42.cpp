// ANSI N42.42 XML, read through pugixml. Two editions:
// - 2011 ("RadInstrumentData"): RadMeasurement elements holding the start
//   (StartDateTime), the real time (RealTimeDuration) and Spectrum elements
//   with their live time (LiveTimeDuration) and ChannelData; a spectrum names
//   its detector (radDetectorInformationReference) and its calibration
//   (energyCalibrationReference, an EnergyCalibration with CoefficientValues).
// - 2006 ("N42InstrumentData"): Measurement elements holding Spectrum
//   elements with StartTime, RealTime, LiveTime, a Calibration of Type
//   "Energy" (Equation/Coefficients) and ChannelData.
// The first gamma spectrum of the first measurement that has one is read;
// when the file holds more, a note says which one was taken. Names are
// compared without their namespace prefix.
#include <cmath>
#include <map>
#include <pugixml.hpp>

#include "core/io/format_text.h"
#include "core/session/spectrum_store.h"
#include "core/text/format.h"

namespace spk {
namespace {

std::string_view localName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c) == name) return c;
  return {};
}

std::vector<pugi::xml_node> children(const pugi::xml_node& parent, std::string_view name) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c) == name) out.push_back(c);
  return out;
}

// Every element of that name below parent, in document order, not looking
// inside one found. Walked with the tree's own links rather than by
// recursion: a file nested a hundred thousand levels deep must not use up
// the stack.
void descendants(const pugi::xml_node& parent, std::string_view name,
                 std::vector<pugi::xml_node>& out) {
  pugi::xml_node c = parent.first_child();
  while (c) {
    if (c.type() == pugi::node_element) {
      if (localName(c) == name) {
        out.push_back(c);
      } else if (c.first_child()) {
        c = c.first_child();
        continue;
      }
    }
    while (c != parent && !c.next_sibling()) c = c.parent();
    if (c == parent) break;
    c = c.next_sibling();
  }
}

// All the text of an element: a comment or a CDATA section splits it into
// pieces, and the value is all of them together, as XML defines it.
std::string text(const pugi::xml_node& n) {
  std::string out;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<double> numbers(std::string_view s, bool& ok) {
  std::vector<double> out;
  ok = true;
  std::size_t p = 0;
  while (p < s.size()) {
    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
    std::size_t e = p;
    while (e < s.size() && !std::isspace(static_cast<unsigned char>(s[e]))) ++e;
    if (e > p) {
      const auto v = fmt::number(s.substr(p, e - p));
      if (!v) {
        ok = false;
        return out;
      }
      out.push_back(*v);
    }
    p = e;
  }
  return out;
}

// The counts of a ChannelData element: plain, or with "CountedZeroes" where
// every 0 is followed by the number of zero channels it stands for.
std::string channelData(const pugi::xml_node& cd, std::string_view compression,
                        std::vector<std::int32_t>& out) {
  for (pugi::xml_node c = cd.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element)
      return "a ChannelData elemben más elem is áll: " + fmt::shown(c.name());
  const std::string body = text(cd);
  const bool zeroes = lower(fmt::trim(compression)) == "countedzeroes";
  if (!zeroes && !fmt::trim(compression).empty() && lower(fmt::trim(compression)) != "none")
    return "ismeretlen tömörítés a ChannelData elemben: " + std::string(compression);
  std::size_t p = 0;
  const auto next = [&](std::string_view& tok) {
    while (p < body.size() && std::isspace(static_cast<unsigned char>(body[p]))) ++p;
    std::size_t e = p;
    while (e < body.size() && !std::isspace(static_cast<unsigned char>(body[e]))) ++e;
    tok = std::string_view(body).substr(p, e - p);
    p = e;
    return !tok.empty();
  };
  std::string_view tok;
  while (next(tok)) {
    const auto v = fmt::number(tok);
    if (!v) return "a ChannelData beütésszáma nem szám: " + fmt::shown(tok);
    if (zeroes && *v == 0) {
      std::string_view runText;
      if (!next(runText))
        return "a CountedZeroes tömörítésben az utolsó 0 után hiányzik a nullák száma";
      const auto run = fmt::number(runText);
      if (!run || *run < 0 || *run != std::floor(*run))
        return "a CountedZeroes tömörítésben a nullák száma nem egész szám: " + std::string(runText);
      if (*run > kMaxChannel - static_cast<double>(out.size()))
        return "a CountedZeroes tömörítés nullái túlfutnak a spektrum végén: " + fmt::tooManyChannels();
      out.insert(out.end(), static_cast<std::size_t>(*run), 0);
      continue;
    }
    if (out.size() >= static_cast<std::size_t>(kMaxChannel)) return fmt::tooManyChannels();
    std::int32_t c = 0;
    if (std::string fault = fmt::countFromValue(*v, tok, c); !fault.empty()) return fault;
    out.push_back(c);
  }
  if (out.empty()) return "a ChannelData üres";
  return {};
}

bool isNeutron(std::string_view s) { return lower(s).find("neutron") != std::string::npos; }

struct Chosen {
  pugi::xml_node spectrum, measurement;
  int candidates = 0;
  // The first gamma spectrum offered is read; the others are only counted.
  void offer(const pugi::xml_node& s, const pugi::xml_node& m) {
    if (++candidates == 1) {
      spectrum = s;
      measurement = m;
    }
  }
};

std::string describe(const pugi::xml_node& spectrum) {
  const char* id = spectrum.attribute("id").as_string(spectrum.attribute("ID").as_string(""));
  return *id ? std::string(" (") + id + ")" : std::string();
}

void noteChoice(ParsedSpectrum& p, const Chosen& c) {
  if (c.candidates > 1)
    p.notes.push_back("a fájl " + generalFormat(c.candidates) +
                      " gamma-spektrumából az első mérés első gamma-spektruma került beolvasásra" +
                      describe(c.spectrum));
}

// The polynomial of an energy calibration element, when there is one; a list
// that is not all numbers is kept as NaN so the offer check refuses it.
void takeCoefficients(const pugi::xml_node& coeff, ParsedSpectrum& p) {
  if (!coeff) return;
  bool ok = true;
  p.energy.kind = EnergyScale::Kind::Polynomial;
  p.energy.coefficients = numbers(text(coeff), ok);
  if (!ok) p.energy.coefficients = {NAN};
}

// The counts of the chosen spectrum; both editions keep them in ChannelData
// and differ only in the name of the compression attribute. ok stays false
// until the rest of the spectrum is read.
ParseOutcome countsOf(const Chosen& chosen, const char* compressionAttribute) {
  if (!chosen.spectrum) return fmt::failed("az N42 fájlban nincs gamma-spektrum (Spectrum elem)");
  ParseOutcome o;
  ParsedSpectrum& p = o.spectrum;
  p.format = ParsedSpectrum::Format::N42;
  const pugi::xml_node cd = child(chosen.spectrum, "ChannelData");
  if (!cd) return fmt::failed("hiányzik a ChannelData elem" + describe(chosen.spectrum));
  if (std::string fault = channelData(cd, cd.attribute(compressionAttribute).as_string(), p.counts);
      !fault.empty())
    return fmt::failed(fault);
  p.channelCount = static_cast<std::int32_t>(p.counts.size());
  o.ok = true;
  return o;
}

// The instrument as the file names it: its model and identifier, the words
// "unknown" and empty fields left out.
std::string instrumentName(const pugi::xml_node& root) {
  const pugi::xml_node info = child(root, "RadInstrumentInformation");
  std::string name;
  for (const char* field : {"RadInstrumentManufacturerName", "RadInstrumentModelName", "RadInstrumentIdentifier"}) {
    const std::string whole = text(child(info, field));
    const std::string_view v = fmt::trim(whole);
    if (v.empty() || lower(v) == "unknown") continue;
    name += (name.empty() ? "" : " ") + std::string(v);
  }
  return name;
}

ParseOutcome read2011(const pugi::xml_node& root) {
  std::map<std::string, std::string> category;   // detector id -> category code
  for (const auto& d : children(root, "RadDetectorInformation"))
    category[d.attribute("id").as_string()] = std::string(text(child(d, "RadDetectorCategoryCode")));
  std::map<std::string, pugi::xml_node> calibrations;
  const auto cals = children(root, "EnergyCalibration");
  for (const auto& c : cals) calibrations[c.attribute("id").as_string()] = c;

  Chosen chosen;
  for (const auto& m : children(root, "RadMeasurement"))
    for (const auto& s : children(m, "Spectrum")) {
      const auto it = category.find(s.attribute("radDetectorInformationReference").as_string());
      if (it != category.end() && !it->second.empty() && lower(fmt::trim(it->second)) != "gamma")
        continue;
      chosen.offer(s, m);
    }
  ParseOutcome o = countsOf(chosen, "compressionCode");
  if (!o.ok) return o;
  ParsedSpectrum& p = o.spectrum;
  p.liveTime = fmt::isoDuration(text(child(chosen.spectrum, "LiveTimeDuration")));
  p.realTime = fmt::isoDuration(text(child(chosen.measurement, "RealTimeDuration")));
  p.startTime = std::string(fmt::trim(text(child(chosen.measurement, "StartDateTime"))));
  p.detector = instrumentName(root);

  pugi::xml_node cal;
  const auto ref = calibrations.find(chosen.spectrum.attribute("energyCalibrationReference").as_string());
  if (ref != calibrations.end())
    cal = ref->second;
  else if (cals.size() == 1)
    cal = cals[0];
  takeCoefficients(child(cal, "CoefficientValues"), p);
  noteChoice(p, chosen);
  o.ok = true;
  return o;
}

pugi::xml_node energyCalibration2006(const pugi::xml_node& spectrum, const pugi::xml_node& measurement) {
  const auto isEnergy = [](const pugi::xml_node& c) {
    const std::string type = lower(c.attribute("Type").as_string("Energy"));
    return type == "energy";
  };
  for (const auto& c : children(spectrum, "Calibration"))
    if (isEnergy(c)) return c;
  std::vector<pugi::xml_node> all;
  descendants(measurement, "Calibration", all);
  const std::string ids = std::string(" ") + spectrum.attribute("CalibrationIDs").as_string() + " ";
  for (const auto& c : all)
    if (isEnergy(c) && ids.find(std::string(" ") + c.attribute("ID").as_string("\x01") + " ") !=
                           std::string::npos)
      return c;
  for (const auto& c : all)
    if (isEnergy(c)) return c;
  return {};
}

ParseOutcome read2006(const pugi::xml_node& root) {
  std::vector<pugi::xml_node> measurements = children(root, "Measurement");
  Chosen chosen;
  for (const auto& m : measurements) {
    std::vector<pugi::xml_node> spectra;
    descendants(m, "Spectrum", spectra);
    for (const auto& s : spectra) {
      if (isNeutron(s.attribute("Detector").as_string()) || isNeutron(text(child(s, "DetectorType"))))
        continue;
      chosen.offer(s, m);
    }
  }
  ParseOutcome o = countsOf(chosen, "Compression");
  if (!o.ok) return o;
  ParsedSpectrum& p = o.spectrum;
  // The times stand in the spectrum, or once for the whole measurement.
  const auto timeOf = [&](std::string_view name) {
    pugi::xml_node n = child(chosen.spectrum, name);
    return n ? n : child(chosen.measurement, name);
  };
  p.liveTime = fmt::isoDuration(text(timeOf("LiveTime")));
  p.realTime = fmt::isoDuration(text(timeOf("RealTime")));
  p.startTime = std::string(fmt::trim(text(timeOf("StartTime"))));

  const pugi::xml_node cal = energyCalibration2006(chosen.spectrum, chosen.measurement);
  takeCoefficients(child(child(cal, "Equation"), "Coefficients"), p);
  noteChoice(p, chosen);
  o.ok = true;
  return o;
}

}  // namespace

ParseOutcome parseN42(std::string_view data) {
  pugi::xml_document doc;
  // Entities are not expanded beyond the built-in ones; nothing is fetched.
  // Blank text is kept: between a comment and a CDATA section it parts two counts.
  const pugi::xml_parse_result r =
      doc.load_buffer(data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                      pugi::encoding_auto);
  if (!r)
    return fmt::failed(std::string("hibás XML: ") + r.description() + " (" +
                       generalFormat(static_cast<double>(r.offset)) + ". bájt)");
  const pugi::xml_node root = doc.document_element();
  const std::string_view name = localName(root);
  if (name == "RadInstrumentData") return read2011(root);
  if (name == "N42InstrumentData") return read2006(root);
  return fmt::failed("nem N42 fájl: a gyökérelem " + std::string(root.name()));
}

}  // namespace spk
