/*
 * Checks the real interval's arithmetic, set operations and XML form, with emphasis on which rule
 * wins when several apply. Two tables drive the operations, one for pairs of intervals and one for
 * an interval with a number, and each row calls its operation through a function pointer. Between
 * them they fix the order of the empty and unknown checks, the treatment of signed zeros and NaN,
 * and the ordering of bounds after a negative factor. The XML tests fix the written text to six
 * significant digits and then check what reading restores, or leaves in place when it fails.
 */
#include "dubrix/interval/real_interval.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "dubrix/xml/xml_document.hpp"
#include "support/expect.hpp"

namespace {

using dubrix_test::Is;
using dubrix_test::Parse;
using Interval::RealInterval;

// Ordered comparisons with NaN are false, so a rule written as "replace if less" and one written
// as "keep if less" differ on it. The NaN rows fix which of the two holds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Want = dubrix_test::IntervalWant<double>;

// Compared with bounds as well as flag, so an operation that ends in unknown must also reset both
// bounds to 0.
constexpr Want kUnknown{0.0, 0.0, true};
// The wanted result when an empty operand decides the outcome. It differs from the (5, 4) of the
// empty operands, so returning the operand itself would fail.
constexpr Want kEmpty{1.0, 0.0, false};

RealInterval K(double lb, double ub) { return RealInterval(lb, ub, false); }

const RealInterval kUnknownOperand{};               // unknown, bounds 0 and 0
const RealInterval kEmptyOperand = K(5.0, 4.0);     // empty, known
const RealInterval kEmptyUnknown{5.0, 4.0, true};   // both empty and unknown
const RealInterval kUnknownOneTwo{1.0, 2.0, true};  // unknown with nonzero bounds

TEST(RealInterval, ConstructorsSetTheFieldsUnchecked) {
  EXPECT_TRUE(Is(RealInterval(), kUnknown));
  EXPECT_TRUE(Is(RealInterval(2.5), {2.5, 2.5, false}));
  EXPECT_TRUE(Is(RealInterval(5.0, 4.0, true), {5.0, 4.0, true}));
  // Emptiness follows from the bounds alone: lower 5 above upper 4, with no flag involved.
  EXPECT_TRUE(RealInterval(5.0, 4.0, false).isEmpty());
  EXPECT_FALSE(K(kNaN, 1.0).isEmpty());  // NaN never counts as empty
}

using Binary = RealInterval (*)(RealInterval, RealInterval);
// The wrappers give operators and named functions one signature, so that a table row can hold
// either as a plain function pointer.
RealInterval Plus(RealInterval a, RealInterval b) { return a + b; }
RealInterval Minus(RealInterval a, RealInterval b) { return a - b; }
RealInterval Times(RealInterval a, RealInterval b) { return a * b; }
RealInterval Meet(RealInterval a, RealInterval b) {
  // Called on the class, so no receiver takes part in the result.
  return RealInterval::interval_intersection(a, b);
}
RealInterval Join(RealInterval a, RealInterval b) { return RealInterval::interval_union(a, b); }

struct BinaryCase {
  const char* name;
  Binary op;
  RealInterval a;
  RealInterval b;
  Want want;
};

// The difference subtracts like from like: [0, 1] minus [0, 2] has lower 0 - 0 and upper 1 - 2,
// giving (0, -1), a known interval that is empty. Intersection takes the greater lower and the
// lesser upper, so [0, 1] and [2, 3] give (2, 1). On ties or NaN the first operand's bound stays,
// and swapping the operands therefore changes the result. Union looks at unknown before empty, the
// reverse of the other operations here. Rows that want NaN rely on Is matching NaN with NaN, which
// == does not do.
const BinaryCase kBinaryCases[] = {
    {"sum", Plus, K(1, 2), K(3, 4), {4, 6, false}},
    {"difference like bound from like bound", Minus, K(1, 3), K(0, 1), {1, 2, false}},
    {"difference wider subtrahend is empty", Minus, K(0, 1), K(0, 2), {0, -1, false}},
    {"product mixed signs", Times, K(-1, 2), K(3, 4), {-4, 8, false}},
    {"product negative by mixed", Times, K(-2, -1), K(-4, 3), {-6, 8, false}},
    // Products -0, 0, 0, -1: of equal zeros the first one is kept, in the fixed order.
    {"product keeps first of equal zeros", Times, K(0, 1), K(-1, 0), {-1, -0.0, false}},

    // Empty check comes first for the binary operators and the intersection, so an
    // empty operand wins over an unknown one, in either position.
    {"sum empty with unknown", Plus, kEmptyOperand, kUnknownOperand, kEmpty},
    {"sum unknown with empty", Plus, kUnknownOperand, kEmptyOperand, kEmpty},
    {"difference unknown with empty", Minus, kUnknownOperand, kEmptyOperand, kEmpty},
    {"product empty with unknown", Times, kEmptyOperand, kUnknownOperand, kEmpty},
    {"product unknown with empty", Times, kUnknownOperand, kEmptyOperand, kEmpty},
    {"intersection unknown with empty", Meet, kUnknownOperand, kEmptyOperand, kEmpty},
    {"sum both-empty-and-unknown", Plus, kEmptyUnknown, K(1, 2), kEmpty},
    {"sum unknown", Plus, K(1, 2), kUnknownOneTwo, kUnknown},
    {"difference unknown", Minus, kUnknownOneTwo, K(1, 2), kUnknown},
    {"intersection unknown", Meet, K(0, 1), kUnknownOneTwo, kUnknown},

    // The zero rule: an unknown operand times bounds 0 and 0 (either sign, any flag).
    {"unknown times zero", Times, kUnknownOneTwo, K(0, 0), {0, 0, false}},
    {"zero times unknown", Times, K(0, 0), kUnknownOneTwo, {0, 0, false}},
    {"unknown times negative zero", Times, kUnknownOneTwo, K(-0.0, 0.0), {0, 0, false}},
    {"unknown times unknown zero", Times, kUnknownOperand, kUnknownOperand, {0, 0, false}},
    {"unknown times nonzero", Times, kUnknownOperand, K(1, 2), kUnknown},
    {"nonzero times unknown", Times, K(0, 1), kUnknownOperand, kUnknown},
    {"unknown times unknown nonzero", Times, kUnknownOperand, kUnknownOneTwo, kUnknown},

    {"intersection disjoint gives its bounds", Meet, K(0, 1), K(2, 3), {2, 1, false}},
    {"intersection touching", Meet, K(0, 1), K(1, 2), {1, 1, false}},
    {"intersection keeps first of equal zeros", Meet, K(-0.0, 1), K(0.0, 2), {-0.0, 1, false}},
    {"intersection keeps first zero reversed", Meet, K(0.0, 1), K(-0.0, 2), {0.0, 1, false}},
    {"intersection keeps NaN first", Meet, K(kNaN, 1), K(0, 2), {kNaN, 1, false}},
    {"intersection keeps number first", Meet, K(0, 2), K(kNaN, 1), {0, 1, false}},

    {"union hull covers the gap", Join, K(0, 1), K(2, 3), {0, 3, false}},
    {"union empty first", Join, kEmptyOperand, K(2, 3), {2, 3, false}},
    {"union empty second", Join, K(2, 3), kEmptyOperand, {2, 3, false}},
    {"union of two empties is the second", Join, kEmptyOperand, K(9, 8), {9, 8, false}},
    {"union unknown first", Join, kUnknownOneTwo, K(2, 3), kUnknown},
    {"union unknown second", Join, K(2, 3), kUnknownOneTwo, kUnknown},
    {"union unknown beats empty", Join, kEmptyUnknown, K(2, 3), kUnknown},
    {"union keeps first of equal zeros", Join, K(-0.0, 0.0), K(0.0, -0.0), {-0.0, 0.0, false}},
    {"union NaN operand beside empty", Join, K(kNaN, 1), kEmptyOperand, {kNaN, 1, false}},
    {"union empty beside NaN operand", Join, kEmptyOperand, K(kNaN, 1), {kNaN, 1, false}},
    {"union of two NaN operands", Join, K(kNaN, 1), K(0, kNaN), kEmpty},
};

TEST(RealInterval, BinaryOperationsFollowTheirChecksAndRules) {
  for (const BinaryCase& c : kBinaryCases) {
    // Bounds and flag are compared together, so a row with the right bounds but the wrong flag
    // still fails.
    EXPECT_TRUE(Is(c.op(c.a, c.b), c.want)) << c.name;
  }
}

using WithNumber = RealInterval (*)(RealInterval, double);
RealInterval PlusNumber(RealInterval a, double c) { return a + c; }
RealInterval TimesNumber(RealInterval a, double c) { return a * c; }
// Ignores its number; the unused parameter lets unary minus share the table with the operations
// that take one.
RealInterval Negate(RealInterval a, double) { return -a; }

struct NumberCase {
  const char* name;
  WithNumber op;
  RealInterval a;
  double c;
  Want want;
};

// Scaling [-1, 3] by -2 yields 2 and -6, which have to be swapped to give (-6, 2). Negating [0, 1]
// swaps as well, and the former lower 0 becomes the upper -0. Scaling an unknown interval by 0
// stays unknown, whereas the product with the interval [0, 0] is a known zero: the zero rule
// belongs to the product of two intervals alone.
const NumberCase kNumberCases[] = {
    {"shift", PlusNumber, K(1, 2), 0.5, {1.5, 2.5, false}},
    {"scale", TimesNumber, K(1, 2), 2.0, {2, 4, false}},
    // A negative factor gives the ordered interval, not lower > upper.
    {"scale by -1 stays ordered", TimesNumber, K(1, 2), -1.0, {-2, -1, false}},
    {"scale mixed by -2 stays ordered", TimesNumber, K(-1, 3), -2.0, {-6, 2, false}},
    {"negation", Negate, K(1, 2), 0, {-2, -1, false}},
    {"negation of zero lower gives -0 upper", Negate, K(0, 1), 0, {-1, -0.0, false}},

    // Unknown check comes first here: an operand both empty and unknown is unknown.
    {"shift unknown", PlusNumber, kUnknownOneTwo, 1.0, kUnknown},
    {"shift empty", PlusNumber, kEmptyOperand, 1.0, kEmpty},
    {"shift empty and unknown", PlusNumber, kEmptyUnknown, 1.0, kUnknown},
    {"scale unknown", TimesNumber, kUnknownOneTwo, 0.0, kUnknown},
    {"scale empty", TimesNumber, kEmptyOperand, -1.0, kEmpty},
    {"scale empty and unknown", TimesNumber, kEmptyUnknown, 2.0, kUnknown},
    {"negation unknown", Negate, kUnknownOneTwo, 0, kUnknown},
    {"negation empty", Negate, kEmptyOperand, 0, kEmpty},
    {"negation empty and unknown", Negate, kEmptyUnknown, 0, kUnknown},
};

TEST(RealInterval, UnaryAndNumberOperationsFollowTheirChecksAndRules) {
  for (const NumberCase& c : kNumberCases) {
    // In the negation rows the number passed has no effect on the result.
    EXPECT_TRUE(Is(c.op(c.a, c.c), c.want)) << c.name;
  }
}

TEST(RealInterval, OperandsAreLeftUnchanged) {
  // The operands are used in a chain of three operators and in a union whose results are thrown
  // away; only their own fields are examined afterwards.
  const RealInterval a = K(1, 2), b = K(3, 4);
  (void)(a * b + a - b);
  (void)RealInterval::interval_union(a, b);
  EXPECT_TRUE(Is(a, {1, 2, false}));
  EXPECT_TRUE(Is(b, {3, 4, false}));
}

// ---------------------------------------------------------------------------
// XML form

std::string Attribute(const Dubrix::Xml::XmlDocument& xd, const char* name) {
  // Takes the first "bound" element anywhere in the document, so the caller must pass one that has
  // such an element with the named attribute, as the output of toXml does.
  return xd.GetElementsByTagName("bound").Item(0).Attributes().GetNamedItem(name).Value();
}

TEST(RealIntervalXml, WritesIntervalWithOneBoundChildLowerThenUpper) {
  // The bounds are chosen for their text: 0.1 has no exact double, yet prints short at six digits,
  // and 1234567 has seven digits, so it is rounded and switches to exponent form.
  const Dubrix::Xml::XmlDocument xd = K(0.1, 1234567).toXml();
  const Dubrix::Xml::XmlElement root = xd.DocumentElement();
  ASSERT_EQ(root.Name(), "interval");
  // Item and FirstChild below depend on these counts, so the asserts end the test early if the
  // shape is wrong.
  ASSERT_EQ(root.ChildNodes().Count(), 1u);
  const Dubrix::Xml::XmlNode bound = root.FirstChild();
  EXPECT_EQ(bound.Name(), "bound");
  ASSERT_EQ(bound.Attributes().Count(), 2u);
  EXPECT_EQ(bound.Attributes().Item(0).Name(), "lower");
  EXPECT_EQ(bound.Attributes().Item(1).Name(), "upper");
  EXPECT_EQ(bound.Attributes().Item(0).Value(), "0.1");
  EXPECT_EQ(bound.Attributes().Item(1).Value(), "1.23457e+06");
}

TEST(RealIntervalXml, RoundTripKeepsSixSignificantDigitsAndClearsTheFlag) {
  struct Case {
    RealInterval written;
    const char* lower_text;
    const char* upper_text;
    Want read;
  };
  // What is read back is the value of the text, not of the original: 1/3 is written as 0.333333
  // and returns as exactly that number, and 1234567 returns as 1234570. Negative zero keeps its
  // sign through "-0". The second bound of the third row is below its first, which neither the
  // writer nor the reader objects to.
  const Case cases[] = {
      {K(0.1, 1234567), "0.1", "1.23457e+06", {0.1, 1234570, false}},
      {K(-0.0, 2.0), "-0", "2", {-0.0, 2, false}},
      {K(1.0 / 3.0, 0.00001), "0.333333", "1e-05", {0.333333, 1e-05, false}},
      // The flag is not written: an unknown interval reads back as a known one.
      {RealInterval(3.0, 7.0, true), "3", "7", {3, 7, false}},
      {RealInterval(), "0", "0", {0, 0, false}},
  };
  for (const Case& c : cases) {
    const Dubrix::Xml::XmlDocument xd = c.written.toXml();
    // The text is checked before it is read, so a loss of digits is pinned on the writer and not
    // on the reader.
    EXPECT_EQ(Attribute(xd, "lower"), c.lower_text);
    EXPECT_EQ(Attribute(xd, "upper"), c.upper_text);
    // Starts out unknown, so a known result shows that the reader cleared the flag.
    RealInterval back;
    back.fromXml(xd);
    EXPECT_TRUE(Is(back, c.read)) << c.lower_text << " " << c.upper_text;
  }
}

TEST(RealIntervalXml, ReaderTakesFirstIntervalAtAnyDepthAndItsFirstChild) {
  RealInterval ri(7.0, 8.0, true);
  // The first match is nested inside "a", after an unrelated sibling. Its first child counts
  // whatever its name, the extra attribute is passed over, and " -1.5e0 " converts in spite of the
  // spaces and the exponent.
  ri.fromXml(
      Parse("<doc><x/><a><interval><b extra=\"q\" upper=\"2.5\" lower=\" -1.5e0 \"/>"
            "<bound lower=\"9\" upper=\"9\"/></interval></a>"
            "<interval><bound lower=\"5\" upper=\"6\"/></interval></doc>"));
  EXPECT_TRUE(Is(ri, {-1.5, 2.5, false}));
  // Bounds are not checked against each other.
  ri.fromXml(Parse("<interval><bound lower=\"4\" upper=\"3\"/></interval>"));
  // A second read into the same object replaces both bounds. The result, 4 above 3, is a known
  // interval that is empty.
  EXPECT_TRUE(Is(ri, {4, 3, false}));
}

TEST(RealIntervalXml, ReaderFailuresReachTheCallerKeepingWhatWasStored) {
  using Error = dubrix_test::ReadError;
  struct Case {
    const char* text;
    Error error;
    const char* names;  // what the message must mention
    Want after;         // the interval started as (7, 8, unknown)
  };
  // In the third row the first child is a text node, which has no attributes, so lower is reported
  // missing even though a proper "bound" follows. The comma in "1,5" is refused rather than read
  // as 1. Empty text is invalid, while 1e999 is a well-formed number too large for a double and
  // gives a range error. The flag stays set throughout, even in the rows where lower was already
  // replaced by 1.
  const Case cases[] = {
      {"<other/>", Error::kMissingNode, "interval", {7, 8, true}},
      {"<interval/>", Error::kMissingNode, "first child", {7, 8, true}},
      {"<interval>text<bound lower=\"1\" upper=\"2\"/></interval>",
       Error::kMissingNode,
       "lower",
       {7, 8, true}},
      {"<interval><bound upper=\"2\"/></interval>", Error::kMissingNode, "lower", {7, 8, true}},
      // Lower is stored before upper is read.
      {"<interval><bound lower=\"1\"/></interval>", Error::kMissingNode, "upper", {1, 8, true}},
      {"<interval><bound lower=\"abc\" upper=\"2\"/></interval>",
       Error::kInvalid,
       "abc",
       {7, 8, true}},
      {"<interval><bound lower=\"1,5\" upper=\"2\"/></interval>",
       Error::kInvalid,
       "1,5",
       {7, 8, true}},
      {"<interval><bound lower=\"1\" upper=\"\"/></interval>",
       Error::kInvalid,
       "\"\"",
       {1, 8, true}},
      {"<interval><bound lower=\"1\" upper=\"1e999\"/></interval>",
       Error::kRange,
       "1e999",
       {1, 8, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Made anew for each row, because a failed read may have changed the lower bound.
    RealInterval ri(7.0, 8.0, true);
    // Parsed before the capture begins, so the captured text covers the read alone.
    const Dubrix::Xml::XmlDocument xd = Parse(c.text);
    testing::internal::CaptureStdout();
    // The lambda holds the interval by reference, so whatever was stored before the exception is
    // still there to be compared below.
    dubrix_test::ExpectReadError([&] { ri.fromXml(xd); }, c.error, c.names);
    // Only XmlException is answered with the diagnostic line; these errors print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.text;
    EXPECT_TRUE(Is(ri, c.after)) << c.text;
  }
}

}  // namespace
