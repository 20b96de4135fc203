#pragma once
// Writing a spectrum in one of the formats the program reads: a count list
// ("spm"), ANSI N42.42-2011 XML (through pugixml) and CSV. Each writer makes
// the whole text; the caller puts it in place in one step.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/session/file_info.h"

namespace spk {

struct SpectrumForExport {
  std::vector<std::int32_t> counts;               // counts[0] is program channel 1
  std::optional<FileCalibration> calibration;     // program channels
  std::optional<double> liveTime, realTime;       // seconds
  std::string startTime;                          // ISO 8601, empty when unknown
};

// "N" and the N counts, one a line (CRLF). Times and calibration have no place
// in a count list.
std::string spmText(const SpectrumForExport& s);
// N42.42-2011: one gamma spectrum, its live and real time, its start and its
// energy calibration as coefficients over the file's channel numbering (0 at
// the first count). Numbers are written in their shortest exact form.
std::string n42Text(const SpectrumForExport& s);
// "Channel, Counts" rows from channel 0; with a calibration "Energy (keV),
// Counts" rows, each energy exact to the last digit, so reading the file gives
// back the calibration. Times have no place in a CSV.
std::string csvText(const SpectrumForExport& s);

}  // namespace spk
