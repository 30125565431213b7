// Arithmetic at a chosen precision: every operation through the combining pipeline,
// and the operators with a number on either side.
#include "dubrix/distribution/precision.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/conserving_reduction.hpp"
#include "distribution/internal/exact_operations.hpp"
#include "distribution/internal/exact_reduction.hpp"
#include "distribution/internal/pieces_cdf.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace internal {

void CheckPrecision(std::string_view operation, const Precision& precision) {
  if (precision.pieces < 1) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, "precision pieces " + std::to_string(precision.pieces) + " is below 1");
  }
  if (!(precision.segment_probability > 0.0 && precision.segment_probability <= 1.0)) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, "precision segment_probability " +
                       Dubrix::Xml::FormatDouble(precision.segment_probability) +
                       " is not in (0, 1]");
  }
  if (precision.combining == Combining::Exact && precision.reduction == Reduction::Drop) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, "precision Combining::Exact needs Reduction::Conserve, not Reduction::Drop");
  }
  if (!(precision.target >= 0.0)) {
    Dubrix::detail::ThrowInvalidArgument(
        operation,
        "precision target " + Dubrix::Xml::FormatDouble(precision.target) + " is negative or NaN");
  }
  if (precision.target > 0.0 && precision.combining == Combining::Segments) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, "precision target " + Dubrix::Xml::FormatDouble(precision.target) +
                       " needs Combining::Exact, not Combining::Segments");
  }
}

RealPUD Reduced(Accumulator& accumulator, const Precision& precision) {
  if (precision.reduction == Reduction::Drop) return accumulator.Reduce(precision.pieces);
  return ConservingReduction(accumulator.Finish().pieces, precision.pieces);
}

RealPUD ReducedAgainstPieces(Accumulator& accumulator, const Precision& precision,
                             std::string_view operation) {
  const RealPUD accumulated = accumulator.Finish();
  if (!PiecesCdf::HasProbability(accumulated)) return accumulated;
  return ReduceExactly(PiecesCdf(accumulated, operation), precision, operation).value;
}

bool CanonicalOrder(const RealPUD& x, const RealPUD& y) noexcept {
  if (x.pieces.size() != y.pieces.size()) return x.pieces.size() < y.pieces.size();
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const RealPUD::_PUD& a = x.pieces[i];
    const RealPUD::_PUD& b = y.pieces[i];
    for (const auto& [u, v] :
         {std::pair{a.ri.getlowerBound(), b.ri.getlowerBound()},
          std::pair{a.ri.getupperBound(), b.ri.getupperBound()}, std::pair{a.prob, b.prob}}) {
      if (bits(u) != bits(v)) return bits(u) < bits(v);
    }
  }
  return true;
}

// A divisor with probability on an interval that holds 0 has no finite quotient.
void CheckDivisor(const RealPUD& y, std::string_view operation) {
  for (std::size_t i = 0; i < y.pieces.size(); ++i) {
    const RealPUD::_PUD& p = y.pieces[i];
    if (p.prob > 0.0 && p.ri.getlowerBound() <= 0.0 && p.ri.getupperBound() >= 0.0) {
      throw std::domain_error(Dubrix::detail::Message(
          operation, "second operand piece " + std::to_string(i) + " [" +
                         Dubrix::Xml::FormatDouble(p.ri.getlowerBound()) + ", " +
                         Dubrix::Xml::FormatDouble(p.ri.getupperBound()) + "] with prob " +
                         Dubrix::Xml::FormatDouble(p.prob) + " holds 0"));
    }
  }
}

RealPUD ReducePieces(const std::vector<RealPUD::_PUD>& pieces, std::string_view operation,
                     const Precision& precision) {
  CheckWorkingSetOf(operation, pieces.size(), "pieces", PieceBytes(precision.reduction, false));
  Accumulator accumulator(operation, pieces.size());
  for (const RealPUD::_PUD& p : pieces) {
    if (p.prob > 0.0) accumulator.Add(p.ri.getlowerBound(), p.ri.getupperBound(), p.prob);
  }
  return Reduced(accumulator, precision);
}

}  // namespace internal

