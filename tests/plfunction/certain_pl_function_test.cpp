/*
 * Checks a piecewise linear function kept as a list of points: evaluation at an x, the sum of two
 * functions, scaling by a number, and the XML form. Most tests build a function from literal
 * points with Make, apply one operation and compare the complete point list, so order and
 * duplicates matter as well as values. Evaluation accepts lists with a repeated x, but the sum
 * demands strictly ascending x and throws otherwise. The reader appends to the points already
 * present, and the later tests check what remains when it stops early or throws.
 */
#include "dubrix/plfunction/certain_pl_function.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::Captured;
using dubrix_test::ExpectThrowMessage;
using dubrix_test::Parse;
using dubrix_test::Points;
using dubrix_test::PointsOf;
using PLFunction::CertainPLFunction;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Adds the points in the order given, without sorting or checking, so tests can build steps and
// descending lists that the sum refuses later.
CertainPLFunction Make(const Points& points) {
  CertainPLFunction f;
  for (const auto& [x, y] : points) f.addPoint(x, y);
  return f;
}

TEST(CertainPLFunctionTest, PointsKeepStoredOrderAndDuplicates) {
  const CertainPLFunction f = Make({{3, 1}, {1, 2}, {1, 4}});
  EXPECT_EQ(PointsOf(f), (Points{{3, 1}, {1, 2}, {1, 4}}));

  CertainPLFunction copy = f;
  // The copy owns its points: the original still counts 3 after this call.
  copy.addPoint(9, 9);
  EXPECT_EQ(f.Count(), 3u);
  EXPECT_EQ(copy.Count(), 4u);
}

TEST(CertainPLFunctionTest, EvaluatesAtAndBeyondTheEnds) {
  struct Case {
    Points points;
    double x;
    double expected;
  };
  // Outside the points the nearest end value holds, so x = 12 gives 20 and is not extrapolated to
  // 24. Inside, x = 2.5 on the line from (0, 0) to (10, 20) gives 2.5 × 20 / 10 = 5, and x = 3.5
  // lies halfway between y 1 and y 4, which gives 2.5.
  const Case cases[] = {
      {{{2, 5}}, -100, 5},
      {{{2, 5}}, 2, 5},
      {{{2, 5}}, 100, 5},
      {{{2, 5}}, kNaN, 5},  // a one-point function is constant, NaN included
      {{{0, 0}, {10, 20}}, -3, 0},
      {{{0, 0}, {10, 20}}, 12, 20},
      {{{0, 0}, {10, 20}}, 2.5, 5},
      {{{0, 0}, {10, 20}}, 10, 20},
      // The step at x = 1 (added in this order): the later point wins at the step.
      {{{0, 0}, {1, 0}, {1, 5}, {2, 5}}, 1, 5},
      {{{0, 0}, {1, 0}, {1, 5}, {2, 5}}, 0.5, 0},
      {{{0, 0}, {1, 0}, {1, 5}, {2, 5}}, 1.5, 5},
      // An interior point's x gives its y exactly.
      {{{0, 0}, {1, 0.1}, {2, 7}, {3, 1}, {4, 4}}, 2, 7},
      {{{0, 0}, {1, 0.1}, {2, 7}, {3, 1}, {4, 4}}, 3.5, 2.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Make(c.points).getYatX(c.x), c.expected) << "x = " << c.x;
  }
}

TEST(CertainPLFunctionTest, NaNOnLongerFunctionGivesNaN) {
  // With two or more points NaN has to come through as NaN; a search by comparisons alone could
  // end at one of the ends and return its y.
  EXPECT_TRUE(std::isnan(Make({{0, 0}, {1, 1}, {2, 4}}).getYatX(kNaN)));
}

TEST(CertainPLFunctionTest, InterpolatesInTheStatedOrder) {
  // y1 + ((x − x1) × (y2 − y1)) / (x2 − x1); a different grouping rounds differently.
  const double x1 = 0.1, y1 = 0.7, x2 = 0.9, y2 = 0.3, x = 0.35;
  const CertainPLFunction f = Make({{x1, y1}, {x2, y2}});
  EXPECT_EQ(f.getYatX(x), y1 + ((x - x1) * (y2 - y1)) / (x2 - x1));
}

TEST(CertainPLFunctionTest, TwoArgumentFormExtrapolatesAlongTheSegmentReached) {
  // The slopes are 10, 20 and 30, all different, so each result reveals the segment used. With
  // points 1 to 3, x = 4 continues the last segment: 60 + 30 = 90. With points 0 and 1, x = -1
  // continues the first one to -10, where the form without indexes would hold 0.
  const CertainPLFunction f = Make({{0, 0}, {1, 10}, {2, 30}, {3, 60}});
  EXPECT_EQ(f.getYatX(-1, 0, 1), -10);
  EXPECT_EQ(f.getYatX(4, 1, 3), 90);
  EXPECT_EQ(f.getYatX(1.5, 0, 3), 20);
}

