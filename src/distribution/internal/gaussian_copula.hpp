// The Gaussian copula: two operands joined through correlated normal scores.
//
// A segment of an operand covers the levels [c0, c1] of its CDF, so the normal scores
// [Φ⁻¹(c0), Φ⁻¹(c1)]; a pair of segments holds the bivariate normal probability of
// the rectangle of their scores. The rectangles of all pairs tile the plane, so their
// masses add up to 1 (to rounding) whatever rho.
#pragma once

#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// BivariateNormalCdf: P(U ≤ h, V ≤ k) for standard normals U, V of correlation rho,
// |rho| < 1, from Owen's T function; h and k may be infinite. Absolute error about
// 1e-15.
double BivariateNormalCdf(double h, double k, double rho);

// GaussianPairs: the joint-mass rule of the combining pipeline for the Gaussian copula
// of correlation rho (|rho| < 1): for ascending, non-overlapping segments s1 and s2,
// the masses of all pairs, row by row, scaled by the product of the segments' totals
// so that the pairs carry what independent ones would carry in all.
struct GaussianPairs {
  double rho;
  std::vector<double> operator()(const std::vector<RealPUD::_PUD>& s1,
                                 const std::vector<RealPUD::_PUD>& s2) const;
};

}  // namespace Numeric_PUD::internal
