// The "pud" form of a real distribution: one "pud" element with a "piece" child per
// piece carrying the attributes "prob", "low" and "high".
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/diagnostics.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {
namespace {

using Dubrix::Xml::XmlDocument;
using Dubrix::Xml::XmlElement;
using Dubrix::Xml::XmlException;
using Dubrix::Xml::XmlNode;

}  // namespace

Dubrix::Xml::XmlDocument RealPUD::toXml() const {
  XmlDocument doc;
  XmlElement pud = doc.CreateElement("", "pud", "");
  doc.AppendChild(pud);
  for (const _PUD& piece : pieces) {
    XmlElement element = doc.CreateElement("", "piece", "");
    element.SetAttribute("prob", Dubrix::Xml::FormatDouble(piece.prob));
    element.SetAttribute("low", Dubrix::Xml::FormatDouble(piece.ri.getlowerBound()));
    element.SetAttribute("high", Dubrix::Xml::FormatDouble(piece.ri.getupperBound()));
    pud.AppendChild(element);
  }
  return doc;
}

void RealPUD::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  try {
    fromXml(xd.GetElementsByTagName("pud").Item(0));
  } catch (const XmlException&) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kRealPudReadFailure);
  }
}

void RealPUD::fromXml(const Dubrix::Xml::XmlNode& node) {
  try {
    // The pieces are collected aside and replace the distribution only once every
    // child has been read, so a failing read leaves the distribution as it was.
    const Dubrix::Xml::XmlNodeList children = node.ChildNodes();
    std::vector<_PUD> read;
    read.reserve(children.Count());
    for (std::size_t i = 0; i < children.Count(); ++i) {
      const XmlNode child = children.Item(static_cast<std::ptrdiff_t>(i));
      const double low = Dubrix::Xml::Convert::AttributeToDouble(child, "low");
      const double high = Dubrix::Xml::Convert::AttributeToDouble(child, "high");
      const double prob = Dubrix::Xml::Convert::AttributeToDouble(child, "prob");
      read.push_back(_PUD{Interval::RealInterval(low, high, false), prob});
    }
    pieces = std::move(read);
    unknown = false;
  } catch (const XmlException&) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kRealPudReadFailure);
  }
}

}  // namespace Numeric_PUD
