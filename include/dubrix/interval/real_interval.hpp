// RealInterval: a closed range of doubles [lower, upper] that may be marked unknown.
//
// Three conditions recur in every operation:
//   - unknown: the flag is set. Unknown results are always the unknown interval
//     (0, 0, flag set), which the default constructor makes.
//   - empty: lower > upper (false when a bound is NaN). Operations that reject an
//     empty operand answer with the standard empty interval (1, 0, flag clear).
//   - known: flag clear and lower <= upper.
// Nothing enforces a condition: any bounds and flag can be constructed, and results
// with lower > upper are returned as computed.
//
//   Interval::RealInterval a(1.0, 2.0, false), b(3.0, 4.0, false);
//   Interval::RealInterval s = a + b;  // [4, 6]
//
// The operators are inline: they sit on the hot path of every distribution
// combination. Each operation makes its checks in a fixed order (documented on each
// operator), which decides the result when an operand is both empty and unknown.
#pragma once

#include "dubrix/xml/xml_document.hpp"

namespace Interval {

class RealInterval {
 public:
  // The unknown interval: bounds 0 and 0, flag set.
  constexpr RealInterval() noexcept = default;
  // The fields as given, unchecked.
  constexpr RealInterval(double lb, double ub, bool isU) noexcept
      : lowerBound_(lb), upperBound_(ub), unknown_(isU) {}
  // The known point [num, num].
  constexpr explicit RealInterval(double num) noexcept
      : lowerBound_(num), upperBound_(num), unknown_(false) {}

  // getlowerBound, getupperBound, isIntervalUnknown: the fields as stored.
  constexpr double getlowerBound() const noexcept { return lowerBound_; }
  constexpr double getupperBound() const noexcept { return upperBound_; }
  constexpr bool isIntervalUnknown() const noexcept { return unknown_; }

  // toXml: a new document <interval><bound lower=".." upper=".."/></interval>.
  // Bounds are written with six significant digits (%g style), so a written and
  // re-read interval keeps six digits only; the unknown flag is not written.
  Dubrix::Xml::XmlDocument toXml() const;

  // fromXml reads the first "interval" element at any depth: the attributes
  // "lower" and "upper" of its first child, then clears the flag. A missing element,
  // child or attribute throws Dubrix::Xml::XmlMissingNode, number text that does not
  // convert throws std::invalid_argument or std::out_of_range; fields stored before
  // the failing step keep their new values (lower is stored before upper is read).
  // An XmlException during the walk prints
  // "System.Xml.XmlException in fromXML method of Integer-Interval" and returns.
  void fromXml(const Dubrix::Xml::XmlDocument& xd);

  // interval_intersection: empty check, unknown check, then
  // (max(l1, l2), min(u1, u2)); disjoint operands give lower > upper.
  static constexpr RealInterval interval_intersection(RealInterval ii1, RealInterval ii2) noexcept;
  // interval_union: unknown check, then the hull of two non-empty operands (gaps
  // included); an empty operand yields the other one unchanged.
  static constexpr RealInterval interval_union(RealInterval ii1, RealInterval ii2) noexcept;

  // isEmpty: lower > upper, whatever the flag; false when a bound is NaN.
  constexpr bool isEmpty() const noexcept { return lowerBound_ > upperBound_; }

