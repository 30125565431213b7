// Double-double numbers: an unevaluated sum hi + lo of two doubles, about 106 bits.
// The exact combination sums the coefficients of many closed forms that cancel
// (each pair of pieces adds a term at its first breakpoint and takes it away at its
// last), and evaluates them far from the origin, where plain doubles would keep only
// the rounding of the large terms. In double-double the cancellation leaves residues
// of order 2^-104 of the terms instead.
//
// The error-free transformations (TwoSum, TwoProduct) are exact for finite results
// that neither overflow nor fall below the normal range; TwoProduct uses the
// processor's fused multiply-add where it has one and splits its factors (Dekker)
// where not, with the same result.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace Numeric_PUD::internal {

struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;
};

// The unit roundoff of a double, 2^-53.
inline constexpr double kUnitRoundoff = 0x1p-53;

// Every operation below is forced inline: the sweeps run a few dozen of them per
// breakpoint, and a call per product (which the compiler otherwise makes of the split)
// costs as much as the arithmetic.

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

// The processor's fused multiply-add, where it has one and the build does not assume
// it: asked once, at load (a TwoProduct before then splits, with the same result).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__FMA__)
#define DUBRIX_FMA_AT_RUN_TIME 1
inline const bool kFusedMultiplyAdd = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") != 0;
}();
// a·b + c rounded once. Only called where kFusedMultiplyAdd holds.
[[gnu::always_inline]] inline double HardwareFma(double a, double b, double c) noexcept {
  asm("vfmadd231sd %2, %1, %0" : "+x"(c) : "x"(a), "x"(b));
  return c;
}
#endif

// The rounding error of p = fl(a · b) by Dekker's product of split factors, which is
// exact where neither the split nor the partial products leave the normal range:
// factors below 2^996 and |p| within [2^-966, 2^1000] (the partial products are then
// multiples of the least subnormal, and none overflows). Outside, std::fma gives the
// correctly rounded error; a non-finite p has none.
[[gnu::always_inline]] inline double SplitProductError(double a, double b, double p) noexcept {
  constexpr double kSplitLimit = 0x1p996;
  const double size = std::fabs(p);
  if (!(std::fabs(a) < kSplitLimit && std::fabs(b) < kSplitLimit && size >= 0x1p-966 &&
        size <= 0x1p1000)) [[unlikely]] {
    return std::isfinite(p) ? std::fma(a, b, -p) : 0.0;
  }
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double ca = kSplitter * a;
  const double a_hi = ca - (ca - a);
  const double a_lo = a - a_hi;
  const double cb = kSplitter * b;
  const double b_hi = cb - (cb - b);
  const double b_lo = b - b_hi;
  return ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo;
}

// The same error from a fused multiply-add: a·b − p rounded once, which is the exact
// error wherever the split's is exact and its correct rounding elsewhere, as
// std::fma's is. Every path therefore gives the same bits on every machine.
[[gnu::always_inline]] inline double FusedProductError(double a, double b, double p) noexcept {
#ifdef DUBRIX_FMA_AT_RUN_TIME
  if (kFusedMultiplyAdd) return std::isfinite(p) ? HardwareFma(a, b, -p) : 0.0;
#endif
  return std::isfinite(p) ? std::fma(a, b, -p) : 0.0;
}

// TwoProduct: hi = fl(a · b) and lo its exact rounding error. The processor's
// fused multiply-add takes about a tenth of the split's operations.
[[gnu::always_inline]] inline DoubleDouble TwoProduct(double a, double b) noexcept {
  const double p = a * b;
#if defined(__FMA__)
  return {p, FusedProductError(a, b, p)};
#else
#ifdef DUBRIX_FMA_AT_RUN_TIME
  if (kFusedMultiplyAdd) return {p, FusedProductError(a, b, p)};
#endif
  return {p, SplitProductError(a, b, p)};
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
// nextafter is a call into the math library. A finite, nonzero x moves by one unit
// of its representation; 0 (whose neighbour is the least subnormal of either sign)
// and the infinities and NaN go through nextafter.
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
