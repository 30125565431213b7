/*
 * Checks how text becomes doubles, 32-bit and 16-bit integers, and how several XML attributes are
 * read as doubles at once. Tables of accepted text are compared by value. Tables of refused text
 * go through ExpectRejected, which checks both the exception type and the whole message. Two tests
 * use an oracle instead of a table: std::from_chars for the double reader, and the one-by-one
 * attribute read for the batch read.
 */
#include "dubrix/xml/convert.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "dubrix/xml/number_text.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace {

namespace Convert = Dubrix::Xml::Convert;

// The expected exception type: kInvalid for std::invalid_argument, kRange for std::out_of_range.
// Neither type derives from the other, so the order of the handlers below does not matter.
enum class Error { kInvalid, kRange };

// Runs `convert` on `text` and expects the error kind, with a message that starts with
// the library's name, names the conversion and quotes the text.
template <class Fn>
void ExpectRejected(Fn convert, const char* operation, const std::string& text, Error error) {
  // The text is quoted untrimmed. For the input of three spaces the message must show all three,
  // although the readers skip surrounding space in accepted text.
  const std::string quoted = "\"" + text + "\"";
  try {
    (void)convert(text);
    // A non-fatal failure, so the caller's table runs on to its next row. An exception of some
    // other type is not caught here and fails the whole test.
    ADD_FAILURE() << operation << " accepted " << quoted;
  } catch (const std::invalid_argument& e) {
    // The handler that runs gives the actual kind. A range error reported as invalid_argument
    // therefore fails here even before its message is compared.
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
  // Surrounding space, a leading plus and either case of the exponent letter are accepted. Results
  // too small for a double become a signed zero instead of an error, unlike results that are too
  // large.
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
    // -0.0 == 0.0 holds, so the comparison above cannot tell them apart. For "-1e-999" only this
    // check sees that the sign was kept.
    EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << '"' << c.text << '"';
  }
}

TEST(ConvertToDouble, RejectsOtherTextAndValuesBeyondTheLargestDouble) {
  struct Case {
    const char* text;
    Error error;
  };
  // The whole text must be a number: "1e" and "1.5x" fail although both start with a valid "1".
  // The words inf and nan are refused even though FormatDouble can write them. "1.8e308" lies just
  // above the largest double, about 1.797e308, so it is a range error and not infinity.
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
  // The two ends of the 16-bit range, the second with space around it. 32768 and -32769, one step
  // further out, are range errors in the next test.
  EXPECT_EQ(Convert::ToInt16("32767"), 32767);
  EXPECT_EQ(Convert::ToInt16(" -32768 "), -32768);
}

TEST(ConvertToInteger, RejectsFractionsExponentsAndValuesOutsideTheRange) {
  struct Case {
    const char* text;
    Error error;
  };
  // Form is judged apart from size: "1e3" is invalid although 1000 would fit. The 26-digit number
  // does not fit in 64 bits either, and must still give a range error and not a wrapped value.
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
  // "1.0" is invalid although its value is whole, because an integer text may not hold a point.
  const Case int16_cases[] = {
      {"32768", Error::kRange},
      {"-32769", Error::kRange},
      {"1.0", Error::kInvalid},
  };
  for (const Case& c : int16_cases) {
    ExpectRejected(Convert::ToInt16, "Convert::ToInt16", c.text, c.error);
  }
}

