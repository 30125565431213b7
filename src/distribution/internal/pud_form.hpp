// The "pud" form shared by the real and the integer distribution:
// <pud><piece prob=".." low=".." high=".."/>…</pud>, one "piece" per piece in order.
// Its one writer, and the rule both readers apply to every piece they read.
//
// The form is written as text and parsed once: the parser leaves names and values in
// its own copy of the text, which costs a fraction of creating every element and
// attribute one by one. The document is the same either way, as number text never
// needs escaping.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "detail/checks.hpp"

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

// CheckReadPiece: the readers' rule for a piece read from the form. A probability
// that is negative or not finite, or a lower bound above the upper one, throws
// std::invalid_argument naming the piece (its index among the children of "pud") and
// the value, before the distribution is changed. A probability above 1 is a weight the
// validity test reports, and is read.
template <class Bound>
void CheckReadPiece(std::string_view operation, std::size_t index, Bound low, Bound high,
                    double prob) {
  const std::string piece = "piece " + std::to_string(index) + " has ";
  if (!(prob >= 0.0) || !std::isfinite(prob)) {
    Dubrix::detail::ThrowInvalidArgument(operation,
                                         piece + "prob " + Dubrix::Xml::FormatDouble(prob) +
                                             ", which is not a finite probability of at least 0");
  }
  if (!(low <= high)) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, piece + "low " + BoundText(low) + " > high " + BoundText(high));
  }
}

}  // namespace Numeric_PUD::internal
