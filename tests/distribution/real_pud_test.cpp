/*
 * Checks the in-memory model of a distribution as a list of weighted intervals plus one unknown
 * flag. Most tests walk a table of cases, build a RealPUD from rows of lower bound, upper bound
 * and probability through Make, and compare one query with a value worked out by hand. The queries
 * covered are mean, standard deviation, validity, singularity and the ordering of pieces. Nothing
 * is shared between tests, so they can run in any order. Exact comparison is used where the bits
 * are part of the contract, and a tolerance where rounding is allowed.
 */
#include "dubrix/distribution/real_pud.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/rows.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

using dubrix_test::Make;
using dubrix_test::Piece;

// There are two kinds of unknown flag, one on the distribution and one on each interval, and the
// constructors set them separately. The default constructor sets both and still holds one piece,
// [0, 0] with probability 1, so it counts as valid and singular although its moments are the
// sentinel -99.
TEST(RealPudModelTest, ConstructorsSetPiecesAndFlag) {
  const RealPUD u;
  ASSERT_EQ(u.pieces.size(), 1u);
  EXPECT_TRUE(u.unknown);
  EXPECT_TRUE(u.pieces[0].ri.isIntervalUnknown());
  EXPECT_EQ(u.pieces[0].ri.getlowerBound(), 0.0);
  EXPECT_EQ(u.pieces[0].ri.getupperBound(), 0.0);
  EXPECT_EQ(u.pieces[0].prob, 1.0);
  EXPECT_TRUE(u.isValidPUD());
  EXPECT_TRUE(u.isSingularPUD());
  EXPECT_EQ(RealPUD::Mean(u), -99.0);
  EXPECT_EQ(RealPUD::Std_Dev(u), -99.0);

  const RealPUD five(5.0);
  ASSERT_EQ(five.pieces.size(), 1u);
  EXPECT_FALSE(five.unknown);
  EXPECT_FALSE(five.pieces[0].ri.isIntervalUnknown());
  EXPECT_EQ(five.pieces[0].ri.getlowerBound(), 5.0);
  EXPECT_EQ(five.pieces[0].ri.getupperBound(), 5.0);
  EXPECT_EQ(RealPUD::Mean(five), 5.0);
  EXPECT_EQ(RealPUD::Std_Dev(five), 0.0);
  EXPECT_TRUE(five.isSingularPUD());

  // The interval is taken as given, its own unknown flag included.
  const RealPUD from_interval(RealInterval(1.0, 2.0, true));
  EXPECT_FALSE(from_interval.unknown);
  EXPECT_TRUE(from_interval.pieces[0].ri.isIntervalUnknown());
  EXPECT_EQ(from_interval.pieces[0].prob, 1.0);

  // The piece sequence keeps its order and is not checked.
  const RealPUD seq = Make({{3, 4, 0.7}, {0, 1, 0.9}}, true);
  EXPECT_TRUE(seq.unknown);
  EXPECT_EQ(seq.pieces[0].ri.getlowerBound(), 3.0);
  EXPECT_EQ(seq.pieces[1].ri.getlowerBound(), 0.0);
}

TEST(RealPudModelTest, CopyIsIndependent) {
  const RealPUD source = Make({{0, 1, 0.5}, {1, 2, 0.5}});
  RealPUD copy = source;
  // Both a change to an element and a change of length are made, so a copy that shared its piece
  // storage with the source would show up in one of the two checks below.
  copy.pieces[0].prob = 0.25;
  copy.pieces.pop_back();
  ASSERT_EQ(source.pieces.size(), 2u);
  EXPECT_EQ(source.pieces[0].prob, 0.5);
}

