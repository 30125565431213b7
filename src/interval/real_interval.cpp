#include "dubrix/interval/real_interval.hpp"
#include "detail/diagnostics.hpp"

#include <iostream>

#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Interval {

Dubrix::Xml::XmlDocument RealInterval::toXml() const {
  Dubrix::Xml::XmlDocument xd;
  Dubrix::Xml::XmlElement interval = xd.CreateElement("", "interval", "");
  xd.AppendChild(interval);
  Dubrix::Xml::XmlElement bound = xd.CreateElement("", "bound", "");
  bound.SetAttribute("lower", Dubrix::Xml::FormatDouble(lowerBound_));
  bound.SetAttribute("upper", Dubrix::Xml::FormatDouble(upperBound_));
  interval.AppendChild(bound);
  return xd;
}

void RealInterval::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  try {
    const Dubrix::Xml::XmlNode bound = xd.GetElementsByTagName("interval").Item(0).FirstChild();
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
