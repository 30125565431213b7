// Certified results: each operation's exact reduction, its bound the operands' bounds
// plus the distance the reduction added.
#include "dubrix/distribution/certified.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

constexpr double kUnknown = std::numeric_limits<double>::infinity();

void CheckIntegrated(std::string_view operation, std::string_view operand, double integrated) {
  if (!(integrated >= 0.0)) {
    Dubrix::detail::ThrowInvalidArgument(operation, std::string(operand) + " integrated error " +
                                                        Dubrix::Xml::FormatDouble(integrated) +
                                                        " is negative or NaN");
  }
}

void CheckOperand(std::string_view operation, std::string_view operand, const Certified& c) {
  CheckError(operation, operand, c.error);
  CheckIntegrated(operation, operand, c.integrated_error);
}

// D of an operand: 0 for one known exactly, whatever its field says.
double Integrated(const Certified& c) {
  if (c.value.unknown) return kUnknown;
  return c.error == 0.0 ? 0.0 : c.integrated_error;
}

// Whether the exact distribution lies within the value's support (see the header).
bool SupportKept(const Certified& c) {
  return !c.value.unknown && (c.error == 0.0 || c.integrated_error < kUnknown);
}

// The width of the value's support, from its lowest piece's start to its highest
// piece's end; infinity without pieces.
double SupportWidth(const RealPUD& v) {
  if (v.unknown || v.pieces.empty()) return kUnknown;
  double lower = kUnknown, upper = -kUnknown;
  for (const RealPUD::_PUD& p : v.pieces) {
    lower = std::min(lower, p.ri.getlowerBound());
    upper = std::max(upper, p.ri.getupperBound());
  }
  return upper - lower;
}

// The total variation of the value's normalised density, its two ends' jumps
// included: infinite with a point or an unknown value.
double DensityVariation(const RealPUD& v) {
  if (v.unknown || v.pieces.empty()) return kUnknown;
  std::vector<RealPUD::_BOUND> changes;
  changes.reserve(2 * v.pieces.size());
  double total = 0.0;
  for (const RealPUD::_PUD& p : v.pieces) {
    if (!(p.prob > 0.0)) continue;
    const double width = p.ri.getupperBound() - p.ri.getlowerBound();
    if (!(width > 0.0)) return kUnknown;
    changes.push_back({p.ri.getlowerBound(), p.prob / width});
    changes.push_back({p.ri.getupperBound(), -p.prob / width});
    total += p.prob;
  }
  if (!(total > 0.0)) return kUnknown;
  std::sort(changes.begin(), changes.end(),
            [](const RealPUD::_BOUND& a, const RealPUD::_BOUND& b) { return a.bound < b.bound; });
  // Each jump is the sum of the changes at one position, rounded once per change.
  double variation = 0.0;
  for (std::size_t i = 0; i < changes.size();) {
    double jump = 0.0, size = 0.0;
    const std::size_t first = i;
    const double at = changes[i].bound;
    for (; i < changes.size() && changes[i].bound == at; ++i) {
      jump += changes[i].density;
      size += std::fabs(changes[i].density);
    }
    variation += std::fabs(jump) + 2.0 * kEpsilon * size * static_cast<double>(i - first);
  }
  return variation / total * (1.0 + 4.0 * kEpsilon);
}

// What one operand's error becomes once averaged by the other's density (`smoothing`,
// known exactly or through its value): never more than the error itself.
double Smoothed(const Certified& operand, const RealPUD& smoothing) {
  const double d = Integrated(operand);
  if (operand.error == 0.0) return 0.0;
  if (!(d < kUnknown)) return operand.error;
  const double variation = DensityVariation(smoothing);
  if (!(variation < kUnknown)) return operand.error;
  return std::min(operand.error, d * variation / 2.0 * (1.0 + 4.0 * kEpsilon));
}

// The cap every integrated error has where the support is kept: the error vanishes
// outside the support.
double Capped(double integrated, double error, const RealPUD& value, bool support_kept) {
  if (!support_kept) return integrated;
  const double width = SupportWidth(value);
  return std::min(integrated, error * width * (1.0 + 4.0 * kEpsilon));
}

