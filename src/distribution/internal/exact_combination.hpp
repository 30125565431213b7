// The exact combination of two independent operands: the CDF of x op y for x and y
// read as mixtures of their pieces, every pair of pieces in closed form, no segments.
//
//   auto cdf = CombineExactly(ExactOperation::Add, u, u, "Add");  // t²/2, then 1 − (2 − t)²/2
//   std::vector<double> p;
//   cdf->Evaluate({0.5, 1.0, 1.5}, p);                             // {0.125, 0.5, 0.875}
//
// A piece of zero width is a point, at any scale; pieces of zero or negative
// probability are left out. Per pair of pieces:
//   - Add, Subtract: a piecewise quadratic (point and piece: a shifted uniform);
//   - Multiply: terms in z and z·ln|z|, pieces across 0 split at 0;
//   - Divide: terms in z and 1/z, the dividend split at 0;
//   - Max, Min: the product F_x·F_y, and P_y·F_x + P_x·F_y − F_x·F_y, of the two
//     operands' piecewise linear CDFs, which needs no pairs at all;
//   - two points: a point mass.
// Sums and differences pair the operands' density jumps rather than their pieces, so
// touching pieces share their breakpoints: (n + 1)(m + 1) breakpoints for n and m
// touching pieces, 4·n·m at most. Products and quotients keep 4 per pair of pieces.
// A sum merges its pairs in order without holding them (a heap of one cursor per
// jump of x), so it takes 32 bytes per breakpoint; a product or quotient sorts its
// events first, 48 bytes per breakpoint while building, 32 kept. Never 1/segment².
//
// Errors: a piece with a NaN or infinite probability, or one of positive probability
// with a non-finite bound or lower > upper, is std::invalid_argument naming the
// operation, the operand, the piece and the value; an operand with no piece of
// positive probability is std::domain_error; for Divide, a piece of the divisor with
// positive probability whose interval holds 0 is std::domain_error naming it; a
// combination whose working set would pass kCombinationMemoryLimit is
// std::length_error naming the pair count, refused before anything is allocated; and
// densities so large that the closed forms overflow are std::overflow_error.
#pragma once

#include <memory>
#include <string_view>

#include "distribution/internal/exact_cdf.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

enum class ExactOperation { Add, Subtract, Multiply, Divide, Max, Min };

// CombineExactly: the exact CDF of `x op y`; errors name `operation`.
std::unique_ptr<ExactCdf> CombineExactly(ExactOperation op, const RealPUD& x, const RealPUD& y,
                                         std::string_view operation);

}  // namespace Numeric_PUD::internal
