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

#include <cmath>

namespace Numeric_PUD::internal {

struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;
};

// The unit roundoff of a double, 2^-53.
inline constexpr double kUnitRoundoff = 0x1p-53;

// TwoSum: hi = fl(a + b) and lo its exact rounding error.
inline DoubleDouble TwoSum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// QuickTwoSum: TwoSum for |a| >= |b| (or a == 0).
inline DoubleDouble QuickTwoSum(double a, double b) noexcept {
  const double s = a + b;
  return {s, b - (s - a)};
}

// TwoProduct: hi = fl(a · b) and lo its exact rounding error.
inline DoubleDouble TwoProduct(double a, double b) noexcept {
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

inline DoubleDouble operator-(DoubleDouble a) noexcept { return {-a.hi, -a.lo}; }

// The sum of two double-doubles, within 4u²·(|a| + |b|) (the "sloppy" sum: under
// cancellation its error is relative to the operands, not to the result, which is
// what the sweep's bound counts).
inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b) noexcept {
  DoubleDouble s = TwoSum(a.hi, b.hi);
  s.lo += a.lo + b.lo;
  return QuickTwoSum(s.hi, s.lo);
}

inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) noexcept { return a + -b; }

inline DoubleDouble& operator+=(DoubleDouble& a, DoubleDouble b) noexcept { return a = a + b; }

inline DoubleDouble operator*(DoubleDouble a, double b) noexcept {
  DoubleDouble p = TwoProduct(a.hi, b);
  p.lo += a.lo * b;
  return QuickTwoSum(p.hi, p.lo);
}

inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b) noexcept {
  DoubleDouble p = TwoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

inline DoubleDouble operator/(DoubleDouble a, double b) noexcept {
  const double q = a.hi / b;
  const DoubleDouble p = TwoProduct(q, b);
  const double r = ((a.hi - p.hi) - p.lo + a.lo) / b;
  return QuickTwoSum(q, r);
}

// Scaled: a · 2^k for a power of two `power`, exact (no rounding, no products).
inline DoubleDouble Scaled(DoubleDouble a, double power) noexcept {
  return {a.hi * power, a.lo * power};
}

// Value: the nearest double (to within one rounding).
inline double Value(DoubleDouble a) noexcept { return a.hi + a.lo; }

// RoundedUp / RoundedDown: the least double >= hi + lo, the greatest double <= hi + lo,
// for a normalised pair (|lo| at most half an ulp of hi).
inline double RoundedUp(DoubleDouble a) noexcept {
  return a.lo > 0.0 ? std::nextafter(a.hi, INFINITY) : a.hi;
}
inline double RoundedDown(DoubleDouble a) noexcept {
  return a.lo < 0.0 ? std::nextafter(a.hi, -INFINITY) : a.hi;
}

}  // namespace Numeric_PUD::internal
