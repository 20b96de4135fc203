#pragma once
// Dense linear algebra for the handful of unknowns the activity chain needs
// (a calibration's three coefficients, a nuclide's few lines): Gaussian
// elimination with partial pivoting.
#include <optional>
#include <vector>

namespace spk {

using Matrix = std::vector<std::vector<double>>;

// x with A x = b; nothing when A is singular (a pivot below 1e-14 of the
// column's largest magnitude) or the result is not finite.
std::optional<std::vector<double>> solveLinearSystem(Matrix a, std::vector<double> b);

// A^-1, column by column with the same elimination; nothing when singular.
std::optional<Matrix> invertMatrix(const Matrix& a);

}  // namespace spk
