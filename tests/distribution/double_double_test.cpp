// The double-double primitives that replace library calls on the sweeps' paths: the
// directed roundings against nextafter, and the product's error by splitting against
// the fused multiply-add, which must agree bit for bit on every machine.
#include "distribution/internal/double_double.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace Numeric_PUD::internal {
namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(DoubleDouble, DirectedRoundingsStepAsNextafterDoes) {
  const double denorm = std::numeric_limits<double>::denorm_min();
  const double max = std::numeric_limits<double>::max();
  const double tiny = std::numeric_limits<double>::min();  // the least normal
  const double his[] = {1.0,           -1.0,    0.75,    -0.75,      0x1p-1022,     -0x1p-1022,
                        tiny - denorm, denorm,  -denorm, 3 * denorm, max,           -max,
                        1e300,         -1e-300, 0x1p52,  -0x1p53,    1.0 - 0x1p-53, 123456.789};
  for (double hi : his) {
    for (double lo : {0.0, std::fabs(hi) * 0x1p-60, -std::fabs(hi) * 0x1p-60}) {
      const DoubleDouble a{hi, lo};
      const double up = lo > 0.0 ? std::nextafter(hi, INFINITY) : hi;
      const double down = lo < 0.0 ? std::nextafter(hi, -INFINITY) : hi;
      EXPECT_EQ(Bits(RoundedUp(a)), Bits(up)) << hi << " + " << lo;
      EXPECT_EQ(Bits(RoundedDown(a)), Bits(down)) << hi << " + " << lo;
    }
  }
}

// Zeros, signed or not, and infinities keep nextafter's answers: the step from 0 is
// to the least subnormal of the direction, and −0 is not stepped through its bits.
TEST(DoubleDouble, DirectedStepsAtZeroAndInfinity) {
  const double denorm = std::numeric_limits<double>::denorm_min();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Bits(StepTowardPositive(0.0)), Bits(denorm));
  EXPECT_EQ(Bits(StepTowardPositive(-0.0)), Bits(denorm));
  EXPECT_EQ(Bits(StepTowardNegative(0.0)), Bits(-denorm));
  EXPECT_EQ(Bits(StepTowardNegative(-0.0)), Bits(-denorm));
  EXPECT_EQ(Bits(StepTowardPositive(-denorm)), Bits(-0.0));
  EXPECT_EQ(Bits(StepTowardNegative(denorm)), Bits(0.0));
  EXPECT_EQ(StepTowardPositive(inf), inf);
  EXPECT_EQ(StepTowardPositive(-inf), -std::numeric_limits<double>::max());
  EXPECT_EQ(StepTowardPositive(std::numeric_limits<double>::max()), inf);
  EXPECT_TRUE(std::isnan(StepTowardPositive(std::nan(""))));
}

// The split's error equals the fused one (the processor's where it has one, the math
// library's otherwise) for factors across the whole range of the doubles: products
// in the normal range, near the subnormals, below them, near and beyond overflow.
TEST(DoubleDouble, ProductErrorIsTheSameBySplittingAsFused) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  std::vector<double> factors = {0.0,
                                 -0.0,
                                 1.0,
                                 -3.0,
                                 0x1p-1074,
                                 0x1p-1022,
                                 0x1.fffffffffffffp1023,
                                 0x1p996,
                                 0x1.fffffffffffffp995,
                                 0x1p-500,
                                 0x1.8p-483,
                                 std::numeric_limits<double>::infinity(),
                                 std::nan("")};
  for (int i = 0; i < 4000; ++i) {
    const double m = mantissa(rng) * (i % 2 == 0 ? 1.0 : -1.0);
    factors.push_back(std::ldexp(m, i % 4 < 2 ? exponent(rng) : exponent(rng) / 2));
  }
  std::size_t checked = 0;
  for (std::size_t i = 0; i < factors.size(); ++i) {
    for (std::size_t j = i % 97; j < factors.size(); j += 97) {
      const double a = factors[i], b = factors[j], p = a * b;
      const double split = SplitProductError(a, b, p), fused = FusedProductError(a, b, p);
      ASSERT_EQ(Bits(split), Bits(fused)) << a << " · " << b;
      const DoubleDouble t = TwoProduct(a, b);
      ASSERT_EQ(Bits(t.hi), Bits(p));
      ASSERT_EQ(Bits(t.lo), Bits(fused)) << a << " · " << b;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000u);
}

}  // namespace
}  // namespace Numeric_PUD::internal
