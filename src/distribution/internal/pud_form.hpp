// The one writer of the "pud" form, shared by the real and the integer distribution:
// <pud><piece prob=".." low=".." high=".."/>…</pud>, one "piece" per piece in order.
//
// The form is written as text and parsed once: the parser leaves names and values in
// its own copy of the text, which costs a fraction of creating every element and
// attribute one by one. The document is the same either way, as number text never
// needs escaping.
#pragma once

#include <cstdint>
#include <string>

#include "dubrix/xml/number_text.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace Numeric_PUD::internal {

// A bound's text: six significant digits for a real bound, plain decimal for an
// integer one.
inline std::string BoundText(double bound) { return Dubrix::Xml::FormatDouble(bound); }
inline std::string BoundText(std::int32_t bound) { return Dubrix::Xml::FormatInteger(bound); }

// WritePudForm: a new document holding the form of `pieces`, `interval_of(piece)`
// giving each piece's interval.
template <class Pieces, class IntervalOf>
Dubrix::Xml::XmlDocument WritePudForm(const Pieces& pieces, IntervalOf interval_of) {
  std::string text;
  text.reserve(16 + pieces.size() * 56);
  text += "<pud>";
  for (const auto& piece : pieces) {
    const auto& interval = interval_of(piece);
    text += "<piece prob=\"";
    text += Dubrix::Xml::FormatDouble(piece.prob);
    text += "\" low=\"";
    text += BoundText(interval.getlowerBound());
    text += "\" high=\"";
    text += BoundText(interval.getupperBound());
    text += "\"/>";
  }
  text += "</pud>";
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml(text);
  return doc;
}

}  // namespace Numeric_PUD::internal
