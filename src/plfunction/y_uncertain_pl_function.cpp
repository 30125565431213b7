// Storage, hull and XML form of yUncertainPLFunction; Apply and MeanPLF are in
// y_uncertain_pl_function_apply.cpp.
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"

#include <cmath>
#include <iostream>
#include <utility>

#include "detail/checks.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"

namespace PLFunction {

void yUncertainPLFunction::addPoint(double x, Numeric_PUD::RealPUD pud) {
  // A NaN key would break the map's ordering for every later lookup.
  if (std::isnan(x)) {
    Dubrix::detail::ThrowInvalidArgument("yUncertainPLFunction::addPoint", "x nan is not a number");
  }
  if (!pud.isValidPUD()) {
    std::cout << "PUD to be added in PLF is invalid." << std::endl;
    return;
  }
  points_.insert_or_assign(x, std::move(pud));
}

Tuple yUncertainPLFunction::getMin_Max(const yUncertainPLFunction& plf, double x) const {
  if (std::isnan(x)) return Tuple();  // no key equals NaN
  const auto entry = plf.points_.find(x);
  if (entry == plf.points_.end()) return Tuple();
  const std::vector<Numeric_PUD::RealPUD::_PUD>& pieces = entry->second.pieces;
  // A stored distribution is valid, so it has pieces; the guard keeps the read safe.
  if (pieces.empty()) return Tuple();
  Interval::RealInterval hull = pieces.front().ri;
  for (const Numeric_PUD::RealPUD::_PUD& piece : pieces) {
    hull = Interval::RealInterval::interval_union(hull, piece.ri);
  }
  return Tuple(hull.getlowerBound(), hull.getupperBound());
}

Dubrix::Xml::XmlDocument yUncertainPLFunction::toXml() const {
  Dubrix::Xml::XmlDocument doc;
  Dubrix::Xml::XmlElement plf = doc.CreateElement("", "plf", "");
  doc.AppendChild(plf);
  for (const auto& [x, pud] : points_) {
    Dubrix::Xml::XmlElement v1 = doc.CreateElement("", "v1", "");
    v1.AppendChild(doc.CreateTextNode(Dubrix::Xml::FormatDouble(x)));
    plf.AppendChild(v1);
    // The stand-alone "pud" form, copied into this document.
    Dubrix::Xml::XmlElement v2 = doc.CreateElement("", "v2", "");
    const Dubrix::Xml::XmlNode pud_element =
        doc.ImportNode(pud.toXml().DocumentElement(), /*deep=*/true);
    v2.AppendChild(pud_element);
    plf.AppendChild(v2);
  }
  return doc;
}

void yUncertainPLFunction::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  try {
    const Dubrix::Xml::XmlNode plf = xd.GetElementsByTagName("plf").Item(0);
    if (plf.IsNull()) {
      throw Dubrix::Xml::XmlMissingNode(Dubrix::detail::Message(
          "yUncertainPLFunction::fromXml", "the document has no \"plf\" element"));
    }
    if (!plf.HasChildNodes()) return;
    const Dubrix::Xml::XmlNodeList children = plf.ChildNodes();
    const auto count = static_cast<std::ptrdiff_t>(children.Count());
    for (std::ptrdiff_t i = 0; i < count; i += 2) {
      const Dubrix::Xml::XmlNode v1 = children.Item(i);
      if (v1.Name() != "v1") {
        std::cout << "Required <v1> tag is missing" << std::endl;
        return;
      }
      const double x = Dubrix::Xml::Convert::ToDouble(v1.InnerText());
      const Dubrix::Xml::XmlNode v2 = children.Item(i + 1);
      // A last "v1" without a partner is out of place like a misnamed one.
      if (v2.IsNull() || v2.Name() != "v2") {
        std::cout << "Required <v2> tag is missing" << std::endl;
        return;
      }
      // A "v2" without children has empty text, which the conversion refuses.
      const Dubrix::Xml::XmlNode first = v2.FirstChild();
      if (!first.IsNull() && first.Name() == "pud") {
        Numeric_PUD::RealPUD pud;
        pud.fromXml(first);
        addPoint(x, std::move(pud));
      } else {
        addPoint(x, Numeric_PUD::RealPUD(Dubrix::Xml::Convert::ToDouble(v2.InnerText())));
      }
    }
  } catch (const Dubrix::Xml::XmlException&) {
    std::cout << "System.Xml.XmlException in fromXML method of Real-PUD" << std::endl;
  }
}

}  // namespace PLFunction
