#include "dubrix/xml/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/xml/convert.hpp"

namespace {

using Dubrix::Xml::FormatDouble;
using Dubrix::Xml::FormatInteger;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FormatDouble, WritesSixSignificantDigitsInTheShorterNotation) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2.0, "2"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333"},
      {1234567.0, "1.23457e+06"},
      {0.00001, "1e-05"},
      {-0.0, "-0"},
      {0.0, "0"},
      {123456.0, "123456"},  // exponent 5: still fixed
      {999999.5, "1e+06"},   // rounds up into exponent 6
      {0.0001, "0.0001"},    // exponent -4: still fixed
      {0.000012345, "1.2345e-05"},
      {1e100, "1e+100"},
      {-2.5e-300, "-2.5e-300"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDouble(c.value), c.text) << c.text;
  }
}

TEST(FormatInteger, WritesPlainDecimal) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {12, "12"},
      {-3, "-3"},
      {1234567, "1234567"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatInteger(c.value), c.text) << c.text;
  }
}

// A decimal comma and a grouping of thousands, installed without needing any
// locale of the system.
class CommaPunct : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Installs `locale` as the global C++ locale (and the C locale, when it has a name)
// for the life of the guard.
class GlobalLocale {
 public:
  explicit GlobalLocale(const std::locale& locale) : previous_(std::locale::global(locale)) {}
  ~GlobalLocale() {
    std::locale::global(previous_);
    std::setlocale(LC_ALL, "C");
  }

 private:
  std::locale previous_;
};

void ExpectTextsIndependentOfLocale() {
  EXPECT_EQ(FormatDouble(-1.5), "-1.5");
  EXPECT_EQ(FormatDouble(1234567.0), "1.23457e+06");
  EXPECT_EQ(FormatInteger(1234567), "1234567");
  EXPECT_EQ(Dubrix::Xml::Convert::ToDouble("-1.5"), -1.5);
  EXPECT_EQ(Dubrix::Xml::Convert::ToDouble("1.23457e+06"), 1234570.0);
  EXPECT_THROW(Dubrix::Xml::Convert::ToDouble("1,5"), std::invalid_argument);
  EXPECT_EQ(Dubrix::Xml::Convert::ToInt32("1234567"), 1234567);
  EXPECT_THROW(Dubrix::Xml::Convert::ToInt32("1.234"), std::invalid_argument);
}

TEST(NumberTextLocale, CustomGlobalLocaleWithDecimalCommaChangesNothing) {
  // The locale takes ownership of the facet and deletes it with its last copy.
  GlobalLocale guard(std::locale(std::locale::classic(), new CommaPunct));
  ExpectTextsIndependentOfLocale();
}

TEST(NumberTextLocale, InstalledGermanLocaleChangesNothing) {
  std::locale german;
  try {
    german = std::locale("de_DE.UTF-8");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
  }
  // A named locale sets the C library's locale as well, so printf-style and strtod-
  // style conversions would now use the decimal comma.
  GlobalLocale guard(german);
  ExpectTextsIndependentOfLocale();
}

// FormatDouble finds the six digits in integer arithmetic where it can and leaves the
// rest to the general conversion with precision 6, which is the oracle here for every
// kind of value: decimal ties and their neighbours at every scale, exact binary ties,
// decade boundaries, the ends of the double range, and random values and bit patterns.
TEST(FormatDouble, AgreesWithTheGeneralConversionForEveryKindOfValue) {
  std::vector<double> values = {5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                1e-22,
                                1e-23,
                                1e32,
                                1e33,
                                9.999995,
                                9.9999949999,
                                99999.95,
                                999999.5,
                                999999.49999999994,
                                0.0001,
                                0.000099999951};
  for (int e = -30; e <= 35; ++e) {
    for (long digits : {100000L, 123456L, 500000L, 999999L}) {
      // digits·10 + 5 at scale e is a decimal tie; the nearest double lies to one side.
      const double tie = static_cast<double>(digits * 10 + 5) * std::pow(10.0, e - 6);
      values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e308)});
    }
  }
  for (double d = 100000.5; d < 100200.0; d += 1.0) {  // exact binary ties
    values.insert(values.end(), {d, d / 1024.0, d * 64.0});
  }
  std::mt19937_64 random(20261230);
  std::uniform_real_distribution<double> exponent(-25.0, 35.0);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(std::pow(10.0, exponent(random)));
    values.push_back(std::bit_cast<double>(random()));
  }
  for (double v : {0.0, kInf, std::numeric_limits<double>::quiet_NaN()}) values.push_back(v);
  for (double v : values) {
    for (double signed_value : {v, -v}) {
      char buffer[64];
      const auto end = std::to_chars(buffer, buffer + sizeof(buffer), signed_value,
                                     std::chars_format::general, 6)
                           .ptr;
      ASSERT_EQ(FormatDouble(signed_value), std::string(buffer, end))
          << std::hexfloat << signed_value;
    }
  }
}

}  // namespace
