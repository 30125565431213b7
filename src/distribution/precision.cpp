// Arithmetic at a chosen precision: every operation through the combining pipeline,
// and the operators with a number on either side.
#include "dubrix/distribution/precision.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/conserving_reduction.hpp"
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
        operation, "precision target " + Dubrix::Xml::FormatDouble(precision.target) +
                       " is negative or NaN");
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

}  // namespace internal

namespace {

constexpr const char* kAdd = "Add";
constexpr const char* kMultiply = "Multiply";
constexpr const char* kDivide = "Divide";
constexpr const char* kMax = "Max";
constexpr const char* kMin = "Min";
constexpr const char* kSubtract = "Subtract";
constexpr const char* kMap = "Map";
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

RealPUD DivideByNumber(RealPUD ip, double num, std::string_view operation) {
  if (num == 0.0) {
    throw std::domain_error(Dubrix::detail::Message(operation, "division by 0"));
  }
  if (ip.unknown) return RealPUD();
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

}  // namespace

RealPUD Add(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  internal::CheckPrecision(kAdd, precision);
  if (x.isSingularPUD()) return y + x.pieces.front().ri.getlowerBound();
  if (y.isSingularPUD()) return x + y.pieces.front().ri.getlowerBound();
  return internal::CombineSum(x, y, kAdd, precision);
}

namespace {

// x − y and x / y under the name the caller called them by (the function or the
// operator), which every error message gives.
RealPUD SubtractAs(const RealPUD& x, const RealPUD& y, const Precision& precision,
                   const char* operation) {
  internal::CheckPrecision(operation, precision);
  const RealPUD negated = -y;
  if (x.isSingularPUD()) return negated + x.pieces.front().ri.getlowerBound();
  if (negated.isSingularPUD()) return x + negated.pieces.front().ri.getlowerBound();
  // Checked as the caller gave them, so that an error names y's own piece index.
  internal::CheckOperandPieces(x, {operation, "first operand"});
  internal::CheckOperandPieces(y, {operation, "second operand"});
  return internal::CombineSum(x, negated, operation, precision);
}

RealPUD DivideAs(const RealPUD& x, const RealPUD& y, const Precision& precision,
                 const char* operation) {
  internal::CheckPrecision(operation, precision);
  if (x.unknown || y.unknown) return RealPUD();
  if (y.isSingularPUD()) return DivideByNumber(x, y.pieces.front().ri.getlowerBound(), operation);
  CheckDivisor(y, operation);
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
  if (x.isSingularPUD()) return y * x.pieces.front().ri.getlowerBound();
  if (y.isSingularPUD()) return x * y.pieces.front().ri.getlowerBound();
  return internal::CombineProduct(x, y, kMultiply, precision);
}

RealPUD Divide(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  return DivideAs(x, y, precision, kDivide);
}

RealPUD Max(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  internal::CheckPrecision(kMax, precision);
  if (x.unknown || y.unknown) return RealPUD();
  return MaxOf(x, y, kMax, precision);
}

RealPUD Min(const RealPUD& x, const RealPUD& y, const Precision& precision) {
  internal::CheckPrecision(kMin, precision);
  if (x.unknown || y.unknown) return RealPUD();
  // Checked as the caller gave them, so that an error names the operands' own pieces.
  internal::CheckOperandPieces(x, {kMin, "first operand"});
  internal::CheckOperandPieces(y, {kMin, "second operand"});
  return -MaxOf(-x, -y, kMin, precision);
}

RealPUD Map(const RealPUD& x, const std::function<double(double)>& f, const Precision& precision) {
  internal::CheckPrecision(kMap, precision);
  if (x.unknown) return RealPUD();
  const std::vector<RealPUD::_PUD> segments = internal::SegmentOperand(x, kMap, {}, precision);
  // f at every segment end, kept with its position for the monotonicity check. The
  // segments of ascending pieces share their ends, so f runs once per end.
  std::vector<std::pair<double, double>> values;
  values.reserve(2 * segments.size());
  const auto value = [&](double t) {
    if (!values.empty() && values.back().first == t) return values.back().second;
    const double v = f(t);
    if (!std::isfinite(v)) {
      throw std::domain_error(Dubrix::detail::Message(
          kMap, "f(" + Dubrix::Xml::FormatDouble(t) + ") = " + Dubrix::Xml::FormatDouble(v) +
                    " is not finite"));
    }
    values.emplace_back(t, v);
    return v;
  };
  internal::Accumulator accumulator(kMap, segments.size());
  for (const RealPUD::_PUD& s : segments) {
    const double fl = value(s.ri.getlowerBound());
    const double fu = value(s.ri.getupperBound());
    accumulator.Add(std::min(fl, fu), std::max(fl, fu), s.prob);
  }
  const auto by_position = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(values.begin(), values.end(), by_position)) {
    std::sort(values.begin(), values.end(), by_position);
  }
  int direction = 0;  // +1 rising, −1 falling, 0 not yet known
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double step = values[i].second - values[i - 1].second;
    const int d = step > 0.0 ? 1 : (step < 0.0 ? -1 : 0);
    if (d == 0) continue;
    if (direction == 0) direction = d;
    if (d != direction) {
      throw std::domain_error(Dubrix::detail::Message(
          kMap, "f is not monotone over the support: f(" +
                    Dubrix::Xml::FormatDouble(values[i - 1].first) +
                    ") = " + Dubrix::Xml::FormatDouble(values[i - 1].second) + ", f(" +
                    Dubrix::Xml::FormatDouble(values[i].first) +
                    ") = " + Dubrix::Xml::FormatDouble(values[i].second)));
    }
  }
  return internal::Reduced(accumulator, precision);
}

RealPUD Reduce(const RealPUD& x, const Precision& precision) {
  internal::CheckPrecision(kReduce, precision);
  if (x.unknown) return RealPUD();
  internal::CheckOperandPieces(x, {kReduce, {}});
  internal::Accumulator accumulator(kReduce, x.pieces.size());
  for (const RealPUD::_PUD& p : x.pieces) {
    if (p.prob > 0.0) accumulator.Add(p.ri.getlowerBound(), p.ri.getupperBound(), p.prob);
  }
  return internal::Reduced(accumulator, precision);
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
