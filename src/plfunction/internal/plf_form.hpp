// The "plf" form shared by the certain and the y-uncertain functions: a "plf"
// element holding alternating "v1" (the x) and "v2" (the y) children.
//
// Writer and reader differ between the two only in what a "v2" holds, so both walk
// the form here and take the "v2" part as a callback.
#pragma once

#include <cstddef>
#include <iostream>
#include <string_view>

#include "detail/checks.hpp"
#include "detail/diagnostics.hpp"
#include "dubrix/xml/convert.hpp"
#include "dubrix/xml/number_text.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace PLFunction::internal {

// WritePlf: a new document <plf><v1>x</v1><v2>…</v2>…</plf>, one pair per point in
// `points`, with `fill_v2(doc, v2, y)` filling each "v2".
template <class Points, class FillV2>
Dubrix::Xml::XmlDocument WritePlf(const Points& points, FillV2 fill_v2) {
  Dubrix::Xml::XmlDocument doc;
  Dubrix::Xml::XmlElement plf = doc.CreateElement("", "plf", "");
  doc.AppendChild(plf);
  for (const auto& [x, y] : points) {
    Dubrix::Xml::XmlElement v1 = doc.CreateElement("", "v1", "");
    v1.AppendChild(doc.CreateTextNode(Dubrix::Xml::FormatDouble(x)));
    plf.AppendChild(v1);
    Dubrix::Xml::XmlElement v2 = doc.CreateElement("", "v2", "");
    fill_v2(doc, v2, y);
    plf.AppendChild(v2);
  }
  return doc;
}

// ReadPlf walks the first "plf" element of `xd`, calling `read_point(x, v2)` for each
// "v1"/"v2" pair in order. A child out of place prints "Required <v1> tag is missing"
// or "Required <v2> tag is missing" and ends the walk (points read so far stay); an
// XmlException during the walk prints the reader's line. A document without "plf"
// throws XmlMissingNode naming `operation`; bad number text reaches the caller.
template <class ReadPoint>
void ReadPlf(const Dubrix::Xml::XmlDocument& xd, std::string_view operation, ReadPoint read_point) {
  try {
    const Dubrix::Xml::XmlNode plf = xd.FirstElementByTagName("plf");
    if (plf.IsNull()) {
      throw Dubrix::Xml::XmlMissingNode(
          Dubrix::detail::Message(operation, "the document has no \"plf\" element"));
    }
    if (!plf.HasChildNodes()) return;
    const Dubrix::Xml::XmlNodeList children = plf.ChildNodes();
    const auto count = static_cast<std::ptrdiff_t>(children.Count());
    for (std::ptrdiff_t i = 0; i < count; i += 2) {
      const Dubrix::Xml::XmlNode v1 = children.Item(i);
      if (v1.Name() != "v1") {
        Dubrix::detail::WriteDiagnostic(Dubrix::detail::kMissingV1);
        return;
      }
      const double x = Dubrix::Xml::Convert::ToDouble(v1.InnerText());
      const Dubrix::Xml::XmlNode v2 = children.Item(i + 1);
      // A last "v1" without a partner is out of place like a misnamed one.
      if (v2.IsNull() || v2.Name() != "v2") {
        Dubrix::detail::WriteDiagnostic(Dubrix::detail::kMissingV2);
        return;
      }
      read_point(x, v2);
    }
  } catch (const Dubrix::Xml::XmlException&) {
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kRealPudReadFailure);
  }
}

}  // namespace PLFunction::internal
