#pragma once
// The peak search: finds the peaks of a spectrum (or of a range of it),
// groups the ones that overlap into regions, fits each region as a multiplet
// (multiplet_fit.h) and keeps a peak when its fitted area lies above the
// decision threshold of ISO 11929 that the job report uses for a line's net
// area (core/analysis/limits.h), taken here in counts.
//
// How:
//  1. The width function is the one given, or estimated from the spectrum's
//     strong isolated singlets (estimateWidth).
//  2. Every channel is correlated with a zero-sum kernel, a Gaussian of the
//     width there minus its mean: a straight continuum gives zero, a peak a
//     positive response. Its significance is the response over its Poisson
//     standard deviation; the local maxima above kCandidateSignificance are
//     the candidates.
//  3. Candidates closer than kRegionSigmas sigmas share a region, which
//     reaches kMarginSigmas sigmas beyond its outer peaks for the continuum.
//  4. Each region is fitted; a peak whose area does not exceed its decision
//     threshold leaves the region (the weakest first) and the rest is fitted
//     again. Where the fit leaves a significant bump in the residuals, a
//     peak is added there and kept if it passes the same test.
//
// The decision threshold of a peak's area: the counts subtracted from the
// peak's gross counts over the net-area region of the job's fits
// (Int(c - 3 sigma) - 2 .. Int(c + 3 sigma) + 2) are the continuum and the
// other peaks' tails, n_c; with u^2(n_c) = n_c as in the report,
//   y* = k(1 - alpha) sqrt(2 n_c).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/peaksearch/multiplet_fit.h"

namespace spk {

inline constexpr double kCandidateSignificance = 3.0;
inline constexpr double kRegionSigmas = 6.0;
inline constexpr double kMarginSigmas = 4.0;

struct WidthEstimate {
  bool ok = false;
  std::string why;       // the message when not ok
  WidthFunction width;   // Form::Quadrature
  int singlets = 0;      // peaks the estimate rests on
};

// sigma^2 = a + b ch from the strong isolated singlets of counts[i] (channel
// firstChannel + i), fitted robustly (a peak far off the line, such as the
// Doppler-broadened annihilation line, is left out). A straight line that
// would give no positive width inside the spectrum falls back to a constant.
WidthEstimate estimateWidth(std::span<const std::int32_t> counts, int firstChannel);

struct PeakSearchOptions {
  int lo = 0, hi = 0;   // channels searched, inclusive; both 0: the whole spectrum
  double alpha = 0.05;  // probability of the error of the first kind, (0, 0.5]
  std::optional<WidthFunction> width;  // none: estimated
};

struct FoundPeak {
  double centroid = 0, centroidUnc = 0;  // channels; NaN uncertainties when not converged
  double area = 0, areaUnc = 0;          // counts
  double sigma = 0, sigmaUnc = 0;        // channels
  double continuum = 0;                  // n_c, counts
  double decisionThreshold = 0;          // y*, counts
  bool significant = false;              // converged and area > y*
  int region = 0;                        // index into PeakSearchResult::regions
};

struct PeakSearchResult {
  bool ok = false;
  std::string why;  // the message when not ok
  WidthFunction width;
  bool widthEstimated = false;
  std::vector<FoundPeak> peaks;            // by centroid
  std::vector<MultipletResult> regions;
};

PeakSearchResult searchPeaks(std::span<const std::int32_t> counts, int firstChannel,
                             const PeakSearchOptions& options);

// Messages of the search.
inline constexpr const char* kSearchEmpty = "üres a spektrum, nincs miben csúcsot keresni";
inline constexpr const char* kSearchNegative = "negatív beütésszám a spektrumban";
inline constexpr const char* kSearchRange = "a keresési tartomány kívül esik a spektrumon";
inline constexpr const char* kSearchBadWidth =
    "a szélességfüggvény nem ad pozitív csúcsszélességet a tartományban";
inline constexpr const char* kSearchNoWidth =
    "nincs elég erős, különálló csúcs a csúcsszélesség becsléséhez";
inline constexpr const char* kSearchCalibration = "az energiakalibráció nem növekvő a spektrumon";
inline constexpr const char* kSearchNoPeak = "nem található szignifikáns csúcs";
inline constexpr const char* kSearchAlpha = "az elsőfajú hiba valószínűsége 0 és 0,5 közé essen";

}  // namespace spk
