/*
 * Checks a piecewise linear function that holds a distribution at each x: how points are stored,
 * read from and written to XML, reduced to hulls, interpolated by Apply and averaged by MeanPLF.
 * Small helpers build distributions and intervals, and most tests compare exact XML text, mean
 * points or interval bounds. Failures come in two kinds that the tests keep apart: some print a
 * line, which Captured collects, and leave the function usable, while others throw.
 */
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::Captured;
using dubrix_test::ExpectThrowMessage;
using dubrix_test::Parse;
using dubrix_test::Points;
using dubrix_test::PointsOf;
using Interval::RealInterval;
using Numeric_PUD::RealPUD;
using PLFunction::CertainPLFunction;
using PLFunction::yUncertainPLFunction;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Puts no condition on the probabilities, so tests can also build distributions that addPoint must
// refuse, such as one summing to 0.9.
RealPUD Pud(const std::vector<std::pair<RealInterval, double>>& pieces) {
  std::vector<RealPUD::_PUD> vec;
  for (const auto& [ri, prob] : pieces) vec.push_back(RealPUD::_PUD{ri, prob});
  return RealPUD(vec, false);
}

RealInterval Known(double lower, double upper) { return RealInterval(lower, upper, false); }

// Bounds may differ by a few units in the last place, but the interval must be flagged as known,
// so an unknown result fails even when its bounds match.
void ExpectInterval(const RealInterval& actual, double lower, double upper,
                    const std::string& what) {
  EXPECT_DOUBLE_EQ(actual.getlowerBound(), lower) << what;
  EXPECT_DOUBLE_EQ(actual.getupperBound(), upper) << what;
  EXPECT_FALSE(actual.isIntervalUnknown()) << what;
}

// x = 0 carries [1, 2]; x = 10 carries [3, 4] and [5, 6] at 0.5 each: hulls (1, 2)
// and (3, 6).
yUncertainPLFunction TwoPointFunction() {
  // Between the two keys the lower bound rises from 1 to 3 and the upper from 2 to 6, which is 0.2
  // and 0.4 per unit of x. The means are 1.5 and 0.5 * 3.5 + 0.5 * 5.5 = 4.5.
  yUncertainPLFunction f;
  f.addPoint(0, Pud({{Known(1, 2), 1.0}}));
  f.addPoint(10, Pud({{Known(3, 4), 0.5}, {Known(5, 6), 0.5}}));
  return f;
}

constexpr const char* kOnePoint3 = "<v2><pud><piece prob=\"1\" low=\"3\" high=\"3\"/></pud></v2>";

TEST(TupleTest, ValuesAndEquality) {
  static_assert(Tuple().first == 0.0 && Tuple().second == 0.0);
  EXPECT_TRUE(Tuple(1, 5).Equals(Tuple(1, 5)));
  EXPECT_FALSE(Tuple(1, 5).Equals(Tuple(1, 6)));
  EXPECT_FALSE(Tuple(1, 5).Equals(Tuple(2, 5)));
  // Equality follows the == of doubles: a NaN makes a tuple unequal even to its twin, while 0.0
  // and -0.0 count as the same.
  EXPECT_FALSE(Tuple(kNaN, 5).Equals(Tuple(kNaN, 5)));
  EXPECT_TRUE(Tuple(0.0, 1).Equals(Tuple(-0.0, 1)));
}

