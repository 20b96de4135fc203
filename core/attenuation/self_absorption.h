#pragma once
// Self-absorption of a sample's own photons on their way to the detector.
// Values in, values out.
//
// The sample is an upright cylinder standing on the plane z = 0 (the
// container's base), with an optional coaxial well from below (a Marinelli
// beaker's). The detector is the crystal as an upright cylinder on the same
// axis (DetectorModel): under a pillbox, its top face below the base; in a
// Marinelli beaker, inside the well. A photon from a volume element counts
// when it enters the crystal through its surface (top, side or bottom), so
// each element is weighted by the solid angle under which it sees the
// crystal, and each direction by exp(-mu L), L the path from the element to
// the crystal that lies in the sample (the well's air and the space below
// the base do not attenuate). The self-absorption factor is
//     F(mu) = sum_v sum_s w(v,s) exp(-mu L(v,s)) / sum_v sum_s w(v,s)
// over volume elements v (r dr dz, by the axis' symmetry) and surface
// elements s of the crystal (dA cos(theta) / d^2 for a ray entering there);
// the crystal's depth of interaction and the container's walls are left out:
// both are the same for the calibration and the sample, and only the ratio of
// the two matrices' F is used.
//
// The sums are composite Gauss-Legendre rules (4 points per panel) over the
// sample's r and z and over the crystal's surface; the paths and weights do
// not depend on mu, so they are computed once per geometry and kept as a
// fine histogram of path lengths (SelfAbsorptionKernel).
#include <vector>

namespace spk {

struct SampleVolume {
  double radius = 0, height = 0;         // cm
  double wellRadius = 0, wellDepth = 0;  // cm; zero without a well
};

struct DetectorModel {
  double radius = 0, length = 0;  // cm
  double top = 0;                 // z of the crystal's top face, cm
};

// The crystal assumed for a container: 6 cm across and 6 cm long (a coaxial
// HPGe of about 30 % relative efficiency), its face 0.5 cm below a pillbox's
// base (end cap and gap); in a Marinelli well, at most 0.8 of the well's
// radius and its face 0.5 cm (at most a quarter of the well) below the
// well's top.
DetectorModel defaultDetector(const SampleVolume& v);

struct SelfAbsorptionKernel {
  std::vector<double> path, weight;  // a histogram of path lengths (cm) and their summed weights
  double totalWeight = 0;
};

// panelCm: the largest panel of the quadrature, cm.
SelfAbsorptionKernel selfAbsorptionKernel(const SampleVolume& v, const DetectorModel& d, double panelCm = 1.0);
// F(mu), mu in 1/cm: 1 for mu = 0, falling as mu grows.
double selfAbsorption(const SelfAbsorptionKernel& k, double mu);

}  // namespace spk
