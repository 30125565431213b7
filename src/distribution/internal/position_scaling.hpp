// Moving operands whose positions sit far from 1 to scale 1 by an exact power of two,
// so that the exact engine's densities (probability over width), slopes and
// differences of positions stay within the doubles, and moving the result back.
#pragma once

#include <string_view>

#include "distribution/internal/exact_reduction.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// LargestBound: the largest |bound| of x's finite bounds, 0 when it has none (the
// operations' own checks meet the others).
double LargestBound(const RealPUD& x);

// ScaleFor: the exponent that brings `largest` into [1, 2), or 0 when it lies within
// [2^-500, 2^500] or is 0: ordinary operands are never moved and keep their bits.
int ScaleFor(double largest);

// ScaledPositions: x with every bound multiplied by 2^exponent, probabilities kept;
// false when a bound would not come out exactly (it overflows or falls among the
// subnormal doubles), x then being left as it was.
bool ScaledPositions(RealPUD& x, int exponent);

// ScaledTogether: x and y moved by one power of two, the exponent returned, where both
// are far from 1 (or hold only 0) and both move exactly; otherwise 0, both left as
// they were. Operands at different scales are not helped by moving them together.
int ScaledTogether(RealPUD& x, RealPUD& y);

// ScaledBack: r's value with every bound multiplied by 2^exponent. A bound that
// overflows throws std::overflow_error naming the operation; a bound that falls
// among the subnormal doubles rounds to the nearest, and each piece so moved adds
// its share of the result's total to r.added (its CDF moves by no more than that
// anywhere).
ExactlyReduced ScaledBack(ExactlyReduced r, int exponent, std::string_view operation);

}  // namespace Numeric_PUD::internal
