// The monotone stretches of a function over a distribution's pieces: where Map finds
// the turning points of f, so that each stretch can be pushed forward on its own.
//
// The rule: f is evaluated at 65 equally spaced points of every piece of positive
// width (its ends included). Where the signs of successive differences change (from
// rising to falling or back, steps of equal values skipped), a turning point lies
// between the grid points either side; golden-section search for the maximum (or
// the minimum) there brackets it until the bracket stops shrinking, and the best
// point found is taken. Each piece is then split at its turning points. Turning
// points closer together than a grid step (1/64 of the piece's width) can be missed;
// a kink (|x| at 0) is found as a smooth extremum is.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// Stretch: [lower, upper] with its probability, on which f is monotone from
// f_lower = f(lower) to f_upper = f(upper); lower == upper for a point piece.
struct Stretch {
  double lower;
  double upper;
  double prob;
  double f_lower;
  double f_upper;
};

// CheckedValue: f(t), or std::domain_error naming f and t when it is not finite:
// "Dubrix: Map: f(-1) = nan is not finite".
double CheckedValue(const std::function<double(double)>& f, double t, std::string_view operation);

// MonotoneStretches: the stretches of x's pieces of positive probability, in piece
// order, each piece split at its turning points. x's pieces must have been checked.
std::vector<Stretch> MonotoneStretches(const RealPUD& x, const std::function<double(double)>& f,
                                       std::string_view operation);

}  // namespace Numeric_PUD::internal
