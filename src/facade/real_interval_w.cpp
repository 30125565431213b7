/*
 * Wraps a core interval in an owning facade: m_ref holds the core, and member calls reach it
 * through RequireCore, which refuses a facade that holds none. Arithmetic, intersection and union
 * copy the operands' cores through CoreOf, compute on those plain core values and hand the result
 * to Adopt, so the operands stay unchanged and the result shares nothing with them. Dispose
 * empties m_ref, and from then on operations that need the core are refused under the name passed
 * to the check.
 */
#include "dubrix/facade/real_interval_w.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "detail/checks.hpp"

namespace IntervalW {

namespace {

// Every value-returning operation places its result in a new core object that a new
// facade adopts.
RealIntervalW Adopt(const Interval::RealInterval& result) {
  return RealIntervalW(std::make_unique<Interval::RealInterval>(result));
}

// The operand's core interval, copied, so that the operation works on its own copy.
Interval::RealInterval CoreOf(const std::unique_ptr<Interval::RealInterval>& ref,
                              std::string_view operation) {
  // RequireCore's result refers to the facade's own interval; the return by value makes the copy,
  // after a disposed operand has been refused.
  return Dubrix::detail::RequireCore(ref, operation);
}

}  // namespace

RealIntervalW::RealIntervalW() : m_ref(std::make_unique<Interval::RealInterval>()) {}

RealIntervalW::RealIntervalW(double num) : m_ref(std::make_unique<Interval::RealInterval>(num)) {}

RealIntervalW::RealIntervalW(double lb, double ub, bool isU)
    : m_ref(std::make_unique<Interval::RealInterval>(lb, ub, isU)) {}

// Takes over ownership without a check: a null pointer gives a facade in the same state as after
// Dispose, refused only when an operation needs the core.
RealIntervalW::RealIntervalW(std::unique_ptr<Interval::RealInterval> ref) noexcept
    : m_ref(std::move(ref)) {}

void RealIntervalW::Dispose() noexcept { m_ref.reset(); }

Interval::RealInterval& RealIntervalW::getRef() {
  // The reference leads into the interval this facade owns: writes through it change the facade,
  // and Dispose leaves it dangling.
  return Dubrix::detail::RequireCore(m_ref, "RealIntervalW::getRef");
}

const Interval::RealInterval& RealIntervalW::getRef() const {
  return Dubrix::detail::RequireCore(m_ref, "RealIntervalW::getRef");
}

double RealIntervalW::getlowerBound() const {
  return Dubrix::detail::RequireCore(m_ref, "RealIntervalW::getlowerBound").getlowerBound();
}

double RealIntervalW::getupperBound() const {
  return Dubrix::detail::RequireCore(m_ref, "RealIntervalW::getupperBound").getupperBound();
}

bool RealIntervalW::isIntervalUnknown() const {
  return Dubrix::detail::RequireCore(m_ref, "RealIntervalW::isIntervalUnknown").isIntervalUnknown();
}

Dubrix::Xml::XmlDocument RealIntervalW::toXml() const {
  return Dubrix::detail::RequireCore(m_ref, "RealIntervalW::toXml").toXml();
}

void RealIntervalW::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  // The core reader catches XmlException itself and writes a diagnostic, so such a failed read
  // returns normally here. With [1, 2] held, a document whose lower is 5 and whose upper cannot be
  // read leaves [5, 2], with the unknown flag as it was.
  Dubrix::detail::RequireCore(m_ref, "RealIntervalW::fromXml").fromXml(xd);
}

RealIntervalW RealIntervalW::op_Addition(const RealIntervalW& ii1, double i2) {
  return Adopt(CoreOf(ii1.m_ref, "RealIntervalW::op_Addition") + i2);
}

RealIntervalW RealIntervalW::op_Addition(const RealIntervalW& ii1, const RealIntervalW& ii2) {
  // The language leaves open which operand is checked first; both checks carry the same operation
  // name.
  return Adopt(CoreOf(ii1.m_ref, "RealIntervalW::op_Addition") +
               CoreOf(ii2.m_ref, "RealIntervalW::op_Addition"));
}

RealIntervalW RealIntervalW::op_Multiply(const RealIntervalW& ii1, double i2) {
  return Adopt(CoreOf(ii1.m_ref, "RealIntervalW::op_Multiply") * i2);
}

RealIntervalW RealIntervalW::op_Multiply(const RealIntervalW& ii1, const RealIntervalW& ii2) {
  return Adopt(CoreOf(ii1.m_ref, "RealIntervalW::op_Multiply") *
               CoreOf(ii2.m_ref, "RealIntervalW::op_Multiply"));
}

RealIntervalW RealIntervalW::op_Subtraction(const RealIntervalW& ii1, const RealIntervalW& ii2) {
  return Adopt(CoreOf(ii1.m_ref, "RealIntervalW::op_Subtraction") -
               CoreOf(ii2.m_ref, "RealIntervalW::op_Subtraction"));
}

RealIntervalW RealIntervalW::op_UnaryNegation(const RealIntervalW& ii) {
  return Adopt(-CoreOf(ii.m_ref, "RealIntervalW::op_UnaryNegation"));
}

RealIntervalW RealIntervalW::interval_intersection(const RealIntervalW& ii1,
                                                   const RealIntervalW& ii2) {
  return Adopt(Interval::RealInterval::interval_intersection(
      CoreOf(ii1.m_ref, "RealIntervalW::interval_intersection"),
      CoreOf(ii2.m_ref, "RealIntervalW::interval_intersection")));
}

RealIntervalW RealIntervalW::interval_union(const RealIntervalW& ii1, const RealIntervalW& ii2) {
  return Adopt(
      Interval::RealInterval::interval_union(CoreOf(ii1.m_ref, "RealIntervalW::interval_union"),
                                             CoreOf(ii2.m_ref, "RealIntervalW::interval_union")));
}

// The symbols forward to the named operations, so a disposed operand is reported under op_Addition
// and not under operator+.
RealIntervalW operator+(const RealIntervalW& ii1, double i2) {
  return RealIntervalW::op_Addition(ii1, i2);
}

RealIntervalW operator+(const RealIntervalW& ii1, const RealIntervalW& ii2) {
  return RealIntervalW::op_Addition(ii1, ii2);
}

RealIntervalW operator*(const RealIntervalW& ii1, double i2) {
  return RealIntervalW::op_Multiply(ii1, i2);
}

RealIntervalW operator*(const RealIntervalW& ii1, const RealIntervalW& ii2) {
  return RealIntervalW::op_Multiply(ii1, ii2);
}

RealIntervalW operator-(const RealIntervalW& ii1, const RealIntervalW& ii2) {
  return RealIntervalW::op_Subtraction(ii1, ii2);
}

RealIntervalW operator-(const RealIntervalW& ii) { return RealIntervalW::op_UnaryNegation(ii); }

}  // namespace IntervalW
