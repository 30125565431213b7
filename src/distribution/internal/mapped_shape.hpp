// Where the density of f(X) is monotone, for x's pieces pushed through f stretch by
// stretch, so that a proof may bound the mapped CDF by its chords and tangents.
//
// On a stretch on which f is monotone, a uniform piece of density d gives f(X) the
// density d·|(f⁻¹)'(t)| = d / |f'(f⁻¹(t))|: it falls where f is convex and rises where
// f is concave, whichever way f runs, and turns only where f'' changes sign. The
// mapped CDF is therefore concave on an interval of t that only convex (or straight)
// parts of stretches cover, and convex where only concave (or straight) ones do.
//
// The rule, for f as it computes, read from samples as the turning points are:
//   - Each stretch is sampled at 33 equally spaced points. Its second differences at
//     spacings of 1, 2, 4, 8 and 16 steps are trusted where they exceed what f's
//     rounding can make (f taken within 2 ulps of a smooth function). One trusted sign
//     makes the part convex or concave, none straight; both split it at each change
//     of sign between neighbouring samples (or at its middle), and each part is read
//     again, six times deep at most (1024 parts a stretch); what is still mixed is
//     promised nothing.
//   - A computed f is a staircase: the CDF of the rounded f(X) passes from that of the
//     smooth f by the probability of a shift of f's rounding, d·e/|f'| for a rounding
//     e. A convex or concave part is cut at distances w·16^-k (k = 1 … 7) from its end
//     where |f'| is smallest; on each cut but the innermost, |f'| is at least the
//     slope of the chord over the next cut inwards (convexity), which gives the
//     allowance d·2e/slope. The innermost (2^-28 of the part, where the slope may
//     vanish at a turning point) is promised nothing. A straight part is within its
//     largest sampled departure from its chord, plus rounding, of a straight f.
//   - An interval of t takes the sum of the allowances of the parts that cover it, and
//     nothing is promised where a part that promises nothing covers it, or where
//     convex and concave parts both do.
// f is not called outside the stretches; a value that is not finite there leaves the
// part it falls in without a promise.
#pragma once

#include <functional>
#include <vector>

#include "distribution/internal/exact_cdf.hpp"
#include "distribution/internal/monotone_stretches.hpp"

namespace Numeric_PUD::internal {

// MappedShape: the density shape of the CDF of f(X) whose stretches are `stretches`
// and whose breakpoints are `breakpoints` (all among the cuts).
ExactCdf::DensityShape MappedShape(const std::vector<Stretch>& stretches,
                                   const std::function<double(double)>& f,
                                   const std::vector<double>& breakpoints);

}  // namespace Numeric_PUD::internal
