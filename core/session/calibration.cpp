#include "core/session/calibration.h"

#include <cfloat>

namespace spk {

float Calibration::sigmaAt(double E) const {
  const double w = static_cast<double>(widthSlope) * E + static_cast<double>(widthConst);
  if (std::isnan(w)) return 0.01f;
  const float wf = w > FLT_MAX ? FLT_MAX : static_cast<float>(w < -FLT_MAX ? -FLT_MAX : w);
  // The comparison is made in double: 0.01 > (double)wf.
  if (0.01 > static_cast<double>(wf)) return 0.01f;
  return wf;
}

}  // namespace spk
