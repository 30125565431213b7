// The "interval" form shared by the real and the integer interval:
// <interval><bound lower=".." upper=".."/></interval>. Only the number text differs.
#pragma once

#include <string>

#include "dubrix/xml/xml_document.hpp"

namespace Interval::internal {

// WriteIntervalForm: a new document with the form, "lower" set before "upper".
inline Dubrix::Xml::XmlDocument WriteIntervalForm(const std::string& lower,
                                                  const std::string& upper) {
  Dubrix::Xml::XmlDocument xd;
  Dubrix::Xml::XmlElement interval = xd.CreateElement("", "interval", "");
  xd.AppendChild(interval);
  Dubrix::Xml::XmlElement bound = xd.CreateElement("", "bound", "");
  bound.SetAttribute("lower", lower);
  bound.SetAttribute("upper", upper);
  interval.AppendChild(bound);
  return xd;
}

// BoundElement: the first child, whatever its name, of the first "interval" element
// at any depth; a null handle (which throws XmlMissingNode when used) if either is
// missing.
inline Dubrix::Xml::XmlNode BoundElement(const Dubrix::Xml::XmlDocument& xd) {
  return xd.FirstElementByTagName("interval").FirstChild();
}

}  // namespace Interval::internal
