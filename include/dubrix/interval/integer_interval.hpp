// IntegerInterval: a closed range of 32-bit integers that may be marked unknown.
//
// The integer counterpart of Interval::RealInterval, with the same three conditions
// (unknown: the flag is set, the unknown interval being (0, 0, set); empty:
// lower > upper, answered with the standard empty interval (1, 0, clear); known),
// and only multiplication, intersection and union.
//
//   Interval::IntegerInterval a(-1, 2, false), b(3, 4, false);
//   Interval::IntegerInterval p = a * b;  // [-4, 8]
#pragma once

#include <cstdint>

#include "dubrix/xml/xml_document.hpp"

namespace Interval {

class IntegerInterval {
 public:
  // The unknown interval: bounds 0 and 0, flag set.
  constexpr IntegerInterval() noexcept = default;
  // The fields as given, unchecked.
  constexpr IntegerInterval(std::int32_t lb, std::int32_t ub, bool isU) noexcept
      : lowerBound_(lb), upperBound_(ub), unknown_(isU) {}
  // The known point [num, num].
  constexpr explicit IntegerInterval(std::int32_t num) noexcept
      : lowerBound_(num), upperBound_(num), unknown_(false) {}

  // getlowerBound, getupperBound, isIntervalUnknown: the fields as stored.
  constexpr std::int32_t getlowerBound() const noexcept { return lowerBound_; }
  constexpr std::int32_t getupperBound() const noexcept { return upperBound_; }
  constexpr bool isIntervalUnknown() const noexcept { return unknown_; }

  // toXml: <interval><bound lower=".." upper=".."/></interval> with the bounds as
  // plain decimal integers; the unknown flag is not written.
  Dubrix::Xml::XmlDocument toXml() const;

  // fromXml reads the first "interval" element at any depth: the attributes
  // "lower" and "upper" of its first child as 32-bit integers (a fraction, an
  // exponent or a value outside the 32-bit range is an error), then clears the flag.
  // Errors reach the caller as for RealInterval::fromXml; fields stored before the
  // failing step keep their new values. An XmlException during the walk prints
  // "System.Xml.XmlException in fromXML method of Integer-Interval" and returns.
  void fromXml(const Dubrix::Xml::XmlDocument& xd);

  // interval_intersection and interval_union read only their arguments, never the
  // object they are called on. Intersection: empty check, unknown check, then
  // (max(l1, l2), min(u1, u2)). Union: unknown check, then the hull of two non-empty
  // operands; an empty operand yields the other unchanged.
  IntegerInterval interval_intersection(IntegerInterval ii1, IntegerInterval ii2) const noexcept;
  IntegerInterval interval_union(IntegerInterval ii1, IntegerInterval ii2) const noexcept;

  // isEmpty: lower > upper, whatever the flag.
  constexpr bool isEmpty() const noexcept { return lowerBound_ > upperBound_; }

 private:
  std::int32_t lowerBound_ = 0;
  std::int32_t upperBound_ = 0;
  bool unknown_ = true;
};

// Interval product: empty check; an unknown operand times an operand whose bounds
// are both 0 is the known point 0, otherwise unknown; else the least and greatest of
// the four bound products. A product outside the 32-bit range throws
// std::overflow_error naming the operands.
IntegerInterval operator*(IntegerInterval ii1, IntegerInterval ii2);

}  // namespace Interval
