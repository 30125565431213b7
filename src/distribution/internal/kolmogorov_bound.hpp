// A proven upper bound on the Kolmogorov distance between a piecewise-uniform
// distribution and a CDF known exactly: what a certified family's error is.
#pragma once

#include "distribution/internal/family_cdf.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// The rounding a bound allows for in the exact CDF's evaluation and in the piecewise
// CDF's sums: Boost.Math's CDFs are within a few hundred ulps of the value at the
// double they are given, the sums of at most 2^21 pieces within as many ulps of 1,
// and rounding the standard variable (x − offset)/scale moves a family's CDF by its
// density·|u|·2^−53, at most about 1.5e-11 for the narrowest beta served (shapes 1e10).
inline constexpr double kCdfRoundingAllowance = 1e-10;

// An upper bound on max |Cdf(fit, x) − F(x)| over every double x, for a monotone F,
// proven by monotone bracketing: on [a, b] both CDFs are monotone, so
// |L − F| <= max(L(b) − F(a), F(b) − L(a)) there (between neighbouring doubles the
// two ends are all there is). The grid starts at the pieces' ends and eight points
// inside each, and every interval whose bracket is above 1.15 times the largest
// difference seen at a grid point is halved, until none is (or the grid holds 2^20
// points; the bound is then looser but still proven), so the bound lies within about
// 15 % (plus the allowance) of the true distance. The bracket's slack is what a
// tighter bound costs: an interval across a peak of the difference must rise by less
// than the slack times the distance, so halving the slack about doubles the CDF
// evaluations (2·10^5 for a triangular at 100 pieces and 5 %). Below the support
// F at the double below its lowest end is the distance, above it |total − F(highest)|
// or |total − 1|: a cut tail is included. The fit's pieces must be ascending and not
// overlap.
double ProvenDistance(const RealPUD& fit, const ExactFamily& exact);

}  // namespace Numeric_PUD::internal