// Plain number text is read by a fast exact path; std::from_chars is the oracle for
// it and for what falls back: many digits, large exponents, leading zeros, values
// beyond 2^53 or 10^22, and the writer's own output.
TEST(ConvertToDouble, ReadsPlainTextExactlyAsTheExactReaderDoes) {
  // Hand-picked edges. 9007199254740993 is 2^53 + 1, which no double holds; it lies halfway
  // between two doubles and rounds to the even one, 9007199254740992. 1e22 is the largest power of
  // ten that a double holds exactly, so 1e23 already needs correct rounding.
  std::vector<std::string> texts = {"0.000123",
                                    "000123.4500",
                                    "-0.0",
                                    "1e22",
                                    "1e23",
                                    "9007199254740992",
                                    "9007199254740993",
                                    "9007199254740992e-22",
                                    "123456789012345678901234",
                                    "4.9e-324",
                                    "0.1e-30",
                                    "5.",
                                    ".5",
                                    "1.5E+2"};
  // The seed is fixed and the engine's output is set by the C++ standard, so a failing text comes
  // up again on the next run.
  std::mt19937_64 random(20261230);
  for (int i = 0; i < 50000; ++i) {
    // Random bits reach every exponent, subnormals and both signs, which a uniform distribution
    // over a range would hardly do. The patterns for infinity and NaN are dropped, as those texts
    // are refused.
    const double v = std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back to v, often 16 or 17
    // digits. FormatDouble adds a form of six digits at most.
    texts.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof(buffer), v).ptr);
    texts.push_back(Dubrix::Xml::FormatDouble(v));
    std::string digits;  // up to 20 digits with a point somewhere, maybe an exponent
    const int count = 1 + static_cast<int>(random() % 20);
    // The point may fall before any digit or after the last. With count 3, point 0 gives ".ddd"
    // and point 1 gives "d.dd"; point 3 is not reached by the loop and gives plain "ddd".
    const int point = static_cast<int>(random() % (count + 1));
    for (int k = 0; k < count; ++k) {
      if (k == point) digits += '.';
      digits += static_cast<char>('0' + random() % 10);
    }
    // random() % 61 is 0 to 60, so the exponent runs from -30 to 30. The cast to int comes before
    // the subtraction, which would wrap in unsigned arithmetic.
    if (random() % 2 == 0) digits += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    texts.push_back(digits);
  }
  for (const std::string& text : texts) {
    double want = 0.0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), want);
    // Text that the oracle reports as out of range, or does not read to its end, has no reference
    // value and is passed over.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) continue;
    // Compared as bits so that the last bit and the sign of a zero count. ASSERT stops at the
    // first difference instead of reporting thousands.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(Convert::ToDouble(text)),
              std::bit_cast<std::uint64_t>(want))
        << '"' << text << '"';
  }
}

// Several attributes read in one walk give what reading them one by one gives, and
// the first name, in the order asked, that is absent or does not convert is the one
// reported.
TEST(ConvertAttributes, ReadsSeveralInOneWalkAndReportsTheFirstFaultInOrder) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml(R"(<pud><piece prob="0.5" low="1e3" high=" 2 "/><piece prob="x" high="2"/>)"
              R"(<piece low="bad"/></pud>)");
  const auto pieces = doc.GetElementsByTagName("piece");
  // The order asked differs from the order in the document, and "low" is asked twice. Results
  // follow the order asked, so both slots for "low" get 1000.
  constexpr std::string_view kNames[] = {"low", "high", "prob", "low"};
  std::array<double, 4> values{};
  Convert::AttributesToDoubles(pieces.Item(0), kNames, values);
  EXPECT_EQ(values, (std::array<double, 4>{1000.0, 2.0, 0.5, 1000.0}));

  auto message = [&](const Dubrix::Xml::XmlNode& piece, auto read) -> std::string {
    try {
      read(piece);
    } catch (const std::exception& e) {
      // The type's name is part of the string, so two errors with the same text but different
      // types do not compare equal.
      return std::string(typeid(e).name()) + ": " + e.what();
    }
    return "no error";
  };
  for (std::ptrdiff_t i : {1, 2}) {
    SCOPED_TRACE(i);
    // piece 1 lacks "low" (and its "prob" is bad); piece 2 has a bad "low" and lacks
    // the rest: both fail on "low", exactly as the one-by-one read does.
    const std::string batch = message(pieces.Item(i), [&](const Dubrix::Xml::XmlNode& p) {
      Convert::AttributesToDoubles(p, kNames, values);
    });
    const std::string single = message(pieces.Item(i), [&](const Dubrix::Xml::XmlNode& p) {
      // The exception leaves the loop at the first name that fails, which makes this the reference
      // for which fault comes first.
      for (std::string_view name : kNames) (void)Convert::AttributeToDouble(p, name);
    });
    EXPECT_EQ(batch, single);
    // Rules out that both reads agreed on "no error" or on some other fault. Piece 1 must name the
    // absent attribute, piece 2 must quote the text that does not convert.
    EXPECT_NE(batch.find(i == 1 ? "attribute \"low\"" : "\"bad\""), std::string::npos) << batch;
  }
  std::array<double, 2> too_few{};
  // Two slots for four names. Piece 0 has all the attributes in good form, so the exception can
  // only come from the sizes.
  EXPECT_THROW(Convert::AttributesToDoubles(pieces.Item(0), kNames, too_few),
               std::invalid_argument);
}

}  // namespace
