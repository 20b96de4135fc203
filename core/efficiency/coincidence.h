#pragma once
// True-coincidence summing: how much a line's full-energy peak loses (and
// gains) because the other photons of the same decay reach the detector
// within its resolving time. Values in, values out.
//
// The method is that of Debertin and Schötzig (NIM 158 (1979) 471) carried
// through a level scheme by recursion over the levels, as Semkow et al.
// (NIM A 290 (1990) 437) write it, without angular correlation (W = 1, which
// volume sources come close to):
//   - a transition g (E_g, conversion coefficient alpha_g, K X-rays kx_g per
//     transition) leaves a trace in the detector with probability
//         d_g = eps_t(E_g) / (1 + alpha_g) + kx_g eps_t(E_K);
//   - a level i's feeding leaves one with probability
//         kx_i eps_t(E_K) + 2 beta+_i eps_t(511 keV)
//     (the two annihilation photons fly apart, so at most one is counted);
//   - F(i), the probability that level i is reached with nothing of the decay
//     seen so far: the direct feeding times one minus that, plus, over the
//     transitions h into i, F(from h) b_h (1 - d_h), b the branching of a
//     level's transitions by intensity gamma (1 + alpha);
//   - N(j), the probability that level j decays to the ground leaving
//     nothing: sum over its transitions b_h (1 - d_h) N(to h), N(ground) = 1;
//   - S(i, j), the probability that i reaches j with every photon on the way
//     absorbed whole: sum over transitions h out of i of b_h eps_p(E_h) /
//     (1 + alpha_h) S(to h, j), S(j, j) = 1; its one-step term is the line
//     itself, the rest is summing-in of cascades parallel to it.
// The line g from i to j is counted F(i) S(i, j) N(j) times per decay; without
// summing it would be P(i) b_g eps_p(E_g) / (1 + alpha_g), P(i) the level's
// population. The ratio is the correction factor C: the apparent efficiency
// of the line is C times the true one (C < 1 where summing-out prevails).
//
// Volume sources: eps_p and eps_t are taken as the source's own (volume-
// averaged) efficiencies, the "effective point" approximation. The loss
// really averages the product eps_p(E) eps_t(E') over the source, which the
// product of the averages underestimates where both vary together (a
// Marinelli's lower part near the end cap is seen better at all energies):
// the summing correction comes out a few per cent of its size too small.
#include <functional>
#include <string>
#include <vector>

#include "core/efficiency/efficiency.h"
#include "core/nuclide/nuclide_library.h"

namespace spk {

inline constexpr double kAnnihilationKeV = 510.999;

// The detector's efficiencies as functions of energy (keV): full-energy peak
// and total (any interaction).
struct SummingEfficiencies {
  std::function<double(double)> peak, total;
};

struct CoincidenceFactor {
  bool ok = false;        // false: no factor (why says so); factor stays 1
  std::string why;
  double factor = 1;      // apparent / true efficiency of the line
  double factorUnc = 0;   // standard uncertainty
};

// The relative share of 1 - C taken as C's standard uncertainty: the
// peak-to-total curve, the effective-point approximation and the left-out
// weak branches together.
inline constexpr double kCoincidenceRelUnc = 0.10;

// The factor of the nuclide's line at energyKeV (within 1 keV of a
// transition of its scheme). A nuclide without a scheme, or a line its scheme
// does not hold, gets no factor and a reason.
CoincidenceFactor coincidenceFactor(const Nuclide& nuclide, double energyKeV, const SummingEfficiencies& eff);

// Why a nuclide without a scheme gets no correction.
inline constexpr const char* kNoSchemeReason =
    "koincidencia-összegződés: a nuklidkönyvtárban nincs bomlási sémája, nincs korrigálva";

// Sum peaks a nuclide's decay makes in a close geometry: two gamma rays in
// cascade (the sum of their energies, where no transition of that energy
// exists), and a gamma ray with an annihilation photon of a beta+ feeding.
// strength: photons of the pair per 100 decays (the product of the two
// emissions' shares), to rank them; only pairs of at least minStrength.
struct SumPeak {
  double energyKeV = 0;
  double strength = 0;
  std::string parts;  // "604.7+795.9"
};
std::vector<SumPeak> sumPeaksOf(const Nuclide& nuclide, double minStrength);

// The peak-to-total ratio of a detector against energy, through points
// measured with single-line sources: ln(P/T) = sum_k b_k (ln(E/E0))^k, k up
// to 2 (1 with fewer than four points), least squares weighted by the
// points' uncertainties; beyond the points' energies it continues along the
// straight line in ln-ln of its slope at the end, and it never exceeds 1.
struct PeakToTotalPoint {
  std::string nuclide;
  double energyKeV = 0;
  double ratio = 0, ratioUnc = 0;
  double peakCounts = 0, totalCounts = 0;  // net counts of the peak and of the whole spectrum above the threshold
};

struct PeakToTotalCurve {
  bool ok = false;
  std::string why;
  double e0 = 1;
  std::vector<double> b;
  double energyMin = 0, energyMax = 0;
  std::vector<PeakToTotalPoint> points;
  double at(double energyKeV) const;
};

PeakToTotalCurve fitPeakToTotal(const std::vector<PeakToTotalPoint>& points);

// An efficiency curve used beyond the range it holds in: inside, the curve;
// outside, the straight line in ln-ln of its slope at the nearer end. Summing
// needs the total efficiency of photons (K X-rays, high-energy gammas) the
// calibration points do not reach.
double extendedEfficiency(const EfficiencyCurve& curve, double energyMin, double energyMax, double energyKeV);

// The efficiencies summing needs from an efficiency curve and a peak-to-total
// curve: eps_t = eps_p / (P/T).
SummingEfficiencies summingEfficiencies(const EfficiencyCurve& curve, double energyMin, double energyMax,
                                        const PeakToTotalCurve& pt);

}  // namespace spk
