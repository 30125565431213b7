// Small checks shared by the test files: an exception of a given type whose message
// names a fragment, what an action writes to std::cout, and a document parsed from
// text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "dubrix/xml/xml_document.hpp"

namespace dubrix_test {

// `call` must throw E (or a type derived from it) with `part` in its message. Any
// other exception escapes to the test, which then fails.
template <class E, class F>
void ExpectThrowMessage(F&& call, const std::string& part) {
  try {
    std::forward<F>(call)();
    ADD_FAILURE() << "no exception, expected one naming " << part;
  } catch (const E& e) {
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
  }
}

// Runs `action` and returns what it wrote to std::cout.
template <class F>
std::string Captured(F&& action) {
  testing::internal::CaptureStdout();
  std::forward<F>(action)();
  return testing::internal::GetCapturedStdout();
}

// The document `text` holds; a malformed text throws as LoadXml does.
inline Dubrix::Xml::XmlDocument Parse(const std::string& text) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml(text);
  return doc;
}

}  // namespace dubrix_test