namespace {

constexpr const char* kAdd = "Add";
constexpr const char* kMultiply = "Multiply";
constexpr const char* kDivide = "Divide";
constexpr const char* kMax = "Max";
constexpr const char* kMin = "Min";
constexpr const char* kSubtract = "Subtract";
constexpr const char* kReduce = "Reduce";

// The CDF of a uniform segment [lower, upper] at t; a point holds all at its position.
double SegmentCdf(double lower, double upper, double t) {
  if (t >= upper) return 1.0;
  if (t <= lower) return 0.0;
  return (t - lower) / (upper - lower);
}

// The maximum of two uniform segments, as the header describes it.
void MaxOfSegments(const RealPUD::_PUD& a, const RealPUD::_PUD& b, auto add) {
  const double a1 = a.ri.getlowerBound(), a2 = a.ri.getupperBound();
  const double b1 = b.ri.getlowerBound(), b2 = b.ri.getupperBound();
  const double p = a.prob * b.prob;
  if (a2 <= b1) return add(b1, b2, p);
  if (b2 <= a1) return add(a1, a2, p);
  const double lo = std::max(a1, b1), m = std::min(a2, b2), hi = std::max(a2, b2);
  const auto joint = [&](double t) { return SegmentCdf(a1, a2, t) * SegmentCdf(b1, b2, t); };
  const double g_lo = joint(lo);
  if (g_lo > 0.0) add(lo, lo, p * g_lo);  // a point segment at lo
  const double g_m = joint(m);
  if (m > lo) {
    const double mid = lo + (m - lo) / 2.0;
    const double g_mid = joint(mid);
    add(lo, mid, p * (g_mid - g_lo));
    add(mid, m, p * (g_m - g_mid));
  }
  if (hi > m) add(m, hi, p * (1.0 - g_m));
}

// The range of the four quotients of the bounds; b holds no 0.
void QuotientOfSegments(const RealPUD::_PUD& a, const RealPUD::_PUD& b, auto add) {
  const double a1 = a.ri.getlowerBound(), a2 = a.ri.getupperBound();
  const double b1 = b.ri.getlowerBound(), b2 = b.ri.getupperBound();
  const double q[4] = {a1 / b1, a1 / b2, a2 / b1, a2 / b2};
  add(std::min(std::min(q[0], q[1]), std::min(q[2], q[3])),
      std::max(std::max(q[0], q[1]), std::max(q[2], q[3])), a.prob * b.prob);
}

// A number operand: one piece of zero width carrying positive probability, the only
// kind of operand the operations below shift, scale or divide by instead of
// combining. A piece that is merely narrow (isSingularPUD, a width below 1e-6) is a
// distribution like any other here: taking it as its lower bound would put the
// quotient U(1, 2) / U(1e-7, 5e-7) on [1e7, 2e7] instead of [2e6, 2e7].
struct NumberOperand {
  double value;
  double prob;
};

std::optional<NumberOperand> NumberOf(const RealPUD& x) {
  if (x.pieces.size() != 1) return std::nullopt;
  const RealPUD::_PUD& p = x.pieces.front();
  if (p.ri.getlowerBound() != p.ri.getupperBound() || !(p.prob > 0.0)) return std::nullopt;
  return NumberOperand{p.ri.getlowerBound(), p.prob};
}

// Weighted: r with every probability times `prob`, the number operand's own, so that
// the result carries the product of the operands' totals; a number of probability 1
// leaves every bit as it was. The unknown distribution stays what it is.
RealPUD Weighted(RealPUD r, double prob) {
  if (prob != 1.0 && !r.unknown) {
    for (RealPUD::_PUD& p : r.pieces) p.prob *= prob;
  }
  return r;
}

// CheckScalar throws std::overflow_error when `apply` (x's bounds shifted, scaled or
// divided by num) takes a bound of a piece with probability to infinity, naming the
// operation, the piece, the number and the infinity, before a result is built on it.
// Bounds of finite pieces and a finite number never give NaN here.
template <class Apply>
void CheckScalar(const RealPUD& x, std::string_view operation, std::string_view operand,
                 std::string_view how, double num, Apply apply) {
  if (x.unknown) return;
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const RealPUD::_PUD& p = x.pieces[i];
    if (!(p.prob > 0.0)) continue;
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    const double at_lower = apply(l), at_upper = apply(u);
    if (std::isfinite(at_lower) && std::isfinite(at_upper)) continue;
    std::string detail = internal::PieceName({operation, operand}, i) + " [" +
                         Dubrix::Xml::FormatDouble(l) + ", " + Dubrix::Xml::FormatDouble(u) + "] ";
    detail.append(how);
    detail += " " + Dubrix::Xml::FormatDouble(num) + " overflows to " +
              Dubrix::Xml::FormatDouble(std::isfinite(at_lower) ? at_upper : at_lower);
    Dubrix::detail::ThrowOverflow(operation, detail);
  }
}

