// The distance of a result's CDF from an exact one, read on a fine grid and on both
// sides of every bound of the result (where a piecewise-linear CDF bends or jumps).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "dubrix/distribution/queries.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace dubrix_test {

// The positions to read x at: a grid of [lo, hi] and both sides of each bound of x.
inline std::vector<double> ReadingPositions(const Numeric_PUD::RealPUD& x, double lo, double hi,
                                            int grid = 4000) {
  std::vector<double> ts;
  for (int i = 0; i <= grid; ++i) ts.push_back(lo + (hi - lo) * i / grid);
  for (const Numeric_PUD::RealPUD::_PUD& p : x.pieces) {
    for (const double e : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
      ts.push_back(e);
      ts.push_back(std::nextafter(e, -std::numeric_limits<double>::infinity()));
    }
  }
  std::sort(ts.begin(), ts.end());
  return ts;
}

// sup |Cdf(x, t) − exact(t)| over ReadingPositions.
inline double CdfDistance(const Numeric_PUD::RealPUD& x, const std::function<double(double)>& exact,
                          double lo, double hi) {
  double worst = 0.0;
  for (const double t : ReadingPositions(x, lo, hi)) {
    worst = std::max(worst, std::fabs(Numeric_PUD::Cdf(x, t) - exact(t)));
  }
  return worst;
}

// The standard normal CDF.
inline double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// P(U + V ≤ z) for U, V uniform on (0, 1) joined by the Gaussian copula of rho,
// |rho| < 1, with U = Φ(A), V = Φ(B) and B | A = a normal of mean rho·a and variance
// 1 − rho²: where Φ(a) ≤ z − 1 all of V fits (probability max(z − 1, 0)); above
// Φ(a) = z nothing does; in between the integral of φ(a)·P(B ≤ Φ⁻¹(z − Φ(a)) | a),
// smooth on that stretch, by Simpson's rule. `inverse_phi` is Φ⁻¹.
template <class InversePhi>
double GaussianCopulaSumCdf(double z, double rho, InversePhi inverse_phi) {
  if (z <= 0.0) return 0.0;
  if (z >= 2.0) return 1.0;
  const double s = std::sqrt(1.0 - rho * rho);
  const double lo = z > 1.0 ? inverse_phi(z - 1.0) : -9.0;
  const double hi = z < 1.0 ? inverse_phi(z) : 9.0;
  const auto integrand = [&](double a) {
    const double rest = z - Phi(a);
    if (rest <= 0.0) return 0.0;
    const double density = std::exp(-0.5 * a * a) / std::sqrt(2.0 * 3.14159265358979323846);
    if (rest >= 1.0) return density;
    return density * Phi((inverse_phi(rest) - rho * a) / s);
  };
  constexpr int kSteps = 2000;
  const double h = (hi - lo) / kSteps;
  double sum = integrand(lo) + integrand(hi);
  for (int i = 1; i < kSteps; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(lo + i * h);
  return std::max(z - 1.0, 0.0) + sum * h / 3.0;
}

}  // namespace dubrix_test
