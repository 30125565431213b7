// The directed roundings of a double-double against the math library's nextafter,
// which they replace by a step on the bits: every sweep places its positions with them.
#include "distribution/internal/double_double.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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

}  // namespace
}  // namespace Numeric_PUD::internal
