// The exact sum of scaled doubles behind the accumulation's careful sweep.
#include "distribution/internal/fixed_point_sum.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Numeric_PUD::internal {

namespace {

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

}  // namespace

// Adds value · 2^exponent without rounding, so the order of additions does not matter. The limbs
// form one two's complement integer, lowest limb first, in units of 2^kLowestExponent. The value
// must be finite: an exponent field of 0x7ff is decoded like any other.
void FixedPointSum::Add(double value, int exponent) noexcept {
  if (value == 0.0) return;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int lowest = -1074;  // the weight of the mantissa's lowest bit
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    // For 1.0 the field is 1023, so the mantissa 2^52 gets the weight 2^-52.
    lowest = biased - 1075;
  }
  // Must not be negative, and limb + 1 must stay inside the array, since both limbs are written
  // unconditionally.
  const int shift = lowest + exponent - kLowestExponent;
  const std::size_t limb = static_cast<std::size_t>(shift / 64);
  const int offset = shift % 64;
  const std::uint64_t low = mantissa << offset;
  // Shifting a 64-bit value by 64 is undefined, hence the separate case for offset 0.
  const std::uint64_t high = offset == 0 ? 0 : mantissa >> (64 - offset);
  if ((bits & kSignBit) == 0) {
    std::uint64_t before = limbs_[limb];
    limbs_[limb] += low;
    // Unsigned addition wrapped exactly when the result is below the old limb.
    std::uint64_t carry = limbs_[limb] < before ? 1 : 0;
    before = limbs_[limb + 1];
    limbs_[limb + 1] += high + carry;  // high < 2^53: no wrap of high + carry
    carry = limbs_[limb + 1] < before ? 1 : 0;
    for (std::size_t i = limb + 2; carry != 0 && i < limbs_.size(); ++i) carry = ++limbs_[i] == 0;
  } else {
    std::uint64_t before = limbs_[limb];
    limbs_[limb] -= low;
    std::uint64_t borrow = limbs_[limb] > before ? 1 : 0;
    before = limbs_[limb + 1];
    limbs_[limb + 1] -= high + borrow;
    borrow = limbs_[limb + 1] > before ? 1 : 0;
    for (std::size_t i = limb + 2; borrow != 0 && i < limbs_.size(); ++i) {
      borrow = limbs_[i]-- == 0;
    }
  }
}

// Zero has a single two's complement pattern, so exact cancellation leaves every limb 0.
bool FixedPointSum::IsZero() const noexcept {
  for (const std::uint64_t limb : limbs_) {
    if (limb != 0) return false;
  }
  return true;
}

double FixedPointSum::Times(double factor) const noexcept {
  const bool negative = (limbs_.back() & kSignBit) != 0;
  std::array<std::uint64_t, kLimbs> magnitude;
  const std::array<std::uint64_t, kLimbs>* a = &limbs_;
  if (negative) {
    std::uint64_t carry = 1;
    for (std::size_t i = 0; i < magnitude.size(); ++i) {
      // Negation inverts and adds 1; the carry passes a limb only if that limb was 0.
      magnitude[i] = ~limbs_[i] + carry;
      carry = carry != 0 && magnitude[i] == 0 ? 1 : 0;
    }
    a = &magnitude;
  }
  std::size_t top = kLimbs;
  while (top > 0 && (*a)[top - 1] == 0) --top;
  if (top == 0 || factor == 0.0) return 0.0;
  --top;
  // The leading 64 bits, the ones below them folded into the lowest as a sticky bit,
  // so that the conversion to a double rounds as the whole sum would.
  const std::uint64_t high = (*a)[top];
  const std::uint64_t low = top > 0 ? (*a)[top - 1] : 0;
  const int zeros = std::countl_zero(high);
  std::uint64_t leading = zeros == 0 ? high : (high << zeros) | (low >> (64 - zeros));
  bool sticky = (zeros == 0 ? low : low << zeros) != 0;
  for (std::size_t i = 0; !sticky && i + 1 < top; ++i) sticky = (*a)[i] != 0;
  // A tail of exactly 2^10 above 2^63 is a tie and rounds down to even; any lower bit set must
  // make it round up.
  if (sticky) leading |= 1;
  const double significand = static_cast<double>(leading);  // in [2^63, 2^64]
  int factor_exponent = 0;
  const double factor_significand = std::frexp(factor, &factor_exponent);
  // The factor's significand is below 1 in magnitude, so the product cannot overflow before ldexp
  // applies the whole exponent.
  const double product = (negative ? -significand : significand) * factor_significand;
  return std::ldexp(product,
                    factor_exponent + 64 * static_cast<int>(top) - zeros + kLowestExponent);
}

}  // namespace Numeric_PUD::internal
