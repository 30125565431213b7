// Certified results of dependent operands: the distance an operation adds, and what
// the operands' errors carry over.
#include <algorithm>
#include <utility>

#include "distribution/internal/dependent_operation.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/dependence.hpp"

namespace Numeric_PUD {

namespace {

using internal::CoupledOperation;

// Computes the dependent result and bounds its error: the distance the operation itself adds plus
// what the operands' errors carry over, capped at 1. Independent operands take a separate path
// that never reaches this sum.
Certified Dependent(CoupledOperation op, const Certified& x, const Certified& y,
                    const Precision& precision, const Dependence& dependence) {
  const bool gaussian = dependence.kind() == Dependence::Kind::Gaussian;
  // A Gaussian dependence with rho exactly 0 is independence, so it shares that path.
  if (dependence.kind() == Dependence::Kind::Independent || (gaussian && dependence.rho() == 0.0)) {
    (void)internal::CheckedOperands(op, x.value, y.value, precision);
    return internal::Independently(op, x, y, precision);
  }
  internal::DependentResult result =
      internal::DependentOperation(op, x.value, y.value, precision, dependence, true);
  // An unknown value gets the full error 1, whatever the operands' errors were.
  if (result.value.unknown) return {std::move(result.value), 1.0};
  const double inherited = x.error + y.error;
  double error = result.added;
  // With both operand errors 0 the Concordant test is skipped, and the error stays at what the
  // operation added.
  if (inherited > 0.0) {
    const int direction = dependence.rho() > 0.0 ? 1 : -1;
    // The operands' errors add up only if Concordant holds for this direction; otherwise 1 is
    // added, which makes the bound trivial. With added 0.02 and errors 0.01 and 0.03, the result
    // is 0.06 or, after the cap, 1.
    error += internal::Concordant(op, x.value, y.value, direction) ? inherited : 1.0;
  }
  return {std::move(result.value), std::min(error, 1.0)};
}

}  // namespace

Certified Add(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence) {
  return Dependent(CoupledOperation::Add, x, y, precision, dependence);
}
Certified Subtract(const Certified& x, const Certified& y, const Precision& precision,
                   const Dependence& dependence) {
  return Dependent(CoupledOperation::Subtract, x, y, precision, dependence);
}
Certified Multiply(const Certified& x, const Certified& y, const Precision& precision,
                   const Dependence& dependence) {
  return Dependent(CoupledOperation::Multiply, x, y, precision, dependence);
}
Certified Divide(const Certified& x, const Certified& y, const Precision& precision,
                 const Dependence& dependence) {
  // Operand order matters here and in Subtract, so x and y must not be swapped.
  return Dependent(CoupledOperation::Divide, x, y, precision, dependence);
}
Certified Max(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence) {
  return Dependent(CoupledOperation::Max, x, y, precision, dependence);
}
Certified Min(const Certified& x, const Certified& y, const Precision& precision,
              const Dependence& dependence) {
  return Dependent(CoupledOperation::Min, x, y, precision, dependence);
}

}  // namespace Numeric_PUD
