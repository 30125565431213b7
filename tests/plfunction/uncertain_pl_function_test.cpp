/*
 * Builds mixtures of y-uncertain functions with a probability on each entry, then checks their
 * mean function, their stored entries and the calls they refuse. Functions from NumbersAt go in
 * through AddPLF; MeanPLF and GetFunctionAt bring results out, which PointsOf turns into plain
 * points to compare. Because each distribution is a single number, the expected means can be
 * worked out by hand.
 */
#include "dubrix/plfunction/uncertain_pl_function.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::ExpectThrowMessage;
using dubrix_test::Points;
using dubrix_test::PointsOf;
using Numeric_PUD::RealPUD;
using PLFunction::CertainPLFunction;
using PLFunction::UncertainPLFunction;
using PLFunction::yUncertainPLFunction;

// A y-uncertain function whose distributions are the numbers given, so its mean
// function has exactly these points.
yUncertainPLFunction NumbersAt(const Points& points) {
  yUncertainPLFunction f;
  for (const auto& [x, y] : points) f.addPoint(x, RealPUD(y));
  return f;
}

TEST(UncertainPLFunctionTest, MeanFunctionIsTheWeightedSum) {
  struct Case {
    const char* name;
    std::vector<std::pair<Points, double>> entries;
    Points expected;
  };
  // The mean has a point at each x found in some entry, and every entry is interpolated there. In
  // the united case the lone point (5, 8) counts as 8 everywhere, so x = 0 gives 0.25 * 1 + 0.75 *
  // 8 = 6.25 and x = 5 gives 0.25 * 2 + 0.75 * 8 = 6.5.
  const Case cases[] = {
      {"no entries", {}, {}},
      {"one entry is scaled, not summed", {{{{0, 1}, {10, 3}}, 0.5}}, {{0, 0.5}, {10, 1.5}}},
      {"one empty entry alone", {{{}, 0.5}}, {}},
      {"x values united",
       {{{{0, 1}, {10, 3}}, 0.25}, {{{5, 8}}, 0.75}},
       {{0, 6.25}, {5, 6.5}, {10, 6.75}}},
      {"the same function twice",
       {{{{0, 2}, {4, 6}}, 0.5}, {{{0, 2}, {4, 6}}, 0.5}},
       {{0, 2}, {4, 6}}},
      {"probabilities are not normalised", {{{{0, 1}}, 2.0}, {{{0, 1}}, 3.0}}, {{0, 5}}},
  };
  for (const Case& c : cases) {
    UncertainPLFunction mix;
    for (const auto& [points, prob] : c.entries) mix.AddPLF(NumbersAt(points), prob);
    const Points actual = PointsOf(mix.MeanPLF());
    // A size mismatch must end the test here, since the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(actual.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(actual[i].first, c.expected[i].first) << c.name;
      EXPECT_DOUBLE_EQ(actual[i].second, c.expected[i].second) << c.name;
    }
  }
}

TEST(UncertainPLFunctionTest, EntriesComeBackInOrderAsCopies) {
  UncertainPLFunction mix;
  EXPECT_EQ(mix.Size(), 0);
  yUncertainPLFunction f = NumbersAt({{0, 1}});
  mix.AddPLF(f, 0.25);
  // Probabilities are kept as given: a negative one is accepted and comes back unchanged.
  mix.AddPLF(NumbersAt({{1, 2}}), -1.5);
  f.addPoint(5, RealPUD(5.0));  // after adding: the entry keeps its copy

  EXPECT_EQ(mix.Size(), 2);
  EXPECT_EQ(mix.GetProbAt(0), 0.25);
  EXPECT_EQ(mix.GetProbAt(1), -1.5);
  EXPECT_EQ(PointsOf(mix.GetFunctionAt(0).MeanPLF()), (Points{{0, 1}}));
  EXPECT_EQ(PointsOf(mix.GetFunctionAt(1).MeanPLF()), (Points{{1, 2}}));

  yUncertainPLFunction got = mix.GetFunctionAt(0);
  got.addPoint(7, RealPUD(7.0));
  EXPECT_EQ(PointsOf(mix.GetFunctionAt(0).MeanPLF()), (Points{{0, 1}}));
}

TEST(UncertainPLFunctionTest, RefusesCallsOutsideItsLimits) {
  UncertainPLFunction mix;
  ExpectThrowMessage<std::out_of_range>([&] { mix.GetProbAt(0); }, "GetProbAt");
  mix.AddPLF(NumbersAt({{0, 1}}), 0.5);
  ExpectThrowMessage<std::out_of_range>([&] { mix.GetProbAt(1); }, "index 1");
  ExpectThrowMessage<std::out_of_range>([&] { mix.GetFunctionAt(-1); }, "index -1");

  // An empty entry is accepted alone, but beside others it has no value to add, so MeanPLF throws
  // and names its zero-based index.
  mix.AddPLF(yUncertainPLFunction(), 0.5);
  ExpectThrowMessage<std::invalid_argument>([&] { mix.MeanPLF(); }, "entry 1 has no points");
  UncertainPLFunction first_empty;
  first_empty.AddPLF(yUncertainPLFunction(), 0.5);
  first_empty.AddPLF(NumbersAt({{0, 1}}), 0.5);
  ExpectThrowMessage<std::invalid_argument>([&] { first_empty.MeanPLF(); },
                                            "entry 0 has no points");
}

}  // namespace
