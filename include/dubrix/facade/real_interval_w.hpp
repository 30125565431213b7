// RealIntervalW: the facade through which callers use Interval::RealInterval.
//
// A facade owns exactly one core interval from its construction until its release
// and forwards to it. Operations that yield a new value copy the operands' core
// intervals, compute on the copies and return a new facade owning the result; the
// operands are never changed. Facades are move-only: a copy would be a second owner.
// A released facade (after Dispose(), after being moved from, or adopted from a null
// pointer) owns nothing; every operation on it except Dispose() and the destructor
// throws std::logic_error "Dubrix: RealIntervalW::<operation>: the facade was released".
//
//   IntervalW::RealIntervalW a(0.0, 1.0, false), b(2.0, 3.0, false);
//   IntervalW::RealIntervalW u = IntervalW::RealIntervalW::interval_union(a, b);  // [0, 3]
//   IntervalW::RealIntervalW s = a + 0.5;                                         // [0.5, 1.5]
#pragma once

#include <memory>

#include "dubrix/interval/real_interval.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace IntervalW {

class RealIntervalW {
 public:
  // RealIntervalW(): owns the unknown interval (0, 0, flag set).
  RealIntervalW();
  // RealIntervalW(num): owns the known point [num, num].
  explicit RealIntervalW(double num);
  // RealIntervalW(lb, ub, isU): owns an interval with the fields as given, unchecked.
  RealIntervalW(double lb, double ub, bool isU);
  // Adopting constructor: takes ownership of `ref`; a null `ref` makes a released facade.
  explicit RealIntervalW(std::unique_ptr<Interval::RealInterval> ref) noexcept;

  RealIntervalW(const RealIntervalW&) = delete;
  RealIntervalW& operator=(const RealIntervalW&) = delete;
  // Moves hand the core interval over; the moved-from facade is released.
  RealIntervalW(RealIntervalW&&) noexcept = default;
  // Move assignment releases this facade's own interval first.
  RealIntervalW& operator=(RealIntervalW&&) noexcept = default;
  // The automatic release; does nothing after Dispose().
  ~RealIntervalW() = default;

  // Dispose: the explicit release; destroys the core interval now. Idempotent.
  void Dispose() noexcept;

  // getRef: lends the owned interval; ownership stays with the facade. Throws
  // std::logic_error when released.
  Interval::RealInterval& getRef();
  const Interval::RealInterval& getRef() const;

  // Forwarded to the owned interval; each throws std::logic_error when released.
  double getlowerBound() const;
  double getupperBound() const;
  bool isIntervalUnknown() const;
  // toXml: the `interval` form, bounds with six significant digits.
  Dubrix::Xml::XmlDocument toXml() const;
  // fromXml: overwrites the owned interval; errors of the core reader (missing node,
  // bad number text) pass through, with the fields it stored before failing kept, and
  // an XmlException during the walk prints the core reader's line.
  void fromXml(const Dubrix::Xml::XmlDocument& xd);

  // --- Class-level operations ------------------------------------------------------
  // Each returns a new facade owning the core result and throws std::logic_error if an
  // operand is released.
  //
  // op_Addition: interval plus number, or interval plus interval.
  static RealIntervalW op_Addition(const RealIntervalW& ii1, double i2);
  static RealIntervalW op_Addition(const RealIntervalW& ii1, const RealIntervalW& ii2);
  // op_Multiply: interval times number (a negative factor gives [upper·c, lower·c]),
  // or interval times interval.
  static RealIntervalW op_Multiply(const RealIntervalW& ii1, double i2);
  static RealIntervalW op_Multiply(const RealIntervalW& ii1, const RealIntervalW& ii2);
  // op_Subtraction: bound minus like bound, [l1 − l2, u1 − u2].
  static RealIntervalW op_Subtraction(const RealIntervalW& ii1, const RealIntervalW& ii2);
  // op_UnaryNegation: [−upper, −lower].
  static RealIntervalW op_UnaryNegation(const RealIntervalW& ii);
  // interval_intersection: (max of the lowers, min of the uppers); may be empty.
  static RealIntervalW interval_intersection(const RealIntervalW& ii1, const RealIntervalW& ii2);
  // interval_union: the hull of two non-empty intervals, gaps included.
  static RealIntervalW interval_union(const RealIntervalW& ii1, const RealIntervalW& ii2);

 private:
  std::unique_ptr<Interval::RealInterval> m_ref;
};

// The C++ operators, forwarding to the op_ operations above; the number is on the
// right only.
RealIntervalW operator+(const RealIntervalW& ii1, double i2);
RealIntervalW operator+(const RealIntervalW& ii1, const RealIntervalW& ii2);
RealIntervalW operator*(const RealIntervalW& ii1, double i2);
RealIntervalW operator*(const RealIntervalW& ii1, const RealIntervalW& ii2);
RealIntervalW operator-(const RealIntervalW& ii1, const RealIntervalW& ii2);
RealIntervalW operator-(const RealIntervalW& ii);

}  // namespace IntervalW