 private:
  double lowerBound_ = 0.0;
  double upperBound_ = 0.0;
  bool unknown_ = true;
};

// Unary minus: unknown check, empty check, then (−upper, −lower).
constexpr RealInterval operator-(RealInterval ii) noexcept;
// Interval sum: empty check, unknown check, then bound plus like bound.
constexpr RealInterval operator+(RealInterval ii1, RealInterval ii2) noexcept;
// Interval difference: empty check, unknown check, then bound minus *like* bound:
// [l1 − l2, u1 − u2]. The result is empty whenever ii2 is wider than ii1.
constexpr RealInterval operator-(RealInterval ii1, RealInterval ii2) noexcept;
// Interval product: empty check; an unknown operand times an operand whose bounds
// are both zero is the known point 0, otherwise unknown; else the least and greatest
// of the four bound products.
constexpr RealInterval operator*(RealInterval ii1, RealInterval ii2) noexcept;
// Interval plus a number: unknown check, empty check, then both bounds shifted.
constexpr RealInterval operator+(RealInterval ii1, double i2) noexcept;
// Interval times a number: unknown check, empty check, then both bounds scaled. A
// negative factor gives the ordered interval [upper·c, lower·c].
constexpr RealInterval operator*(RealInterval ii1, double i2) noexcept;

// ---------------------------------------------------------------------------
// Implementation details
// ---------------------------------------------------------------------------
namespace detail {
inline constexpr RealInterval kUnknownInterval{};
inline constexpr RealInterval kEmptyInterval{1.0, 0.0, false};
// Of two equal values, or when NaN takes part, the first argument is kept.
constexpr double Min(double a, double b) noexcept { return b < a ? b : a; }
constexpr double Max(double a, double b) noexcept { return a < b ? b : a; }
}  // namespace detail

constexpr RealInterval RealInterval::interval_intersection(RealInterval ii1,
                                                           RealInterval ii2) noexcept {
  if (ii1.isEmpty() || ii2.isEmpty()) return detail::kEmptyInterval;
  if (ii1.unknown_ || ii2.unknown_) return detail::kUnknownInterval;
  return {detail::Max(ii1.lowerBound_, ii2.lowerBound_),
          detail::Min(ii1.upperBound_, ii2.upperBound_), false};
}

constexpr RealInterval RealInterval::interval_union(RealInterval ii1, RealInterval ii2) noexcept {
  if (ii1.unknown_ || ii2.unknown_) return detail::kUnknownInterval;
  const double l1 = ii1.lowerBound_, u1 = ii1.upperBound_;
  const double l2 = ii2.lowerBound_, u2 = ii2.upperBound_;
  if (l1 <= u1 && l2 <= u2) return {detail::Min(l1, l2), detail::Max(u1, u2), false};
  if (l1 > u1) return ii2;
  if (l2 > u2) return ii1;
  return detail::kEmptyInterval;  // a NaN bound failed every test
}

constexpr RealInterval operator-(RealInterval ii) noexcept {
  if (ii.isIntervalUnknown()) return detail::kUnknownInterval;
  if (ii.isEmpty()) return detail::kEmptyInterval;
  return {-ii.getupperBound(), -ii.getlowerBound(), false};
}

constexpr RealInterval operator+(RealInterval ii1, RealInterval ii2) noexcept {
  if (ii1.isEmpty() || ii2.isEmpty()) return detail::kEmptyInterval;
  if (ii1.isIntervalUnknown() || ii2.isIntervalUnknown()) return detail::kUnknownInterval;
  return {ii1.getlowerBound() + ii2.getlowerBound(), ii1.getupperBound() + ii2.getupperBound(),
          false};
}

constexpr RealInterval operator-(RealInterval ii1, RealInterval ii2) noexcept {
  if (ii1.isEmpty() || ii2.isEmpty()) return detail::kEmptyInterval;
  if (ii1.isIntervalUnknown() || ii2.isIntervalUnknown()) return detail::kUnknownInterval;
  return {ii1.getlowerBound() - ii2.getlowerBound(), ii1.getupperBound() - ii2.getupperBound(),
          false};
}

constexpr RealInterval operator*(RealInterval ii1, RealInterval ii2) noexcept {
  if (ii1.isEmpty() || ii2.isEmpty()) return detail::kEmptyInterval;
  // The zero rule looks only at the bounds of the other operand, not at its flag.
  if (ii1.isIntervalUnknown()) {
    return ii2.getlowerBound() == 0.0 && ii2.getupperBound() == 0.0 ? RealInterval(0.0)
                                                                    : detail::kUnknownInterval;
  }
  if (ii2.isIntervalUnknown()) {
    return ii1.getlowerBound() == 0.0 && ii1.getupperBound() == 0.0 ? RealInterval(0.0)
                                                                    : detail::kUnknownInterval;
  }
  const double l1 = ii1.getlowerBound(), u1 = ii1.getupperBound();
  const double l2 = ii2.getlowerBound(), u2 = ii2.getupperBound();
  const double ll = l1 * l2, lu = l1 * u2, uu = u1 * u2, ul = u1 * l2;
  return {detail::Min(detail::Min(ll, lu), detail::Min(uu, ul)),
          detail::Max(detail::Max(ll, lu), detail::Max(uu, ul)), false};
}

constexpr RealInterval operator+(RealInterval ii1, double i2) noexcept {
  if (ii1.isIntervalUnknown()) return detail::kUnknownInterval;
  if (ii1.isEmpty()) return detail::kEmptyInterval;
  return {ii1.getlowerBound() + i2, ii1.getupperBound() + i2, false};
}

constexpr RealInterval operator*(RealInterval ii1, double i2) noexcept {
  if (ii1.isIntervalUnknown()) return detail::kUnknownInterval;
  if (ii1.isEmpty()) return detail::kEmptyInterval;
  if (i2 < 0.0) return {ii1.getupperBound() * i2, ii1.getlowerBound() * i2, false};
  return {ii1.getlowerBound() * i2, ii1.getupperBound() * i2, false};
}

}  // namespace Interval
