#include "core/attenuation/self_absorption.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace spk {

namespace {

struct Node {
  double x, w;
};

// Gauss-Legendre, 4 points on [-1, 1].
constexpr std::array<double, 4> kGlX = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                                        0.8611363115940526};
constexpr std::array<double, 4> kGlW = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                                        0.3478548451374538};

// Nodes on [a, b], split at the given breaks inside it and into panels no
// longer than panel.
std::vector<Node> nodes(double a, double b, double panel, std::vector<double> breaks = {}) {
  std::vector<Node> out;
  if (!(b > a)) return out;
  breaks.push_back(a);
  breaks.push_back(b);
  std::sort(breaks.begin(), breaks.end());
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
    const double lo = std::max(a, breaks[i]), hi = std::min(b, breaks[i + 1]);
    if (!(hi > lo)) continue;
    const int n = std::max(1, static_cast<int>(std::ceil((hi - lo) / panel - 1e-9)));
    const double h = (hi - lo) / n;
    for (int p = 0; p < n; ++p) {
      const double mid = lo + (p + 0.5) * h;
      for (std::size_t k = 0; k < kGlX.size(); ++k) out.push_back({mid + 0.5 * h * kGlX[k], 0.5 * h * kGlW[k]});
    }
  }
  return out;
}

struct Vec {
  double x, y, z;
};

// The part [lo, hi] of t in [0, 1] where p + t d lies in the cylinder of
// radius a between z0 and z1; lo >= hi when none.
std::pair<double, double> inside(const Vec& p, const Vec& d, double a, double z0, double z1) {
  double lo = 0, hi = 1;
  if (std::fabs(d.z) < 1e-12) {
    if (p.z < z0 || p.z > z1) return {0, 0};
  } else {
    double t0 = (z0 - p.z) / d.z, t1 = (z1 - p.z) / d.z;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
  }
  const double qa = d.x * d.x + d.y * d.y;
  const double qb = 2 * (p.x * d.x + p.y * d.y);
  const double qc = p.x * p.x + p.y * p.y - a * a;
  if (qa < 1e-24) {
    if (qc > 0) return {0, 0};
  } else {
    const double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return {0, 0};
    const double s = std::sqrt(disc);
    lo = std::max(lo, (-qb - s) / (2 * qa));
    hi = std::min(hi, (-qb + s) / (2 * qa));
  }
  return {lo, hi};
}

double overlap(std::pair<double, double> a, std::pair<double, double> b) {
  return std::max(0.0, std::min(a.second, b.second) - std::max(a.first, b.first));
}

struct SurfacePoint {
  Vec at, normal;
  double area;
};

}  // namespace

DetectorModel defaultDetector(const SampleVolume& v) {
  DetectorModel d;
  d.length = 6;
  if (v.wellRadius > 0 && v.wellDepth > 0) {
    d.radius = std::min(3.0, 0.8 * v.wellRadius);
    d.top = v.wellDepth - std::min(0.5, 0.25 * v.wellDepth);
  } else {
    d.radius = 3;
    d.top = -0.5;
  }
  return d;
}

SelfAbsorptionKernel selfAbsorptionKernel(const SampleVolume& v, const DetectorModel& d, double panelCm) {
  SelfAbsorptionKernel k;
  const bool well = v.wellRadius > 0 && v.wellDepth > 0;
  // The crystal's surface; by the mirror symmetry of a source at azimuth 0,
  // the half 0..pi counts twice.
  std::vector<SurfacePoint> surface;
  const std::vector<Node> psi = nodes(0, std::numbers::pi, std::numbers::pi / 8);
  const double bottom = d.top - d.length;
  for (const Node& rho : nodes(0, d.radius, panelCm))
    for (const Node& a : psi) {
      const double x = rho.x * std::cos(a.x), y = rho.x * std::sin(a.x);
      const double area = 2 * rho.w * a.w * rho.x;
      surface.push_back({{x, y, d.top}, {0, 0, 1}, area});
      surface.push_back({{x, y, bottom}, {0, 0, -1}, area});
    }
  for (const Node& z : nodes(bottom, d.top, panelCm))
    for (const Node& a : psi) {
      const double c = std::cos(a.x), s = std::sin(a.x);
      surface.push_back({{d.radius * c, d.radius * s, z.x}, {c, s, 0}, 2 * z.w * a.w * d.radius});
    }
  // The sample's volume elements (r, z) with weight r dr dz.
  struct Element {
    double r, z, w;
  };
  std::vector<Element> elements;
  const auto add = [&](double r0, double r1, double z0, double z1) {
    std::vector<double> rBreaks = {d.radius};
    for (const Node& r : nodes(r0, r1, panelCm, rBreaks))
      for (const Node& z : nodes(z0, z1, panelCm, {d.top, bottom})) elements.push_back({r.x, z.x, r.w * z.w * r.x});
  };
  if (well) {
    add(v.wellRadius, v.radius, 0, v.height);
    add(0, v.wellRadius, v.wellDepth, v.height);
  } else {
    add(0, v.radius, 0, v.height);
  }
  std::vector<double> paths, weights;
  paths.reserve(elements.size() * surface.size());
  weights.reserve(elements.size() * surface.size());
  for (const Element& e : elements) {
    const Vec p{e.r, 0, e.z};
    for (const SurfacePoint& s : surface) {
      const Vec dv{s.at.x - p.x, s.at.y - p.y, s.at.z - p.z};
      const double dist2 = dv.x * dv.x + dv.y * dv.y + dv.z * dv.z;
      const double dist = std::sqrt(dist2);
      // Entering: the ray runs against the outward normal.
      const double cosIn = -(dv.x * s.normal.x + dv.y * s.normal.y + dv.z * s.normal.z) / dist;
      if (!(cosIn > 0)) continue;
      const auto outer = inside(p, dv, v.radius, 0, v.height);
      double t = std::max(0.0, outer.second - outer.first);
      if (well) t -= overlap(outer, inside(p, dv, v.wellRadius, 0, v.wellDepth));
      paths.push_back(std::max(0.0, t) * dist);
      weights.push_back(e.w * s.area * cosIn / dist2);
    }
  }
  // A histogram fine enough that exp(-mu L) is straight across a bin.
  double longest = 0;
  for (double l : paths) longest = std::max(longest, l);
  constexpr int kBins = 4000;
  std::vector<double> sumW(kBins + 1, 0), sumWL(kBins + 1, 0);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const int b = longest > 0 ? static_cast<int>(paths[i] / longest * kBins) : 0;
    sumW[b] += weights[i];
    sumWL[b] += weights[i] * paths[i];
  }
  for (int b = 0; b <= kBins; ++b)
    if (sumW[b] > 0) {
      k.path.push_back(sumWL[b] / sumW[b]);
      k.weight.push_back(sumW[b]);
      k.totalWeight += sumW[b];
    }
  return k;
}

double selfAbsorption(const SelfAbsorptionKernel& k, double mu) {
  if (!(k.totalWeight > 0)) return std::nan("");
  double s = 0;
  for (std::size_t i = 0; i < k.path.size(); ++i) s += k.weight[i] * std::exp(-mu * k.path[i]);
  return s / k.totalWeight;
}

}  // namespace spk