TEST(RealPudModelTest, Moments) {
  struct Case {
    std::string name;
    std::vector<Piece> pieces;
    double mean;
    double std_dev;
  };
  // Each expected deviation is the root of E[X²] minus the squared mean. For points 0 and 10 that
  // is 0.5·100 - 25 = 25, hence 5. The pieces [0, 1] and [1, 2] at 0.5 each are the same as one
  // uniform [0, 2], whose variance is 4/12 = 1/3.
  const Case cases[] = {
      {"uniform [0, 10]", {{0, 10, 1.0}}, 5.0, 10.0 / std::sqrt(12.0)},
      {"points 0 and 10", {{0, 0, 0.5}, {10, 10, 0.5}}, 5.0, 5.0},
      {"[0, 1] and [1, 2]", {{0, 1, 0.5}, {1, 2, 0.5}}, 1.0, std::sqrt(1.0 / 3.0)},
      {"uniform [0.2, 0.7]", {{0.2, 0.7, 1.0}}, 0.45, 0.5 / std::sqrt(12.0)},
      // A point and a uniform piece mix: E[X²] = 0.5·0 + 0.5·(4/3) = 2/3, mean 0.5.
      {"point 0 and [0, 2]", {{0, 0, 0.5}, {0, 2, 0.5}}, 0.5, std::sqrt(2.0 / 3.0 - 0.25)},
      {"no pieces", {}, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD rp = Make(c.pieces);
    // The bound is absolute: near 5.0 neighbouring doubles are about 8.9e-16 apart, so the largest
    // means here may be off by one step at most.
    EXPECT_NEAR(RealPUD::Mean(rp), c.mean, 1e-15);
    EXPECT_NEAR(RealPUD::Std_Dev(rp), c.std_dev, 1e-15);
  }
  // An unknown distribution has the sentinel whatever its pieces.
  EXPECT_EQ(RealPUD::Mean(Make({{0, 1, 1.0}}, true)), -99.0);
  EXPECT_EQ(RealPUD::Std_Dev(Make({{0, 1, 1.0}}, true)), -99.0);
}

// Far apart, narrow or huge pieces: the moments stay finite and within a few
// rounding errors of the closed forms.
TEST(RealPudModelTest, MomentsOfExtremePiecesKeepTheirPrecision) {
  struct Case {
    std::string name;
    std::vector<Piece> pieces;
    double mean;
    double std_dev;
  };
  // The plain formula breaks down on several of these rows: 1e200 squared overflows to infinity,
  // 1e-200 squared underflows to 0, and the width of [-1e308, 1e308] is itself beyond the largest
  // double. In the first row 73.5 is 24 · 1.75², which turns the added variance into a fraction of
  // mu².
  const Case cases[] = {
      // mu = 1.75e110; variance mu² + (1e110)²/24.
      {"[0, 1] and [3e110, 4e110]",
       {{0, 1, 0.5}, {3e110, 4e110, 0.5}},
       1.75e110,
       1.75e110 * std::sqrt(1.0 + 1.0 / 73.5)},
      {"one piece [1e200, 2e200]", {{1e200, 2e200, 1.0}}, 1.5e200, 1e200 / std::sqrt(12.0)},
      {"width beyond the largest double", {{-1e308, 1e308, 1.0}}, 0.0, 1e308 / std::sqrt(3.0)},
      {"bounds near the largest double",
       {{1e308, 1.5e308, 1.0}},
       1.25e308,
       0.5e308 / std::sqrt(12.0)},
      {"narrow pieces at 0 and 1e7", {{0, 1e-9, 0.5}, {1e7, 1e7 + 1e-9, 0.5}}, 5e6 + 0.5e-9, 5e6},
      // Squares below the smallest normal double: scaled, not lost.
      {"one piece [0, 1e-200]", {{0, 1e-200, 1.0}}, 5e-201, 1e-200 / std::sqrt(12.0)},
      {"points 0 and 1e-170", {{0, 0, 0.5}, {1e-170, 1e-170, 0.5}}, 5e-171, 5e-171},
      {"[1e-300, 2e-300] and a point at 2e-300",
       {{1e-300, 2e-300, 0.5}, {2e-300, 2e-300, 0.5}},
       1.75e-300,
       std::sqrt(1.0 / 24.0 + 0.0625) * 1e-300},
      {"one piece of subnormal width", {{0, 1e-310, 1.0}}, 5e-311, 1e-310 / std::sqrt(12.0)},
      // mu = 5.25 + 2.5e-13; variance (4.75 + 2.5e-13)² + 1/24.
      {"[0, 1] and [10, 10 + 1e-12]",
       {{0, 1, 0.5}, {10, 10 + 1e-12, 0.5}},
       5.25 + 2.5e-13,
       std::sqrt((4.75 + 2.5e-13) * (4.75 + 2.5e-13) + 1.0 / 24.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD rp = Make(c.pieces);
    const double mean = RealPUD::Mean(rp), std_dev = RealPUD::Std_Dev(rp);
    // The extra 1e-300 keeps the bound above zero when the expected mean is 0. The deviation has
    // no such term, so for the piece of width 1e-310 its bound rounds to 0 and the result must
    // match exactly.
    EXPECT_NEAR(mean, c.mean, 4e-16 * std::abs(c.mean) + 1e-300);
    EXPECT_NEAR(std_dev, c.std_dev, 4e-16 * c.std_dev);
  }
  // Where the plain sum has all its digits, the bits are its own.
  const RealPUD above = Make({{0, 1e-140, 1.0}});
  // 1e-140 squared is 1e-280, still a normal double, so scaling is not needed here and must not
  // alter even the last bit.
  EXPECT_EQ(RealPUD::Std_Dev(above), std::sqrt((1e-140 * 1e-140) / 12.0));
}

TEST(RealPudModelTest, ValidityAddsProbabilitiesInPieceOrderExactly) {
  struct Case {
    std::vector<double> probs;
    bool valid;
  };
  // The sum has to be exactly 1, with no tolerance. Added from the left, 0.1 + 0.2 + 0.7 rounds to
  // 1, while the same numbers reversed miss it by one bit, so reordering pieces can change
  // validity. An empty list sums to 0 and is invalid.
  const Case cases[] = {
      {{0.1, 0.2, 0.7}, true}, {{0.7, 0.2, 0.1}, false},  // sums to 0.9999999999999999
      {{1.0}, true},           {{0.5, 0.5000001}, false}, {{}, false},
  };
  for (const Case& c : cases) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < c.probs.size(); ++i) {
      // Adjacent unit intervals [i, i + 1] keep the bounds harmless, leaving the probabilities as
      // the only thing that varies.
      pieces.push_back({double(i), double(i + 1), c.probs[i]});
    }
    EXPECT_EQ(Make(pieces).isValidPUD(), c.valid) << "pieces " << c.probs.size();
  }
  // The flag is not consulted.
  EXPECT_TRUE(Make({{0, 1, 1.0}}, true).isValidPUD());
}

TEST(RealPudModelTest, SingularMeansOnePieceNarrowerThanTolerance) {
  struct Case {
    std::string name;
    std::vector<Piece> pieces;
    bool singular;
  };
  // The tolerance is 1e-6 and a width equal to it is already too wide. The probability plays no
  // part, and the count must be exactly one: two identical points are not singular.
  const Case cases[] = {
      {"[0, 5e-7]", {{0, 5e-7, 1.0}}, true},
      {"[0, 1e-6] (strict)", {{0, 1e-6, 1.0}}, false},
      {"reversed [5e-7, 0]", {{5e-7, 0, 1.0}}, true},
      {"point with prob 0.3", {{2, 2, 0.3}}, true},
      {"two points", {{1, 1, 0.5}, {1, 1, 0.5}}, false},
      {"no pieces", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Make(c.pieces).isSingularPUD(), c.singular) << c.name;
  }
}

TEST(RealPudModelTest, LessPudOrdersByLowerThenUpper) {
  struct Case {
    Piece a;
    Piece b;
    bool less;
  };
  const double nan = std::nan("");
  // Upper bounds matter only when the lower bounds are equal, and probabilities are ignored, so
  // pieces with the same bounds are not less in either direction, as a strict ordering for sorting
  // requires. A NaN in the bound that decides gives false.
  const Case cases[] = {
      {{1, 3, 0.1}, {1, 2, 0.9}, false},   {{1, 2, 0.1}, {1, 3, 0.1}, true},
      {{1, 2, 0.1}, {1, 2, 0.9}, false},   {{1, 2, 0.9}, {1, 2, 0.1}, false},
      {{0, 9, 0.1}, {1, 2, 0.1}, true},    {{nan, 1, 0.1}, {1, 2, 0.1}, false},
      {{1, nan, 0.1}, {1, 2, 0.1}, false},
  };
  for (const Case& c : cases) {
    const RealPUD::_PUD a{RealInterval(c.a.lower, c.a.upper, false), c.a.prob};
    const RealPUD::_PUD b{RealInterval(c.b.lower, c.b.upper, false), c.b.prob};
    EXPECT_EQ(RealPUD::lessPUD(a, b), c.less) << "[" << c.a.lower << ", " << c.a.upper << "] < ["
                                              << c.b.lower << ", " << c.b.upper << "]";
  }
}

}  // namespace
