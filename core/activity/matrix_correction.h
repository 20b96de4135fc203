#pragma once
// The efficiency of a sample whose matrix (density, composition) differs from
// the calibration source's in the same container:
//     eps_sample(E) = eps_cal(E) * F(mu_sample(E)) / F(mu_cal(E))
// with F the self-absorption factor over the container's volume towards the
// detector (core/attenuation/self_absorption.h) and mu the matrices' linear
// attenuation coefficients (core/attenuation/attenuation.h). Values in,
// values out.
#include <optional>
#include <string>

#include "core/activity/efficiency_file.h"
#include "core/attenuation/attenuation.h"
#include "core/attenuation/self_absorption.h"

namespace spk {

// The volume a container's numbers describe: pillbox D,H; marinelli D,H,d,h.
SampleVolume sampleVolumeOf(const Geometry& g);

struct MatrixCorrection {
  Geometry calibration, sample;
  SelfAbsorptionKernel kernel;
  bool same = true;  // equal matrices: the factor is 1 at every energy
  // F(mu_sample) / F(mu_cal) at keV; not ok outside the attenuation data.
  Attenuation factor(double keV) const;
};

struct MatrixCorrectionOutcome {
  bool ok = false;
  std::string why;
  MatrixCorrection correction;
};
// Refused: a calibration without a recorded geometry, another container, a
// matrix without density or composition, or one whose elements are unknown.
MatrixCorrectionOutcome matrixCorrection(const Geometry& calibration, const Geometry& sample);

// The calibration matrix's mu (1/cm) and self-absorption factor at each
// point's energy, into the points (left empty without a geometry or outside
// the data's energies).
void recordCalibrationMatrix(EfficiencyFile& f);

}  // namespace spk
