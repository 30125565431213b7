// The exact CDF of f(X): for f monotone on finitely many stretches of x's support,
// P(f(X) ≤ t) is the sum over the stretches of the probability of the part of the
// stretch that f maps to or below t, found by inverting f on the stretch.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "distribution/internal/exact_cdf.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// MapExactly: the exact CDF of f(X), x's pieces read as a mixture (a zero-width piece
// is a point), f's turning points found as distribution/internal/monotone_stretches.hpp
// says. Its breakpoints are the images of the pieces' ends and of the turning points;
// its atoms the images of point pieces and of stretches on which f is constant. Each
// evaluation inverts f on the stretches whose image holds t (false position kept
// bracketed, from the cell of a table of f at 33 equally spaced points of the stretch,
// made once, narrowed by the bracket of the previous, smaller t) to a bracket of 4
// units of roundoff of the position, which RoundingError() counts, for f as it
// computes: a function that rounds to a constant near its extrema (sin within 1.5e-8
// of π/2) has a CDF that steps there, as the rounded function does. The CDF keeps a
// copy of f and calls it when made (the table, and the samples from which Shape()
// promises a monotone density where f bends one way, as
// distribution/internal/mapped_shape.hpp says) and in Evaluate.
// Errors: x's pieces checked as CombineExactly checks them, an x without positive
// probability is std::domain_error, and a value of f that is not finite is
// std::domain_error naming f and the position.
std::unique_ptr<ExactCdf> MapExactly(const RealPUD& x, const std::function<double(double)>& f,
                                     std::string_view operation);

}  // namespace Numeric_PUD::internal
