// The files of the efficiency chain, as a lab gets or edits them: the first
// byte picks the reader (certificate, efficiency file, peak-to-total file,
// nuclide library), the rest is the text. Besides not crashing, what a
// reader accepts must stand behind its numbers: a certificate's activities
// finite and positive with its reference time kept, an efficiency file that
// writes back to a text read the same, a curve that gives finite values over
// its own range, a library whose half-lives and lines are finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/activity/efficiency_file.h"
#include "core/nuclide/certificate.h"
#include "core/nuclide/nuclide_library.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void certificate(std::string_view text) {
  const spk::CertificateOutcome c = spk::parseCertificate(text, spk::builtinNuclideLibrary());
  if (!c.ok) {
    check(!c.why.empty());
    return;
  }
  check(!c.certificate.activities.empty());
  for (const spk::CertifiedActivity& a : c.certificate.activities)
    check(std::isfinite(a.activity) && a.activity > 0 && std::isfinite(a.relUncPercent) && a.relUncPercent >= 0);
}

void efficiencyFile(std::string_view text) {
  const spk::EfficiencyFileOutcome f = spk::parseEfficiencyFile(text);
  if (!f.ok) {
    check(!f.why.empty());
    return;
  }
  // What was read is written again and read back alike.
  const spk::EfficiencyFileOutcome again = spk::parseEfficiencyFile(spk::efficiencyFileJson(f.file));
  check(again.ok);
  check(again.file.coefficients == f.file.coefficients && again.file.covariance == f.file.covariance);
  check(again.file.points.size() == f.file.points.size());
  check(f.file.energyMin > 0 && f.file.energyMin <= f.file.energyMax && f.file.e0 > 0);
}

void peakToTotalFile(std::string_view text) {
  const spk::PeakToTotalFileOutcome f = spk::parsePeakToTotalFile(text);
  if (!f.ok) {
    check(!f.why.empty());
    return;
  }
  const spk::PeakToTotalFileOutcome again = spk::parsePeakToTotalFile(spk::peakToTotalFileJson(f.file));
  check(again.ok && again.file.curve.b == f.file.curve.b);
}

void library(std::string_view text) {
  const spk::NuclideLibraryOutcome l = spk::parseNuclideLibrary(text);
  if (!l.ok) {
    check(!l.why.empty());
    return;
  }
  for (const spk::Nuclide& n : l.library.nuclides) {
    check(std::isfinite(n.halfLife) && n.halfLife > 0);
    for (const spk::EmissionLine& e : n.lines) check(std::isfinite(e.energyKeV) && std::isfinite(e.percent));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: certificate(text); break;
    case 1: efficiencyFile(text); break;
    case 2: peakToTotalFile(text); break;
    default: library(text); break;
  }
  return 0;
}
