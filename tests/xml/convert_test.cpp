#include "dubrix/xml/convert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

namespace Convert = Dubrix::Xml::Convert;

enum class Error { kInvalid, kRange };

// Runs `convert` on `text` and expects the error kind, with a message that starts with
// the library's name, names the conversion and quotes the text.
template <class Fn>
void ExpectRejected(Fn convert, const char* operation, const std::string& text, Error error) {
  const std::string quoted = "\"" + text + "\"";
  try {
    (void)convert(text);
    ADD_FAILURE() << operation << " accepted " << quoted;
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(error, Error::kInvalid) << quoted << ": " << e.what();
    EXPECT_EQ(std::string(e.what()),
              "Dubrix: " + std::string(operation) + ": " + quoted + " is not a number");
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(error, Error::kRange) << quoted << ": " << e.what();
    EXPECT_EQ(std::string(e.what()),
              "Dubrix: " + std::string(operation) + ": " + quoted + " is out of range");
  }
}

TEST(ConvertToDouble, AcceptsWhatTheWriterProducesWithSignsAndSpace) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"0.1", 0.1},
      {" -1.5e3 ", -1500.0},
      {"+2", 2.0},
      {"\t2\n", 2.0},
      {"1.23457e+06", 1234570.0},
      {"1e-05", 1e-05},
      {"1E3", 1000.0},
      {"0.333333", 0.333333},
      {"-0", -0.0},
      {"1e-310", 1e-310},  // subnormal, still representable
      {"1e-999", 0.0},     // too small to represent: zero of its sign
      {"-1e-999", -0.0},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) {
    const double got = Convert::ToDouble(c.text);
    EXPECT_EQ(got, c.value) << '"' << c.text << '"';
    EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << '"' << c.text << '"';
  }
}

TEST(ConvertToDouble, RejectsOtherTextAndValuesBeyondTheLargestDouble) {
  struct Case {
    const char* text;
    Error error;
  };
  const Case cases[] = {
      {"1,5", Error::kInvalid},  {"", Error::kInvalid},      {"   ", Error::kInvalid},
      {"abc", Error::kInvalid},  {"1e", Error::kInvalid},    {"1e+", Error::kInvalid},
      {"0x10", Error::kInvalid}, {"inf", Error::kInvalid},   {"nan", Error::kInvalid},
      {"-inf", Error::kInvalid}, {"1.5x", Error::kInvalid},  {"--1", Error::kInvalid},
      {"+", Error::kInvalid},    {"1 2", Error::kInvalid},   {"1e999", Error::kRange},
      {"-1e999", Error::kRange}, {"1.8e308", Error::kRange},
  };
  for (const Case& c : cases) {
    ExpectRejected(Convert::ToDouble, "Convert::ToDouble", c.text, c.error);
  }
}

TEST(ConvertToInteger, AcceptsDecimalIntegersWithinRange) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"-3", -3},
      {" +7 ", 7},
      {"007", 7},
      {"-0", 0},
      {"2147483647", std::numeric_limits<std::int32_t>::max()},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert::ToInt32(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(Convert::ToInt16("32767"), 32767);
  EXPECT_EQ(Convert::ToInt16(" -32768 "), -32768);
}

TEST(ConvertToInteger, RejectsFractionsExponentsAndValuesOutsideTheRange) {
  struct Case {
    const char* text;
    Error error;
  };
  const Case int32_cases[] = {
      {"2.5", Error::kInvalid},       {"1e3", Error::kInvalid},
      {"", Error::kInvalid},          {"abc", Error::kInvalid},
      {"0x10", Error::kInvalid},      {"1,5", Error::kInvalid},
      {"+-1", Error::kInvalid},       {"2147483648", Error::kRange},
      {"-2147483649", Error::kRange}, {"99999999999999999999999999", Error::kRange},
  };
  for (const Case& c : int32_cases) {
    ExpectRejected(Convert::ToInt32, "Convert::ToInt32", c.text, c.error);
  }
  const Case int16_cases[] = {
      {"32768", Error::kRange},
      {"-32769", Error::kRange},
      {"1.0", Error::kInvalid},
  };
  for (const Case& c : int16_cases) {
    ExpectRejected(Convert::ToInt16, "Convert::ToInt16", c.text, c.error);
  }
}

}  // namespace
