#include "core/fit/calibration.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/fit/minimiser.h"
#include "core/session/session.h"

namespace spk {

namespace {

// A double rounded to a 32-bit float. Values beyond the float range become
// +-infinity explicitly (the plain conversion would be undefined there), so
// callers can test the result with std::isfinite.
float toSingle(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// A channel as a 32-bit float, or kNoChannel when the double is no usable
// number (no real root, division by a zero slope, beyond the float range).
float channelResult(double ch) {
  if (!std::isfinite(ch) || std::fabs(ch) > FLT_MAX) return kNoChannel;
  return static_cast<float>(ch);
}

}  // namespace

float channelOfEnergy(const Calibration& cal, double E) { return channelResult(cal.channelOf(E)); }

bool channelInRange(float ch) {
  return ch != kNoChannel && ch >= 0.0f && ch <= static_cast<float>(kMaxChannel);
}

float sigmaAt(const Calibration& cal, double E) { return cal.sigmaAt(E); }

float det3(double m11, double m12, double m13, double m21, double m22, double m23, double m31,
           double m32, double m33) {
  return toSingle(m11 * m22 * m33 + m12 * m23 * m31 + m13 * m21 * m32 -
                  (m13 * m22 * m31 + m11 * m23 * m32 + m12 * m21 * m33));
}

namespace {

bool allFinite(std::initializer_list<double> v) {
  for (double d : v)
    if (!std::isfinite(d)) return false;
  return true;
}

// The reason says what is wrong only; the caller says that the calibration
// stays, once.
bool refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

bool applyTwoPointRule(Calibration& s, const CalPoint& p1, const CalPoint& p2, std::string* why) {
  if (!allFinite({p1.position, p1.energy, p1.sigma, p2.position, p2.energy, p2.sigma}))
    return refuse(why, "a kalibráló csúcsok adatai hibásak");
  if (p1.position == p2.position)
    return refuse(why, "a kalibráló csúcsok helye azonos");
  if (p1.energy == p2.energy)
    return refuse(why, "a kalibráló energiák azonosak");

  const double aa = (p1.energy - p2.energy) / (p1.position - p2.position);
  const double bb = p1.energy - p1.position * aa;
  // The width parameters are stored as singles; the constant uses the
  // rounded slope, as it is read back later.
  const float slope = toSingle((p1.sigma - p2.sigma) / (p1.energy - p2.energy));
  const float constant = toSingle(p1.sigma - p1.energy * static_cast<double>(slope));
  if (!allFinite({aa, bb, slope, constant}))
    return refuse(why, "a kalibráció eredménye nem véges szám");

  s.aa = aa;
  s.bb = bb;
  s.cc = 0;
  s.widthSlope = slope;
  s.widthConst = constant;
  return true;
}

bool applyThreePointRule(Calibration& s, const CalPoint& p1, const CalPoint& p2, const CalPoint& p3,
                         std::string* why) {
  if (!allFinite({p1.position, p1.energy, p1.sigma, p2.position, p2.energy, p2.sigma, p3.position,
                  p3.energy, p3.sigma}))
    return refuse(why, "a kalibráló csúcsok adatai hibásak");
  if (p1.position == p2.position || p1.position == p3.position || p2.position == p3.position)
    return refuse(why, "a kalibráló csúcsok helye azonos");
  if (p1.energy == p2.energy || p1.energy == p3.energy || p2.energy == p3.energy)
    return refuse(why, "a kalibráló energiák azonosak");

  // Cramer's rule for E_i = cc*p_i^2 + aa*p_i + bb; every determinant is a single.
  const double x1 = p1.position, x2 = p2.position, x3 = p3.position;
  const double e1 = p1.energy, e2 = p2.energy, e3 = p3.energy;
  const float D = det3(x1 * x1, x1, 1, x2 * x2, x2, 1, x3 * x3, x3, 1);
  if (D == 0.0f || !std::isfinite(D))
    return refuse(why, "a kalibráció egyenletrendszere szinguláris");
  const float Dc = det3(e1, x1, 1, e2, x2, 1, e3, x3, 1);
  const float Da = det3(x1 * x1, e1, 1, x2 * x2, e2, 1, x3 * x3, e3, 1);
  const float Db = det3(x1 * x1, x1, e1, x2 * x2, x2, e2, x3 * x3, x3, e3);

  const double aa = static_cast<double>(Da) / D;
  const double bb = static_cast<double>(Db) / D;
  const double cc = static_cast<double>(Dc) / D;
  // The width function runs through the first and the third line.
  const float slope = toSingle((p1.sigma - p3.sigma) / (e1 - e3));
  const float constant = toSingle(p1.sigma - e1 * static_cast<double>(slope));
  if (!allFinite({aa, bb, cc, slope, constant}))
    return refuse(why, "a kalibráció eredménye nem véges szám");

  s.aa = aa;
  s.bb = bb;
  s.cc = cc;
  s.widthSlope = slope;
  s.widthConst = constant;
  return true;
}

std::string lineNotUsableMessage(const std::string& label, const std::string& reason) {
  // The reason says what is wrong; that the calibration stays is said once, here.
  return "a(z) \"" + label + "\" vonal nem használható (" + reason +
         "), a kalibráció nem változott";
}

std::string windowOutsideSpectrum(const Session& s, int lo, int hi) {
  const int last = s.channelCount;
  if (lo >= 1 && hi <= last && lo <= hi) return {};
  return "az ablak (" + std::to_string(lo) + "–" + std::to_string(hi) +
         ". csatorna) nincs a spektrumon belül (1–" + std::to_string(last) + ". csatorna)";
}

std::string fittedLineProblem(const Session& s, int status, double area, double sigma,
                              double centroid) {
  if (!isConverged(status)) {
    const std::string text = stopText(s, status);
    return "az illesztés nem konvergált" + (text.empty() ? std::string() : ": " + text);
  }
  if (!(area > 0)) return "a csúcs területe nem pozitív";
  if (!(sigma > 0)) return "a csúcs szélessége nem pozitív";
  // A broad peak (a scintillator's) may converge a little outside the window
  // that found it; that is still its line, so the centroid is only required
  // to be a number.
  if (!std::isfinite(centroid)) return "az illesztés nem adott helyet";
  return {};
}

}  // namespace spk
