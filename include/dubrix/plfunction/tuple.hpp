// Tuple: a pair of doubles, the result of yUncertainPLFunction::getMin_Max.
//
// In a hull, `first` is the lower and `second` the upper bound. It sits in the
// global namespace, beside the library's namespaces, as callers expect it there.
//
//   Tuple hull(1.0, 5.0);
//   bool same = hull.Equals(Tuple(1.0, 5.0));  // true
#pragma once

class Tuple {
 public:
  // Tuple: both values 0.
  constexpr Tuple() noexcept = default;
  // Tuple(a, b): first = a, second = b.
  constexpr Tuple(double a, double b) noexcept : first(a), second(b) {}

  // Equals: both values compare equal exactly; a NaN on either side gives false.
  constexpr bool Equals(const Tuple& a) const noexcept {
    return first == a.first && second == a.second;
  }

  double first = 0.0;   // the lower bound of a hull
  double second = 0.0;  // the upper bound of a hull
};
