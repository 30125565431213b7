// Certified results: a distribution together with a proven upper bound on its
// Kolmogorov distance from the exact distribution it stands for.
//
//   using namespace Numeric_PUD;
//   const Certified a = certified::Normal(10.0, 2.0);
//   const Certified b = certified::Pert(2.0, 4.0, 9.0);
//   const Certified total = Add(a, b, Precision::Target(1e-4));
//   auto [lo, hi] = CdfBounds(total, 14.0);   // the exact P(total <= 14) lies in [lo, hi]
//
// Why bounds add: for independent operands and an operation monotone in each
// argument (+, −, ×, max, min), the Kolmogorov distance does not grow through the
// operation: if X' is within a of X and Y' within b of Y, then X' op Y' is within
// a + b of X op Y (P(X' op y <= t) reads X's CDF once for each fixed y, and likewise
// for Y). So an operation's error is x.error + y.error + the distance its own
// reduction added, and bounds add along any expression of independent inputs. A
// quotient reads the divisor's CDF twice, on both sides of 0 (the exact divisor may
// hold up to y.error there even where y.value holds nothing), so Divide counts
// y.error twice. Bounds do not add for dependent operands: an expression that uses
// one input twice (x − x, x·x) is not the operation of two independent ones, and
// nothing here knows that they are the same; see dependence.hpp.
//
// Every operation needs Combining::Exact (Precision::Exact or Precision::Target): a
// segmented combination has no proven distance, and a precision with
// Combining::Segments throws std::invalid_argument naming the operation, as does an
// operand whose error is negative or NaN. A bound never exceeds 1. The operations
// throw what the Precision API's throw for the same operands.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

// Certified: `value` and a proven upper bound `error` on sup |Cdf(value) − F| for the
// exact F it stands for. A caller's own RealPUD converts with error 0.
//
// `integrated_error` is a proven upper bound on D = sup_{a<b} |∫_a^b (Cdf(value) − F)|,
// how far the integral of the CDF's error can wander; infinity means not known (error
// 0 means D = 0 whatever it says). A finite one also promises that the exact
// distribution lies within the value's support (from its lowest piece's start to its
// highest piece's end), as it does for every result of the operations here from
// inputs with error 0; a caller who sets it promises the same.
//
// Why it helps: for Z = X + Y with Y independent and known exactly, Cdf(Z') − F_Z is
// X's error averaged by Y's density f, which integrates by parts to E_X (the
// integral above) against the jumps of f; those jumps add to 0, so E_X may be moved
// to within D_X/2 of 0 first, and sup |Cdf(Z') − F_Z| <= min(error_X, D_X·TV(f)/2),
// TV(f) the total of |f|'s jumps, both ends included (2/w for a uniform of width w,
// infinite with a point). A smooth summand thus damps an operand's error instead of
// passing it on, and D itself does not grow through a sum (the integral of the
// averaged error is E_X averaged): D_Z <= D_X + D_Y + the reduction's own D, which the
// reduction proves and keeps small by placing its knots so that each chord's error
// integrates to about 0 (where both operands' D are known; otherwise the reduction is
// the plain one and the result's D is not known). So Add and Subtract state
//   error = the smaller over the two orders of [min(error_X, D_X·TV(Y's value)/2) +
//           error_Y] + the reduction's distance
// (with error_X = 0 the second term is error_Y smoothed likewise by X's value), and
//   integrated_error = D_X + D_Y + the reduction's own, at most error × the support's
//           width (the error vanishes outside the support).
// The other operations state integrated_error by that cap alone where their operands
// promise the support (each an error of 0 or a finite integrated_error; a divisor and
// Map's operand must have error 0, as the exact one may hold probability where their
// values hold none), and infinity otherwise; Reduce states D_X + its reduction's own.
struct Certified {
  RealPUD value;
  double error = 0.0;
  double integrated_error = std::numeric_limits<double>::infinity();

  Certified() = default;
  Certified(RealPUD v, double e = 0.0)
      : value(std::move(v)), error(e) {}  // NOLINT: implicit on purpose
  Certified(RealPUD v, double e, double integrated)
      : value(std::move(v)), error(e), integrated_error(integrated) {}
};

Certified Add(const Certified& x, const Certified& y,
              const Precision& precision = Precision::Exact());
Certified Subtract(const Certified& x, const Certified& y,
                   const Precision& precision = Precision::Exact());
Certified Multiply(const Certified& x, const Certified& y,
                   const Precision& precision = Precision::Exact());
Certified Divide(const Certified& x, const Certified& y,
                 const Precision& precision = Precision::Exact());
Certified Max(const Certified& x, const Certified& y,
              const Precision& precision = Precision::Exact());
Certified Min(const Certified& x, const Certified& y,
              const Precision& precision = Precision::Exact());
Certified Map(const Certified& x, const std::function<double(double)>& f,
              const Precision& precision = Precision::Exact());
Certified Reduce(const Certified& x, const Precision& precision);

// Reduce: x's own pieces reduced against their exact mixture CDF; error = x.error +
// the distance the reduction added. An integrated_error that is negative or NaN
// throws std::invalid_argument naming the operation, as an error does.

// CdfBounds: {lo, hi} that hold the exact P(X ≤ t): Cdf(value, t) ∓ error (widened by
// a few ulps for the query's own rounding), clamped to [0, 1].
std::pair<double, double> CdfBounds(const Certified& c, double t);
// QuantileBounds: {lo, hi} that hold the exact quantile at p: the value's quantiles
// at p − error and p + error, clamped to [0, 1], so within the value's support. That
// support is the exact one for results of the exact path from exact inputs; where
// the exact distribution reaches beyond it (a family's cut tails), a p within error
// of 0 or 1 has its bound at the value's support end. p outside [0, 1] or NaN throws
// std::invalid_argument.
std::pair<double, double> QuantileBounds(const Certified& c, double p);

namespace certified {
// Every family with the same parameters (and the same errors) as in families.hpp, and
// the very same pieces; error = the fit's proven distance from the family at every
// double, cut tails included. It is proven on a grid refined where the bound is
// loose: between two grid points the fit's CDF is linear and the family's is convex
// or concave (the density is monotone between its turning points), so it lies
// between its chord and its tangents there, and where that is looser, both CDFs are
// monotone, so the difference is at most max(L(b) − F(a), F(b) − L(a)); the grid is
// refined until no interval's bound is above 1.15 times the largest difference seen,
// so the bound lies within about 15 % of the true distance, and 1e-10 is added for
// the rounding of the exact CDF's evaluation (Boost.Math, double precision). At 100
// pieces the proof takes 0.2 to 0.7 ms (Normal, Triangular, Exponential, LogNormal,
// TruncatedNormal) and 1.5 to 2 ms for Pert and Beta, whose CDF is an incomplete beta.
Certified Uniform(double min, double max);  // error 0
Certified Normal(double mean, double sd, std::int32_t pieces = 100);
Certified LogNormal(double mu, double sigma, std::int32_t pieces = 100);
Certified Exponential(double rate, std::int32_t pieces = 100);
Certified Triangular(double min, double mode, double max, std::int32_t pieces = 100);
Certified Pert(double min, double mode, double max, std::int32_t pieces = 100);
Certified Beta(double alpha, double beta, double min, double max, std::int32_t pieces = 100);
Certified TruncatedNormal(double mean, double sd, double lo, double hi, std::int32_t pieces = 100);
}  // namespace certified

}  // namespace Numeric_PUD