TEST(yUncertainPLFunctionTest, PointsAreOrderedByXAndReplaced) {
  yUncertainPLFunction f;
  f.addPoint(3, RealPUD(3.0));
  f.addPoint(1, RealPUD(9.0));
  f.addPoint(2, RealPUD(2.0));
  f.addPoint(1, RealPUD(1.0));  // replaces the distribution at 1
  EXPECT_EQ(f.toXml().OuterXml(),
            std::string("<plf><v1>1</v1>") +
                "<v2><pud><piece prob=\"1\" low=\"1\" high=\"1\"/></pud></v2><v1>2</v1>" +
                "<v2><pud><piece prob=\"1\" low=\"2\" high=\"2\"/></pud></v2><v1>3</v1>" +
                kOnePoint3 + "</plf>");

  // A copy owns its points, so the point added at 4 must not show up in f.
  yUncertainPLFunction copy = f;
  copy.addPoint(4, RealPUD(4.0));
  EXPECT_EQ(PointsOf(f.MeanPLF()), (Points{{1, 1}, {2, 2}, {3, 3}}));
}

TEST(yUncertainPLFunctionTest, RefusesInvalidDistributions) {
  yUncertainPLFunction f;
  f.addPoint(1, RealPUD(1.0));
  const std::string before = f.toXml().OuterXml();
  struct Case {
    const char* name;
    RealPUD pud;
  };
  // The sum is compared with 1 without a tolerance. Added in this order, 0.7 + 0.2 + 0.1 ends just
  // below 1 in doubles, so it is refused like the plain 0.9.
  const Case cases[] = {
      {"probabilities summing to 0.9", Pud({{Known(0, 1), 0.4}, {Known(1, 2), 0.5}})},
      {"0.7 + 0.2 + 0.1 is not exactly 1",
       Pud({{Known(0, 1), 0.7}, {Known(1, 2), 0.2}, {Known(2, 3), 0.1}})},
      {"no pieces", RealPUD(std::vector<RealPUD::_PUD>{}, false)},
  };
  for (const Case& c : cases) {
    // Key 1 already exists and key 5 does not. A refusal must neither replace the old distribution
    // nor leave a new key behind, which the XML comparison after both calls confirms.
    EXPECT_EQ(Captured([&] { f.addPoint(1, c.pud); }), "PUD to be added in PLF is invalid.\n")
        << c.name;
    EXPECT_EQ(Captured([&] { f.addPoint(5, c.pud); }), "PUD to be added in PLF is invalid.\n")
        << c.name;
    EXPECT_EQ(f.toXml().OuterXml(), before) << c.name;
  }
  // A NaN key has no place in an ordering by x, so it is thrown back to the caller instead of
  // being reported by a printed line.
  ExpectThrowMessage<std::invalid_argument>([&] { f.addPoint(kNaN, RealPUD(1.0)); }, "nan");
  EXPECT_EQ(f.toXml().OuterXml(), before);
}

TEST(yUncertainPLFunctionTest, HullAtAKey) {
  yUncertainPLFunction f;
  f.addPoint(0, Pud({{Known(1, 2), 0.5}, {Known(4, 5), 0.5}}));
  // The pieces are deliberately not in ascending order: the hull must take the smallest lower and
  // the largest upper bound, here -1 and 5, not the ends of the first and last piece.
  f.addPoint(1, Pud({{Known(4, 5), 0.5}, {Known(-1, 0), 0.5}}));
  f.addPoint(2, RealPUD());  // the unknown distribution
  // One unknown piece is enough to make the whole hull (0, 0), although the other piece has known
  // bounds.
  f.addPoint(3, Pud({{Known(1, 2), 0.5}, {RealInterval(), 0.5}}));
  struct Case {
    double x;
    Tuple expected;
  };
  // There is no interpolation here: 0.5 lies between two keys and still gives (0, 0). Callers
  // cannot tell an absent key or an unknown distribution from a hull that really is (0, 0).
  const Case cases[] = {
      {0, {1, 5}},   {1, {-1, 5}}, {2, {0, 0}},    {3, {0, 0}},
      {0.5, {0, 0}}, {-1, {0, 0}}, {kNaN, {0, 0}},
  };
  const yUncertainPLFunction unrelated;  // getMin_Max reads only its argument
  for (const Case& c : cases) {
    EXPECT_TRUE(unrelated.getMin_Max(f, c.x).Equals(c.expected)) << "x = " << c.x;
  }
}

