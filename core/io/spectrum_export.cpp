#include "core/io/spectrum_export.h"

#include <charconv>
#include <pugixml.hpp>
#include <sstream>

namespace spk {
namespace {

// The shortest text that reads back to the same double; no exponent when
// `plain` (an ISO 8601 duration has no room for one).
std::string exact(double v, bool plain = false) {
  char buf[400];
  const auto r = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                       : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The file's numbering starts at 0 with the first count, program channel 1:
// E(x) = bb + aa (x + 1) + cc (x + 1)^2.
void fileCoefficients(const FileCalibration& c, double out[3]) {
  out[0] = c.bb + c.aa + c.cc;
  out[1] = c.aa + 2 * c.cc;
  out[2] = c.cc;
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

}  // namespace

std::string spmText(const SpectrumForExport& s) {
  std::string out = std::to_string(s.counts.size()) + "\r\n";
  for (std::int32_t c : s.counts) out += std::to_string(c) + "\r\n";
  return out;
}

std::string n42Text(const SpectrumForExport& s) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("RadInstrumentData");
  root.append_attribute("xmlns") = "http://physics.nist.gov/N42/2011/N42";
  root.append_child("RadInstrumentDataCreatorName").text() = "Spektrum";
  pugi::xml_node instrument = root.append_child("RadInstrumentInformation");
  instrument.append_attribute("id") = "RadInstrumentInformation-1";
  // The instrument is not known from a spectrum; the schema asks for these.
  instrument.append_child("RadInstrumentManufacturerName").text() = "unknown";
  instrument.append_child("RadInstrumentModelName").text() = "unknown";
  instrument.append_child("RadInstrumentClassCode").text() = "Other";
  pugi::xml_node detector = root.append_child("RadDetectorInformation");
  detector.append_attribute("id") = "RadDetectorInformation-1";
  detector.append_child("RadDetectorCategoryCode").text() = "Gamma";
  detector.append_child("RadDetectorKindCode").text() = "Other";
  if (s.calibration) {
    double c[3];
    fileCoefficients(*s.calibration, c);
    pugi::xml_node cal = root.append_child("EnergyCalibration");
    cal.append_attribute("id") = "EnergyCalibration-1";
    cal.append_child("CoefficientValues").text() =
        (exact(c[0]) + " " + exact(c[1]) + " " + exact(c[2])).c_str();
  }
  pugi::xml_node m = root.append_child("RadMeasurement");
  m.append_attribute("id") = "RadMeasurement-1";
  m.append_child("MeasurementClassCode").text() = "Foreground";
  if (!s.startTime.empty()) m.append_child("StartDateTime").text() = s.startTime.c_str();
  if (s.realTime) m.append_child("RealTimeDuration").text() = ("PT" + exact(*s.realTime, true) + "S").c_str();
  pugi::xml_node sp = m.append_child("Spectrum");
  sp.append_attribute("id") = "RadMeasurement-1-Spectrum-1";
  sp.append_attribute("radDetectorInformationReference") = "RadDetectorInformation-1";
  if (s.calibration) sp.append_attribute("energyCalibrationReference") = "EnergyCalibration-1";
  if (s.liveTime) sp.append_child("LiveTimeDuration").text() = ("PT" + exact(*s.liveTime, true) + "S").c_str();
  std::string data;
  data.reserve(s.counts.size() * 6);
  for (std::size_t k = 0; k < s.counts.size(); ++k) {
    if (k) data += ' ';
    data += std::to_string(s.counts[k]);
  }
  pugi::xml_node cd = sp.append_child("ChannelData");
  cd.append_attribute("compressionCode") = "None";
  cd.text() = data.c_str();
  StringWriter w;
  doc.save(w, "  ", pugi::format_default, pugi::encoding_utf8);
  return w.text;
}

std::string csvText(const SpectrumForExport& s) {
  std::string out = s.calibration ? "Energy (keV), Counts\r\n" : "Channel, Counts\r\n";
  for (std::size_t k = 0; k < s.counts.size(); ++k) {
    if (s.calibration) {
      const double ch = static_cast<double>(k + 1);
      out += exact(s.calibration->energyOf(ch));
    } else {
      out += std::to_string(k);
    }
    out += ", " + std::to_string(s.counts[k]) + "\r\n";
  }
  return out;
}

}  // namespace spk
