// The "pud" form of a real distribution: one "pud" element with a "piece" child per
// piece carrying the attributes "prob", "low" and "high".
#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/diagnostics.hpp"
#include "distribution/internal/pud_form.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {
namespace {

using Dubrix::Xml::XmlDocument;
using Dubrix::Xml::XmlException;

}  // namespace

Dubrix::Xml::XmlDocument RealPUD::toXml() const {
  return internal::WritePudForm(
      pieces, [](const _PUD& piece) -> const Interval::RealInterval& { return piece.ri; });
}

void RealPUD::fromXml(const Dubrix::Xml::XmlDocument& xd) {
  try {
    fromXml(xd.FirstElementByTagName("pud"));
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
      static constexpr std::string_view kNames[] = {"low", "high", "prob"};
      std::array<double, 3> value{};  // read in this order, so errors name the first
      Dubrix::Xml::Convert::AttributesToDoubles(children.Item(static_cast<std::ptrdiff_t>(i)),
                                                kNames, value);
      internal::CheckReadPiece("RealPUD::fromXml", i, value[0], value[1], value[2]);
      read.push_back(_PUD{Interval::RealInterval(value[0], value[1], false), value[2]});
    }
    pieces = std::move(read);
    unknown = false;
  } catch (const XmlException&) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kRealPudReadFailure);
  }
}

}  // namespace Numeric_PUD