TEST(yUncertainPLFunctionTest, EmptyFunctionRoundTripsSilently) {
  const yUncertainPLFunction empty;
  EXPECT_EQ(empty.toXml().OuterXml(), "<plf/>");
  yUncertainPLFunction back;
  EXPECT_EQ(Captured([&] { back.fromXml(empty.toXml()); }), "");
  EXPECT_EQ(back.MeanPLF().Count(), 0u);
}

TEST(yUncertainPLFunctionTest, ReadsNumbersAndDistributions) {
  yUncertainPLFunction f;
  f.addPoint(7, RealPUD(70.0));
  f.addPoint(2, RealPUD(20.0));
  const std::string out = Captured([&] {
    // The reader finds plf below another root element. A plain number in v2 becomes a single piece
    // with equal bounds, the order of a piece's attributes does not matter, and the extra
    // attribute x is ignored.
    f.fromXml(Parse(std::string("<doc><plf><v1>1</v1><v2>3</v2><v1>2</v1>") +
                    "<v2><pud><piece low=\"0\" high=\"1\" prob=\"0.5\" x=\"\"/>" +
                    "<piece prob=\"0.5\" low=\"2\" high=\"4\"/></pud></v2></plf></doc>"));
  });
  EXPECT_EQ(out, "");
  // Merged: 2 is replaced, 7 stays.
  EXPECT_EQ(f.toXml().OuterXml(),
            std::string("<plf><v1>1</v1>") + kOnePoint3 + "<v1>2</v1><v2><pud>" +
                "<piece prob=\"0.5\" low=\"0\" high=\"1\"/>" +
                "<piece prob=\"0.5\" low=\"2\" high=\"4\"/></pud></v2><v1>7</v1>" +
                "<v2><pud><piece prob=\"1\" low=\"70\" high=\"70\"/></pud></v2></plf>");
}

TEST(yUncertainPLFunctionTest, ReadsACertainDocument) {
  CertainPLFunction certain;
  certain.addPoint(0, 1.5);
  certain.addPoint(10, 4.5);
  yUncertainPLFunction f;
  // A certain function writes plain numbers in v2, so its XML can be read directly and each value
  // becomes a hull of zero width.
  f.fromXml(certain.toXml());
  EXPECT_EQ(PointsOf(f.MeanPLF()), (Points{{0, 1.5}, {10, 4.5}}));
  EXPECT_TRUE(f.getMin_Max(f, 10).Equals(Tuple(4.5, 4.5)));
}

TEST(yUncertainPLFunctionTest, RefusedPointsLetReadingContinue) {
  const double third = 1.0 / 3.0;
  yUncertainPLFunction written;
  written.addPoint(0, RealPUD(1.0));
  // The last probability is computed as the remainder so that the three sum to exactly 1 and
  // addPoint accepts them. The count of 3 below confirms that before the XML is used.
  written.addPoint(
      1, Pud({{Known(0, 1), third}, {Known(1, 2), third}, {Known(2, 3), 1.0 - third - third}}));
  written.addPoint(2, RealPUD(2.0));
  ASSERT_EQ(written.MeanPLF().Count(), 3u);
  const std::string text = written.toXml().OuterXml();
  EXPECT_NE(text.find("prob=\"0.333333\""), std::string::npos);

  yUncertainPLFunction back;
  // Writing rounds each probability to 0.333333, so the sum read back is 0.999999 and the point at
  // 1 is refused. The reader prints the line and goes on, which keeps the points at 0 and 2.
  EXPECT_EQ(Captured([&] { back.fromXml(Parse(text)); }), "PUD to be added in PLF is invalid.\n");
  EXPECT_EQ(PointsOf(back.MeanPLF()), (Points{{0, 1}, {2, 2}}));

  yUncertainPLFunction bare;
  EXPECT_EQ(Captured([&] {
              bare.fromXml(Parse("<plf><v1>0</v1><v2><pud/></v2><v1>1</v1><v2>4</v2></plf>"));
            }),
            "PUD to be added in PLF is invalid.\n");
  EXPECT_EQ(PointsOf(bare.MeanPLF()), (Points{{1, 4}}));
}

