// A proven upper bound on the Kolmogorov distance between a piecewise-uniform
// distribution and a CDF known exactly: what a certified family's error is.
#pragma once

#include <vector>

#include "distribution/internal/family_cdf.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// The rounding a bound allows for in the exact CDF's evaluation and in the piecewise
// CDF's sums: Boost.Math's CDFs are within a few hundred ulps of the value at the
// double they are given, the sums of at most 2^21 pieces within as many ulps of 1,
// and rounding the standard variable (x − offset)/scale moves a family's CDF by its
// density·|u|·2^−53, at most about 1.5e-11 for the narrowest beta served (shapes 1e10).
inline constexpr double kCdfRoundingAllowance = 1e-10;

// An upper bound on max |Cdf(fit, x) − F(x)| over every double x, for the family's
// CDF F. On an interval [a, b] of the grid it is the smaller of two proven bounds:
// the monotone bracket max(L(b) − F(a), F(b) − L(a)) (both CDFs rise; between
// neighbouring doubles the two ends are all there is), and the shape bound: F is
// convex or concave there (the grid holds the density's turning point), so it lies
// between its chord and its tangents at a and b, and L is linear, so |L − F| is at
// most its largest value at a, b and the point where the tangents cross. The shape
// bound's gap closes with the square of the interval, the bracket's only with the
// interval: at 100 pieces the proof takes about 10^3 evaluations of F and its density
// where the bracket alone took 10^5. The grid starts at the pieces' ends and eight
// points inside each, and every interval whose bound is above 1.15 times the largest
// difference seen at a grid point is halved, until none is (or the grid holds 2^20
// points; the bound is then looser but still proven), so the bound lies within about
// 15 % (plus the allowance) of the true distance. The density's rounding moves a
// tangent by far less than the allowance. Below the support F at the double below
// its lowest end is the distance, above it |total − F(highest)| or |total − 1|: a
// cut tail is included. The fit's pieces must be ascending and not overlap.
double ProvenDistance(const RealPUD& fit, const ExactFamily& exact);

// max |Cdf(fit, x) − E(x)| over every double x for the empirical distribution E of
// `samples` (a step CDF), plus the allowance for the sums' rounding: between two
// sample values E is constant and the fit's CDF monotone, so the limits at the
// sample values from each side are all there is. Exact up to that rounding, in one
// sort of the samples.
double EmpiricalDistance(const RealPUD& fit, std::vector<double> samples);

}  // namespace Numeric_PUD::internal
