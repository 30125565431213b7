// Small checks shared by the test files: an exception of a given type or kind whose
// message names a fragment, an interval's bounds and flag, what an action writes to
// std::cout, and a document parsed from text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>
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

// The kinds of error a reader reports for bad input: what it looks for is missing
// (Xml::XmlMissingNode), a value is not a number of the kind asked for
// (std::invalid_argument), or it is out of range (std::out_of_range).
enum class ReadError { kMissingNode, kInvalid, kRange };

// `call` must throw the kind of error `want` names, with `part` in its message.
template <class F>
void ExpectReadError(F&& call, ReadError want, const std::string& part) {
  try {
    std::forward<F>(call)();
    ADD_FAILURE() << "no exception, expected one naming " << part;
  } catch (const std::exception& e) {
    bool right_kind = false;
    switch (want) {
      case ReadError::kMissingNode:
        right_kind = dynamic_cast<const Dubrix::Xml::XmlMissingNode*>(&e) != nullptr;
        break;
      case ReadError::kInvalid:
        right_kind = dynamic_cast<const std::invalid_argument*>(&e) != nullptr;
        break;
      case ReadError::kRange:
        right_kind = dynamic_cast<const std::out_of_range*>(&e) != nullptr;
        break;
    }
    EXPECT_TRUE(right_kind) << "another kind of error: " << e.what();
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
  }
}

// An interval as a test expects it: its bounds and its unknown flag.
template <class T>
struct IntervalWant {
  T lower;
  T upper;
  bool unknown;
};

// Bounds compare so that -0.0 and 0.0 differ and NaN matches NaN: the tie rules of
// min/max decide which zero a result carries.
template <class T>
bool SameBound(T a, T b) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
  } else {
    return a == b;
  }
}

template <class I>
using BoundOf = std::decay_t<decltype(std::declval<const I&>().getlowerBound())>;

// `got`, anything with getlowerBound(), getupperBound() and isIntervalUnknown(), is
// `want`.
template <class I>
testing::AssertionResult Is(const I& got, const IntervalWant<BoundOf<I>>& want) {
  if (SameBound(got.getlowerBound(), want.lower) && SameBound(got.getupperBound(), want.upper) &&
      got.isIntervalUnknown() == want.unknown) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "got (" << got.getlowerBound() << ", " << got.getupperBound() << ", "
         << (got.isIntervalUnknown() ? "unknown" : "known") << "), want (" << want.lower << ", "
         << want.upper << ", " << (want.unknown ? "unknown" : "known") << ")";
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