TEST(CertainPLFunctionTest, RefusesCallsOutsideItsLimits) {
  const CertainPLFunction empty;
  // Three points make 0 to 2 the valid indexes. The first index must be below the second, so the
  // pairs (1, 1) and (2, 1) are invalid arguments, while an index outside the list is out of
  // range. The message has to name the offending number.
  const CertainPLFunction f = Make({{0, 0}, {1, 1}, {2, 2}});
  ExpectThrowMessage<std::out_of_range>([&] { f.getX(3); }, "index 3");
  ExpectThrowMessage<std::out_of_range>([&] { f.getY(-1); }, "index -1");
  ExpectThrowMessage<std::out_of_range>([&] { empty.getX(0); }, "getX");
  ExpectThrowMessage<std::invalid_argument>([&] { empty.getYatX(1.0); }, "no points");
  ExpectThrowMessage<std::invalid_argument>([&] { f.getYatX(0.5, 1, 1); }, "n1 1");
  ExpectThrowMessage<std::invalid_argument>([&] { f.getYatX(0.5, 2, 1); }, "n2 1");
  ExpectThrowMessage<std::out_of_range>([&] { f.getYatX(0.5, 0, 3); }, "index 3");
  ExpectThrowMessage<std::out_of_range>([&] { f.getYatX(0.5, -1, 1); }, "index -1");
}

