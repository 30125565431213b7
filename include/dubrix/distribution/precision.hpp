// Arithmetic at a chosen precision: the sum, difference, product, quotient, maximum
// and minimum of two independent distributions, a monotone function of one, and the
// reduction of a caller's own distribution, each with the piece budget, the segment
// probability and the kind of reduction the caller picks.
//
//   using namespace Numeric_PUD;
//   const RealPUD u(Interval::RealInterval(0.0, 1.0, false));
//   RealPUD s = Add(u, u, {15, 0.01, Reduction::Conserve});  // keeps all probability
//   RealPUD f = Add(u, u, Precision::Fine());                 // within 5e-5 of exact
//
// Every operation runs the one combining pipeline the operators + and * run: both
// operands are cut into segments of probability at most `segment_probability`, every
// pair of segments is combined into one or a few uniform pieces carrying the product
// of the segments' probabilities, the pieces are accumulated into ascending,
// non-overlapping ones, and the accumulation is reduced to at most `pieces` pieces.
//
// The two reductions:
//   - Reduction::Drop is the merge queue of RealPUD::puds_num_in_bound, as the
//     operators use it: neighbours are removed or merged at least L1 cost, and a
//     removed piece takes its probability with it, by design, so a result's total
//     is usually a little below the operands'.
//   - Reduction::Conserve removes nothing. The accumulated CDF is exact and
//     piecewise linear; the result's CDF is a chain of at most `pieces` chords
//     between knots at its vertices, each knot anywhere within a distance ε of the
//     CDF there, except the outermost two, which lie on it at the accumulation's
//     lowest and highest positions: the support is exact and no tail is cut (a
//     point piece at either end stays a point). A greedy sweep lays the chords, ε is bisected to the smallest the budget
//     allows (to a thousandth), each chord is a uniform piece, a chord that rises
//     nowhere is a gap and a chord at one position a point piece. The result carries
//     the product of the operands' totals (to 1e-12 relative). Add, Multiply, Max and
//     Min accumulate the operands in a canonical order, so they give the same bits
//     whichever operand comes first.
//
// Under Combining::Exact no operand is segmented: every pair of operand pieces is
// combined in closed form, so the CDF before reduction is exact, and the reduction
// chooses the result's pieces against it (see Exact and Target below). Its outermost
// knots lie at the exact lowest and highest values, its probabilities add, in piece
// order, to the product of the operands' totals (to 1e-12 relative), an atom larger
// than the chords' tolerance is a point piece at its position with its mass, and the
// distance it adds is proven, never estimated: computed by bracketing the exact CDF
// between its values on a grid (with the chords of those values where the density
// is monotone between breakpoints), the exact CDF's own rounding added. The
// Certified overloads (certified.hpp) return that bound with the result. There is no
// singular shortcut: only a zero-width piece is a point, at any scale.
//
// Rounding a caller must know: `Add` and `Multiply` with the default precision are
// `x + y` and `x * y` to the last bit wherever the operators' singular rule is exact:
// two operands that are not singular, or one a number of probability 1 (Add and
// Multiply below say where they differ). Segmenting replaces the exact combination of
// two segments by a uniform piece on the combined range: for a sum or a product the
// error is far below the reduction's (about 1e-5 in distance at the default segment
// probability). The maximum of two overlapping segments is not uniform on its range;
// how a pair is combined is said at Max below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

// Reduction: what happens to the accumulated pieces beyond the budget.
enum class Reduction {
  Drop,      // the merge queue: removed pieces take their probability with them
  Conserve,  // chords along the accumulated CDF: every piece's probability is kept
};

// Combining: how the pairs of operand pieces are combined before the reduction.
enum class Combining {
  Segments,  // both operands cut into segments, each pair of segments a uniform piece
  Exact,     // each pair of pieces in closed form: the exact CDF of the operands' pieces
};

// Precision: the piece budget of a result, the largest segment probability, the
// reduction, the way pairs are combined and the distance a reduction may add. The
// default is what the operators + and * use; every field added after the first
// three has a default that means what the code did before.
struct Precision {
  std::int32_t pieces = RealPUD::kResultPieces;  // 15; with target > 0, the most allowed
  double segment_probability = RealPUD::kSegmentProbability;  // 0.01; Combining::Segments only
  Reduction reduction = Reduction::Drop;
  Combining combining = Combining::Segments;
  double target = 0.0;  // > 0: the fewest pieces whose added distance is at most target

  // Fine: 100 pieces, segments of probability at most 0.01, Reduction::Conserve. A
  // single sum, difference, maximum or minimum of uniforms comes within 4e-5 of the
  // exact CDF and a product or quotient within 2e-4, each in under a millisecond; a
  // chain of ten sums of U(0, 1) within 1.3e-4 in about 7 ms. Sampling needs tens of
  // millions of draws to come as close (the accuracy report has the figures).
  static constexpr Precision Fine() noexcept { return {100, 0.01, Reduction::Conserve}; }

