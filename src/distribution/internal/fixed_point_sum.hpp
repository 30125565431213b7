// An exact sum of doubles scaled by powers of two, for the accumulation's running
// density where a sum in doubles would absorb, cancel, overflow or underflow.
//
// The sum is held as one two's-complement integer in units of 2^kLowestExponent,
// wide enough for any double scaled down to the density of the smallest probability
// over the widest piece (2^-1074 / 2^1024) and for 2^32 densities near the largest
// double added up: every Add is exact, whatever the order, so a density added and
// later subtracted leaves no trace, and the sum is rounded only when it is read.
#pragma once

#include <array>
#include <cstdint>

namespace Numeric_PUD::internal {

class FixedPointSum {
 public:
  // The weight of the lowest bit, and the count of 64-bit limbs: 2^-2176 to 2^1152.
  static constexpr int kLowestExponent = -2176;
  static constexpr int kLimbs = 52;

  FixedPointSum() = default;

  // Add: the sum += value × 2^exponent, exactly. value must be finite, its lowest
  // significand bit scaled by 2^exponent must weigh at least 2^-2176 (for a normal
  // value: |value| × 2^exponent ≥ 2^-2124), and |value| × 2^exponent must stay below
  // 2^1100; a density, and a faint density's significand and power, always do.
  void Add(double value, int exponent = 0) noexcept;

  // IsZero: whether the sum is exactly 0.
  bool IsZero() const noexcept;

  // Times: the sum × factor, rounded to a double (within two roundings of the exact
  // product, however far the sum itself lies outside the range of doubles). factor
  // must be finite.
  double Times(double factor) const noexcept;

 private:
  std::array<std::uint64_t, kLimbs> limbs_{};  // least significant first
};

}  // namespace Numeric_PUD::internal
