// Storage, hull and XML form of yUncertainPLFunction; Apply and MeanPLF are in
// y_uncertain_pl_function_apply.cpp.
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"

#include <cmath>
#include <iostream>
#include <utility>

#include "detail/checks.hpp"
#include "detail/diagnostics.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "plfunction/internal/plf_form.hpp"

namespace PLFunction {

void yUncertainPLFunction::addPoint(double x, Numeric_PUD::RealPUD pud) {
  // A NaN key would break the map's ordering for every later lookup.
  if (std::isnan(x)) {
    Dubrix::detail::ThrowInvalidArgument("yUncertainPLFunction::addPoint", "x nan is not a number");
  }
  if (!pud.isValidPUD()) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kInvalidPlfPoint);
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
  // Each "v2" holds the stand-alone "pud" form, copied into this document.
  return internal::WritePlf(points_, [](Dubrix::Xml::XmlDocument& doc, Dubrix::Xml::XmlElement& v2,
                                        const Numeric_PUD::RealPUD& pud) {
    const Dubrix::Xml::XmlDocument form = pud.toXml();
    v2.AppendChild(doc.ImportNode(form.DocumentElement(), /*deep=*/true));
  });
}

void yUncertainPLFunction::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  internal::ReadPlf(
      xd, "yUncertainPLFunction::fromXml", [this](double x, const Dubrix::Xml::XmlNode& v2) {
        // A "v2" holds a "pud", or a number read as the distribution of
        // that number; without children its text is empty, which the
        // conversion refuses.
        const Dubrix::Xml::XmlNode first = v2.FirstChild();
        if (!first.IsNull() && first.Name() == "pud") {
          Numeric_PUD::RealPUD pud;
          pud.fromXml(first);
          addPoint(x, std::move(pud));
        } else {
          addPoint(x, Numeric_PUD::RealPUD(Dubrix::Xml::Convert::ToDouble(v2.InnerText())));
        }
      });
}

}  // namespace PLFunction