  // Exact: every pair of operand pieces combined in closed form, then reduced to at
  // most `pieces` pieces against that exact CDF, keeping all probability and the
  // exact support, with the smallest distance the chord kernel's search finds for the
  // budget: U(0, 1) + U(0, 1) at Exact(15) comes within 1.2e-3 of its exact CDF
  // (15 knots on the CDF reach about 1.7e-3; these may lie off it), with support
  // exactly [0, 2].
  static constexpr Precision Exact(std::int32_t pieces = RealPUD::kResultPieces) noexcept {
    return {pieces, RealPUD::kSegmentProbability, Reduction::Conserve, Combining::Exact, 0.0};
  }
  // Target: exact combining, reduced to the fewest pieces (at most `max_pieces`)
  // whose added Kolmogorov distance is at most `ks`: chords within 0.9·ks of the
  // exact CDF, tightened while the proven distance passes ks (when `max_pieces`
  // cannot reach ks, the best that budget allows, its bound honest). Both tails keep
  // knots on the exact CDF at the levels ks·2^k from an eighth of the total down to
  // about 1e-12 of it, with chords within 0.2 % of the tail's probability between
  // them, so exceedances stay right in relative terms far beyond ks: a chain of ten
  // sums of U(0, 1) at Target(1e-4) answers Exceedance at its exact 1 − 1e-3 and
  // 1 − 1e-6 quantiles within 10 %. Target(1e-6) is the high-accuracy preset:
  // U(0, 1) + U(0, 1) in 685 pieces and about 4 ms, U(1, 2)·U(1, 2) in about 8 ms, the
  // sum of two 100-piece normals in about 7 ms, each with a bound below 1e-6 (the
  // certified benchmark has the figures).
  static constexpr Precision Target(double ks, std::int32_t max_pieces = 4096) noexcept {
    return {max_pieces, RealPUD::kSegmentProbability, Reduction::Conserve, Combining::Exact, ks};
  }
};

// kCombinationMemoryLimit: the most memory, in bytes, that one combination's working
// set may take. A combination whose working set, estimated from its pair count before
// anything is allocated, would pass it throws std::length_error naming the operation
// and the pair count.
inline constexpr std::size_t kCombinationMemoryLimit = std::size_t{4} << 30;  // 4 GiB

// Errors common to every operation below: `pieces` < 1 or `segment_probability`
// outside (0, 1] throws std::invalid_argument naming the value, and so do
// Combining::Exact with Reduction::Drop, a negative or NaN `target`, and a `target`
// above 0 with Combining::Segments. An operand piece of
// positive probability with lower > upper or a bound that is not finite, and an
// operand piece whose probability is NaN or infinite, throw std::invalid_argument
// naming the operation, the operand (first or second), the piece's index and its
// bounds or probability; a piece that would need more segments than a 32-bit count
// holds likewise. Pieces of zero or negative probability give no segments and are
// left out, as in + and *. A combination whose working set would pass
// kCombinationMemoryLimit throws std::length_error naming the operation and the
// segment pair count before it allocates: Add(u, u, {15, 1e-4}) of two uniforms is
// 10^8 pairs, about 7.6 GB, and is refused (a pair takes 76 bytes, so the limit
// passes at about 5.6 × 10^7 pairs). The operands are never changed.
//
// A number operand: Add, Subtract, Multiply and Divide take an operand that is one
// piece of zero width [c, c] with probability p > 0 as the number c. The other
// operand is shifted, scaled or divided by c piece by piece, whatever the precision,
// and each of its probabilities is multiplied by p, so that the result carries the
// product of the operands' totals; with p = 1 the pieces are those of x + c, x * c
// and x / c to the bit. A bound of a piece with probability that the number takes to
// infinity throws std::overflow_error naming the operation, the piece and the number
// ("Dubrix: Multiply: first operand piece 2 [1.5, 3] times 1e+308 overflows to inf");
// a NaN number is an operand piece with a NaN bound (std::invalid_argument). A piece
// that is only narrow (isSingularPUD, narrower than 1e-6, but of positive width) is
// a distribution like any other here and is segmented, unlike in + and *, which take
// it as its lower bound: U(1, 2) / U(1e-7, 5e-7), exactly on [2e6, 2e7] with mean
// 6.04e6, comes within 1e-4 of its CDF at Fine(), where the quotient by 1e-7 would
// lie on [1e7, 2e7] with mean 1.5e7.
// The unknown distribution is its one piece [0, 0] with probability 1: the number 0
// in Add, Subtract and Multiply, as in + and *.

