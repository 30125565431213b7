/*
 * Brings bounds far from 1 near 1 and back by changing only their binary exponents, so
 * significands survive unless a bound overflows or turns subnormal. The scale comes from the
 * largest finite bound. On the way in, both operands move exactly or neither does; on the way back
 * an inexact bound is accepted, and its cost is charged to the result's error.
 */
#include "distribution/internal/position_scaling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD::internal {

namespace {

// Past these the exact engine's products of densities and widths leave the doubles;
// within them its results keep the bits they always had.
constexpr int kOrdinaryExponent = 500;

}  // namespace

double LargestBound(const RealPUD& x) {
  double largest = 0.0;
  if (x.unknown) return largest;
  for (const RealPUD::_PUD& p : x.pieces) {
    for (const double b : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
      if (std::isfinite(b)) largest = std::max(largest, std::fabs(b));
    }
  }
  return largest;
}

int ScaleFor(double largest) {
  // Zero has no exponent: std::ilogb would return a special value here, unfit to be negated.
  if (largest == 0.0) return 0;
  const int exponent = std::ilogb(largest);
  if (exponent >= -kOrdinaryExponent && exponent <= kOrdinaryExponent) return 0;
  // For 3·2^600 std::ilogb gives 601, so -601 is returned and the bound becomes 1.5.
  return -exponent;
}

bool ScaledPositions(RealPUD& x, int exponent) {
  if (exponent == 0 || x.unknown) return true;
  // Scaling a copy leaves x whole when a later piece fails after earlier ones have moved.
  std::vector<RealPUD::_PUD> scaled = x.pieces;
  for (RealPUD::_PUD& p : scaled) {
    const double lower = std::ldexp(p.ri.getlowerBound(), exponent);
    const double upper = std::ldexp(p.ri.getupperBound(), exponent);
    // Scaling back must restore the bound: one that became infinite, or lost low bits as a
    // subnormal, does not return to its old value.
    if (std::ldexp(lower, -exponent) != p.ri.getlowerBound() ||
        std::ldexp(upper, -exponent) != p.ri.getupperBound()) {
      return false;
    }
    p.ri = Interval::RealInterval(lower, upper, p.ri.isIntervalUnknown());
  }
  x.pieces = std::move(scaled);
  return true;
}

int ScaledTogether(RealPUD& x, RealPUD& y) {
  const double largest_x = LargestBound(x);
  const double largest_y = LargestBound(y);
  // An operand holding only 0 fits any scale, so it does not stop the other from moving.
  const bool far_x = largest_x == 0.0 || ScaleFor(largest_x) != 0;
  const bool far_y = largest_y == 0.0 || ScaleFor(largest_y) != 0;
  const int k = far_x && far_y ? ScaleFor(std::max(largest_x, largest_y)) : 0;
  if (k == 0) return 0;
  RealPUD scaled_x = x;
  RealPUD scaled_y = y;
  // With largest bounds 2^600 and 2^-600, k is -600; the second would underflow to 0, so neither
  // operand moves.
  if (!ScaledPositions(scaled_x, k) || !ScaledPositions(scaled_y, k)) return 0;
  x = std::move(scaled_x);
  y = std::move(scaled_y);
  return k;
}

ExactlyReduced ScaledBack(ExactlyReduced r, int exponent, std::string_view operation) {
  if (exponent == 0 || r.value.unknown) return r;
  double moved = 0.0;
  double total = 0.0;
  for (RealPUD::_PUD& p : r.value.pieces) {
    const double lower = std::ldexp(p.ri.getlowerBound(), exponent);
    const double upper = std::ldexp(p.ri.getupperBound(), exponent);
    for (const double b : {lower, upper}) {
      if (std::isinf(b)) {
        Dubrix::detail::ThrowOverflow(
            operation, "a bound of the result, " +
                           Dubrix::Xml::FormatDouble(std::isinf(lower) ? p.ri.getlowerBound()
                                                                       : p.ri.getupperBound()) +
                           " times 2^" + std::to_string(exponent) + ", passes the largest double");
      }
    }
    if (std::ldexp(lower, -exponent) != p.ri.getlowerBound() ||
        std::ldexp(upper, -exponent) != p.ri.getupperBound()) {
      moved += p.prob;
    }
    total += p.prob;
    p.ri = Interval::RealInterval(lower, upper, p.ri.isIntervalUnknown());
  }
  if (moved > 0.0 && total > 0.0) {
    // Rounded up: the sum's own rounding is far below a few ulps of it.
    constexpr double kUp = 1.0 + 4.0 * std::numeric_limits<double>::epsilon();
    // A moved piece with 0.25 of a total of 1 adds about 0.25. The cap holds because two CDFs
    // never differ by more than 1.
    r.added = std::min(1.0, (r.added + moved / total * kUp) * kUp);
  }
  return r;
}

}  // namespace Numeric_PUD::internal
