// Quantile couplings: two distributions driven by one uniform u, Z = Q_X(u) op Q_Y(u)
// (comonotone) or Z = Q_X(u) op Q_Y(1 − u) (countermonotone).
//
// Over a stretch of u inside one piece of each operand both quantile functions are
// linear, so Z is a known function of u there: linear for + and −, two linear parts
// for max and min, a quadratic for × and a ratio of linear functions for ÷. A linear
// map pushes the uniform u forward into a uniform piece, rising or falling, so the
// first four give their exact distribution as pieces; × and ÷ are monotone on each
// stretch once a quadratic is cut at its vertex, and are cut further into segments.
#pragma once

#include <string_view>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

enum class Coupling { Comonotone, Countermonotone };
enum class CoupledOperation { Add, Subtract, Multiply, Divide, Max, Min };

// A stretch [u0, u1] of the common uniform with both operands' quantiles at its ends:
// Q_X runs linearly from x0 to x1 and the coupled Q_Y from y0 to y1.
struct CoupledCell {
  double u0, u1;
  double x0, x1;
  double y0, y1;
};

// AscendingPieces: x's pieces of positive probability accumulated into ascending,
// non-overlapping pieces (the form whose quantile function is read piece by piece).
// The pieces must have been checked (CheckOperandPieces).
std::vector<RealPUD::_PUD> AscendingPieces(const RealPUD& x, std::string_view operation);

// CoupledCells: the stretches of u on which both quantile functions are linear, u
// from 0 to 1 (each operand read as the distribution of its pieces divided by its
// total). Both operands need a piece of positive probability and checked pieces.
std::vector<CoupledCell> CoupledCells(const RealPUD& x, const RealPUD& y, Coupling coupling,
                                      std::string_view operation);

// CoupledPieces: the distribution of Z as pieces, each cell's probability scaled by
// `scale` (the product of the operands' totals). +, −, max and min are exact; × and ÷
// cut each monotone part of a cell into segments of probability at most
// `segment_probability` (of the scaled total), each a uniform piece on its range.
// With `deviations`, one number per piece: a bound on the largest difference, in
// probability, between the piece's CDF and that of the exact pushforward it stands for
// (0 for the exact pieces; for a segment, from the spread of |dZ/du| over it).
std::vector<RealPUD::_PUD> CoupledPieces(const std::vector<CoupledCell>& cells, CoupledOperation op,
                                         double scale, double segment_probability,
                                         std::vector<double>* deviations = nullptr);

// Z at the fraction s ∈ [0, 1] of a cell.
double CoupledValue(const CoupledCell& cell, CoupledOperation op, double s);

}  // namespace Numeric_PUD::internal