// x op y: the operands' errors carried through (`divisor_weight` times y's, see
// Divide) and the reduction's added distance; D by the cap alone.
Certified Combined(internal::ExactOperation op, const Certified& x, const Certified& y,
                   const Precision& precision, std::string_view operation,
                   double divisor_weight = 1.0) {
  CheckCertifying(operation, precision);
  CheckOperand(operation, "first operand", x);
  CheckOperand(operation, "second operand", y);
  internal::ExactlyReduced r =
      internal::CombineOperands(op, x.value, y.value, precision, operation);
  const double error = Bound(x.error + divisor_weight * y.error + r.added);
  // A quotient's support is the operands' only where the divisor is known exactly:
  // an exact divisor may hold probability near 0 where its value holds none.
  const bool support_kept =
      SupportKept(x) && SupportKept(y) && (divisor_weight == 1.0 || y.error == 0.0);
  const double integrated = Capped(kUnknown, error, r.value, support_kept);
  return {std::move(r.value), error, integrated};
}

// x ± y: Z' − Z = e_X * dF_Y' + e_Y * dF_X, or the same with the roles swapped, so
// each order bounds it by one operand's error smoothed by the other's value and the
// other's error (smoothed too where the first is known exactly, as F_X' = F_X then).
Certified Summed(internal::ExactOperation op, const Certified& x, const Certified& y,
                 const Precision& precision, std::string_view operation) {
  CheckCertifying(operation, precision);
  CheckOperand(operation, "first operand", x);
  CheckOperand(operation, "second operand", y);
  // The reduction's own integrated error serves only where both operands' are known.
  const auto integration = Integrated(x) < kUnknown && Integrated(y) < kUnknown
                               ? internal::Integration::kProven
                               : internal::Integration::kNone;
  internal::ExactlyReduced r =
      internal::CombineOperands(op, x.value, y.value, precision, operation, integration);
  const double x_smoothed = Smoothed(x, y.value);
  const double y_smoothed = Smoothed(y, x.value);
  const double through_y = x_smoothed + (x.error == 0.0 ? y_smoothed : y.error);
  const double through_x = y_smoothed + (y.error == 0.0 ? x_smoothed : x.error);
  const double error = Bound(std::min(through_y, through_x) + r.added);
  const double integrated =
      Capped((Integrated(x) + Integrated(y) + r.integrated) * (1.0 + 4.0 * kEpsilon), error,
             r.value, SupportKept(x) && SupportKept(y));
  return {std::move(r.value), error, integrated};
}

}  // namespace

Certified Add(const Certified& x, const Certified& y, const Precision& precision) {
  return Summed(internal::ExactOperation::Add, x, y, precision, "Add");
}
Certified Subtract(const Certified& x, const Certified& y, const Precision& precision) {
  return Summed(internal::ExactOperation::Subtract, x, y, precision, "Subtract");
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
// the exact X may hold probability that x.value does not (which is also why only an
// x known exactly keeps the support).
Certified Map(const Certified& x, const std::function<double(double)>& f,
              const Precision& precision) {
  constexpr std::string_view kOperation = "Map";
  CheckCertifying(kOperation, precision);
  CheckOperand(kOperation, "the", x);
  internal::ExactlyReduced r = internal::MapOperand(x.value, f, precision, kOperation);
  const double runs =
      x.error > 0.0 && !x.value.unknown ? internal::MonotoneRuns(x.value, f, kOperation) : 1.0;
  const double error = Bound(runs * x.error + r.added);
  const bool support_kept = !x.value.unknown && x.error == 0.0;
  const double integrated = Capped(kUnknown, error, r.value, support_kept);
  return {std::move(r.value), error, integrated};
}

Certified Reduce(const Certified& x, const Precision& precision) {
  constexpr std::string_view kOperation = "Reduce";
  CheckCertifying(kOperation, precision);
  CheckOperand(kOperation, "the", x);
  internal::ExactlyReduced r = internal::ReduceOwnPieces(
      x.value, precision, kOperation,
      Integrated(x) < kUnknown ? internal::Integration::kProven : internal::Integration::kNone);
  const double error = Bound(x.error + r.added);
  const double integrated = Capped((Integrated(x) + r.integrated) * (1.0 + 4.0 * kEpsilon), error,
                                   r.value, SupportKept(x));
  return {std::move(r.value), error, integrated};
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
