#include "core/efficiency/efficiency.h"

#include <algorithm>
#include <cmath>

#include "core/text/format.h"

namespace spk {

namespace {
bool finite(double v) { return std::isfinite(v); }
bool positive(double v) { return std::isfinite(v) && v > 0; }
bool nonNegative(double v) { return std::isfinite(v) && v >= 0; }
double sq(double v) { return v * v; }
}  // namespace

EfficiencyPoint efficiencyPoint(const EfficiencyInput& in) {
  EfficiencyPoint p;
  p.energyKeV = in.energyKeV;
  const char* bad = nullptr;
  if (!positive(in.energyKeV)) bad = "az energia nem pozitív";
  else if (!finite(in.netCounts) || !nonNegative(in.netCountsUnc)) bad = "hibás nettó csúcsterület";
  else if (!positive(in.liveTime)) bad = "az élő idő nem pozitív";
  else if (!finite(in.backgroundRate) || !nonNegative(in.backgroundRateUnc)) bad = "hibás háttér-beütésszám";
  else if (!positive(in.activity) || !nonNegative(in.activityRelUnc)) bad = "az aktivitás nem pozitív";
  else if (!positive(in.decayFactor) || !nonNegative(in.decayFactorUnc)) bad = "hibás bomlási tényező";
  else if (!positive(in.emission) || !nonNegative(in.emissionUnc)) bad = "a kibocsátási valószínűség nem pozitív";
  if (bad) {
    p.why = std::string(bad) + " (" + generalFormat(in.energyKeV) + " keV)";
    return p;
  }
  p.netRate = in.netCounts / in.liveTime - in.backgroundRate;
  p.netRateUnc = std::sqrt(sq(in.netCountsUnc / in.liveTime) + sq(in.backgroundRateUnc));
  if (!(p.netRate > 0)) {
    p.why = "a háttérrel csökkentett beütésszám-sebesség nem pozitív (" + generalFormat(in.energyKeV) + " keV)";
    return p;
  }
  const double photons = in.activity * in.decayFactor * in.emission;
  p.efficiency = p.netRate / photons;
  const double rel2 = sq(p.netRateUnc / p.netRate) + sq(in.activityRelUnc) + sq(in.decayFactorUnc / in.decayFactor) +
                      sq(in.emissionUnc / in.emission);
  p.uncertainty = p.efficiency * std::sqrt(rel2);
  p.ok = true;
  return p;
}

DecayCorrection sourceDecay(const Nuclide& nuclide, const Moment& reference, const MeasurementTimes& times) {
  return decayCorrection(nuclide.halfLife, nuclide.halfLifeUnc, times.start.utc - reference.utc, times.realTime);
}

double EfficiencyCurve::lnEfficiency(double energyKeV) const {
  const double x = std::log(energyKeV / e0);
  double v = 0, xi = 1;
  for (double ai : a) {
    v += ai * xi;
    xi *= x;
  }
  return v;
}

double EfficiencyCurve::lnEfficiencyUnc(double energyKeV) const {
  const double x = std::log(energyKeV / e0);
  std::vector<double> g(a.size());
  double xi = 1;
  for (double& gi : g) {
    gi = xi;
    xi *= x;
  }
  double v = 0;
  for (std::size_t i = 0; i < g.size(); ++i)
    for (std::size_t j = 0; j < g.size(); ++j) v += g[i] * cov[i][j] * g[j];
  return std::sqrt(std::max(v, 0.0));
}

double EfficiencyCurve::efficiency(double energyKeV) const { return std::exp(lnEfficiency(energyKeV)); }

double EfficiencyCurve::efficiencyUnc(double energyKeV) const {
  return efficiency(energyKeV) * lnEfficiencyUnc(energyKeV);
}

EfficiencyCurve fitEfficiencyCurve(const std::vector<EfficiencyPoint>& points, int degree, double e0KeV) {
  EfficiencyCurve c;
  c.e0 = e0KeV;
  if (degree < 0 || degree > 8) {
    c.why = "a polinom fokszáma 0 és 8 között lehet";
    return c;
  }
  if (!positive(e0KeV)) {
    c.why = "a referenciaenergia nem pozitív";
    return c;
  }
  const std::size_t n = points.size(), m = static_cast<std::size_t>(degree) + 1;
  if (n < m) {
    c.why = "kevés pont: " + std::to_string(n) + " pont " + std::to_string(m) + " együtthatóhoz";
    return c;
  }
  // Rows of the weighted design matrix [X | y], scaled by 1/u(ln eps).
  std::vector<std::vector<double>> r(n, std::vector<double>(m + 1));
  for (std::size_t k = 0; k < n; ++k) {
    const EfficiencyPoint& p = points[k];
    if (!positive(p.energyKeV) || !positive(p.efficiency) || !positive(p.uncertainty)) {
      c.why = "a pont energiája, hatásfoka és bizonytalansága pozitív kell legyen (" + generalFormat(p.energyKeV) +
              " keV)";
      return c;
    }
    const double w = p.efficiency / p.uncertainty;  // 1 / u(ln eps)
    const double x = std::log(p.energyKeV / e0KeV);
    double xi = 1;
    for (std::size_t i = 0; i < m; ++i, xi *= x) r[k][i] = xi * w;
    r[k][m] = std::log(p.efficiency) * w;
  }
  // Householder QR: after column i, rows i+1.. of column i are zero.
  for (std::size_t i = 0; i < m; ++i) {
    double norm = 0;
    for (std::size_t k = i; k < n; ++k) norm += sq(r[k][i]);
    norm = std::sqrt(norm);
    double colMax = 0;
    for (std::size_t k = 0; k < n; ++k) colMax = std::max(colMax, std::fabs(r[k][i]));
    if (!(norm > 1e-12 * colMax) || norm == 0) {
      c.why = "a pontok energiái nem határozzák meg a(z) " + std::to_string(degree) + ". fokú polinomot";
      return c;
    }
    const double alpha = r[i][i] > 0 ? -norm : norm;
    std::vector<double> v(n, 0);
    for (std::size_t k = i; k < n; ++k) v[k] = r[k][i];
    v[i] -= alpha;
    double vv = 0;
    for (std::size_t k = i; k < n; ++k) vv += sq(v[k]);
    for (std::size_t j = i; j <= m; ++j) {
      double s = 0;
      for (std::size_t k = i; k < n; ++k) s += v[k] * r[k][j];
      s = 2 * s / vv;
      for (std::size_t k = i; k < n; ++k) r[k][j] -= s * v[k];
    }
  }
  // R a = Q^T y; the residual sum of squares is what is left below row m.
  c.a.assign(m, 0);
  for (std::size_t i = m; i-- > 0;) {
    double s = r[i][m];
    for (std::size_t j = i + 1; j < m; ++j) s -= r[i][j] * c.a[j];
    c.a[i] = s / r[i][i];
  }
  c.chiSquare = 0;
  for (std::size_t k = m; k < n; ++k) c.chiSquare += sq(r[k][m]);
  c.dof = static_cast<int>(n - m);
  // cov = (R^T R)^-1 = R^-1 R^-T, with R^-1 upper triangular.
  std::vector<std::vector<double>> inv(m, std::vector<double>(m, 0));
  for (std::size_t j = 0; j < m; ++j) {
    inv[j][j] = 1 / r[j][j];
    for (std::size_t i = j; i-- > 0;) {
      double s = 0;
      for (std::size_t k = i + 1; k <= j; ++k) s += r[i][k] * inv[k][j];
      inv[i][j] = -s / r[i][i];
    }
  }
  c.cov.assign(m, std::vector<double>(m, 0));
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < m; ++j) {
      double s = 0;
      for (std::size_t k = std::max(i, j); k < m; ++k) s += inv[i][k] * inv[j][k];
      c.cov[i][j] = s;
    }
  c.ok = true;
  return c;
}

}  // namespace spk
