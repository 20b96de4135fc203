#include "core/activity/small_matrix.h"

#include <cmath>
#include <utility>

namespace spk {

std::optional<std::vector<double>> solveLinearSystem(Matrix a, std::vector<double> b) {
  const std::size_t n = b.size();
  if (a.size() != n) return std::nullopt;
  double scale = 0;
  for (const auto& row : a) {
    if (row.size() != n) return std::nullopt;
    for (double v : row) scale = std::fmax(scale, std::fabs(v));
  }
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    if (!(std::fabs(a[pivot][k]) > 1e-14 * scale)) return std::nullopt;
    std::swap(a[k], a[pivot]);
    std::swap(b[k], b[pivot]);
    for (std::size_t i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (std::size_t j = k; j < n; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (std::size_t k = n; k-- > 0;) {
    double s = b[k];
    for (std::size_t j = k + 1; j < n; ++j) s -= a[k][j] * x[j];
    x[k] = s / a[k][k];
    if (!std::isfinite(x[k])) return std::nullopt;
  }
  return x;
}

std::optional<Matrix> invertMatrix(const Matrix& a) {
  const std::size_t n = a.size();
  Matrix inv(n, std::vector<double>(n, 0));
  for (std::size_t j = 0; j < n; ++j) {
    std::vector<double> e(n, 0);
    e[j] = 1;
    const auto col = solveLinearSystem(a, e);
    if (!col) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) inv[i][j] = (*col)[i];
  }
  return inv;
}

}  // namespace spk