TEST(yUncertainPLFunctionTest, ReaderStopsAtAChildOutOfPlace) {
  struct Case {
    const char* text;
    std::string line;
    Points means;
  };
  // Children must alternate v1, v2. At the first one out of place the reader prints a single line
  // and gives up on the rest, but pairs already read stay: in the second case (0, 1) survives and
  // the value 2 is never used.
  const Case cases[] = {
      {"<plf><v2>1</v2></plf>", "Required <v1> tag is missing\n", {}},
      {"<plf><v1>0</v1><v2>1</v2><x/><v2>2</v2></plf>", "Required <v1> tag is missing\n", {{0, 1}}},
      {"<plf><v1>0</v1><w>1</w></plf>", "Required <v2> tag is missing\n", {}},
      {"<plf><v1>0</v1><v2>1</v2><v1>5</v1></plf>", "Required <v2> tag is missing\n", {{0, 1}}},
  };
  for (const Case& c : cases) {
    yUncertainPLFunction f;
    EXPECT_EQ(Captured([&] { f.fromXml(Parse(c.text)); }), c.line) << c.text;
    EXPECT_EQ(PointsOf(f.MeanPLF()), c.means) << c.text;
  }
}

TEST(yUncertainPLFunctionTest, ReaderErrorsReachTheCaller) {
  // The same function is used for all four documents. Reading is not undone by an exception: the
  // pair (0, 1) is stored before the empty v2 throws, and the last check expects it as the only
  // point left.
  yUncertainPLFunction f;
  ExpectThrowMessage<std::invalid_argument>(
      [&] { f.fromXml(Parse("<plf><v1>0</v1><v2>1</v2><v1>1</v1><v2/></plf>")); }, "\"\"");
  ExpectThrowMessage<std::invalid_argument>(
      [&] { f.fromXml(Parse("<plf><v1>x</v1><v2>1</v2></plf>")); }, "\"x\"");
  ExpectThrowMessage<Dubrix::Xml::XmlMissingNode>(
      [&] { f.fromXml(Parse("<plf><v1>2</v1><v2><pud><piece low=\"0\"/></pud></v2></plf>")); },
      "high");
  ExpectThrowMessage<Dubrix::Xml::XmlMissingNode>([&] { f.fromXml(Parse("<v1/>")); }, "\"plf\"");
  EXPECT_EQ(PointsOf(f.MeanPLF()), (Points{{0, 1}}));
}

TEST(yUncertainPLFunctionTest, ApplyAtANumber) {
  const yUncertainPLFunction f = TwoPointFunction();
  struct Case {
    double x, lower, upper;
  };
  // Inside the keys both hull bounds are interpolated: x = 2 gives 1 + 0.2 * 2 = 1.4 and 2 + 0.4 *
  // 2 = 2.8. Outside them the nearest end hull holds, also for minus infinity.
  const Case cases[] = {
      {5, 2, 4},  {2, 1.4, 2.8}, {8, 2.6, 5.2}, {0, 1, 2},
      {10, 3, 6}, {-5, 1, 2},    {20, 3, 6},    {-kInf, 1, 2},
  };
  const yUncertainPLFunction unrelated;  // Apply reads only its argument
  for (const Case& c : cases) {
    ExpectInterval(unrelated.Apply(f, c.x), c.lower, c.upper, "x = " + std::to_string(c.x));
  }
}

