#pragma once
// The energy calibration E(ch) = bb + aa*ch + cc*ch^2 (keV) and the peak-width
// function sigma(E) = widthSlope*E + widthConst (keV), as one value. Every
// conversion between channels and energies goes through it, so the squaring
// order of the quadratic term is written in one place.
#include <cmath>

namespace spk {

struct Calibration {
  double aa = 1, bb = 0, cc = 0;
  // Stored as singles; the arithmetic is done in double.
  float widthSlope = 1.0f, widthConst = 0.0f;

  // Energy of a (fractional) channel. The channel is squared first, then
  // scaled by cc: cc * (ch * ch), never (cc * ch) * ch.
  double energyOf(double ch) const { return bb + aa * ch + cc * (ch * ch); }

  // Channel whose energy is E, the root that tends to the linear answer as
  // cc -> 0 (for aa > 0 the larger root). NaN when no real channel exists:
  // aa = 0, or a negative discriminant, or a NaN energy.
  double channelOf(double E) const {
    if (aa == 0.0) return NAN;
    if (cc == 0.0) return (E - bb) / aa;
    // (sqrt(1 + q) - 1) * aa / (2 cc) with q = 4 (E - bb) cc / aa^2: no
    // cancellation of two large square roots when cc is small.
    const double q = 4 * (E - bb) * cc / aa / aa;
    const double radicand = 1 + q;
    if (!(radicand >= 0)) return NAN;
    return (std::sqrt(radicand) - 1) * ((aa / 2) / cc);
  }

  // keV per channel at channel ch: dE/dch = aa + 2 cc ch.
  double slopeAt(double ch) const { return aa + 2 * cc * ch; }

  // Width in keV of sigma channels at centroid c: E(c + sigma) - E(c),
  // written out so that the large energies do not cancel.
  double widthKeV(double c, double sigma) const { return sigma * (aa + cc * (2 * c + sigma)); }

  // Expected Gaussian sigma (keV) at energy E as a single, never below 0.01;
  // a width function that cannot be evaluated (NaN) gives the floor too.
  float sigmaAt(double E) const;
};

}  // namespace spk