RealPUD ShiftedBy(const RealPUD& x, double num, std::string_view operation,
                  std::string_view operand) {
  CheckScalar(x, operation, operand, "plus", num, [num](double t) { return t + num; });
  return x + num;
}

RealPUD ScaledBy(const RealPUD& x, double num, std::string_view operation,
                 std::string_view operand) {
  CheckScalar(x, operation, operand, "times", num, [num](double t) { return t * num; });
  return x * num;
}

RealPUD DivideByNumber(RealPUD ip, double num, std::string_view operation) {
  if (num == 0.0) {
    throw std::domain_error(Dubrix::detail::Message(operation, "division by 0"));
  }
  if (!std::isfinite(num)) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, "division by " + Dubrix::Xml::FormatDouble(num) + ", not a finite number");
  }
  if (ip.unknown) return RealPUD();
  CheckScalar(ip, operation, {}, "divided by", num, [num](double t) { return t / num; });
  if (num < 0.0) {
    ip = -std::move(ip);
    num = -num;
  }
  for (RealPUD::_PUD& p : ip.pieces) {
    p.ri = Interval::RealInterval(p.ri.getlowerBound() / num, p.ri.getupperBound() / num, false);
  }
  return ip;
}

RealPUD MaxOf(const RealPUD& x, const RealPUD& y, std::string_view operation,
              const Precision& precision) {
  return internal::CombineSegments(
      x, y, operation, precision, true,
      [](const auto& a, const auto& b, auto add) { MaxOfSegments(a, b, add); }, true);
}

// Both operands checked as the caller gave them, so that an error names their own
// pieces whichever path the operation takes.
void CheckOperands(const RealPUD& x, const RealPUD& y, std::string_view operation) {
  internal::CheckOperandPieces(x, {operation, "first operand"});
  internal::CheckOperandPieces(y, {operation, "second operand"});
}

// The probability the pipeline would combine: the pieces' positive probabilities,
// added in piece order.
double PositiveTotal(const RealPUD& x) {
  double total = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (p.prob > 0.0) total += p.prob;
  }
  return total;
}

}  // namespace

namespace internal {

RealPUD CombineQuotient(const RealPUD& x, const RealPUD& y, std::string_view operation,
                        const Precision& precision, const JointMassRule& joint) {
  return CombineSegments(
      x, y, operation, precision, false,
      [](const auto& a, const auto& b, auto add) { QuotientOfSegments(a, b, add); }, false, joint);
}

RealPUD CombineMax(const RealPUD& x, const RealPUD& y, std::string_view operation,
                   const Precision& precision, const JointMassRule& joint) {
  return CombineSegments(
      x, y, operation, precision, true,
      [](const auto& a, const auto& b, auto add) { MaxOfSegments(a, b, add); }, true, joint);
}

}  // namespace internal

RealPUD Add(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  internal::CheckPrecision(kAdd, precision);
  if (precision.combining == Combining::Exact) {
    return internal::CombineOperands(internal::ExactOperation::Add, x, y, precision, kAdd,
                                     internal::Integration::kCentred)
        .value;
  }
  CheckOperands(x, y, kAdd);
  if (const auto n = NumberOf(x)) {
    return Weighted(ShiftedBy(y, n->value, kAdd, "second operand"), n->prob);
  }
  if (const auto n = NumberOf(y)) {
    return Weighted(ShiftedBy(x, n->value, kAdd, "first operand"), n->prob);
  }
  return internal::CombineSum(x, y, kAdd, precision);
}

namespace {

// x − y and x / y under the name the caller called them by (the function or the
// operator), which every error message gives.
RealPUD SubtractAs(const RealPUD& x, const RealPUD& y, const Precision& precision,
                   const char* operation) {
  internal::CheckPrecision(operation, precision);
  if (precision.combining == Combining::Exact) {
    return internal::CombineOperands(internal::ExactOperation::Subtract, x, y, precision, operation,
                                     internal::Integration::kCentred)
        .value;
  }
  CheckOperands(x, y, operation);
  const RealPUD negated = -y;
  if (const auto n = NumberOf(x)) {
    const double c = n->value;
    CheckScalar(y, operation, "second operand", "subtracted from", c,
                [c](double t) { return c - t; });
    return Weighted(negated + c, n->prob);
  }
  if (const auto n = NumberOf(negated)) {
    return Weighted(ShiftedBy(x, n->value, operation, "first operand"), n->prob);
  }
  return internal::CombineSum(x, negated, operation, precision);
}

RealPUD DivideAs(const RealPUD& x, const RealPUD& y, const Precision& precision,
                 const char* operation) {
  internal::CheckPrecision(operation, precision);
  if (x.unknown || y.unknown) return RealPUD();
  if (precision.combining == Combining::Exact) {
    return internal::CombineOperands(internal::ExactOperation::Divide, x, y, precision, operation)
        .value;
  }
  CheckOperands(x, y, operation);
  if (const auto n = NumberOf(y)) {
    return Weighted(DivideByNumber(x, n->value, operation), n->prob);
  }
  internal::CheckDivisor(y, operation);
  return internal::CombineSegments(
      x, y, operation, precision, false,
      [](const auto& a, const auto& b, auto add) { QuotientOfSegments(a, b, add); });
}

}  // namespace

