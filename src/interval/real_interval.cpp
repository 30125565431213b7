#include "dubrix/interval/real_interval.hpp"

#include "detail/diagnostics.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "interval/internal/interval_form.hpp"

namespace Interval {

Dubrix::Xml::XmlDocument RealInterval::toXml() const {
  return internal::WriteIntervalForm(Dubrix::Xml::FormatDouble(lowerBound_),
                                     Dubrix::Xml::FormatDouble(upperBound_));
}

void RealInterval::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  try {
    const Dubrix::Xml::XmlNode bound = internal::BoundElement(xd);
    // Each bound is stored as soon as it is read: a failure on "upper" leaves the
    // new lower bound in place, as callers of this reader expect.
    lowerBound_ = Dubrix::Xml::Convert::AttributeToDouble(bound, "lower");
    upperBound_ = Dubrix::Xml::Convert::AttributeToDouble(bound, "upper");
    unknown_ = false;
  } catch (const Dubrix::Xml::XmlException&) {
    // The real reader shares its diagnostic, word for word, with the integer reader.
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kIntervalReadFailure);
  }
}

}  // namespace Interval
