#pragma once
// One photon line's peak in a spectrum, fitted where the energy calibration
// puts it: a Gaussian on a straight background (the minimiser of core/fit),
// with the counting-statistics uncertainty of its area. Values in, values
// out: the counts, the calibration and the width function are given.
//
// The fit first lets the centroid and the width go free. When that finds no
// peak near the line (no convergence, a centroid more than a FWHM away, a
// width far from the width function's), the area is fitted again with the
// centroid and the width held where the calibration and the width function
// put them: that estimate may be zero or negative, and it is what the
// characteristic limits of an absent line need.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/session/calibration.h"

namespace spk {

// counts[ch] is the count of program channel ch (the first count is channel
// 1, counts[0] is not used); channels = counts.size() - 1.
using ChannelCounts = std::span<const std::int32_t>;

struct LinePeak {
  bool ok = false;       // false: the line cannot be fitted (why says so)
  std::string why;
  double energyKeV = 0;  // the line's nominal energy
  bool found = false;    // the free fit found the peak
  double centroid = 0, centroidUnc = 0;  // channels
  double centroidEnergy = 0;             // keV under the calibration
  double sigma = 0;                      // channels
  double sigmaKeV = 0;
  double area = 0, areaUnc = 0;          // counts
  double continuum = 0;  // the fitted background's counts under the peak's region
  int lo = 0, hi = 0;    // the fitted window
};

// Energies (keV) of other lines the window must keep clear of: each side of
// the window reaches six sigmas, but stops three sigmas short of such a line
// (never closer than three sigmas to the peak itself).
LinePeak fitLinePeak(ChannelCounts counts, const Calibration& cal, double energyKeV,
                     const std::vector<double>& neighbours = {});

// Searches for the line's peak within `rangeKeV` of where the calibration puts
// it (the largest excess over the straight line through the counts six sigmas
// either side) and fits it there. For finding lines under a calibration that
// is a little off.
LinePeak searchLinePeak(ChannelCounts counts, const Calibration& cal, double energyKeV,
                        double rangeKeV);

// The width function sigma(E) = slope*E + const (keV) through the widths of
// strong peaks (area known to 5 % or better), weighted by their width's
// spread; one peak gives a constant width. ok false without any.
struct WidthEstimate {
  bool ok = false;
  std::string why;
  double slope = 0, constant = 0;
  int peaks = 0;  // peaks it rests on
};
WidthEstimate estimateWidth(ChannelCounts counts, const Calibration& cal,
                            const std::vector<double>& energiesKeV);

// An energy calibration E = bb + aa*c + cc*c^2 refitted through found peaks
// (centroid, nominal energy), weighted by the centroids' uncertainties:
// quadratic from three peaks on, linear from two. ok false with fewer.
struct Recalibration {
  bool ok = false;
  std::string why;
  double aa = 0, bb = 0, cc = 0;
  int peaks = 0;
  double worstResidualKeV = 0;
};
Recalibration recalibrate(const std::vector<LinePeak>& found);

}  // namespace spk
