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

// The checks a line passes before a calibration from known lines uses it,
// shared by the direct commands and the fit inspection window's last "O.K.".

// 'a(z) "LABEL" vonal nem használható (REASON), a kalibráció nem változott'.
std::string lineNotUsableMessage(const std::string& label, const std::string& reason);

// Why a line's search window lo..hi cannot hold a line of the spectrum shown
// (it is not wholly inside channels 1..channelCount); empty when it can. A
// window past the last channel holds only empty channels, and a fit there
// makes a calibration of nothing.
std::string windowOutsideSpectrum(const Session& s, int lo, int hi);

// Why a fitted line cannot be used for a calibration; empty when it can. The
// fit must have converged (status 2 or 4), with a positive area and width and
// a centroid that is a number.
std::string fittedLineProblem(const Session& s, int status, double area, double sigma,
                              double centroid);

}  // namespace spk
