// The document a facade's text constructor reads: the text parsed first, so that
// malformed text throws Dubrix::Xml::XmlException before any core object exists.
#pragma once

#include <string>

#include "dubrix/xml/xml_document.hpp"

namespace Dubrix::facade::internal {

inline Dubrix::Xml::XmlDocument ParseText(const std::string& text) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml(text);
  return doc;
}

}  // namespace Dubrix::facade::internal
