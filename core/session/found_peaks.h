#pragma once
// The peaks the search ("Csúcskeresés") found on the shown range: what the
// main plot marks, the peak table lists and the fit window draws of a region.
// Plain values in the units of the calibration at the time of the search; the
// search itself lives in core/peaksearch. Part of the main plot's state, so a
// new spectrum or a reset starts without any.
#include <string>
#include <vector>

namespace spk {

// The window name the core marks when the table changed.
inline constexpr const char* kPeakTableWindow = "peakTableWindow";

// One significant peak.
struct FoundPeakEntry {
  double centroid = 0;               // channel
  double energy = 0, energyUnc = 0;  // keV; channels when nothing calibrates
  double area = 0, areaUnc = 0;      // net area, counts
  double fwhm = 0;                   // keV (channels)
  double significance = 0;           // area over its decision threshold y*
  std::string nuclide;               // empty when none is identified
  int region = 0;                    // index into FoundPeaks::regions
  int component = 0;                 // its Gaussian in the region
};

// One Gaussian of a region's fit, significant or not: the fit is the sum of all.
struct FoundComponent {
  double centroid = 0, area = 0, sigma = 0;  // channel, counts, channels
};

// A region fitted as one multiplet on a straight background b0 + b1 (x - xm).
struct FoundRegion {
  int lo = 0, hi = 0;  // channels, inclusive
  double b0 = 0, b1 = 0, xm = 0;
  double redChi2 = 0;
  int iterations = 0;
  std::vector<FoundComponent> components;
};

struct FoundPeaks {
  bool calibrated = false;            // energies in keV, nuclides identified
  int lo = 0, hi = 0;                 // the channels searched
  std::vector<FoundPeakEntry> peaks;  // by centroid
  std::vector<FoundRegion> regions;
  // The peak table window: shown, and the column its rows are sorted by.
  bool tableVisible = false;
  int sortColumn = 0;
  bool sortAscending = true;
  bool empty() const { return peaks.empty(); }
};

}  // namespace spk
