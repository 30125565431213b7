// Fitting a piecewise-uniform distribution to a CDF: the knot placement the standard
// families share.
//
// A CDF is given as a table of points (x, F) on it, x and F non-decreasing, F rising
// from exactly 0 at the first point to exactly 1 at the last; equal x under a rising F
// is a jump (a point mass). The fitted distribution's CDF runs straight between knots
// chosen among the table points, so every knot lies on the CDF; the knots are chosen
// so that the largest difference between the straight segments and the table is as
// small as `pieces` segments allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

struct CdfTable {
  std::vector<double> x;
  std::vector<double> F;
};

// The indices of the knots, first and last point included, for at most `pieces`
// segments whose largest deviation from the table is the smallest a greedy cover
// reaches (the greedy cover is optimal when a segment's deviation does not fall as
// it grows, which holds for every table the families build).
std::vector<std::size_t> MinimaxKnots(const CdfTable& table, std::int32_t pieces);

// The ascending pieces between consecutive knots (x[k], F[k]): each carries the rise
// of F over it, a piece of zero width is a point mass, a piece without rise is left
// out, and the last piece carries the remainder, so the probabilities add up in piece
// order to exactly 1.0.
RealPUD PiecesThroughKnots(const std::vector<double>& x, const std::vector<double>& F);

// MinimaxKnots, then PiecesThroughKnots on the knots.
RealPUD FitCdfTable(const CdfTable& table, std::int32_t pieces);

}  // namespace Numeric_PUD::internal
