#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

using dubrix_test::Make;
using dubrix_test::Piece;
using dubrix_test::PiecesOf;

bool IsUnknownDistribution(const RealPUD& r) {
  return r.unknown && r.pieces.size() == 1 && r.pieces[0].ri.isIntervalUnknown() &&
         r.pieces[0].prob == 1.0;
}

bool IsNumber(const RealPUD& r, double c) {
  return !r.unknown && r.pieces.size() == 1 && !r.pieces[0].ri.isIntervalUnknown() &&
         PiecesOf(r) == std::vector<Piece>{{c, c, 1.0}};
}

// Ascending and without overlap: every piece ends at or before the next one starts.
testing::AssertionResult IsCombinedResult(const RealPUD& r) {
  if (r.unknown) return testing::AssertionFailure() << "unknown";
  if (r.pieces.size() > 15) return testing::AssertionFailure() << r.pieces.size() << " pieces";
  for (std::size_t i = 0; i < r.pieces.size(); ++i) {
    const RealInterval& ri = r.pieces[i].ri;
    if (ri.isIntervalUnknown() || !(ri.getlowerBound() <= ri.getupperBound())) {
      return testing::AssertionFailure() << "piece " << i << " is not a known interval";
    }
    if (i > 0 && !(r.pieces[i - 1].ri.getupperBound() <= ri.getlowerBound())) {
      return testing::AssertionFailure() << "pieces " << i - 1 << " and " << i << " overlap";
    }
  }
  return testing::AssertionSuccess();
}

const RealPUD kX = Make({{0, 1, 0.5}, {2, 4, 0.5}});

TEST(RealPudArithmeticTest, NumberOperations) {
  struct Case {
    std::string name;
    RealPUD result;
    std::vector<Piece> expected;
  };
  const Case cases[] = {
      {"-X", -kX, {{-4, -2, 0.5}, {-1, 0, 0.5}}},
      {"X + 3", kX + 3.0, {{3, 4, 0.5}, {5, 7, 0.5}}},
      {"X * -2", kX * -2.0, {{-8, -4, 0.5}, {-2, 0, 0.5}}},
      {"X * 0.5", kX * 0.5, {{0, 0.5, 0.5}, {1, 2, 0.5}}},
      {"X * 0", kX * 0.0, {{0, 0, 1.0}}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result.unknown) << c.name;
    EXPECT_EQ(PiecesOf(c.result), c.expected) << c.name;
  }
  ASSERT_EQ(PiecesOf(kX), (std::vector<Piece>{{0, 1, 0.5}, {2, 4, 0.5}}));  // unchanged

  const RealPUD u;
  EXPECT_TRUE(IsUnknownDistribution(-u));
  EXPECT_TRUE(IsUnknownDistribution(u + 2.0));
  EXPECT_TRUE(IsUnknownDistribution(u * 3.0));
  EXPECT_TRUE(IsUnknownDistribution(u * -3.0));
  EXPECT_TRUE(IsNumber(u * 0.0, 0.0));
  EXPECT_TRUE(IsNumber(u * -0.0, 0.0));
  // Unknown flag with several pieces: still the unknown distribution.
  EXPECT_TRUE(IsUnknownDistribution(Make({{0, 1, 0.5}, {1, 2, 0.5}}, true) + 1.0));
}

