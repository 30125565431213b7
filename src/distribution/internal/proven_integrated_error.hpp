// A proven upper bound on how far the integral of one CDF's error can wander: the
// oscillation of ∫(G − F), which a sum with a smooth independent operand turns into a
// bound on the sum's own distance.
#pragma once

#include "distribution/internal/exact_cdf.hpp"

namespace Numeric_PUD::internal {

// ProvenIntegratedError: an upper bound on sup_{a<b} |∫_a^b (G(t)/G.Total() −
// F(t)/F.Total()) dt|, the oscillation of E(x) = ∫_{−∞}^x of the normalised CDFs'
// difference, both totals positive.
//
// Both CDFs must be polynomials of degree at most 2 between their own breakpoints (a
// sum, difference, maximum or minimum of pieces, or pieces themselves). Between the
// merged breakpoints the difference e is then one quadratic, fixed by its values at a
// cell's ends (the left limit at the right end) and middle, and E is its integral, a
// cubic: Simpson's rule gives E's step over the cell exactly, and E's extremes inside
// the cell lie where e vanishes. The result is the largest E less the smallest (E is 0
// below both supports and constant above them), plus what the evaluations' rounding
// (both CDFs' RoundingError()) and the arithmetic can move E by, so it holds as a
// bound and not only as an estimate.
double ProvenIntegratedError(const ExactCdf& f, const ExactCdf& g);

}  // namespace Numeric_PUD::internal
