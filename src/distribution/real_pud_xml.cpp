// The "pud" form of a real distribution: one "pud" element with a "piece" child per
// piece carrying the attributes "prob", "low" and "high".
#include <array>
#include <iostream>
#include <string>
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
using Dubrix::Xml::XmlException;

}  // namespace

// The form is written as text and parsed once: the parser leaves names and values in
// its own copy of the text, which costs a fraction of creating every element and
// attribute one by one. The document is the same either way, as number text never
// needs escaping.
Dubrix::Xml::XmlDocument RealPUD::toXml() const {
  std::string text;
  text.reserve(16 + pieces.size() * 56);
  text += "<pud>";
  for (const _PUD& piece : pieces) {
    text += "<piece prob=\"";
    text += Dubrix::Xml::FormatDouble(piece.prob);
    text += "\" low=\"";
    text += Dubrix::Xml::FormatDouble(piece.ri.getlowerBound());
    text += "\" high=\"";
    text += Dubrix::Xml::FormatDouble(piece.ri.getupperBound());
    text += "\"/>";
  }
  text += "</pud>";
  XmlDocument doc;
  doc.LoadXml(text);
  return doc;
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
      read.push_back(_PUD{Interval::RealInterval(value[0], value[1], false), value[2]});
    }
    pieces = std::move(read);
    unknown = false;
  } catch (const XmlException&) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kRealPudReadFailure);
  }
}

}  // namespace Numeric_PUD
