// Certified results: each operation's exact reduction, its bound the operands' bounds
// plus the distance the reduction added.
#include "dubrix/distribution/certified.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/exact_operations.hpp"
#include "dubrix/distribution/queries.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// A proven bound needs the exact CDF of the operands' pieces: segments replace it by
// an approximation whose distance is not bounded.
void CheckCertifying(std::string_view operation, const Precision& precision) {
  internal::CheckPrecision(operation, precision);
  if (precision.combining != Combining::Exact) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, "a certified result needs Combining::Exact, not Combining::Segments");
  }
}

void CheckError(std::string_view operation, std::string_view operand, double error) {
  if (!(error >= 0.0)) {
    Dubrix::detail::ThrowInvalidArgument(operation, std::string(operand) + " error " +
                                                        Dubrix::Xml::FormatDouble(error) +
                                                        " is negative or NaN");
  }
}

// No distance exceeds 1, so neither does a bound.
double Bound(double sum) { return std::min(sum, 1.0); }

// x op y: the operands' errors carried through (`divisor_weight` times y's, see
// Divide) and the reduction's added distance.
Certified Combined(internal::ExactOperation op, const Certified& x, const Certified& y,
                   const Precision& precision, std::string_view operation,
                   double divisor_weight = 1.0) {
  CheckCertifying(operation, precision);
  CheckError(operation, "first operand", x.error);
  CheckError(operation, "second operand", y.error);
  internal::ExactlyReduced r =
      internal::CombineOperands(op, x.value, y.value, precision, operation);
  return {std::move(r.value), Bound(x.error + divisor_weight * y.error + r.added)};
}

}  // namespace

Certified Add(const Certified& x, const Certified& y, const Precision& precision) {
  return Combined(internal::ExactOperation::Add, x, y, precision, "Add");
}
Certified Subtract(const Certified& x, const Certified& y, const Precision& precision) {
  return Combined(internal::ExactOperation::Subtract, x, y, precision, "Subtract");
}
Certified Multiply(const Certified& x, const Certified& y, const Precision& precision) {
  return Combined(internal::ExactOperation::Multiply, x, y, precision, "Multiply");
}
// For a fixed x, P(x / Y <= t) reads Y's CDF twice, at the quotient's preimage and
// just below 0 (the exact divisor may hold up to y.error of probability on the other
// side of 0 even where y.value holds none), so y's error counts twice.
Certified Divide(const Certified& x, const Certified& y, const Precision& precision) {
  return Combined(internal::ExactOperation::Divide, x, y, precision, "Divide", 2.0);
}
Certified Max(const Certified& x, const Certified& y, const Precision& precision) {
  return Combined(internal::ExactOperation::Max, x, y, precision, "Max");
}
Certified Min(const Certified& x, const Certified& y, const Precision& precision) {
  return Combined(internal::ExactOperation::Min, x, y, precision, "Min");
}

// f(X): for f monotone on k stretches, P(f(X) <= t) is a sum over the stretches of
// X's CDF read at one preimage of t each (the stretches' shared ends cancel), so a
// distance x.error of X's CDF moves it by at most k·x.error: x.error itself for a
// monotone f. The stretches are those MonotoneStretches finds over x.value's
// support; f is taken to keep its direction beyond it and across its gaps, where
// the exact X may hold probability that x.value does not.
Certified Map(const Certified& x, const std::function<double(double)>& f,
              const Precision& precision) {
  constexpr std::string_view kOperation = "Map";
  CheckCertifying(kOperation, precision);
  CheckError(kOperation, "the", x.error);
  internal::ExactlyReduced r = internal::MapOperand(x.value, f, precision, kOperation);
  const double runs =
      x.error > 0.0 && !x.value.unknown ? internal::MonotoneRuns(x.value, f, kOperation) : 1.0;
  return {std::move(r.value), Bound(runs * x.error + r.added)};
}

Certified Reduce(const Certified& x, const Precision& precision) {
  constexpr std::string_view kOperation = "Reduce";
  CheckCertifying(kOperation, precision);
  CheckError(kOperation, "the", x.error);
  internal::ExactlyReduced r = internal::ReduceOwnPieces(x.value, precision, kOperation);
  return {std::move(r.value), Bound(x.error + r.added)};
}

std::pair<double, double> CdfBounds(const Certified& c, double t) {
  CheckError("CdfBounds", "the", c.error);
  const double value = Cdf(c.value, t);
  // The query's own rounding is a few ulps of 1.
  const double error = c.error + 4.0 * kEpsilon;
  return {std::max(0.0, value - error), std::min(1.0, value + error)};
}

std::pair<double, double> QuantileBounds(const Certified& c, double p) {
  constexpr std::string_view kOperation = "QuantileBounds";
  CheckError(kOperation, "the", c.error);
  if (!(p >= 0.0 && p <= 1.0)) {
    Dubrix::detail::ThrowInvalidArgument(
        kOperation, "p " + Dubrix::Xml::FormatDouble(p) + " is outside [0, 1]");
  }
  // Where the value's CDF reaches p + error the exact one has reached p, and where
  // the exact one reaches p the value's has reached p − error.
  const CdfTable table(c.value);
  const double error = c.error + 4.0 * kEpsilon;
  return {table.Quantile(std::max(0.0, p - error)), table.Quantile(std::min(1.0, p + error))};
}

}  // namespace Numeric_PUD
