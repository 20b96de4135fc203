// The file's own energy calibration: from coefficients or points in the
// file's numbering to the program's aa, bb, cc, and the checks that decide
// whether it may be offered at all.
#include "core/io/file_calibration.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace spk {
namespace {

bool allFinite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// Least-squares polynomial of degree 1 or 2 through (x, E), as c0, c1, c2 in
// x. x is centred and scaled first, so the normal equations stay well
// conditioned for tens of thousands of channels.
std::optional<std::array<double, 3>> leastSquares(const std::vector<std::pair<double, double>>& pts,
                                                  int degree) {
  const std::size_t n = pts.size();
  if (n < static_cast<std::size_t>(degree) + 1) return std::nullopt;
  double xm = 0, xmin = pts[0].first, xmax = pts[0].first;
  for (const auto& p : pts) {
    xm += p.first;
    xmin = std::min(xmin, p.first);
    xmax = std::max(xmax, p.first);
  }
  xm /= static_cast<double>(n);
  const double scale = (xmax - xmin) / 2;
  if (!(scale > 0)) return std::nullopt;
  const int m = degree + 1;
  double a[3][4] = {};
  for (const auto& p : pts) {
    const double t = (p.first - xm) / scale;
    const double pow[3] = {1, t, t * t};
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c < m; ++c) a[r][c] += pow[r] * pow[c];
      a[r][m] += pow[r] * p.second;
    }
  }
  // Gaussian elimination with partial pivoting.
  for (int col = 0; col < m; ++col) {
    int piv = col;
    for (int r = col + 1; r < m; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    if (!(std::fabs(a[piv][col]) > 1e-12)) return std::nullopt;
    if (piv != col)
      for (int c = 0; c <= m; ++c) std::swap(a[piv][c], a[col][c]);
    for (int r = 0; r < m; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int c = col; c <= m; ++c) a[r][c] -= f * a[col][c];
    }
  }
  double q[3] = {0, 0, 0};  // in t
  for (int r = 0; r < m; ++r) q[r] = a[r][m] / a[r][r];
  // Back to x: t = (x - xm) / scale.
  const double k1 = q[1] / scale, k2 = q[2] / (scale * scale);
  std::array<double, 3> c{};
  c[0] = q[0] - k1 * xm + k2 * xm * xm;
  c[1] = k1 - 2 * k2 * xm;
  c[2] = k2;
  return c;
}

}  // namespace

std::vector<double> shiftedPolynomial(const std::vector<double>& c, double shift) {
  if (shift == 0) return c;
  // A higher term cannot be offered anyway; it is left for the check to refuse.
  for (std::size_t i = 3; i < c.size(); ++i)
    if (c[i] != 0) return c;
  const double c0 = c.size() > 0 ? c[0] : 0, c1 = c.size() > 1 ? c[1] : 0,
               c2 = c.size() > 2 ? c[2] : 0;
  return {c0 + c1 * shift + c2 * shift * shift, c1 + 2 * c2 * shift, c2};
}

std::optional<FileCalibration> offeredCalibration(const EnergyScale& scale, int channelCount,
                                                  std::string& whyNot) {
  whyNot.clear();
  std::array<double, 3> c{};  // file numbering, x = program channel - 1
  switch (scale.kind) {
    case EnergyScale::Kind::None:
      return std::nullopt;
    case EnergyScale::Kind::Polynomial: {
      const auto& k = scale.coefficients;
      if (!allFinite(k)) {
        whyNot = "az együtthatók között nem véges szám is van";
        return std::nullopt;
      }
      if (std::all_of(k.begin(), k.end(), [](double x) { return x == 0; })) {
        whyNot = "minden együtthatója nulla";
        return std::nullopt;
      }
      for (std::size_t i = 3; i < k.size(); ++i)
        if (k[i] != 0) {
          whyNot = "másodfokúnál magasabb fokú";
          return std::nullopt;
        }
      for (std::size_t i = 0; i < 3 && i < k.size(); ++i) c[i] = k[i];
      break;
    }
    case EnergyScale::Kind::Points:
    case EnergyScale::Kind::Column: {
      std::vector<std::pair<double, double>> pts;
      for (const auto& p : scale.points)
        if (std::isfinite(p.first) && std::isfinite(p.second)) pts.push_back(p);
      const bool twoChannels =
          std::any_of(pts.begin(), pts.end(), [&](const auto& p) { return p.first != pts[0].first; });
      if (pts.size() < 2 || !twoChannels) {
        whyNot = "két különböző csatornájú pontnál kevesebb";
        return std::nullopt;
      }
      auto line = leastSquares(pts, 1);
      if (!line) {
        whyNot = "a pontokra nem illeszthető egyenes";
        return std::nullopt;
      }
      c = *line;
      if (scale.kind == EnergyScale::Kind::Column && pts.size() >= 3) {
        // An energy column of a quadratic calibration: a line misses it by
        // more than a hundredth of a channel somewhere.
        double worst = 0;
        for (const auto& p : pts) worst = std::max(worst, std::fabs(c[0] + c[1] * p.first - p.second));
        if (worst > 0.01 * std::fabs(c[1]))
          if (auto para = leastSquares(pts, 2)) c = *para;
      }
      break;
    }
  }
  FileCalibration cal;
  cal.aa = c[1] - 2 * c[2];
  cal.bb = c[0] - c[1] + c[2];
  cal.cc = c[2];
  if (!std::isfinite(cal.aa) || !std::isfinite(cal.bb) || !std::isfinite(cal.cc)) {
    whyNot = "nem véges szám";
    return std::nullopt;
  }
  // dE/dch is linear in the channel: rising at both ends means rising throughout.
  const double last = std::max(1, channelCount);
  if (!(cal.aa + 2 * cal.cc * 1 > 0) || !(cal.aa + 2 * cal.cc * last > 0)) {
    whyNot = "az energia nem nő a csatornákkal";
    return std::nullopt;
  }
  return cal;
}

double gainForCalibration(const FileCalibration& cal, int channelCount) {
  const auto energy = [&](double ch) { return cal.energyOf(ch); };
  const double perChannel = channelCount >= 2
                                ? (energy(channelCount) - energy(1)) / (channelCount - 1)
                                : cal.aa + 2 * cal.cc;
  return kNominalKeVPerChannel / perChannel;
}

}  // namespace spk
