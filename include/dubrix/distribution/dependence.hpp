// Dependence between the two operands of an operation: independent (the default
// everywhere), perfectly correlated (comonotone), perfectly anti-correlated
// (countermonotone), or joined by a Gaussian copula.
//
//   using namespace Numeric_PUD;
//   const RealPUD cost = Add(labour, materials, Precision::Fine(), Dependence::Gaussian(0.6));
//   const RealPUD worst = Add(labour, materials, Precision::Fine(), Dependence::Comonotone());
//
// How each is computed:
//   - Comonotone is Z = Q_X(u) op Q_Y(u), countermonotone Z = Q_X(u) op Q_Y(1 − u), for
//     one uniform u, through the quantile functions (each operand read as the
//     distribution of its pieces divided by its total; a point mass is a flat stretch
//     of Q, a gap a jump). Between the operands' levels both quantile functions are
//     linear in u, and a linear function of a uniform is uniform, rising or falling:
//     so a sum, a difference, a maximum and a minimum (the last two cut where the
//     operands cross) are exact as pieces before the reduction. A product and a
//     quotient are monotone on each stretch once a product's quadratic is cut at its
//     vertex; each monotone part is cut into segments of at most
//     `segment_probability` (1e-4 under Combining::Exact), each a uniform piece on its
//     range. The result is then reduced: Combining::Segments as every operation
//     reduces; Combining::Exact against the exact CDF of the pieces, keeping all
//     probability and the exact support. The result carries the product of the
//     operands' totals.
//   - Gaussian(rho): rho is the correlation of the normal scores Φ⁻¹(F_X(X)) and
//     Φ⁻¹(F_Y(Y)). Both operands are cut into segments of at most
//     `segment_probability` (whatever the combining: the copula's density is not
//     constant over a pair of pieces, so there is no closed form per pair), and each
//     pair of segments carries the bivariate normal probability of the rectangle of
//     its scores instead of the product of its probabilities; the pairs are then
//     combined and reduced as the independent operations combine and reduce them.
//     The masses come from Mehler's expansion of the bivariate normal density for
//     |rho| ≤ 0.8 and from the bivariate normal CDF by Owen's T function above, each
//     within 1e-13 of the rectangle. Gaussian(1) is Comonotone, Gaussian(−1)
//     Countermonotone and Gaussian(0) Independent, to the bit; near them the copula's
//     result comes within what its segments resolve (about 0.02 in Kolmogorov
//     distance at segments of 0.01, for operands of the same levels).
//   - Independent calls the operations of precision.hpp: the same bits.
//
// Accuracy: 100-piece normal marginals joined at rho give X + Y within 3e-3 of
// N(0, 2 + 2·rho) at 100 pieces (the accuracy report has the figures). Timing, 100-piece
// inputs: a comonotone sum in about 35 µs (the quantile walk about twice the time of
// sorting the operands' bounds, the rest the reduction to 15 pieces); a Gaussian-copula
// sum in about 3 ms.
//
// Errors, as in precision.hpp: a bad precision or operand piece throws
// std::invalid_argument naming the operation; Divide by an operand with a piece of
// positive probability holding 0 throws std::domain_error; finite operands whose
// range under the operation passes the largest double (1e301 × 1e7) throw
// std::overflow_error naming the supports; an unknown operand gives
// the unknown distribution, and operands without positive probability an empty one.
// Operands whose totals multiply below the smallest double (1e-200 and 1e-200) give an
// empty result too; certified, its error is 1, as nothing of the exact one is left.
#pragma once

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

class Dependence {
 public:
  enum class Kind { Independent, Comonotone, Countermonotone, Gaussian };

  // Independent: the default of every operation.
  static Dependence Independent() noexcept { return Dependence(Kind::Independent, 0.0); }
  // Comonotone: both increasing functions of one uniform, Z = Q_X(u) op Q_Y(u).
  static Dependence Comonotone() noexcept { return Dependence(Kind::Comonotone, 1.0); }
  // Countermonotone: one increasing, one decreasing, Z = Q_X(u) op Q_Y(1 − u).
  static Dependence Countermonotone() noexcept { return Dependence(Kind::Countermonotone, -1.0); }
  // Gaussian: the Gaussian copula, rho the correlation of the normal scores, in
  // [−1, 1]; outside or NaN throws std::invalid_argument naming it.
  static Dependence Gaussian(double rho);

  Kind kind() const noexcept { return kind_; }
  double rho() const noexcept { return rho_; }

 private:
  Dependence(Kind kind, double rho) noexcept : kind_(kind), rho_(rho) {}
  Kind kind_;
  double rho_;
};

// The operations of precision.hpp with their operands' dependence.
RealPUD Add(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence);
RealPUD Subtract(const RealPUD& x, const RealPUD& y, const Precision& precision,
                 const Dependence& dependence);
RealPUD Multiply(const RealPUD& x, const RealPUD& y, const Precision& precision,
                 const Dependence& dependence);
RealPUD Divide(const RealPUD& x, const RealPUD& y, const Precision& precision,
               const Dependence& dependence);
RealPUD Max(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence);
RealPUD Min(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence);

// Certified results of dependent operands. error = added + what the operands' errors
// carry over, where added is a proven bound on the distance of value from the exact
// distribution of x.value op y.value under the dependence:
//   - for the couplings' sums, differences, maxima and minima, the distance of the
//     reduction from the exact pieces (proven, rounding included);
//   - for their products and quotients, that distance plus, at the worst position,
//     the sum over the segments whose ranges hold it of how far a segment's uniform
//     piece can lie from the exact pushforward it stands for (half its probability
//     times the spread of |dZ/du| over it about the mean slope; small where Z is
//     nearly linear, up to half the probability beside a vertex);
//   - for the Gaussian copula, the distance to the enclosure of the exact result:
//     each pair's probability lies somewhere in its range, so the exact CDF lies
//     between the CDF of the masses at the ranges' lowest values (above) and at their
//     highest (below), and the larger of value's distances to the two bounds the
//     distance to it (about the pairs' probability around one position: 1e-2 at
//     segments of 0.01, where the true distance is about 1e-4).
// What the operands' errors carry over: a quantile coupling preserves Kolmogorov
// distance where Z moves one way as u moves, that is where op is monotone in x and in
// the coupled y alike over both supports (comonotone: +, max, min, × of operands of
// the same sign, ÷ of operands of opposite signs; countermonotone: −, × of operands
// of opposite signs, ÷ of operands of the same sign): then x.error + y.error. The
// Gaussian copula carries them over as the coupling of rho's sign does, the rule its
// limits at ±1 and 0 obey. Elsewhere a small error of an operand can move the result
// by any amount (comonotone X − X is a point; a shifted copy of X is another point),
// so an operand with an error gives the error 1, the bound that always holds.
// Independent is the certified operation of certified.hpp.
Certified Add(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence);
Certified Subtract(const Certified& x, const Certified& y, const Precision& precision,
                   const Dependence& dependence);
Certified Multiply(const Certified& x, const Certified& y, const Precision& precision,
                   const Dependence& dependence);
Certified Divide(const Certified& x, const Certified& y, const Precision& precision,
                 const Dependence& dependence);
Certified Max(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence);
Certified Min(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence);

}  // namespace Numeric_PUD