TEST(yUncertainPLFunctionTest, ApplyTakesTheInterceptAtTheRightPoint) {
  yUncertainPLFunction f;
  f.addPoint(0.1, RealPUD(Known(0.3, 0.7)));
  f.addPoint(0.9, RealPUD(Known(0.2, 1.1)));
  // Repeats the arithmetic step by step, with the intercept taken at x2. Taking it at x1 is equal
  // on paper but may round differently, and the comparisons below are exact, so the order of
  // operations is part of what is checked.
  const double x = 0.35, x1 = 0.1, x2 = 0.9;
  const double su = (1.1 - 0.7) / (x2 - x1), bu = 1.1 - su * x2;
  const double sl = (0.2 - 0.3) / (x2 - x1), bl = 0.2 - sl * x2;
  const RealInterval r = f.Apply(f, x);
  EXPECT_EQ(r.getlowerBound(), sl * x + bl);
  EXPECT_EQ(r.getupperBound(), su * x + bu);
}

TEST(yUncertainPLFunctionTest, ApplyWithUnboundedOrUnknownHulls) {
  yUncertainPLFunction both;
  both.addPoint(0, RealPUD(Known(-kInf, kInf)));
  both.addPoint(10, RealPUD(Known(-kInf, kInf)));
  RealInterval r;
  // Infinite ends make both interpolated bounds NaN. Only then is the line printed and an unknown
  // interval returned; with one NaN bound, as below, the other bound is still delivered, nothing
  // is printed and the caller has to test for NaN.
  EXPECT_EQ(Captured([&] { r = both.Apply(both, 5); }), "NAN in Apply method of yUncertainPLF.\n");
  EXPECT_TRUE(r.isIntervalUnknown());

  yUncertainPLFunction upper;
  upper.addPoint(0, RealPUD(Known(1, kInf)));
  upper.addPoint(10, RealPUD(Known(3, kInf)));
  EXPECT_EQ(Captured([&] { r = upper.Apply(upper, 5); }), "");
  EXPECT_DOUBLE_EQ(r.getlowerBound(), 2);
  EXPECT_TRUE(std::isnan(r.getupperBound()));

  // An unknown hull takes part as the known value 0.
  yUncertainPLFunction unknown;
  unknown.addPoint(0, RealPUD());
  unknown.addPoint(10, RealPUD(Known(3, 6)));
  ExpectInterval(unknown.Apply(unknown, 0), 0, 0, "at the unknown point");
  ExpectInterval(unknown.Apply(unknown, 5), 1.5, 3, "between");
}

// Keys or hulls further apart than the largest double: the lines between them are
// still the finite interpolation, without the NaN line.
TEST(yUncertainPLFunctionTest, ApplyAcrossSpansBeyondTheLargestDouble) {
  yUncertainPLFunction wide_x;
  wide_x.addPoint(-1e308, RealPUD(Known(0, 0)));
  wide_x.addPoint(1e308, RealPUD(Known(1, 2)));
  yUncertainPLFunction wide_y;
  wide_y.addPoint(0, RealPUD(Known(-1e308, -1e308)));
  wide_y.addPoint(1, RealPUD(Known(1e308, 1e308)));
  struct Case {
    const yUncertainPLFunction* f;
    double x, lower, upper;
  };
  // The span from -1e308 to 1e308 is 2e308, which overflows to infinity if subtracted directly. At
  // 5e307 the argument is three quarters of the way across, so the hull runs from 0.75 * 1 to 0.75
  // * 2.
  const Case cases[] = {
      {&wide_x, 0.0, 0.5, 1.0},
      {&wide_x, 5e307, 0.75, 1.5},
      {&wide_y, 0.5, 0.0, 0.0},
      {&wide_y, 0.75, 5e307, 5e307},
  };
  for (const Case& c : cases) {
    RealInterval r;
    EXPECT_EQ(Captured([&] { r = c.f->Apply(*c.f, c.x); }), "") << c.x;
    ExpectInterval(r, c.lower, c.upper, "at " + std::to_string(c.x));
  }
}

