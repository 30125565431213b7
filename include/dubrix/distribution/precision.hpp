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
// Rounding a caller must know: `Add` and `Multiply` with the default precision are
// `x + y` and `x * y` to the last bit. Segmenting replaces the exact combination of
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
  std::int32_t pieces = RealPUD::kResultPieces;               // 15; with target > 0, the most allowed
  double segment_probability = RealPUD::kSegmentProbability;  // 0.01; Combining::Segments only
  Reduction reduction = Reduction::Drop;
  Combining combining = Combining::Segments;
  double target = 0.0;  // > 0: the fewest pieces whose added distance is at most target

  // Fine: 100 pieces, segments of probability at most 0.01, Reduction::Conserve. A
  // single sum, difference, maximum or minimum of uniforms comes within 4e-5 of the
  // exact CDF and a product or quotient within 2e-4, each in under a millisecond; a
  // chain of ten sums of U(0, 1) within 1.2e-4 in about 7 ms. Sampling needs tens of
  // millions of draws to come as close (the accuracy report has the figures).
  static constexpr Precision Fine() noexcept { return {100, 0.01, Reduction::Conserve}; }

  // Exact: every pair of operand pieces combined in closed form, then reduced to at
  // most `pieces` pieces against that exact CDF, keeping all probability and the
  // exact support.
  static constexpr Precision Exact(std::int32_t pieces = RealPUD::kResultPieces) noexcept {
    return {pieces, RealPUD::kSegmentProbability, Reduction::Conserve, Combining::Exact, 0.0};
  }
  // Target: exact combining, reduced to the fewest pieces (at most `max_pieces`)
  // whose added Kolmogorov distance is at most `ks`.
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
// left out, as in + and *. The operands are never changed.

// Add: the sum of independent x and y. A singular operand (isSingularPUD) shifts the
// other, whose pieces are kept as they are, whatever the precision, as + does.
RealPUD Add(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Subtract: x − y of independent x and y, which is Add(x, -y, precision).
RealPUD Subtract(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Multiply: the product of independent x and y. A singular operand scales the other,
// whose pieces are kept as they are, whatever the precision, as * does.
RealPUD Multiply(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Divide: x / y of independent x and y; each pair of segments gives the range of the
// four quotients of their bounds. A singular y divides x piece by piece (as x / c
// does); a singular x goes through the pipeline like any other. An unknown operand
// gives the unknown distribution. A piece of y with positive probability whose
// interval holds 0 (lower ≤ 0 ≤ upper) throws std::domain_error naming it.
RealPUD Divide(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Max: the larger of independent x and y. Two segments [a1, a2] and [b1, b2] whose
// ranges do not overlap give the upper one. Otherwise, with lo = max(a1, b1),
// m = min(a2, b2) and hi = max(a2, b2), the maximum's CDF on [lo, m] is the product
// of two linear CDFs, a parabola: that part is cut into two pieces of equal width,
// each carrying its exact probability; on [m, hi] the maximum is exactly uniform and
// gives one piece with the rest. A point segment gives a point piece where it holds
// probability, so a singular operand goes through the pipeline and clamps the other
// exactly. Max(U(0, 1), U(0, 1)) comes within 6.3e-4 of its CDF t² under Conserve at
// 15 pieces and within 1.9e-5 at Fine(), half the distance of the sum U(0, 1) + U(0, 1).
// An unknown operand gives the unknown distribution.
RealPUD Max(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Min: the smaller of independent x and y, which is -Max(-x, -y, precision).
RealPUD Min(const RealPUD& x, const RealPUD& y, const Precision& precision = {});
// Map: the distribution of f(X). Each segment [l, u] of x gives the uniform piece
// between f(l) and f(u). f is evaluated at every segment end and must be monotone
// there (non-decreasing or non-increasing over the whole support) and finite:
// otherwise std::domain_error naming the values. An unknown x gives the unknown
// distribution.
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
// reverses the piece order, as ip * num does). ip / 0.0 throws std::domain_error; an
// unknown ip gives the unknown distribution.
RealPUD operator+(double num, RealPUD ip);
RealPUD operator*(double num, RealPUD ip);
RealPUD operator-(RealPUD ip, double num);
RealPUD operator/(RealPUD ip, double num);

// operator<<: writes ip's "pud" text, as ip.toXml().OuterXml() gives it (six
// significant digits; the unknown flag is not written).
std::ostream& operator<<(std::ostream& out, const RealPUD& ip);

}  // namespace Numeric_PUD