RealPUD Subtract(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  return SubtractAs(x, y, precision, kSubtract);
}

RealPUD Multiply(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  internal::CheckPrecision(kMultiply, precision);
  if (precision.combining == Combining::Exact) {
    return internal::CombineOperands(internal::ExactOperation::Multiply, x, y, precision, kMultiply)
        .value;
  }
  CheckOperands(x, y, kMultiply);
  const auto scaled = [](const RealPUD& other, NumberOperand n, std::string_view operand) {
    // Zero times anything is the number 0, carrying all the probability the other
    // operand had (the unknown distribution has its one piece).
    if (n.value == 0.0) {
      RealPUD zero = other * 0.0;
      zero.pieces.front().prob = n.prob * (other.unknown ? 1.0 : PositiveTotal(other));
      return zero;
    }
    return Weighted(ScaledBy(other, n.value, kMultiply, operand), n.prob);
  };
  if (const auto n = NumberOf(x)) return scaled(y, *n, "second operand");
  if (const auto n = NumberOf(y)) return scaled(x, *n, "first operand");
  return internal::CombineProduct(x, y, kMultiply, precision);
}

RealPUD Divide(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  return DivideAs(x, y, precision, kDivide);
}

RealPUD Max(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  internal::CheckPrecision(kMax, precision);
  if (x.unknown || y.unknown) return RealPUD();
  if (precision.combining == Combining::Exact) {
    return internal::CombineOperands(internal::ExactOperation::Max, x, y, precision, kMax).value;
  }
  return MaxOf(x, y, kMax, precision);
}

RealPUD Min(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  internal::CheckPrecision(kMin, precision);
  if (x.unknown || y.unknown) return RealPUD();
  if (precision.combining == Combining::Exact) {
    return internal::CombineOperands(internal::ExactOperation::Min, x, y, precision, kMin).value;
  }
  // Checked as the caller gave them, so that an error names the operands' own pieces.
  internal::CheckOperandPieces(x, {kMin, "first operand"});
  internal::CheckOperandPieces(y, {kMin, "second operand"});
  RealPUD min = -MaxOf(-x, -y, kMin, precision);
  // Negation turns a bound at +0 into −0; adding +0 turns it back and leaves every
  // other bound as it is.
  for (RealPUD::_PUD& p : min.pieces) {
    p.ri = Interval::RealInterval(p.ri.getlowerBound() + 0.0, p.ri.getupperBound() + 0.0,
                                  p.ri.isIntervalUnknown());
  }
  return min;
}

RealPUD Reduce(const RealPUD& x, const Precision& precision) {
  internal::CheckPrecision(kReduce, precision);
  if (x.unknown) return RealPUD();
  if (precision.combining == Combining::Exact) {
    return internal::ReduceOwnPieces(x, precision, kReduce, internal::Integration::kCentred).value;
  }
  internal::CheckOperandPieces(x, {kReduce, {}});
  return internal::ReducePieces(x.pieces, kReduce, precision);
}

RealPUD operator-(const RealPUD& x, const RealPUD& y) {
  return SubtractAs(x, y, {}, "RealPUD operator-");
}
RealPUD operator/(const RealPUD& x, const RealPUD& y) {
  return DivideAs(x, y, {}, "RealPUD operator/");
}

RealPUD operator+(double num, RealPUD ip) { return std::move(ip) + num; }
RealPUD operator*(double num, RealPUD ip) { return std::move(ip) * num; }
RealPUD operator-(RealPUD ip, double num) { return std::move(ip) + -num; }
RealPUD operator/(RealPUD ip, double num) {
  return DivideByNumber(std::move(ip), num, "RealPUD operator/");
}

std::ostream& operator<<(std::ostream& out, const RealPUD& ip) {
  return out << ip.toXml().OuterXml();
}

}  // namespace Numeric_PUD
