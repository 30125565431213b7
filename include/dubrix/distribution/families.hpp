// Standard families: distributions built from the parameters people estimate with.
//
// Each function returns a known RealPUD of ascending, non-overlapping pieces whose
// probabilities, added in piece order, equal 1.0 exactly, so `isValidPUD` holds and
// the result can be stored in a y-uncertain function as it is. A family with a
// `pieces` argument returns at most that many pieces (a symmetric one, see below, an
// odd number: one fewer than an even number asked for).
//
//   Numeric_PUD::RealPUD task = Numeric_PUD::Pert(2.0, 4.0, 9.0);  // <= 100 pieces
//   Numeric_PUD::RealPUD noise = Numeric_PUD::Normal(0.0, 0.5, 40);
//
// How the pieces are placed: the piecewise-uniform CDF is the straight line between
// its knots, and the knots are chosen so that the largest difference between it and
// the family's exact CDF (the Kolmogorov distance) is as small as the number of
// pieces allows: narrow pieces where the CDF bends, wide ones where it is nearly
// straight, and each knot's height set within that distance of the exact CDF so that
// a piece lies across a bend rather than along one side of it. At the default 100
// pieces every bounded family comes within 6e-5 of its exact CDF and every family with
// a cut tail (which gives about a third of its pieces to the tail levels, below)
// within 1e-4 (the accuracy report lists each), and the distance falls with the
// square of the number of pieces. The knots
// are chosen among points at which the exact CDF is tabulated, placed in rounds where
// the fit needs them: a coarse table of 4 points per piece asked for (spread between
// the quantiles 1e-30 and 1 − 1e-30 of a beta or a truncated normal, so that a narrow
// peak is not missed), then at least 16 points inside every piece of the first fit
// (again where a narrow peak gave the
// coarse table too few) and 8 more on each side of every knot, at most 2^21 in all:
// counts far beyond 65,536 pieces take longer without coming closer. One call at 100
// pieces takes about 0.1 to 0.8 ms (Pert and Beta with shapes that are not whole
// numbers the longest; a beta of shapes 1e6 about 3 ms), 1000 pieces about 2 to 8 ms.
//
// Symmetric families come out as mirror images: Normal about its mean, Triangular
// and Pert with the mode at the midpoint (mode − min equal to max − mode in double
// arithmetic), Beta(a, a) about the midpoint. The lower half of the CDF is fitted
// alone and its knots and probabilities are reflected about the centre, x = centre ± d
// each rounded once, so the mean and the median are the centre up to rounding (within
// 1e-15 of the scale) where a fit walked from one end would leave them off by about
// the Kolmogorov distance. A symmetric piecewise-uniform CDF has the same slope on
// both sides of the centre, so one piece straddles it: 100 pieces asked for give 99,
// as close to the exact CDF as a one-sided fit of 100, in half the time (Normal about
// 0.12 ms at 100 pieces, 2 ms at 1000).
//
// Unbounded tails (Normal both, LogNormal both, Exponential the upper one) are cut at
// the quantiles 1e-12 and 1 − 1e-12 (Exponential's lower end is 0). The probability
// beyond a cut is not dropped: it is carried by the outermost piece on that side, so
// the total stays exactly 1.0 and the distance at the cut is at most 1e-12. Risk
// questions live in the tails, so between the cut and the tail probability 1e-3 the
// CDF runs through knots on the exact CDF at falling tail probabilities: close
// together next to 1e-3, where the tail's error must stay below the body's distance,
// then two a decade (a factor √10) down to 10^−11.5 or as far as the tail's share of
// the pieces reaches (at most two in five of its side's pieces, none below five). At
// 100 pieces Exceedance at the exact quantiles 1 − 1e-3 and 1 − 1e-6 is within 7 % of
// the exact tail, and anywhere between 1e-3 and 1e-11 within 18 % (21 % for
// LogNormal, whose tail falls more slowly than an exponential one).
//
// A beta or a truncated normal whose probability lies in a peak much narrower than
// its range (Beta(1e6, 1e6), a normal truncated to [−1, 1e6]) has its support cut at
// its quantiles 1e-30 and 1 − 1e-30 where the stretch beyond is wider than a piece:
// the probability beyond is below anything a query or a moment can see, and a piece
// across the stretch would move the standard deviation far off.
//
// Probabilities are the rises of the fitted CDF between neighbouring knots, the last
// one the remainder that makes the sum in piece order exactly 1.0. The CDF of the
// family comes from Boost.Math, computed in double precision (for Beta and Pert with
// shapes that are not whole numbers, between tabulated points by integrating the
// density from the exact CDF, checked to 1e-13 against the exact CDF at the next
// point); the results are the same to the last bit on every run.
//
// Errors: a parameter outside its family's range (a NaN or infinite value, a scale
// that is not positive, min >= max, a range [min, max] wider than the largest double,
// a mode outside [min, max], pieces < 1, fewer than two samples, percentiles out of
// order) throws std::invalid_argument with the message
// "Dubrix: <family>: <detail>", naming the family and the value.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

