// A proven upper bound on the Kolmogorov distance between two CDFs known exactly.
#pragma once

#include <cstddef>
#include <vector>

#include "distribution/internal/exact_cdf.hpp"

namespace Numeric_PUD::internal {

// ProvenDistance: an upper bound on sup_t |F(t)/F.Total() − G(t)/G.Total()|, the
// distance of the normalised CDFs as the queries read them, both totals positive.
//
// It is bounded by bracketing, never estimated. The grid holds both CDFs' cuts
// (ExactCdf::Shape, the breakpoints among them, so every jump sits on a grid position,
// its left limit read as the value less the atom) and `positions` (ascending; may be
// empty). At a grid position the two values are compared there; on a cell (a, b)
// between two positions the smaller of two bounds holds:
//   - both CDFs are monotone, so |F − G| <= max(G(b−) − F(a), F(b−) − G(a));
//   - a CDF whose density is monotone between the cuts around the cell is convex or
//     concave there (or within its shape allowance of one), so it lies between its
//     chord over the cell and its neighbouring chords extended, within
//     h·|slope difference| of the chord (plus the allowance); the two chords differ
//     most at an end.
// The first needs cells that rise by less than the distance sought, the second only
// cells on which the CDF is nearly straight, which is why a promise of monotone
// density saves most evaluations. A cell whose bracket exceeds both `threshold` (at
// least a few roundings, and a few shape allowances where a bend is promised within
// them) and the largest difference found so far (by a thousandth) is halved, and
// halved again, until none does, a cell can no longer be halved, or
// `evaluation_limit` evaluations have been spent; what is left stands as it is, so
// the result is sound whatever the threshold. Within the limit it is at most
// max(threshold, 1.001 × the distance, 16 × the shape allowances) plus the rounding: a threshold at
// a target proves the target wherever the distance lies below it. Both CDFs' RoundingError() and
// the rounding of the normalisation are added.
//
// `f_at_positions`, if given, holds F at `positions` as one Evaluate over them would
// give it: when `positions` already hold both CDFs' breakpoints (ascending, without
// repeats) it stands for F's evaluation on the grid, which the caller then need not
// pay for twice, and its storage is taken (the caller's vector is left empty);
// otherwise it is ignored and left as it is.
double ProvenDistance(const ExactCdf& f, const ExactCdf& g, const std::vector<double>& positions,
                      double threshold, std::size_t evaluation_limit,
                      std::vector<double>* f_at_positions = nullptr);

}  // namespace Numeric_PUD::internal