TEST(RealPudArithmeticTest, UnknownAndSingularOperands) {
  const RealPUD U;
  const RealPUD N(3.0);
  const RealPUD& X = kX;
  struct Case {
    std::string name;
    RealPUD result;
    enum { kIsX, kIsU, kIsZero, kIsN, kIsXTimes3 } want;
  };
  const Case cases[] = {
      {"U + X", U + X, Case::kIsX},       {"X + U", X + U, Case::kIsX},
      {"N + U", N + U, Case::kIsU},       {"U + N", U + N, Case::kIsN},
      {"U + U", U + U, Case::kIsU},       {"U * X", U * X, Case::kIsZero},
      {"X * U", X * U, Case::kIsZero},    {"N * U", N * U, Case::kIsU},
      {"U * U", U * U, Case::kIsZero},    {"X * N", X * N, Case::kIsXTimes3},
      {"N * X", N * X, Case::kIsXTimes3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.want) {
      case Case::kIsX:
        EXPECT_FALSE(c.result.unknown);
        EXPECT_EQ(PiecesOf(c.result), PiecesOf(X));
        break;
      case Case::kIsU:
        EXPECT_TRUE(IsUnknownDistribution(c.result));
        break;
      case Case::kIsZero:
        EXPECT_TRUE(IsNumber(c.result, 0.0));
        break;
      case Case::kIsN:
        EXPECT_TRUE(IsNumber(c.result, 3.0));
        break;
      case Case::kIsXTimes3:
        EXPECT_EQ(PiecesOf(c.result), (std::vector<Piece>{{0, 3, 0.5}, {6, 12, 0.5}}));
        break;
    }
  }

  // A single point takes the number path: nothing is segmented or reduced.
  std::vector<Piece> forty;
  for (int i = 0; i < 40; ++i) forty.push_back({double(i), i + 0.5, 1.0 / 40});
  const RealPUD shifted = Make(forty) + RealPUD(2.0);
  ASSERT_EQ(shifted.pieces.size(), 40u);
  EXPECT_EQ(shifted.pieces[39].ri.getlowerBound(), 41.0);
}

TEST(RealPudArithmeticTest, CombinedResultsAreAscendingAndBounded) {
  const RealPUD operands[] = {
      kX,
      Make({{-3, -1, 0.25}, {-1, 2, 0.5}, {5, 6, 0.25}}),
      Make({{0, 1, 0.5}, {0.5, 3, 0.5}}, true),  // unknown flag, overlapping pieces
      Make({{-2, 2, 1.0}}),
  };
  for (const RealPUD& a : operands) {
    for (const RealPUD& b : operands) {
      EXPECT_TRUE(IsCombinedResult(a + b));
      EXPECT_TRUE(IsCombinedResult(a * b));
    }
  }
  // Sums of sums stay within the bound.
  RealPUD s = kX;
  for (int i = 0; i < 4; ++i) s = s + kX;
  EXPECT_TRUE(IsCombinedResult(s));

  // No pieces is not singular: the combination is known and empty.
  const RealPUD empty = Make({});
  for (const RealPUD& r : {empty + kX, kX + empty, empty * kX}) {
    EXPECT_FALSE(r.unknown);
    EXPECT_TRUE(r.pieces.empty());
  }
}

