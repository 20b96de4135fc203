#pragma once
// A peak-to-total point from the spectrum of a single-line point source: the
// net area of its line's peak over the net counts of the whole spectrum.
//
// The whole spectrum is counted from a threshold up (below it sit the
// detector's noise and the source's own X-rays); what the threshold cuts
// off of the Compton continuum is added back as the continuum's mean level
// just above the threshold (thresholdKeV to thresholdKeV + 20 keV) carried
// flat down to zero energy, for lines at least 100 keV above the threshold
// (lower lines put their continuum under the threshold and their own peak
// into that window). A background spectrum, scaled by the live times, is
// taken off both. A source with two lines above the threshold (Co-57's
// 122.1 and 136.5 keV) gives one point: both peaks over the total, at their
// emission-weighted energy.
#include <optional>
#include <string>

#include "core/activity/measured_spectrum.h"
#include "core/efficiency/coincidence.h"
#include "core/nuclide/nuclide_library.h"

namespace spk {

inline constexpr double kDefaultPeakToTotalThresholdKeV = 40;

struct PeakToTotalOutcome {
  bool ok = false;
  std::string why;
  PeakToTotalPoint point;
  // Set when the source's X-rays outnumber the photons of its lines above the
  // threshold: their sums with each other reach above it and spoil the total.
  std::string caveat;
};

// Lines of at least 1 photon per 100 decays above the threshold are the
// source's; each peak is fitted where the calibration puts it, else searched
// for within 2 % (+3 keV) of there, a point source's file calibration being
// often a little off.
PeakToTotalOutcome measurePeakToTotal(const Nuclide& nuclide, const MeasuredSpectrum& source,
                                      const std::optional<MeasuredSpectrum>& background, double thresholdKeV);

}  // namespace spk
