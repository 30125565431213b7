// Double-double numbers: an unevaluated sum hi + lo of two doubles, about 106 bits.
// The exact combination sums the coefficients of many closed forms that cancel
// (each pair of pieces adds a term at its first breakpoint and takes it away at its
// last), and evaluates them far from the origin, where plain doubles would keep only
// the rounding of the large terms. In double-double the cancellation leaves residues
// of order 2^-104 of the terms instead.
//
// The error-free transformations (TwoSum, TwoProduct) are exact for finite results
// that neither overflow nor fall below the normal range; TwoProduct splits its
// factors (Dekker) unless the target has a fused multiply-add, with the same result.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace Numeric_PUD::internal {

// Every operation is forced inline: the sweeps run a few dozen of them per breakpoint,
// and a call per product (which the compiler otherwise makes of the split) costs as
// much as the arithmetic.
struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;
};

// The unit roundoff of a double, 2^-53.
inline constexpr double kUnitRoundoff = 0x1p-53;

// TwoSum: hi = fl(a + b) and lo its exact rounding error.
[[gnu::always_inline]] inline DoubleDouble TwoSum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// QuickTwoSum: TwoSum for |a| >= |b| (or a == 0).
[[gnu::always_inline]] inline DoubleDouble QuickTwoSum(double a, double b) noexcept {
  const double s = a + b;
  return {s, b - (s - a)};
}

// TwoProduct: hi = fl(a · b) and lo its exact rounding error.
[[gnu::always_inline]] inline DoubleDouble TwoProduct(double a, double b) noexcept {
  const double p = a * b;
#ifdef __FMA__
  return {p, std::fma(a, b, -p)};
#else
  // Splitting multiplies by 2^27 + 1, which overflows an operand beyond 2^996 and
  // leaves inf − inf; std::fma gives the same exact error without splitting.
  constexpr double kSplitLimit = 0x1p996;
  if (!(std::fabs(a) < kSplitLimit && std::fabs(b) < kSplitLimit)) [[unlikely]] {
    return {p, std::isfinite(p) ? std::fma(a, b, -p) : 0.0};
  }
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double ca = kSplitter * a;
  const double a_hi = ca - (ca - a);
  const double a_lo = a - a_hi;
  const double cb = kSplitter * b;
  const double b_hi = cb - (cb - b);
  const double b_lo = b - b_hi;
  return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
#endif
}

[[gnu::always_inline]] inline DoubleDouble operator-(DoubleDouble a) noexcept {
  return {-a.hi, -a.lo};
}

// The sum of two double-doubles, within 4u²·(|a| + |b|) (the "sloppy" sum: under
// cancellation its error is relative to the operands, not to the result, which is
// what the sweep's bound counts).
[[gnu::always_inline]] inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b) noexcept {
  DoubleDouble s = TwoSum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return QuickTwoSum(s.hi, s.lo);
}

[[gnu::always_inline]] inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) noexcept {
  return a + -b;
}

[[gnu::always_inline]] inline DoubleDouble& operator+=(DoubleDouble& a, DoubleDouble b) noexcept {
  return a = a + b;
}

[[gnu::always_inline]] inline DoubleDouble operator*(DoubleDouble a, double b) noexcept {
  DoubleDouble p = TwoProduct(a.hi, b);
  p.lo += a.lo * b;
  return QuickTwoSum(p.hi, p.lo);
}

[[gnu::always_inline]] inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b) noexcept {
  DoubleDouble p = TwoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

[[gnu::always_inline]] inline DoubleDouble operator/(DoubleDouble a, double b) noexcept {
  const double q = a.hi / b;
  const DoubleDouble p = TwoProduct(q, b);
  const double r = ((a.hi - p.hi) - p.lo + a.lo) / b;
  return QuickTwoSum(q, r);
}

// Scaled: a · 2^k for a power of two `power`, exact (no rounding, no products).
[[gnu::always_inline]] inline DoubleDouble Scaled(DoubleDouble a, double power) noexcept {
  return {a.hi * power, a.lo * power};
}

// Value: the nearest double (to within one rounding).
[[gnu::always_inline]] inline double Value(DoubleDouble a) noexcept { return a.hi + a.lo; }

// RoundedUp / RoundedDown: the least double >= hi + lo, the greatest double <= hi + lo,
// for a normalised pair (|lo| at most half an ulp of hi).
// The step is taken on the bits: the sweeps round every position they place, and
// nextafter is a call into the math library. A finite hi moves by one unit of its
// representation away from or toward 0; 0 itself (only with lo of the same size,
// so never for a normalised pair) and infinities go through nextafter.
[[gnu::always_inline]] inline double StepTowardPositive(double x) noexcept {
  if (x == 0.0 || !std::isfinite(x)) [[unlikely]]
    return std::nextafter(x, INFINITY);
  const auto bits = std::bit_cast<std::uint64_t>(x);
  return std::bit_cast<double>(x > 0.0 ? bits + 1 : bits - 1);
}
[[gnu::always_inline]] inline double StepTowardNegative(double x) noexcept {
  return -StepTowardPositive(-x);
}

[[gnu::always_inline]] inline double RoundedUp(DoubleDouble a) noexcept {
  return a.lo > 0.0 ? StepTowardPositive(a.hi) : a.hi;
}
[[gnu::always_inline]] inline double RoundedDown(DoubleDouble a) noexcept {
  return a.lo < 0.0 ? StepTowardNegative(a.hi) : a.hi;
}

}  // namespace Numeric_PUD::internal
