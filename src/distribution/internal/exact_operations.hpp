// The operations under Combining::Exact, each with the distance its reduction added:
// what the Precision API returns the value of, and the Certified API adds up.
#pragma once

#include <functional>
#include <string_view>

#include "distribution/internal/exact_combination.hpp"
#include "distribution/internal/exact_reduction.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// What a reduction does for the integrated error of its result (the oscillation of
// the integral of its CDF's error, which a later sum with a smooth exact operand reads):
// nothing, centre its knots so that it stays small, or centre them and prove it into
// `integrated`. Centring pays only where the operands' own integrated errors are known:
// the Precision API's operands are a caller's own pieces, exact, as in the Certified API
// with error 0, and both centre alike so that they give the same values.
enum class Integration { kNone, kCentred, kProven };

// ReduceOwnPieces and CombineOperands work on operands far from 1 (largest |bound|
// outside [2^-500, 2^500]) moved near 1 by exact powers of two, both by one for a
// sum, difference, maximum or minimum (where both are far), each by its own for a
// product or quotient, and move the result back: the densities and slopes of pieces
// 1e-299 or 1e-310 wide stay within the doubles. A result bound past the largest
// double throws std::overflow_error naming the operation; one that falls among the
// subnormal doubles rounds to the nearest and its pieces' probability is added to
// the distance. Ordinary operands are never moved and keep their bits.
//
// ReduceOwnPieces: x's own pieces (any order, overlapping, points) reduced against
// their exact mixture CDF. An unknown x gives the unknown distribution with added 1
// (nothing is proven of it); an x without probability gives no pieces, added 0.
// `integration` as above.
ExactlyReduced ReduceOwnPieces(const RealPUD& x, const Precision& precision,
                               std::string_view operation,
                               Integration integration = Integration::kNone);

// CombineOperands: x op y of independent x and y, every pair of pieces in closed form
// (CombineExactly, whose errors it throws), reduced against that exact CDF. An
// unknown operand is the number 0 in Add, Subtract and Multiply, as in the Precision
// API, and gives the unknown distribution with added 1 in the others. `integration`
// as above, for a sum or a difference only (the others' closed forms are not all
// quadratic between breakpoints; they keep infinity, and a later sum cannot read
// theirs).
ExactlyReduced CombineOperands(ExactOperation op, const RealPUD& x, const RealPUD& y,
                               const Precision& precision, std::string_view operation,
                               Integration integration = Integration::kNone);

// MapOperand: f(X) by its exact CDF (MapExactly, whose errors it throws), reduced. An
// unknown x gives the unknown distribution with added 1.
ExactlyReduced MapOperand(const RealPUD& x, const std::function<double(double)>& f,
                          const Precision& precision, std::string_view operation);

// MonotoneRuns: how many maximal stretches of x's support f is monotone on, in
// position order (a constant stretch joins either neighbour), at least 1.
int MonotoneRuns(const RealPUD& x, const std::function<double(double)>& f,
                 std::string_view operation);

}  // namespace Numeric_PUD::internal
