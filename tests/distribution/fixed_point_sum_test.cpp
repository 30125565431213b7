/*
 * Checks a sum that keeps its terms exactly and rounds only when Times multiplies it by a factor
 * and returns a double. Tables of terms go through SumOf into a fresh sum, and the product is
 * compared with a known value. A second test adds values and takes them away again to see when
 * IsZero holds.
 */
#include "distribution/internal/fixed_point_sum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Numeric_PUD::internal::FixedPointSum;

constexpr double kMax = std::numeric_limits<double>::max();
// The smallest positive double, 2^-1074: three of them times 2^1000 give 3 * 2^-74, a normal
// double.
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

// Stands for value * 2^exponent, which may lie far below the doubles: {1.5, -2000} and {0.5,
// -2000} add up to 2^-1999, and the factor 2^1000 brings that to 2^-999.
struct Term {
  double value;
  int exponent;
};

FixedPointSum SumOf(const std::vector<Term>& terms) {
  FixedPointSum sum;
  for (const Term& t : terms) sum.Add(t.value, t.exponent);
  return sum;
}

// Times against sums known exactly: what a sum in doubles absorbs, cancels, overflows
// or underflows, and the rounding of a sum that needs more than 53 bits.
TEST(FixedPointSumTest, TimesIsTheExactSumRounded) {
  struct Case {
    std::string name;
    std::vector<Term> terms;
    double factor;
    double expected;
  };
  const Case cases[] = {
      {"empty", {}, 1.0, 0.0},
      {"absorbed, then uncovered", {{4.7e297, 0}, {10.5, 0}, {-4.7e297, 0}}, 1.0, 10.5},
      {"past the largest double", {{kMax, 0}, {kMax, 0}, {kMax, 0}, {kMax, 0}}, 0.25, kMax},
      {"carries through a limb of ones", {{0x1p64 - 0x1p11, 0}, {0x1p11, 0}}, 0x1p-64, 1.0},
      {"borrows through zero limbs", {{0x1p200, 0}, {-1.0, 0}, {1.0, 0}}, 0x1p-200, 1.0},
      {"subnormals add exactly",
       {{kDenormMin, 0}, {kDenormMin, 0}, {kDenormMin, 0}},
       0x1p1000,
       3.0 * 0x1p-74},
      {"scaled below the doubles", {{1.5, -2000}, {0.5, -2000}}, 0x1p1000, 0x1p-999},
      {"the smallest scaled term breaks a tie",
       {{1.0, -1100}, {0x1p-53, -1100}, {1.0, -2124}},
       0x1p1023,
       0x1p-77 + 0x1p-129},
      {"negative", {{1.0, 0}, {-3.0, 0}}, 0.5, -1.0},
      {"negative factor", {{-1.0, -2000}}, -0x1p1000, 0x1p-1000},
      {"a tie rounds to even", {{1.0, 0}, {0x1p-53, 0}}, 1.0, 1.0},
      // A bit far below the leading 64 breaks the tie: the sum is above the midpoint.
      {"a sticky bit breaks the tie", {{1.0, 0}, {0x1p-53, 0}, {1.0, -1500}}, 1.0, 1.0 + 0x1p-52},
      {"a factor 0", {{kMax, 0}}, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    // Exact equality, since even one last bit off means wrong rounding.
    EXPECT_EQ(SumOf(c.terms).Times(c.factor), c.expected) << c.name;
  }
}

TEST(FixedPointSumTest, WhatIsAddedAndSubtractedLeavesExactlyZero) {
  const std::vector<double> values = {kMax, 1e-300, kDenormMin, 0.1, 3.0, 1e300, 2.5e-320};
  FixedPointSum sum;
  EXPECT_TRUE(sum.IsZero());
  for (const double v : values) sum.Add(v);
  sum.Add(1.25, -2100);
  EXPECT_FALSE(sum.IsZero());
  for (auto v = values.rbegin(); v != values.rend(); ++v) sum.Add(-*v);
  // Only 1.25 * 2^-2100 is left, too small for a double, so a zero test on a rounded value would
  // wrongly pass here.
  EXPECT_FALSE(sum.IsZero());
  sum.Add(-1.25, -2100);
  EXPECT_TRUE(sum.IsZero());
  EXPECT_EQ(sum.Times(1.0), 0.0);
}

}  // namespace