TEST(CertainPLFunctionTest, SumUnitesTheXValues) {
  struct Case {
    const char* name;
    Points a, b, expected;
  };
  // The result has one point for each distinct x of either operand. In the first row the shorter
  // function stays at 1 after x = 1, so at x = 2 the sum is 1 + 2 = 3. In the last row x = 1 stays
  // although the slope is the same on both sides, so the sum does not simplify its result.
  const Case cases[] = {
      {"beyond its end an operand stays constant",
       {{0, 0}, {1, 1}},
       {{0, 0}, {2, 2}},
       {{0, 0}, {1, 2}, {2, 3}}},
      {"a one-point operand is constant", {{5, 3}}, {{0, 0}, {10, 10}}, {{0, 3}, {5, 8}, {10, 13}}},
      {"shared x appear once",
       {{0, 1}, {4, 5}, {8, 1}},
       {{0, 2}, {4, 0}},
       {{0, 3}, {4, 5}, {8, 1}}},
      {"disjoint ranges", {{0, 0}, {1, 1}}, {{2, 10}, {3, 0}}, {{0, 10}, {1, 11}, {2, 11}, {3, 1}}},
      {"keys without a slope change stay",
       {{0, 0}, {1, 1}, {2, 2}},
       {{0, 0}},
       {{0, 0}, {1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointsOf(Make(c.a) + Make(c.b)), c.expected) << c.name;
    // For these inputs both orders must give identical points, not merely close ones.
    EXPECT_EQ(PointsOf(Make(c.b) + Make(c.a)), c.expected) << c.name << " (swapped)";
  }
}

TEST(CertainPLFunctionTest, SumAccumulatesRatherThanReevaluates) {
  // y at each key is the previous y plus slope × width, in that order.
  const Points a = {{0, 0.1}, {0.3, 0.7}, {0.7, 0.2}};
  const Points b = {{0.1, 0.3}, {0.9, 0.6}};
  const double s_a1 = (0.7 - 0.1) / (0.3 - 0.0), s_a2 = (0.2 - 0.7) / (0.7 - 0.3);
  const double s_b = (0.6 - 0.3) / (0.9 - 0.1);
  // Map entries: 0 → s_a1; 0.1 → s_b; 0.3 → s_a2 − s_a1; 0.7 → −s_a2; 0.9 → −s_b.
  double slope = 0.0, y = 0.1 + 0.3;
  Points expected = {{0, y}};
  const double keys[] = {0, 0.1, 0.3, 0.7, 0.9};
  const double changes[] = {s_a1 - 0.0, s_b - 0.0, s_a2 - s_a1, -s_a2, -s_b};
  for (int j = 1; j < 5; ++j) {
    // A change takes effect to the right of its key, so the step to key j uses the change at key j
    // - 1. The change at 0.9 is not used, as no key follows it.
    slope = slope + changes[j - 1];
    y = y + slope * (keys[j] - keys[j - 1]);
    expected.emplace_back(keys[j], y);
  }
  EXPECT_EQ(PointsOf(Make(a) + Make(b)), expected);
}

// Spans wider than the largest double, in x or in y: evaluation and the sum give the
// finite values of the line, not NaN or a slope rounded to 0.
TEST(CertainPLFunctionTest, SpansBeyondTheLargestDoubleStayFinite) {
  // The distance from -1e308 to 1e308 is 2e308, above the largest double of about 1.8e308, so a
  // plain subtraction would give infinity.
  const Points flat = {{-1e308, 0}, {1e308, 0}};
  const Points ramp = {{-1e308, 0}, {1e308, 1}};
  const Points steep = {{0, -1e308}, {1, 1e308}};
  struct At {
    Points f;
    double x, expected;
  };
  const At values[] = {
      {flat, 9e307, 0.0}, {ramp, 0.0, 0.5},     {ramp, 9e307, 0.95},
      {steep, 0.5, 0.0},  {steep, 0.75, 5e307}, {steep, 1.0, 1e308},
  };
  for (const At& c : values) {
    // The tolerance is relative to the wanted value, and where that is 0 it is 0 too, so those
    // rows need an exact result. For the ramp at 9e307 the share of the span is 1.9e308 / 2e308 =
    // 0.95.
    EXPECT_NEAR(Make(c.f).getYatX(c.x), c.expected, 1e-15 * std::abs(c.expected)) << c.x;
  }

  struct Sum {
    const char* name;
    Points a, b, expected;
  };
  // The last row joins two constants, 1 and 2, whose keys lie 2e308 apart; the sum must be 3 at
  // both, with no NaN from zero slope times infinite width.
  const Sum sums[] = {
      {"flat plus itself", flat, flat, {{-1e308, 0}, {1e308, 0}}},
      {"ramp plus a point", ramp, {{0, 0}}, {{-1e308, 0}, {0, 0.5}, {1e308, 1}}},
      {"steep plus a point", steep, {{0.5, 0}}, {{0, -1e308}, {0.5, 0}, {1, 1e308}}},
      {"points at both ends", {{-1e308, 1}}, {{1e308, 2}}, {{-1e308, 3}, {1e308, 3}}},
  };
  for (const Sum& c : sums) {
    EXPECT_EQ(PointsOf(Make(c.a) + Make(c.b)), c.expected) << c.name;
    EXPECT_EQ(PointsOf(Make(c.b) + Make(c.a)), c.expected) << c.name << " (swapped)";
  }
}

TEST(CertainPLFunctionTest, SumRefusesEmptyOrNonAscendingOperands) {
  const CertainPLFunction f = Make({{0, 0}, {1, 1}});
  // Evaluation handles this step, but the sum does not: x must rise strictly, and the second 1, at
  // index 2, is the point reported.
  const CertainPLFunction step = Make({{0, 0}, {1, 0}, {1, 5}, {2, 5}});
  const CertainPLFunction descending = Make({{2, 0}, {1, 1}});
  ExpectThrowMessage<std::invalid_argument>([&] { (void)(CertainPLFunction() + f); },
                                            "first operand has no points");
  ExpectThrowMessage<std::invalid_argument>([&] { (void)(f + CertainPLFunction()); },
                                            "second operand has no points");
  ExpectThrowMessage<std::invalid_argument>([&] { (void)(f + step); }, "x 1 at index 2");
  ExpectThrowMessage<std::invalid_argument>([&] { (void)(descending + f); }, "x 1 at index 1");
  // NaN is not greater than the 0 before it, so it has to be refused like an x that does not
  // ascend.
  ExpectThrowMessage<std::invalid_argument>(
      [&] {
        (void)(Make({{0, 0}, {kNaN, 1}}) + f);
      },
      "x nan");
}

TEST(CertainPLFunctionTest, ScalingMultipliesYOnly) {
  const CertainPLFunction f = Make({{0, 1}, {1, 2}});
  EXPECT_EQ(PointsOf(f * 3.0), (Points{{0, 3}, {1, 6}}));
  EXPECT_EQ(PointsOf(f), (Points{{0, 1}, {1, 2}}));
  // Scaling a function without points gives another one without points, whereas the sum throws on
  // it.
  EXPECT_EQ((CertainPLFunction() * 2.0).Count(), 0u);
}

TEST(CertainPLFunctionTest, WritesSixSignificantDigits) {
  const CertainPLFunction f = Make({{0, 0.5}, {1.23456789, 2}});
  // Points are written as alternating "v1" and "v2" siblings with no element around each pair, so
  // the pairing rests on their order alone.
  EXPECT_EQ(f.toXml().OuterXml(), "<plf><v1>0</v1><v2>0.5</v2><v1>1.23457</v1><v2>2</v2></plf>");
  CertainPLFunction back;
  back.fromXml(f.toXml());
  // The x comes back as 1.23457, since the further digits were dropped in writing.
  EXPECT_EQ(PointsOf(back), (Points{{0, 0.5}, {1.23457, 2}}));

  EXPECT_EQ(CertainPLFunction().toXml().OuterXml(), "<plf/>");
}

TEST(CertainPLFunctionTest, ReaderAppendsAndFindsNestedElement) {
  CertainPLFunction f = Make({{-1, 7}});
  const std::string out = Captured([&] {
    // The first "plf" in document order is read and the second ignored. Its points follow the
    // existing (-1, 7), and "2e1" converts to 20. The empty element in the next call adds nothing
    // and prints nothing.
    f.fromXml(
        Parse("<doc><x/><plf><v1>0</v1><v2>1</v2><v1>2e1</v1><v2> -3 </v2></plf>"
              "<plf><v1>5</v1><v2>5</v2></plf></doc>"));
    f.fromXml(Parse("<plf/>"));
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(PointsOf(f), (Points{{-1, 7}, {0, 1}, {20, -3}}));
}

TEST(CertainPLFunctionTest, ReaderStopsAtAChildOutOfPlace) {
  struct Case {
    const char* text;
    std::string line;
    Points read;
  };
  // The reader expects "v1" and "v2" in turn. At any other child it prints which of the two was
  // due and returns normally, keeping the pairs completed so far. A point is added only once both
  // halves are read, so in the fourth row the trailing 2 is dropped. Names are compared with case,
  // and text between elements counts as a child out of place.
  const Case cases[] = {
      {"<plf><v2>1</v2><v1>0</v1></plf>", "Required <v1> tag is missing\n", {}},
      {"<plf><v1>0</v1><v2>1</v2><w>2</w><v2>3</v2></plf>",
       "Required <v1> tag is missing\n",
       {{0, 1}}},
      {"<plf><v1>0</v1><v1>1</v1></plf>", "Required <v2> tag is missing\n", {}},
      {"<plf><v1>0</v1><v2>1</v2><v1>2</v1></plf>", "Required <v2> tag is missing\n", {{0, 1}}},
      {"<plf><V1>0</V1><v2>1</v2></plf>", "Required <v1> tag is missing\n", {}},
      {"<plf>text<v1>0</v1></plf>", "Required <v1> tag is missing\n", {}},
  };
  for (const Case& c : cases) {
    CertainPLFunction f;
    EXPECT_EQ(Captured([&] { f.fromXml(Parse(c.text)); }), c.line) << c.text;
    EXPECT_EQ(PointsOf(f), c.read) << c.text;
  }
}

TEST(CertainPLFunctionTest, ReaderErrorsReachTheCallerKeepingEarlierPoints) {
  CertainPLFunction f;
  ExpectThrowMessage<std::invalid_argument>(
      [&] { f.fromXml(Parse("<plf><v1>0</v1><v2>1</v2><v1>1,5</v1><v2>2</v2></plf>")); },
      "\"1,5\"");
  // The pair before the faulty number was already added and stays; the exception does not undo it.
  EXPECT_EQ(PointsOf(f), (Points{{0, 1}}));

  // An empty "v2" (or one holding a "pud") has empty text, which does not convert.
  ExpectThrowMessage<std::invalid_argument>([&] { f.fromXml(Parse("<plf><v1>4</v1><v2/></plf>")); },
                                            "\"\"");
  ExpectThrowMessage<std::invalid_argument>(
      [&] { f.fromXml(Parse("<plf><v1>4</v1><v2><pud/></v2></plf>")); }, "\"\"");
  // In both failed reads the 4 converted, but its pair was never completed, so no point was added.
  EXPECT_EQ(PointsOf(f), (Points{{0, 1}}));

  // A missing "plf" throws, unlike a misplaced child inside one, which only prints a line. A
  // document without a root is treated the same way.
  ExpectThrowMessage<Dubrix::Xml::XmlMissingNode>([&] { f.fromXml(Parse("<pud/>")); }, "\"plf\"");
  ExpectThrowMessage<Dubrix::Xml::XmlMissingNode>([&] { f.fromXml(Dubrix::Xml::XmlDocument()); },
                                                  "\"plf\"");
  EXPECT_EQ(PointsOf(f), (Points{{0, 1}}));
}

}  // namespace
