#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"
#include "support/rows.hpp"

namespace {

using Numeric_PUD::RealPUD;

using dubrix_test::Make;
using dubrix_test::Piece;

// Points given as (position, prob); probabilities compared exactly.
testing::AssertionResult HasPoints(const RealPUD& got, const std::vector<Piece>& want) {
  bool ok = !got.unknown && got.pieces.size() == want.size();
  for (std::size_t i = 0; ok && i < want.size(); ++i) {
    const RealPUD::_PUD& p = got.pieces[i];
    ok = p.ri.getlowerBound() == want[i].lower && p.ri.getupperBound() == want[i].lower &&
         !p.ri.isIntervalUnknown() && p.prob == want[i].prob;
  }
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << dubrix_test::Describe(got);
}

std::vector<Piece> Repeat(std::vector<Piece> head, const std::vector<Piece>& tail, int times) {
  for (int i = 0; i < times; ++i) head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(Discretize, SlicesOfEqualProbabilityBecomeRoundedPoints) {
  const double twelfth = 1.0 / 12;
  struct Case {
    const char* name;
    RealPUD rp;
    int n;
    std::vector<Piece> points;  // low is the position
  };
  const Case cases[] = {
      {"n = 0", Make({{0, 10, 1}}), 0, {{0, 0, 1}}},
      {"negative n", Make({{0, 10, 1}}), -3, {{0, 0, 1}}},
      {"no pieces", Make({}), 1, {}},
      {"unknown is the point 0", RealPUD(), 3, {{0, 0, 1}}},
      {"few points kept, not rounded",
       Make({{0.25, 0.25, 0.5}, {0.75, 0.75, 0.5}}),
       2,
       {{0.25, 0, 0.5}, {0.75, 0, 0.5}}},
      {"a point overfills its slice", Make({{0.25, 0.25, 0.5}, {0.75, 0.75, 0.5}}), 1, {{1, 0, 1}}},
      {"halves of [0, 10]", Make({{0, 10, 1}}), 2, {{3, 0, 0.5}, {8, 0, 0.5}}},
      {"tenths of [0, 1]", Make({{0, 1, 1}}), 10,
       Repeat(Repeat({}, {{0, 0, 0.1}}, 5), {{1, 0, 0.1}}, 5)},
      {"two pieces",
       Make({{0, 1, 0.5}, {1, 3, 0.5}}),
       4,
       {{0, 0, 0.25}, {1, 0, 0.25}, {2, 0, 0.25}, {3, 0, 0.25}}},
      {"negative means truncate toward zero", Make({{-3, -2, 1}}), 2, {{-2, 0, 0.5}, {-1, 0, 0.5}}},
      {"stored order, not sorted", Make({{5, 6, 0.5}, {0, 1, 0.5}}), 2, {{6, 0, 0.5}, {1, 0, 0.5}}},
      // The last cut finds a remainder an ulp short of 1/12 and still gives exactly 1/12.
      {"rounding shortfall in the last slice", Make({{0, 1, 1}}), 12,
       Repeat(Repeat({}, {{0, 0, twelfth}}, 6), {{1, 0, twelfth}}, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD before = c.rp;
    EXPECT_TRUE(HasPoints(c.rp.Discretize(c.n), c.points));
    EXPECT_EQ(c.rp.pieces.size(), before.pieces.size());
  }
}

// When a point overfills a slice, or the probability runs out, the walk stops
// instead of inventing probability, dividing by zero or reading past the last piece.
TEST(Discretize, RunningOutOfProbabilityLeavesTheMissingSlicesOut) {
  struct Case {
    const char* name;
    RealPUD rp;
    int n;
    std::vector<Piece> points;
  };
  const Case cases[] = {
      // Slice 1 asks 0.5 of [1, 2], which holds 0.4 after the point took 0.6: it
      // takes the 0.4 (mean 1.5), not 0.5 from beyond the piece.
      {"last piece short after an overfill",
       Make({{0, 0, 0.6}, {1, 2, 0.4}}),
       2,
       {{0, 0, 0.6}, {2, 0, 0.4}}},
      {"short only in a later slice",
       Make({{0, 0, 0.6}, {1, 2, 0.4}}),
       3,
       {{0, 0, 0.6}, {1, 0, 1.0 / 3}, {2, 0, 0.4 - 1.0 / 3}}},
      // The last piece, a point, is absorbed by slice 0: slice 1 has nothing to read.
      {"last point absorbed early", Make({{0, 0, 0.2}, {1, 1, 0.2}, {5, 5, 0.6}}), 2, {{3, 0, 1}}},
      // The last piece holds probability 0: no cut divides by it.
      {"last piece empty",
       Make({{0, 0, 0.6}, {1, 2, 0.4}, {2, 3, 0}}),
       2,
       {{0, 0, 0.6}, {2, 0, 0.4}}},
      {"no probability at all", Make({{0, 1, 0}, {1, 2, 0}}), 1, {}},
      {"negative total", Make({{0, 1, -0.5}, {1, 2, -0.5}}), 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD got = c.rp.Discretize(c.n);
    EXPECT_TRUE(HasPoints(got, c.points));
    for (const auto& p : got.pieces) EXPECT_TRUE(std::isfinite(p.ri.getlowerBound()));
  }
}

TEST(Discretize, PositionBeyondThirtyTwoBitsThrowsOutOfRange) {
  for (const RealPUD& rp :
       {Make({{0, 1e10, 1}}), Make({{-1e10, 0, 1}}), Make({{0, 1, 0.5}, {NAN, NAN, 0.5}})}) {
    try {
      rp.Discretize(1);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find("Dubrix: RealPUD::Discretize: slice 0"),
                std::string::npos)
          << e.what();
    }
  }
  try {
    Make({{0, 1e10, 1}}).Discretize(1);
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("5e+09"), std::string::npos) << e.what();
  }
}

}  // namespace
