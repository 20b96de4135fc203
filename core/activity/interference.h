#pragma once
// Splitting a peak that two nuclides share.
//
// A line of nuclide A whose library entry names nuclide B (`near=B`), with a
// line of B within a FWHM of it under the detector's width, is one peak in
// the spectrum. Its area is split, not given to either nuclide whole:
//   1. B's activity during the counting is estimated from other lines
//      (the rule of interfererRuleFor): B's own lines that no other nuclide
//      shares, inside the efficiency curve's range, whose peak the free fit
//      found with a net rate above k_alpha times its uncertainty, combined as
//      the correlated mean of the activity chain. Two nuclides
//      need a stand-in, because their own lines cannot carry it:
//        Ra-226 has no other line: its short-lived daughters Pb-214 and
//          Bi-214, assumed in secular equilibrium with it (radon kept in the
//          sample);
//        U-235's other lines (143.8, 163.4, 205.3 keV) are weak: U-238 through
//          Pa-234m's 1001 keV line, times the natural U-235/U-238 activity
//          ratio (a uranium of natural isotopic composition, Pa-234m in
//          equilibrium with U-238).
//   2. B's counts in the shared peak are C = A_B · ε(E_B) · P_B · t · R, with
//      A_B the estimate (counts per second over ε·P, so no decay correction
//      enters: the estimate and the shared peak are counted together) and R
//      the stand-in's ratio (1 for B itself).
//   3. A's area is the peak's area minus C. The peak's area is the line
//      fit's, or, when the lines lie more than half a FWHM apart (1459.1 and
//      1460.8 keV), the sum of a fit of one Gaussian per line
//      (sharedPeakArea): one Gaussian over such a doublet loses area. The variance of C holds the
//      counting of the lines it comes from, their emission probabilities,
//      B's emission probability at the shared line, the ratio's uncertainty,
//      and the efficiency curve's covariance between E_B and those lines (C
//      depends on the curve only through ε(E_B)/ε(E_k), so much of the
//      curve's uncertainty cancels). That variance joins the line's counting
//      variance: its correlation with A's other lines through the curve is
//      not carried (it vanishes for K-40 and Ra-226, which have one line).
// When B cannot be estimated (none of the lines the rule needs is detected),
// the shared line is not used for A, and its reason says why: an estimate
// from absent lines is noise amplified by the ratio of emission probabilities,
// and a shared peak is never given whole to one nuclide.
#include <string>
#include <vector>

#include "core/activity/activity.h"
#include "core/activity/nuclide_lines.h"

namespace spk {

// Natural uranium: U-235 activity per U-238 activity. From the isotopic
// abundances 0.7204 % and 99.2742 % (IUPAC, Meija et al., Pure Appl. Chem.
// 88 (2016) 293) and the half-lives 7.038e8 a (DDEP) and 4.468e9 a (DDEP):
// 0.007204 / 0.992742 · 4.468e9 / 7.038e8 = 0.0461. Its relative uncertainty
// (0.5 %) covers the natural spread of the abundance and the half-lives.
inline constexpr double kNaturalU235PerU238 = 0.0461;
inline constexpr double kNaturalU235PerU238RelUnc = 0.005;

struct InterfererRule {
  std::string nuclide;             // B
  std::vector<std::string> from;   // the nuclides whose clean lines estimate it
  double ratio = 1, ratioRelUnc = 0;
  std::string basis;               // how, in the words of a line's reason
};

// The rule that estimates nuclide B.
InterfererRule interfererRuleFor(const std::string& nuclide);

// B's counts in a shared peak, from the rule's lines.
struct InterfererCounts {
  bool ok = false;
  std::string why;     // why B cannot be estimated
  std::string basis;   // the rule's words and the lines it rests on
  double counts = 0, countsVar = 0;
  // B's clean lines are in range and none is detected: counts is 0 and
  // countsVar what B could hide; the caller decides whether that is small.
  bool absent = false;
};

// B's line `bLine` (energy, emission per decay) in the sample of `in`;
// `neighbours` as for fitLinePeak.
InterfererCounts interfererCounts(const InterfererRule& rule, const PeakLine& bLine, const ActivityRunInput& in,
                                  const std::vector<double>& neighbours);

// The area of a shared peak whose lines lie more than half a FWHM apart, so
// that the peak is no single Gaussian: one Gaussian per line at its energy
// with the width function's width (one width scale, one straight background,
// multiplet_fit.h), the areas summed with their covariance. The region
// reaches six sigmas beyond the outer lines and stops three sigmas short of
// `neighbours` (as fitLinePeak's window). Nothing when the fit fails.
struct SharedPeakArea {
  bool ok = false;
  double area = 0, areaUnc = 0;
};
SharedPeakArea sharedPeakArea(const MeasuredSpectrum& s, const std::vector<double>& lineEnergies,
                              const std::vector<double>& neighbours);

}  // namespace spk
