/*
 * Checks the integer interval's product, intersection, union and XML form against literal expected
 * values. Each operation case is a table row that pairs a plain function with two operands and the
 * wanted bounds and flag, so one loop runs them. Products that leave the 32-bit range have their
 * own test, because they end in an exception instead of a value. The XML tests write an interval
 * and read it back, then give the reader hand-written documents, some of which fail halfway, and
 * compare what the object holds afterwards.
 */
#include "dubrix/interval/integer_interval.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "dubrix/xml/xml_document.hpp"
#include "support/expect.hpp"

namespace {

using dubrix_test::Is;
using dubrix_test::Parse;
using Interval::IntegerInterval;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

using Want = dubrix_test::IntervalWant<std::int32_t>;

// An unknown result is wanted with bounds 0 and 0, not with those of the operand that caused it:
// [0, 1] intersected with the unknown (1, 2) must give this value.
constexpr Want kUnknown{0, 0, true};
// When an empty operand decides the result of a product or intersection, the wanted bounds are 1
// and 0 whatever the operand held, so (5, 4) becomes (1, 0). Empty results that come out of the
// arithmetic keep their own bounds, such as (2, 1) for disjoint operands.
constexpr Want kEmpty{1, 0, false};

IntegerInterval K(std::int32_t lb, std::int32_t ub) { return IntegerInterval(lb, ub, false); }

// The bounds under the flag are 0 and 0, so in a product this operand also acts as a zero factor:
// multiplied by itself it gives the known [0, 0].
const IntegerInterval kUnknownOperand{};
const IntegerInterval kEmptyOperand = K(5, 4);
// Fails both checks at once, which shows their order: the product answers with empty, the union
// with unknown.
const IntegerInterval kEmptyUnknown{5, 4, true};
// Nonzero bounds keep the zero rule from applying to this operand itself, and would show up in a
// result that copied them.
const IntegerInterval kUnknownOneTwo{1, 2, true};

TEST(IntegerInterval, ConstructorsSetTheFieldsUnchecked) {
  EXPECT_TRUE(Is(IntegerInterval(), kUnknown));
  EXPECT_TRUE(Is(IntegerInterval(-7), {-7, -7, false}));
  EXPECT_TRUE(Is(IntegerInterval(5, 4, true), {5, 4, true}));
}

using Binary = IntegerInterval (*)(IntegerInterval, IntegerInterval);
IntegerInterval Times(IntegerInterval a, IntegerInterval b) { return a * b; }
// The set operations are members that must not read the object they are called on:
// they are called here on an unrelated, unknown interval.
IntegerInterval Meet(IntegerInterval a, IntegerInterval b) {
  // No row in the table wants 99 or 100, so a result that picked up a bound of this object would
  // not match.
  return IntegerInterval(99, 100, true).interval_intersection(a, b);
}
IntegerInterval Join(IntegerInterval a, IntegerInterval b) {
  return IntegerInterval(99, 100, true).interval_union(a, b);
}

struct Case {
  const char* name;
  Binary op;
  IntegerInterval a;
  IntegerInterval b;
  Want want;
};

// The operand constants used here have to stay above the table, since objects in one file are
// initialised from top to bottom. For mixed signs, [-1, 2] times [3, 4] has the corner products
// -3, -4, 6 and 8, hence -4 and 8. The row with -46341 times 46340 gives -2147441940, which lies
// 41708 above the least 32-bit value.
const Case kCases[] = {
    {"product mixed signs", Times, K(-1, 2), K(3, 4), {-4, 8, false}},
    {"product negative by mixed", Times, K(-2, -1), K(-4, 3), {-6, 8, false}},
    {"unknown times zero", Times, kUnknownOneTwo, K(0, 0), {0, 0, false}},
    {"zero times unknown", Times, K(0, 0), kUnknownOneTwo, {0, 0, false}},
    {"unknown times unknown zero", Times, kUnknownOperand, kUnknownOperand, {0, 0, false}},
    {"unknown times nonzero", Times, kUnknownOperand, K(1, 2), kUnknown},
    {"nonzero times unknown", Times, K(0, 1), kUnknownOperand, kUnknown},
    {"product empty with unknown", Times, kEmptyOperand, kUnknownOperand, kEmpty},
    {"product unknown with empty", Times, kUnknownOperand, kEmptyOperand, kEmpty},
    {"product both-empty-and-unknown", Times, kEmptyUnknown, K(0, 0), kEmpty},
    // The extremes that still fit.
    {"product reaching the least value", Times, K(kMin, 1), K(1, 1), {kMin, 1, false}},
    {"product reaching the greatest value", Times, K(-kMax, kMax), K(1, 1), {-kMax, kMax, false}},
    {"product of -46341 and 46340",
     Times,
     K(-46341, 1),
     K(46340, 46340),
     {-2147441940, 46340, false}},

    {"intersection disjoint gives its bounds", Meet, K(0, 1), K(2, 3), {2, 1, false}},
    {"intersection touching", Meet, K(0, 1), K(1, 2), {1, 1, false}},
    {"intersection empty with unknown", Meet, kEmptyOperand, kUnknownOperand, kEmpty},
    {"intersection unknown with empty", Meet, kUnknownOperand, kEmptyOperand, kEmpty},
    {"intersection unknown", Meet, K(0, 1), kUnknownOneTwo, kUnknown},

    {"union hull covers the gap", Join, K(0, 1), K(2, 3), {0, 3, false}},
    {"union empty first", Join, kEmptyOperand, K(2, 3), {2, 3, false}},
    {"union empty second", Join, K(2, 3), kEmptyOperand, {2, 3, false}},
    {"union of two empties is the second", Join, kEmptyOperand, K(9, 8), {9, 8, false}},
    {"union unknown beats empty", Join, kEmptyUnknown, K(2, 3), kUnknown},
    {"union unknown second", Join, K(2, 3), kUnknownOneTwo, kUnknown},
};

TEST(IntegerInterval, OperationsFollowTheirChecksAndRules) {
  for (const Case& c : kCases) {
    // The row's name goes into the failure message, as the line number is the same for every row.
    EXPECT_TRUE(Is(c.op(c.a, c.b), c.want)) << c.name;
  }
}

TEST(IntegerInterval, ProductOutsideThe32BitRangeThrowsOverflow) {
  struct OverflowCase {
    IntegerInterval a;
    IntegerInterval b;
    const char* names;  // the message shows the operands
  };
  // The corner products that do not fit are 4294967296 for the first row, 2147483648 for the
  // second, just one above the greatest value, and -4294967296 for the third, which leaves the
  // range at the lower end.
  const OverflowCase cases[] = {
      {K(0, 65536), K(0, 65536), "[0, 65536] and [0, 65536]"},
      {K(kMin, 0), K(-1, -1), "[-2147483648, 0] and [-1, -1]"},
      {K(-65536, 0), K(0, 65536), "[-65536, 0] and [0, 65536]"},
      {K(kMax, kMax), K(kMin, kMin), "[2147483647, 2147483647]"},
  };
  for (const OverflowCase& c : cases) {
    try {
      (void)(c.a * c.b);
      // Reached only when the product returns a value; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << c.names << ": no error";
    } catch (const std::overflow_error& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(what.rfind("Dubrix: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.names), std::string::npos) << what;
    }
  }
}

// ---------------------------------------------------------------------------
// XML form

TEST(IntegerIntervalXml, WritesPlainDecimalsAndReadsThemBack) {
  struct RoundTrip {
    IntegerInterval written;
    const char* lower_text;
    const char* upper_text;
  };
  const RoundTrip cases[] = {
      {K(-3, 12), "-3", "12"},
      {K(kMin, kMax), "-2147483648", "2147483647"},
      {IntegerInterval(4, 2, true), "4", "2"},  // the flag is not written
  };
  for (const RoundTrip& c : cases) {
    const Dubrix::Xml::XmlDocument xd = c.written.toXml();
    const Dubrix::Xml::XmlElement root = xd.DocumentElement();
    // The asserts on name and counts stop the test before the code below reaches for a child or
    // attribute that is not there.
    ASSERT_EQ(root.Name(), "interval");
    ASSERT_EQ(root.ChildNodes().Count(), 1u);
    const Dubrix::Xml::XmlNode bound = root.FirstChild();
    EXPECT_EQ(bound.Name(), "bound");
    // The attributes are read by position below, so their number and their order, lower before
    // upper, are both part of the written form.
    ASSERT_EQ(bound.Attributes().Count(), 2u);
    EXPECT_EQ(bound.Attributes().Item(0).Name(), "lower");
    EXPECT_EQ(bound.Attributes().Item(0).Value(), c.lower_text);
    EXPECT_EQ(bound.Attributes().Item(1).Name(), "upper");
    EXPECT_EQ(bound.Attributes().Item(1).Value(), c.upper_text);

    IntegerInterval back;
    back.fromXml(xd);
    // The row (4, 2, unknown) must come back as (4, 2, known): the bounds are neither reordered
    // nor checked, and reading clears the flag that the default constructor set.
    EXPECT_TRUE(Is(back, {c.written.getlowerBound(), c.written.getupperBound(), false}));
  }
}

TEST(IntegerIntervalXml, ReaderTakesFirstIntervalAtAnyDepthAndItsFirstChild) {
  IntegerInterval ii(7, 8, true);
  // The nested interval comes first in document order, and its first child is used although it is
  // named "b". Attributes are found by name, so upper may precede lower, and a plus sign or
  // surrounding spaces still convert.
  ii.fromXml(
      Parse("<doc><a><interval><b upper=\"+2\" lower=\" -1 \"/><bound lower=\"9\" "
            "upper=\"9\"/></interval></a><interval><bound lower=\"5\" "
            "upper=\"6\"/></interval></doc>"));
  EXPECT_TRUE(Is(ii, {-1, 2, false}));
}

TEST(IntegerIntervalXml, ReaderFailuresReachTheCallerKeepingWhatWasStored) {
  using Error = dubrix_test::ReadError;
  struct Case {
    const char* text;
    Error error;
    const char* names;
    Want after;  // the interval started as (7, 8, unknown)
  };
  // Lower is stored before upper is looked up, so a failure on upper leaves (1, 8), while one on
  // lower leaves (7, 8). The flag stays set in each row, so a half-read interval still counts as
  // unknown. The text 2147483648 is a proper integer one above the greatest value and is therefore
  // a range error, unlike 2.5 and 1e3, which are refused as invalid.
  const Case cases[] = {
      {"<other/>", Error::kMissingNode, "interval", {7, 8, true}},
      {"<interval/>", Error::kMissingNode, "first child", {7, 8, true}},
      {"<interval><bound lower=\"1\"/></interval>", Error::kMissingNode, "upper", {1, 8, true}},
      {"<interval><bound lower=\"2.5\" upper=\"3\"/></interval>",
       Error::kInvalid,
       "2.5",
       {7, 8, true}},
      {"<interval><bound lower=\"1\" upper=\"1e3\"/></interval>",
       Error::kInvalid,
       "1e3",
       {1, 8, true}},
      {"<interval><bound lower=\"2147483648\" upper=\"3\"/></interval>",
       Error::kRange,
       "2147483648",
       {7, 8, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IntegerInterval ii(7, 8, true);
    const Dubrix::Xml::XmlDocument xd = Parse(c.text);
    // Googletest allows one stdout capture at a time, so each pass must end its capture before the
    // next begins.
    testing::internal::CaptureStdout();
    dubrix_test::ExpectReadError([&] { ii.fromXml(xd); }, c.error, c.names);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.text;
    EXPECT_TRUE(Is(ii, c.after)) << c.text;
  }
}

}  // namespace
