// Bounds under unknown dependence: a p-box, the band of every distribution whose CDF
// lies between two CDFs.
//
//   using namespace Numeric_PUD;
//   const PBox total = unknown_dependence::Add(Bounds(labour), Bounds(materials),
//                                              Precision::Exact(1000));
//   auto [lo, hi] = CdfBounds(total, 100.0);  // P(total <= 100) lies in [lo, hi],
//                                             // whatever the dependence
//
// The operations compute the bounds over every joint distribution with the given
// marginals by the quantile-level method of Williamson and Downs, at n =
// precision.pieces levels. Each operand is read outward: its left bound as n atoms of
// 1/n at its quantiles at 0, 1/n, …, (n − 1)/n rounded down (a CDF at or above the
// left's), its right bound as n atoms at its quantiles at 1/n, …, 1 rounded up (a
// CDF at or below the right's). For an operation non-decreasing in both arguments,
// the result's left atom k is the largest x_j op y_l with j + l = k, and its right
// atom k the least with j + l = k + n − 1, each rounded outward. So the enclosure is
// true at any number of levels, not only in the limit: every joint distribution of
// anything inside the operands' p-boxes has its CDF inside the result's (to the
// rounding of the levels' probabilities, 1e-15), and a PBox result used as an
// operand keeps a chain true. A reduction of a bound only moves probability outward:
// left's atoms never to the right, right's never to the left. The result's bounds
// are staircases of at most n point pieces (equal atoms joined), within about 1/n of
// the exact bounds where these rise at slope 1 (U(0, 1) + U(0, 1): within 0.01 at 100
// levels). Cost: n²/2 operations per bound; 1000 levels of two 100-piece operands in
// under a millisecond.
//
// −, ÷ and × go through the monotone case: X − Y is X + (−Y), X / Y divides by Y's
// levels taken in the order of 1/Y for a Y of one sign (so a subnormal Y does not
// overflow a reciprocal), and a product of operands of one sign each is a product of
// non-negative ones with signs restored.
//
// Errors: an operand whose left is not left of its right (Cdf(left, t) < Cdf(right, t)
// somewhere, beyond 1e-12) throws std::invalid_argument naming the operand and t; so
// do a bad precision, more than 65536 levels (their cost grows with their square), and
// a bad piece (as in precision.hpp). A bound without
// positive probability throws std::domain_error. Divide by a p-box whose support
// (its left's lowest value to its right's highest) holds 0, and Multiply or Divide
// with an operand whose support holds both signs (where the product is monotone in
// neither), throw std::domain_error naming the support. Finite operands whose bounds
// combine beyond the largest double (1e308 + 1e308, 1 / 1e-310) throw
// std::overflow_error. An unknown bound gives the unknown p-box.
#pragma once

#include <utility>

#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

// PBox: every distribution F with Cdf(right, t) ≤ F(t) ≤ Cdf(left, t) for all t.
struct PBox {
  RealPUD left;   // Cdf(left, t) ≥ F(t) for all t
  RealPUD right;  // Cdf(right, t) ≤ F(t) for all t
};

// Bounds: the p-box of one known distribution, left = right = x.
PBox Bounds(const RealPUD& x);

namespace unknown_dependence {
// The bounds over every joint distribution of marginals inside x and y, at
// precision.pieces levels (see above; the other fields are checked and unused).
PBox Add(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Subtract(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Multiply(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Divide(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Max(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Min(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
}  // namespace unknown_dependence

// The answers of a p-box, each checked as the operations check an operand; a NaN t or
// a p outside [0, 1] throws std::invalid_argument naming the query:
// CdfBounds: {Cdf(right, t), Cdf(left, t)}, which hold P(X ≤ t).
std::pair<double, double> CdfBounds(const PBox& b, double t);
// QuantileBounds: {Quantile(left, p), Quantile(right, p)}, which hold the quantile at p.
std::pair<double, double> QuantileBounds(const PBox& b, double p);
// MeanBounds: {mean of left, mean of right} (each normalised): the means of every
// distribution in the band, which is wider than the means of the sums it bounds (the
// mean of a sum is the same under every dependence).
std::pair<double, double> MeanBounds(const PBox& b);

}  // namespace Numeric_PUD
