#include "dubrix/interval/integer_interval.hpp"

#include <cstdint>
#include <iostream>
#include <limits>
#include <string>

#include "detail/checks.hpp"
#include "detail/diagnostics.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "interval/internal/interval_form.hpp"

namespace Interval {

namespace {

const IntegerInterval kUnknownInterval{};
const IntegerInterval kEmptyInterval{1, 0, false};

// Of two equal values the first argument is kept, as for the real interval.
std::int64_t Min(std::int64_t a, std::int64_t b) { return b < a ? b : a; }
std::int64_t Max(std::int64_t a, std::int64_t b) { return a < b ? b : a; }

std::string Text(const IntegerInterval& ii) {
  return "[" + std::to_string(ii.getlowerBound()) + ", " + std::to_string(ii.getupperBound()) + "]";
}

}  // namespace

Dubrix::Xml::XmlDocument IntegerInterval::toXml() const {
  return internal::WriteIntervalForm(Dubrix::Xml::FormatInteger(lowerBound_),
                                     Dubrix::Xml::FormatInteger(upperBound_));
}

void IntegerInterval::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  try {
    const Dubrix::Xml::XmlNode bound = internal::BoundElement(xd);
    // Stored bound by bound: a failure on "upper" leaves the new lower bound in place.
    lowerBound_ = Dubrix::Xml::Convert::AttributeToInt32(bound, "lower");
    upperBound_ = Dubrix::Xml::Convert::AttributeToInt32(bound, "upper");
    unknown_ = false;
  } catch (const Dubrix::Xml::XmlException&) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kIntervalReadFailure);
  }
}

IntegerInterval IntegerInterval::interval_intersection(IntegerInterval ii1,
                                                       IntegerInterval ii2) const noexcept {
  if (ii1.isEmpty() || ii2.isEmpty()) return kEmptyInterval;
  if (ii1.unknown_ || ii2.unknown_) return kUnknownInterval;
  return {static_cast<std::int32_t>(Max(ii1.lowerBound_, ii2.lowerBound_)),
          static_cast<std::int32_t>(Min(ii1.upperBound_, ii2.upperBound_)), false};
}

IntegerInterval IntegerInterval::interval_union(IntegerInterval ii1,
                                                IntegerInterval ii2) const noexcept {
  if (ii1.unknown_ || ii2.unknown_) return kUnknownInterval;
  if (!ii1.isEmpty() && !ii2.isEmpty()) {
    return {static_cast<std::int32_t>(Min(ii1.lowerBound_, ii2.lowerBound_)),
            static_cast<std::int32_t>(Max(ii1.upperBound_, ii2.upperBound_)), false};
  }
  if (ii1.isEmpty()) return ii2;
  return ii1;
}

IntegerInterval operator*(IntegerInterval ii1, IntegerInterval ii2) {
  if (ii1.isEmpty() || ii2.isEmpty()) return kEmptyInterval;
  // The zero rule looks only at the bounds of the other operand, not at its flag.
  if (ii1.isIntervalUnknown()) {
    return ii2.getlowerBound() == 0 && ii2.getupperBound() == 0 ? IntegerInterval(0)
                                                                : kUnknownInterval;
  }
  if (ii2.isIntervalUnknown()) {
    return ii1.getlowerBound() == 0 && ii1.getupperBound() == 0 ? IntegerInterval(0)
                                                                : kUnknownInterval;
  }
  // Products of two 32-bit values always fit in 64 bits; only the result is checked,
  // and since every product lies between the least and the greatest, checking those
  // two covers all four.
  const std::int64_t l1 = ii1.getlowerBound(), u1 = ii1.getupperBound();
  const std::int64_t l2 = ii2.getlowerBound(), u2 = ii2.getupperBound();
  const std::int64_t ll = l1 * l2, lu = l1 * u2, uu = u1 * u2, ul = u1 * l2;
  const std::int64_t lower = Min(Min(ll, lu), Min(uu, ul));
  const std::int64_t upper = Max(Max(ll, lu), Max(uu, ul));
  constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kGreatest = std::numeric_limits<std::int32_t>::max();
  if (lower < kLeast || upper > kGreatest) {
    Dubrix::detail::ThrowOverflow("IntegerInterval operator*",
                                  "the product of " + Text(ii1) + " and " + Text(ii2) + " is [" +
                                      std::to_string(lower) + ", " + std::to_string(upper) +
                                      "], outside the 32-bit range");
  }
  return {static_cast<std::int32_t>(lower), static_cast<std::int32_t>(upper), false};
}

}  // namespace Interval