// Uniform: one piece [min, max] with probability 1. Throws std::invalid_argument
// for min >= max or a bound that is NaN or infinite.
RealPUD Uniform(double min, double max);

// Normal: the normal distribution of the given mean and standard deviation, in at
// most `pieces` pieces over its quantiles 1e-12 … 1 − 1e-12. Throws
// std::invalid_argument for sd <= 0, a NaN or infinite parameter, pieces < 1, and
// when a cut is beyond the largest double.
RealPUD Normal(double mean, double sd, std::int32_t pieces = 100);

// LogNormal: the distribution of X with log X normal of mean `mu` and standard
// deviation `sigma`, in at most `pieces` pieces over its quantiles 1e-12 … 1 − 1e-12.
// Throws std::invalid_argument for sigma <= 0, a NaN or infinite parameter,
// pieces < 1, and when the upper cut is beyond the largest double.
RealPUD LogNormal(double mu, double sigma, std::int32_t pieces = 100);

// Exponential: density rate·e^(−rate·x) on x >= 0, in at most `pieces` pieces over
// 0 … its quantile 1 − 1e-12. Throws std::invalid_argument for rate <= 0, a NaN or
// infinite rate, pieces < 1, and when the cut is beyond the largest double.
RealPUD Exponential(double rate, std::int32_t pieces = 100);

// TruncatedNormal: the normal distribution of the given mean and standard deviation
// conditioned on [lo, hi], its support exactly [lo, hi], in at most `pieces` pieces.
// Throws std::invalid_argument for sd <= 0, lo >= hi, a NaN or infinite parameter,
// pieces < 1, and an interval that holds no probability of the normal to double
// precision (less than 2^−969, as for [40, 41] in standard deviations).
RealPUD TruncatedNormal(double mean, double sd, double lo, double hi, std::int32_t pieces = 100);

// Triangular: the triangular distribution on [min, max] with its peak at `mode`
// (an end is allowed), in at most `pieces` pieces. Throws std::invalid_argument for
// min >= max, a mode outside [min, max], a NaN or infinite parameter, pieces < 1.
RealPUD Triangular(double min, double mode, double max, std::int32_t pieces = 100);

// Pert: the Beta-PERT distribution on [min, max] with the most likely value `mode`
// and λ = 4: Beta(1 + 4·(mode − min)/(max − min), 1 + 4·(max − mode)/(max − min))
// scaled onto [min, max], whose mean is (min + 4·mode + max)/6. At most `pieces`
// pieces; the errors are Triangular's.
RealPUD Pert(double min, double mode, double max, std::int32_t pieces = 100);

// Beta: the beta distribution of shapes `alpha` and `beta` scaled onto [min, max],
// in at most `pieces` pieces. Each shape is served in [0.1, 1e10], shapes below 1 (an
// unbounded density at an end) included: at 100 pieces the result is within 1e-3 of
// the exact CDF at every double over that whole range (8.3e-4 at Beta(0.1, 0.1), the
// worst corner; 3e-5 for a peak such as Beta(1e6, 1e6)). Below 0.1 the pole at an end
// holds its probability over too many decades for 100 pieces; above 1e10 the peak
// narrows towards the spacing of doubles. Shapes of 1e6 and more take 3 to 20 ms.
// Throws std::invalid_argument for a shape outside [0.1, 1e10] (naming the range),
// min >= max, a NaN or infinite parameter, pieces < 1.
RealPUD Beta(double alpha, double beta, double min, double max, std::int32_t pieces = 100);

// FromSamples: the distribution of measured values. Its CDF runs straight between
// the sorted samples, from 0 at the smallest to 1 at the largest (each gap between
// neighbours carries the same probability; equal samples make a point mass), and is
// represented in at most `pieces` pieces placed as for the other families. The
// samples are not changed. Throws std::invalid_argument for fewer than two samples,
// a NaN or infinite sample (naming its index), pieces < 1.
RealPUD FromSamples(const std::vector<double>& samples, std::int32_t pieces = 100);

// FromPercentiles: the distribution whose CDF is p at x for each (p, x) pair and
// straight between neighbouring pairs: one piece per neighbouring pair, with the
// probability of the difference of the p. The p must rise strictly from exactly 0 to
// exactly 1 and the x must not fall; an x equal to the one before it (under a rising
// p) is a point mass there. Throws std::invalid_argument for fewer than two pairs, a
// NaN or infinite value, a first p other than 0 or a last p other than 1, a p that
// does not rise or an x that falls (naming the pair's index).
RealPUD FromPercentiles(const std::vector<std::pair<double, double>>& p_and_x);

}  // namespace Numeric_PUD