// Add: the sum of independent x and y. A number operand shifts the other.
RealPUD Add(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Subtract: x − y of independent x and y, which is Add(x, -y, precision).
RealPUD Subtract(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Multiply: the product of independent x and y. A number operand scales the other;
// the number 0 with probability p gives the number 0 with probability p times the
// other's total (the sum of its positive probabilities), where x * 0.0 gives 1.
RealPUD Multiply(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Divide: x / y of independent x and y; each pair of segments gives the range of the
// four quotients of their bounds. A number y divides x piece by piece (as x / c
// does); x as a number goes through the pipeline like any other. An unknown operand
// gives the unknown distribution. A piece of y with positive probability whose
// interval holds 0 (lower ≤ 0 ≤ upper) throws std::domain_error naming it, however
// narrow: U(1, 2) / U(-2e-7, 3e-7) is refused.
RealPUD Divide(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Max: the larger of independent x and y. Two segments [a1, a2] and [b1, b2] whose
// ranges do not overlap give the upper one. Otherwise, with lo = max(a1, b1),
// m = min(a2, b2) and hi = max(a2, b2), the maximum's CDF on [lo, m] is the product
// of two linear CDFs, a parabola: that part is cut into two pieces of equal width,
// each carrying its exact probability; on [m, hi] the maximum is exactly uniform and
// gives one piece with the rest. A point segment gives a point piece where it holds
// probability, so a number operand goes through the pipeline and clamps the other
// exactly. Max(U(0, 1), U(0, 1)) comes within 6.3e-4 of its CDF t² under Conserve at
// 15 pieces and within 1.9e-5 at Fine(), half the distance of the sum U(0, 1) + U(0, 1).
// An unknown operand gives the unknown distribution.
RealPUD Max(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Min: the smaller of independent x and y, which is -Max(-x, -y, precision) with a
// bound at 0 written +0 (negation alone would write −0).
RealPUD Min(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Map: the distribution of f(X), for f monotone on finitely many stretches of the
// support. Each segment [l, u] of x gives the uniform piece between f(l) and f(u).
// When f is monotone over all segment ends (non-decreasing or non-increasing) that
// is all, as it always was. Otherwise f turns inside the support: its turning points
// are found on each piece by a grid of 64 steps, where the differences change sign,
// refined by golden-section search to the extremum; each piece is cut there into
// stretches on which f is monotone, and the stretches are segmented and pushed
// forward (sin over U(0, 6), x² and |x| across 0). Turning points closer together
// than a grid step may be missed. Under Combining::Exact the same stretches give
// the exact CDF, Σ over stretches of P(X in the stretch, f(X) ≤ t). A value of f
// that is not finite throws std::domain_error naming f and the position. An unknown
// x gives the unknown distribution.
RealPUD Map(const RealPUD& x, const std::function<double(double)>& f,
            const Precision& precision = {});
// Reduce: x's pieces (in any order, overlapping or not, points allowed) accumulated
// into ascending, non-overlapping ones, then reduced to the budget as the operations
// above reduce; x is not segmented, so `segment_probability` is only checked. A
// piece with lower > upper, a bound that is not finite or a NaN or infinite
// probability throws std::invalid_argument naming it. An unknown x gives the unknown
// distribution.
RealPUD Reduce(const RealPUD& x, const Precision& precision);

// operator-(x, y): Subtract(x, y) at the default precision.
RealPUD operator-(const RealPUD& x, const RealPUD& y);
// operator/(x, y): Divide(x, y) at the default precision.
RealPUD operator/(const RealPUD& x, const RealPUD& y);

// The number on either side: num + ip and num * ip are ip + num and ip * num;
// ip − num is ip + (−num); ip / num divides every bound by num (a negative num also
// reverses the piece order, as ip * num does). ip / 0.0 throws std::domain_error, a
// NaN or infinite num std::invalid_argument, and a bound of a piece with probability
// that the division takes to infinity (ip / 1e-320) std::overflow_error naming it; an
// unknown ip gives the unknown distribution. ip + num and ip * num themselves keep
// the plain rule of real_pud.hpp, IEEE arithmetic on every bound without a check (a
// NaN num gives NaN bounds, a large one infinite bounds): they are total, and the
// template evaluation and the piecewise-linear functions build on them as they are.
// The checked forms are Add and Multiply with a number operand.
RealPUD operator+(double num, RealPUD ip);
RealPUD operator*(double num, RealPUD ip);
RealPUD operator-(RealPUD ip, double num);
RealPUD operator/(RealPUD ip, double num);

// operator<<: writes ip's "pud" text, as ip.toXml().OuterXml() gives it (six
// significant digits; the unknown flag is not written).
std::ostream& operator<<(std::ostream& out, const RealPUD& ip);

}  // namespace Numeric_PUD
