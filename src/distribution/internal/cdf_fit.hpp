// Fitting a piecewise-uniform distribution to a CDF: the knot placement the standard
// families share.
//
// A CDF is given as a table of points (x, F) on it, x and F non-decreasing, F rising
// from exactly 0 at the first point to exactly 1 at the last; equal x under a rising F
// is a jump (a point mass). The fitted distribution's CDF runs straight between knots
// chosen among the table points, placed so that the largest difference between the
// straight segments and the table is as small as `pieces` segments allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

struct TabulatedCdf {
  std::vector<double> x;
  std::vector<double> F;
};

// The knots of a fit: indices into the table, first and last point included, and the
// fitted CDF's value at each, from exactly 0 to exactly 1, non-decreasing.
struct Fit {
  std::vector<std::size_t> knots;
  std::vector<double> values;
  double tolerance = 0.0;  // the largest deviation from the table the walk allowed
};

// The continuous piecewise-linear CDF of at most `pieces` segments, knots at table
// points, that keeps closest to the table: the tolerance is bisected to the least one
// for which a greedy walk (each segment as long as the tolerance band allows) needs no
// more segments. A knot's value may leave the CDF by up to the tolerance, which lets
// a segment lie across a bend instead of along one side of it: about half the
// distance of segments whose knots lie on the CDF.
Fit MinimaxFit(const TabulatedCdf& table, std::int32_t pieces);

// The same kind of fit by a cheaper walk: each segment keeps the interval of slopes
// that stay within the tolerance of every table point passed so far, so finding how
// far it reaches costs one step per point, and the tolerance is searched outward from
// `guess` (in steps of a factor 1.25 until it is bracketed), then bisected on a log scale
// until its bracket is narrower than a factor 1 + `precision`. A guess of 0 starts
// from the whole range [1e-15, 1]. Results differ from MinimaxFit's in the last bits
// of the tolerance and in which of two nearly equal knots is taken.
Fit SlopeMinimaxFit(const TabulatedCdf& table, std::int32_t pieces, double guess, double precision);

// The ascending pieces between consecutive knots (x[k], F[k]): each carries the rise
// of F over it, a piece of zero width is a point mass, a piece without rise is left
// out, and the last piece carries the remainder, so the probabilities add up in piece
// order to exactly 1.0.
RealPUD PiecesThroughKnots(const std::vector<double>& x, const std::vector<double>& F);

// MinimaxFit, then PiecesThroughKnots on its knots.
RealPUD FitCdfTable(const TabulatedCdf& table, std::int32_t pieces);

}  // namespace Numeric_PUD::internal
