// The operations on dependent operands with the distance their own computation adds,
// shared by the plain and the certified overloads.
#pragma once

#include "distribution/internal/quantile_coupling.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/dependence.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// A dependent result: `value`, and with `bounded`, `added`: a proven upper bound on
// the Kolmogorov distance of value from the exact distribution of x op y under the
// dependence (x and y taken as exact).
struct DependentResult {
  RealPUD value;
  double added = 0.0;
};

// Independently: x op y of independent operands, a RealPUD or a Certified alike, by
// the operation's own overload.
template <class Value>
Value Independently(CoupledOperation op, const Value& x, const Value& y,
                    const Precision& precision) {
  switch (op) {
    case CoupledOperation::Add:
      return Add(x, y, precision);
    case CoupledOperation::Subtract:
      return Subtract(x, y, precision);
    case CoupledOperation::Multiply:
      return Multiply(x, y, precision);
    case CoupledOperation::Divide:
      return Divide(x, y, precision);
    case CoupledOperation::Max:
      return Max(x, y, precision);
    case CoupledOperation::Min:
      break;
  }
  return Min(x, y, precision);
}

// CheckedOperands: the checks every dependent operation makes before it reads its
// operands, Independent too: a bad precision or piece throws std::invalid_argument, a
// divisor holding 0 std::domain_error, and finite operands whose range under op passes
// the largest double std::overflow_error naming the supports (the independent
// operations would make pieces beyond the doubles and refuse them as bad pieces).
// False for an unknown operand, whose result is the unknown distribution.
bool CheckedOperands(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                     const Precision& precision);

// DependentOperation: x op y under `dependence`, Independent excepted (which has its
// own operations). `bounded` asks for `added`, which costs a pass over the result.
DependentResult DependentOperation(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                                   const Precision& precision, const Dependence& dependence,
                                   bool bounded);

// Concordant: whether the operands' errors carry over to the result additively. They
// do where Z moves one way as the common uniform moves (as u grows, Q_X rises and the
// coupled Q_Y rises for the comonotone and falls for the countermonotone coupling):
// op must then be monotone in x and in the coupled y alike, over both supports. Then
// X' within a of X and Y' within b of Y give Z'(u) between Z(u − a − b) and
// Z(u + a + b), a distance of at most a + b. `direction` is +1 (comonotone, and a
// Gaussian copula of positive rho) or −1.
bool Concordant(CoupledOperation op, const RealPUD& x, const RealPUD& y, int direction);

}  // namespace Numeric_PUD::internal
