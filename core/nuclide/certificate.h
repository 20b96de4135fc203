#pragma once
// Certificate files: the activities of a calibration source at a reference
// time. UTF-8 text; "#" starts a comment; one line
//     reference YYYY-MM-DDTHH:MM:SS+HH:MM
// then one nuclide a line: its name (as in the nuclide library), its activity
// in Bq at the reference time and the activity's relative standard
// uncertainty in %.
#include <string>
#include <string_view>
#include <vector>

#include "core/nuclide/nuclide_library.h"
#include "core/nuclide/time_point.h"

namespace spk {

struct CertifiedActivity {
  std::string nuclide;      // the library's spelling
  double activity = 0;      // Bq at the reference time
  double relUncPercent = 0; // relative standard uncertainty, %
  std::size_t line = 0;     // 1-based line of the file, for messages
};

struct Certificate {
  Moment reference;  // always with the zone the file wrote
  std::vector<CertifiedActivity> activities;  // in the file's order
  const CertifiedActivity* find(std::string_view nuclide) const;
};

struct CertificateOutcome {
  bool ok = false;
  std::string why;  // "N. sor: ..." naming the faulty line
  Certificate certificate;
};

// Refused whole, naming the line: a nuclide the library does not know, a
// nuclide twice, a bad or non-positive activity, a bad or negative
// uncertainty, a line of another form, a reference time without its zone, a
// second reference line or a nuclide before it; and a text without a
// reference line or without a nuclide.
CertificateOutcome parseCertificate(std::string_view text, const NuclideLibrary& library);
CertificateOutcome readCertificateFile(const std::string& path, const NuclideLibrary& library);

}  // namespace spk