TEST(yUncertainPLFunctionTest, ApplyOverAnIntervalIsTheTrueRange) {
  const yUncertainPLFunction two = TwoPointFunction();
  yUncertainPLFunction five;  // keys 0 … 40, a peak at 20
  five.addPoint(0, RealPUD(Known(0, 1)));
  five.addPoint(10, RealPUD(Known(0, 1)));
  five.addPoint(20, RealPUD(Known(-10, 100)));
  five.addPoint(30, RealPUD(Known(0, 1)));
  five.addPoint(40, RealPUD(Known(0, 1)));
  struct Case {
    const char* name;
    const yUncertainPLFunction& f;
    RealInterval ii;
    double lower, upper;
  };
  // Each bound is linear between keys, so its extremes lie at the ends of the argument or at keys
  // inside it. For [2, 8] that is 1.4 at 2 and 2 + 0.4 * 8 = 5.2 at 8; for [5, 35] the key at 20
  // decides both bounds.
  const Case cases[] = {
      {"both ends in one segment", two, Known(2, 8), 1.4, 5.2},
      {"up to a key", two, Known(2.5, 10), 1.5, 6},
      {"beyond both ends", two, Known(-100, 100), 1, 6},
      {"lo left of the first key: no 0 leaks in", two, Known(-5, 5), 1, 4},
      {"lo right of the last key", two, Known(20, 30), 3, 6},
      {"a point argument", two, Known(5, 5), 2, 4},
      {"the unknown flag is not consulted", two, RealInterval(2, 8, true), 1.4, 5.2},
      {"the key inside is consulted", five, Known(5, 35), -10, 100},
      {"a key at an end", five, Known(20, 25), -10, 100},
      {"keys outside are not", five, Known(31, 39), 0, 1},
  };
  for (const Case& c : cases) {
    ExpectInterval(c.f.Apply(c.f, c.ii), c.lower, c.upper, c.name);
  }
  // A reversed argument does not throw. It gives a lower bound of 1 above an upper bound of 0 and
  // is not flagged unknown, so a caller must compare the bounds to notice it.
  const RealInterval empty = two.Apply(two, Known(8, 2));
  EXPECT_EQ(empty.getlowerBound(), 1.0);
  EXPECT_EQ(empty.getupperBound(), 0.0);
  EXPECT_FALSE(empty.isIntervalUnknown());
}

TEST(yUncertainPLFunctionTest, ApplyRefusesWhatHasNoRange) {
  const yUncertainPLFunction empty;
  const yUncertainPLFunction two = TwoPointFunction();
  ExpectThrowMessage<std::invalid_argument>([&] { two.Apply(empty, 1.0); }, "no points");
  ExpectThrowMessage<std::invalid_argument>([&] { two.Apply(empty, Known(0, 1)); }, "no points");
  // Unlike getMin_Max, which answers (0, 0) for NaN, Apply throws, and for an interval a NaN at
  // either end is enough.
  ExpectThrowMessage<std::invalid_argument>([&] { two.Apply(two, kNaN); }, "nan");
  ExpectThrowMessage<std::invalid_argument>([&] { two.Apply(two, Known(0, kNaN)); }, "nan");
  ExpectThrowMessage<std::invalid_argument>([&] { two.Apply(two, Known(kNaN, 5)); }, "nan");
}

TEST(yUncertainPLFunctionTest, MeanFunction) {
  EXPECT_EQ(PointsOf(TwoPointFunction().MeanPLF()), (Points{{0, 1.5}, {10, 4.5}}));

  yUncertainPLFunction f;
  // The unknown distribution is not skipped: it enters the mean function as the ordinary value
  // -99.
  f.addPoint(5, RealPUD());
  f.addPoint(-5, RealPUD(Known(0, 10)));
  EXPECT_EQ(PointsOf(f.MeanPLF()), (Points{{-5, 5}, {5, -99}}));
}

}  // namespace