TEST(RealPudArithmeticTest, PointsCombineIntoPoints) {
  const RealPUD a = Make({{1, 1, 0.5}, {2, 2, 0.5}});
  const RealPUD b = Make({{3, 3, 0.5}, {4, 4, 0.5}});
  struct Case {
    std::string name;
    RealPUD result;
    std::vector<Piece> expected;  // probabilities up to the rounding of 2500 additions
  };
  const Case cases[] = {
      {"product", a * b, {{3, 3, 0.25}, {4, 4, 0.25}, {6, 6, 0.25}, {8, 8, 0.25}}},
      {"sum", a + b, {{4, 4, 0.25}, {5, 5, 0.5}, {6, 6, 0.25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.result.pieces.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const RealPUD::_PUD& p = c.result.pieces[i];
      EXPECT_EQ(p.ri.getlowerBound(), c.expected[i].lower);
      EXPECT_EQ(p.ri.getupperBound(), c.expected[i].upper);
      EXPECT_NEAR(p.prob, c.expected[i].prob, 1e-12);
    }
  }
}

TEST(RealPudArithmeticTest, MalformedOperandPiecesAreRefused) {
  const RealPUD reversed = Make({{2, 1, 0.5}, {3, 4, 0.5}});
  const RealPUD nan_prob = Make({{0, 1, 0.5}, {1, 2, std::nan("")}});
  struct Case {
    std::string name;
    std::function<RealPUD()> call;
    std::string message;
  };
  const Case cases[] = {
      {"sum", [&] { return reversed + kX; },
       "Dubrix: RealPUD operator+: first operand piece 0 has lower 2 > upper 1"},
      {"product", [&] { return kX * reversed; },
       "Dubrix: RealPUD operator*: second operand piece 0 has lower 2 > upper 1"},
      {"NaN prob", [&] { return kX + nan_prob; },
       "Dubrix: RealPUD operator+: second operand piece 1 has prob nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dubrix_test::ExpectThrowMessage<std::invalid_argument>(c.call, c.message);
  }
}

// CDF of a piecewise-uniform distribution (point pieces as steps).
double Cdf(const RealPUD& r, double x) {
  double sum = 0.0;
  for (const RealPUD::_PUD& p : r.pieces) {
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    if (x >= u) {
      sum += p.prob;
    } else if (x > l) {
      sum += p.prob * (x - l) / (u - l);
    }
  }
  return sum;
}

// The exact CDF of the sum of two independent U(0, 1): triangular on [0, 2].
double TriangularCdf(double x) {
  if (x <= 0.0) return 0.0;
  if (x <= 1.0) return x * x / 2.0;
  if (x <= 2.0) return 1.0 - (2.0 - x) * (2.0 - x) / 2.0;
  return 1.0;
}

// How far the 15-piece sum can be from the exact CDF F:
// - Segmenting both operands at 0.01 makes 10⁴ pairs, each an exact triangle of width
//   0.02 and mass 10⁻⁴ replaced by a uniform piece of the same mass and mean; their
//   CDFs differ by at most 1/8 of the mass. At most 200 pairs cover any x, so the
//   accumulated form is within 200 × 10⁻⁴ / 8 = 0.0025 of F.
// - The reduction only merges neighbours (the mass of a merged piece is the sum of
//   its parts) and removes pieces (their mass is lost). At the ends of every result
//   piece the CDF is therefore within 0.0025 + lost of F, lost = 1 − Σ prob. Inside
//   a piece of width w the result is linear while F, with |F''| ≤ 1, leaves its
//   chord by at most w²/8; in gaps and tails the result is flat and F monotone.
// So |G − F| ≤ 0.0025 + lost + w_max²/8 everywhere. A useful result also loses at
// most 1% of the probability and has no piece wider than 0.2, which keeps the
// bound below 0.0175.
TEST(RealPudArithmeticTest, SumOfTwoUniformsFollowsTheTriangularCdf) {
  const RealPUD u01(RealInterval(0.0, 1.0, false));
  const RealPUD s = u01 + u01;
  ASSERT_TRUE(IsCombinedResult(s));
  ASSERT_EQ(s.pieces.size(), 15u);

  double total = 0.0, widest = 0.0;
  for (const RealPUD::_PUD& p : s.pieces) {
    total += p.prob;
    widest = std::max(widest, p.ri.getupperBound() - p.ri.getlowerBound());
  }
  const double lost = 1.0 - total;
  EXPECT_GE(lost, -1e-12);
  EXPECT_LE(lost, 0.01);
  EXPECT_LE(widest, 0.2);
  const double tolerance = 0.0025 + lost + widest * widest / 8.0;

  double worst = 0.0;
  for (int i = 0; i <= 22000; ++i) {
    const double x = -0.1 + i * 1e-4;
    worst = std::max(worst, std::abs(Cdf(s, x) - TriangularCdf(x)));
  }
  EXPECT_LE(worst, tolerance);
  // Both CDFs run from 0 to 1 within [0, 2]: the means differ by ∫(F − G) ≤ 2·tolerance.
  EXPECT_NEAR(RealPUD::Mean(s), 1.0, 2.0 * tolerance);
}

}  // namespace
