// Linear interpolation that stays finite over spans wider than the largest double.
//
// Two finite ends can lie further apart than any double reaches (−1e308 and 1e308):
// their difference overflows, and the plain formulas turn it into 0 × ∞ = NaN or into
// a slope of 0. Where that happens the same point is found from the fraction of the
// way between the ends instead, a form that never forms the difference. Callers take
// the plain form first and this one only where the plain one fails, so that every
// ordinary result keeps its bits.
#pragma once

#include <algorithm>
#include <cmath>

namespace Dubrix::detail {

// Fraction: (x − x1) / (x2 − x1), the differences taken of halves where they
// overflow. x1 and x2 must differ.
inline double Fraction(double x, double x1, double x2) {
  const double offset = x - x1, span = x2 - x1;
  if (std::isfinite(offset) && std::isfinite(span)) [[likely]]
    return offset / span;
  return (0.5 * x - 0.5 * x1) / (0.5 * x2 - 0.5 * x1);
}

// Between: the point a fraction t of the way from a to b, (1 − t)·a + t·b. For t in
// [0, 1] it is kept within the ends, so finite ends always give a finite point.
inline double Between(double a, double b, double t) {
  const double point = (1.0 - t) * a + t * b;
  if (!(t >= 0.0 && t <= 1.0)) return point;
  return std::clamp(point, std::min(a, b), std::max(a, b));
}

// Interpolate: the line through (x1, y1) and (x2, y2) at x, computed as
// y1 + ((x − x1)·(y2 − y1)) / (x2 − x1) in that order. Where x2 − x1 overflows, or that
// value is not finite, and every argument is finite, the value from Fraction and
// Between instead.
inline double Interpolate(double x, double x1, double y1, double x2, double y2) {
  const double y = y1 + ((x - x1) * (y2 - y1)) / (x2 - x1);
  if (std::isfinite(y) && std::isfinite(x2 - x1)) [[likely]]
    return y;
  if (!std::isfinite(x) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) ||
      !std::isfinite(y2) || x1 == x2) {
    return y;
  }
  return Between(y1, y2, Fraction(x, x1, x2));
}

}  // namespace Dubrix::detail
