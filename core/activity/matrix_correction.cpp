#include "core/activity/matrix_correction.h"

#include <cmath>

namespace spk {

namespace {

// A matrix that can be computed: positive density, known elements.
std::string matrixFault(const Geometry& g, const char* whose) {
  if (!g.density || !(*g.density > 0)) return std::string(whose) + " sűrűsége nincs megadva vagy nem pozitív";
  if (g.composition.empty()) return std::string(whose) + " összetétele nincs megadva";
  const Attenuation a = linearAttenuation(g.composition, *g.density, 100);
  if (!a.ok) return std::string(whose) + " mátrixa: " + a.why;
  return {};
}

}  // namespace

SampleVolume sampleVolumeOf(const Geometry& g) {
  SampleVolume v;
  if (g.dimensions.size() >= 2) {
    v.radius = g.dimensions[0] / 2;
    v.height = g.dimensions[1];
  }
  if (g.container == "marinelli" && g.dimensions.size() == 4) {
    v.wellRadius = g.dimensions[2] / 2;
    v.wellDepth = g.dimensions[3];
  }
  return v;
}

Attenuation MatrixCorrection::factor(double keV) const {
  if (same) return {true, 1, {}};
  const Attenuation ms = linearAttenuation(sample.composition, sample.density.value_or(0), keV);
  if (!ms.ok) return ms;
  const Attenuation mc = linearAttenuation(calibration.composition, calibration.density.value_or(0), keV);
  if (!mc.ok) return mc;
  const double fs = selfAbsorption(kernel, ms.value), fc = selfAbsorption(kernel, mc.value);
  if (!(fs > 0) || !(fc > 0)) return {false, 0, "az önabszorpciós tényező nem pozitív"};
  return {true, fs / fc, {}};
}

MatrixCorrectionOutcome matrixCorrection(const Geometry& calibration, const Geometry& sample) {
  MatrixCorrectionOutcome out;
  if (calibration.container.empty()) {
    out.why = "a hatásfokfájlban nincs geometria (tartály, sűrűség, összetétel), így a minta mátrixára nem "
              "vihető át";
    return out;
  }
  if (calibration.container != sample.container || calibration.dimensions != sample.dimensions) {
    out.why = "a minta tartálya eltér a hatásfokfájlétól; a hatásfokgörbe csak ugyanabban a tartályban vihető át "
              "más mátrixra";
    return out;
  }
  for (const auto& [g, whose] : {std::pair{&calibration, "a hatásfokfájl"}, std::pair{&sample, "a minta"}})
    if (std::string why = matrixFault(*g, whose); !why.empty()) {
      out.why = why;
      return out;
    }
  MatrixCorrection& c = out.correction;
  c.calibration = calibration;
  c.sample = sample;
  c.same = calibration == sample;
  if (!c.same) c.kernel = selfAbsorptionKernel(sampleVolumeOf(sample), defaultDetector(sampleVolumeOf(sample)));
  out.ok = true;
  return out;
}

void recordCalibrationMatrix(EfficiencyFile& f) {
  const Geometry& g = f.geometry;
  if (g.container.empty() || !g.density || g.composition.empty()) return;
  const SampleVolume v = sampleVolumeOf(g);
  const SelfAbsorptionKernel k = selfAbsorptionKernel(v, defaultDetector(v));
  for (EfficiencyFilePoint& p : f.points) {
    const Attenuation mu = linearAttenuation(g.composition, *g.density, p.energy);
    if (!mu.ok) continue;
    p.attenuation = mu.value;
    p.selfAbsorption = selfAbsorption(k, mu.value);
  }
}

}  // namespace spk
