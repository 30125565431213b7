// The oscillation of the integrated difference of two piecewise quadratic CDFs, cell
// by cell between their merged breakpoints.
#include "distribution/internal/proven_integrated_error.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <vector>

namespace Numeric_PUD::internal {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The atom of `cdf` at each of the ascending `positions` (0 where it has none).
std::vector<double> AtomsAt(const ExactCdf& cdf, const std::vector<double>& positions) {
  std::vector<double> out(positions.size(), 0.0);
  const std::vector<Atom>& atoms = cdf.Atoms();
  std::size_t k = 0;
  for (std::size_t i = 0; i < positions.size() && k < atoms.size(); ++i) {
    while (k < atoms.size() && atoms[k].position < positions[i]) ++k;
    if (k < atoms.size() && atoms[k].position == positions[i]) out[i] = atoms[k].prob;
  }
  return out;
}

// The integral over [0, s] of q(u) = a + b·u + c·u², the quadratic of one cell.
double Integral(double a, double b, double c, double s) {
  return s * (a + s * (b / 2.0 + s * c / 3.0));
}

// Where q vanishes inside (0, 1): E's extremes inside a cell.
int RootsInside(double a, double b, double c, double roots[2]) {
  int count = 0;
  const auto keep = [&](double s) {
    if (s > 0.0 && s < 1.0) roots[count++] = s;
  };
  if (c == 0.0) {
    if (b != 0.0) keep(-a / b);
    return count;
  }
  const double discriminant = b * b - 4.0 * a * c;
  if (discriminant < 0.0) return count;
  // The root of larger magnitude first, the other from the product of the two, so
  // that neither loses its digits to a cancellation.
  const double q = -(b + std::copysign(std::sqrt(discriminant), b)) / 2.0;
  keep(q / c);
  if (q != 0.0) keep(a / q);
  return count;
}

}  // namespace

double ProvenIntegratedError(const ExactCdf& f, const ExactCdf& g) {
  std::vector<double> positions;
  const std::vector<double>& fb = f.Breakpoints();
  const std::vector<double>& gb = g.Breakpoints();
  positions.reserve(fb.size() + gb.size());
  std::merge(fb.begin(), fb.end(), gb.begin(), gb.end(), std::back_inserter(positions));
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  if (positions.size() < 2) return 0.0;
  std::vector<double> middles(positions.size() - 1);
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    middles[i] = positions[i] / 2.0 + positions[i + 1] / 2.0;
  }
  std::vector<double> f_at, g_at, f_middle, g_middle;
  f.Evaluate(positions, f_at);
  g.Evaluate(positions, g_at);
  f.Evaluate(middles, f_middle);
  g.Evaluate(middles, g_middle);
  const std::vector<double> f_atoms = AtomsAt(f, positions);
  const std::vector<double> g_atoms = AtomsAt(g, positions);
  const double f_total = f.Total();
  const double g_total = g.Total();
  const auto difference = [&](double gv, double fv) { return gv / g_total - fv / f_total; };
  // How far a computed difference may lie from the exact one: each CDF's rounding,
  // and the division and the subtraction of values at most 1.
  const double value_error =
      f.RoundingError() / f_total + g.RoundingError() / g_total + 8.0 * kEpsilon;

  double running = 0.0;  // E at the cell's left end, as computed
  double highest = 0.0;  // E is 0 below both supports
  double lowest = 0.0;
  double drift = 0.0;  // how far the computed E may lie from the exact one
  for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
    const double width = positions[i + 1] - positions[i];
    const double left = difference(g_at[i], f_at[i]);
    const double right = difference(g_at[i + 1] - g_atoms[i + 1], f_at[i + 1] - f_atoms[i + 1]);
    double step_low = 0.0, step_high = 0.0, step = 0.0;
    if (middles[i] > positions[i] && middles[i] < positions[i + 1]) {
      const double middle = difference(g_middle[i], f_middle[i]);
      // q(u) = a + b·u + c·u² through the cell's three values, u in [0, 1].
      const double a = left;
      const double c = 2.0 * (left + right - 2.0 * middle);
      const double b = right - left - c;
      step = width * Integral(a, b, c, 1.0);
      step_low = std::min(0.0, step);
      step_high = std::max(0.0, step);
      double roots[2];
      const int count = RootsInside(a, b, c, roots);
      for (int r = 0; r < count; ++r) {
        const double inside = width * Integral(a, b, c, roots[r]);
        step_low = std::min(step_low, inside);
        step_high = std::max(step_high, inside);
      }
      // The values' error moves the quadratic by at most 1.25 times it (the largest
      // sum of the three Lagrange weights' magnitudes on [0, 1]); the arithmetic on
      // coefficients at most 6 in size, and a root found off by 1e-6 of the cell,
      // where q is at most |b| + 2|c| times that, cost the rest.
      const double size = std::fabs(a) + std::fabs(b) + std::fabs(c);
      drift += width * (1.25 * value_error + 64.0 * kEpsilon * size +
                        1e-12 * (std::fabs(b) + 2.0 * std::fabs(c)));
    } else {
      // A cell between neighbouring doubles: e is at most 1 there.
      step = width * (left / 2.0 + right / 2.0);
      step_low = -width;
      step_high = width;
    }
    highest = std::max(highest, running + step_high);
    lowest = std::min(lowest, running + step_low);
    running += step;
    drift += 2.0 * kEpsilon * (std::fabs(running) + std::fabs(step));
  }
  const double bound = (highest - lowest) * (1.0 + 4.0 * kEpsilon) + 2.0 * drift;
  return std::isfinite(bound) ? bound : std::numeric_limits<double>::infinity();
}

}  // namespace Numeric_PUD::internal
