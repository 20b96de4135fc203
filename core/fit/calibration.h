#pragma once
// The calibration rules and the 32-bit channel of an energy. The formulas
// themselves live in the Calibration value (core/session/calibration.h).
#include <string>

#include "core/session/calibration.h"
#include "core/session/session_fwd.h"

namespace spk {

// Channel whose calibrated energy is E (32-bit). When no real channel exists
// (aa = 0 with cc = 0, or 1 + q < 0) it returns kNoChannel.
constexpr float kNoChannel = -1.0e9f;
float channelOfEnergy(const Calibration& cal, double E);
// True when channelOfEnergy gave a channel inside the spectrum store.
bool channelInRange(float ch);

// Expected Gaussian sigma at energy E, never below 0.01.
float sigmaAt(const Calibration& cal, double E);

float det3(double m11, double m12, double m13, double m21, double m22, double m23, double m31,
           double m32, double m33);

struct CalPoint {
  double position;  // fitted centroid, channels
  double energy;    // nominal energy, keV
  double sigma;     // fitted sigma, channels
};

// The two- and three-point rules. They write aa, bb, cc, widthSlope,
// widthConst and nothing else. When the rule cannot be computed (equal
// positions or energies, a singular system, a non-finite result) they change
// nothing, return false and put the reason in *why.
bool applyTwoPointRule(Calibration& s, const CalPoint& p1, const CalPoint& p2, std::string* why);
bool applyThreePointRule(Calibration& s, const CalPoint& p1, const CalPoint& p2, const CalPoint& p3,
                         std::string* why);

}  // namespace spk
