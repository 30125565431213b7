// The combining pipeline: segment both operands, combine every pair of segments,
// accumulate the combined pieces and reduce the accumulation to a piece budget. The
// sum and product operators and every operation at a chosen precision run it; only
// the pair combination and the precision differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/accumulation.hpp"
#include "distribution/internal/memory_limit.hpp"
#include "distribution/internal/segmentation.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// CheckPrecision throws std::invalid_argument naming `operation` unless pieces >= 1
// and 0 < segment_probability <= 1.
void CheckPrecision(std::string_view operation, const Precision& precision);

// Reduced: the accumulation brought to precision.pieces by the chosen reduction.
RealPUD Reduced(Accumulator& accumulator, const Precision& precision);
// ReducedAgainstPieces: the accumulation reduced by the exact reduction against the
// CDF of its own pieces (all probability and the support kept, a target met), as
// Combining::Exact reduces pairs that have no closed form.
RealPUD ReducedAgainstPieces(Accumulator& accumulator, const Precision& precision,
                             std::string_view operation);

// CanonicalOrder: whether (x, y) is the canonical order of the pair, a total order
// on the pieces' bits, so that a symmetric operation can accumulate its operands the
// same way whichever comes first.
bool CanonicalOrder(const RealPUD& x, const RealPUD& y) noexcept;

// PieceBytes: the most memory one combined piece takes in the pipeline, the peak of
// the phase that holds the most per piece. The accumulation's sort holds the piece's
// two bounds (16 bytes each), the sort's copy of them, a 4-byte bucket index each and
// a 4-byte bucket end per two bounds: 76 bytes, measured as the peak of a sum or
// product under either reduction (the merge queue of Reduction::Drop takes less).
// Reduction::Conserve then holds every accumulated piece (32 bytes) and its two CDF
// vertices (16 bytes each). Pieces whose ends are shared, as the pairs of two
// segment grids share them, leave at most about one accumulated piece each, 64
// bytes, below the sort; pieces whose ends are not may leave two each, 128 bytes.
constexpr std::uint64_t PieceBytes(Reduction reduction, bool shared_ends) noexcept {
  return reduction == Reduction::Conserve && !shared_ends ? 128 : 76;
}

// CountSegments: the segments Segment gives x at the precision's segment probability,
// x's pieces checked first (errors naming the caller's operation and operand),
// counted without building them.
inline std::size_t CountSegments(const RealPUD& x, const SegmentCaller& caller,
                                 const Precision& precision) {
  CheckOperandPieces(x, caller);
  return SegmentCount(x, precision.segment_probability, caller);
}

// CheckDivisor throws std::domain_error naming the operation and the piece when a
// piece of y with positive probability has an interval that holds 0, for which no
// quotient is finite.
void CheckDivisor(const RealPUD& y, std::string_view operation);

// SegmentOperand: the operand's pieces checked, then cut into segments, errors naming
// the operation and the operand.
inline std::vector<RealPUD::_PUD> SegmentOperand(const RealPUD& x, std::string_view operation,
                                                 std::string_view operand,
                                                 const Precision& precision) {
  const SegmentCaller caller{operation, operand};
  CheckOperandPieces(x, caller);
  return Segment(x, precision.segment_probability, caller);
}

// IndependentPairs: the joint-mass rule of independent operands, a pair's mass the
// product of its segments' probabilities.
struct IndependentPairs {};

// CombineSegments: every segment of x (outer) with every segment of y (inner);
// combine(a, b, add) calls add(lower, upper, prob) for each piece the pair gives.
// The precision must have been checked. With `symmetric` and Reduction::Conserve the
// operands are taken in their canonical order. A combination that gives one piece per
// pair leaves `counted` false: the accumulator's room is one piece per pair. One that
// may give more passes true: the pairs are combined once to count their pieces, so
// that the room is what the accumulation needs, never grown while it runs. The
// segments are counted and the working set checked against kCombinationMemoryLimit
// before anything is allocated (std::length_error naming the pair count); a counted
// combination's pieces are checked again once counted.
//
// `joint` is the joint-mass rule. Independent operands (the default) give each pair
// the product of its segments' probabilities. Dependent ones pass a rule
// joint(s1, s2) that returns the masses of all pairs, row by row (s1's segments the
// rows, both in the order combined): the pair is then combined as a segment carrying
// its joint mass with one carrying probability 1, and a pair without mass is left out;
// under Combining::Exact their accumulation is reduced by ReducedAgainstPieces.
template <class Combine, class JointMass = IndependentPairs>
RealPUD CombineSegments(const RealPUD& x, const RealPUD& y, std::string_view operation,
                        const Precision& precision, bool symmetric, Combine combine,
                        bool counted = false, JointMass joint = {}) {
  const bool swap =
      symmetric && precision.reduction == Reduction::Conserve && !CanonicalOrder(x, y);
  const RealPUD& first = swap ? y : x;
  const RealPUD& second = swap ? x : y;
  const SegmentCaller first_caller{operation, swap ? "second operand" : "first operand"};
  const SegmentCaller second_caller{operation, swap ? "first operand" : "second operand"};
  const std::size_t n1 = CountSegments(first, first_caller, precision);
  const std::size_t n2 = CountSegments(second, second_caller, precision);
  if (n2 != 0 && n1 > std::numeric_limits<std::size_t>::max() / 2 / n2) {
    Dubrix::detail::ThrowOverflow(operation, std::to_string(n1) + " × " + std::to_string(n2) +
                                                 " segment pairs exceed the address space");
  }
  const std::uint64_t bytes = PieceBytes(precision.reduction, !counted);
  CheckWorkingSet(operation, n1 * n2, bytes);
  const std::vector<RealPUD::_PUD> s1 = Segment(first, precision.segment_probability, first_caller);
  const std::vector<RealPUD::_PUD> s2 =
      Segment(second, precision.segment_probability, second_caller);
  constexpr bool independent = std::is_same_v<JointMass, IndependentPairs>;
  std::vector<double> masses;
  if constexpr (!independent) masses = joint(s1, s2);
  const auto each_pair = [&](auto sink) {
    if constexpr (independent) {
      for (const RealPUD::_PUD& a : s1) {
        for (const RealPUD::_PUD& b : s2) combine(a, b, sink);
      }
    } else {
      std::size_t k = 0;
      for (const RealPUD::_PUD& a : s1) {
        for (const RealPUD::_PUD& b : s2) {
          const double mass = masses[k++];
          if (mass > 0.0) combine(RealPUD::_PUD{a.ri, mass}, RealPUD::_PUD{b.ri, 1.0}, sink);
        }
      }
    }
  };
  std::size_t pieces = s1.size() * s2.size();
  if (counted) {
    pieces = 0;
    each_pair([&pieces](double, double, double) { ++pieces; });
    CheckWorkingSetOf(operation, pieces, "combined pieces", bytes);
  }
  Accumulator accumulator(operation, pieces);
  each_pair([&accumulator](double lower, double upper, double prob) {
    accumulator.Add(lower, upper, prob);
  });
  if constexpr (!independent) {
    if (precision.combining == Combining::Exact) {
      return ReducedAgainstPieces(accumulator, precision, operation);
    }
  }
  return Reduced(accumulator, precision);
}

// ReducePieces: `pieces` (any order, overlapping or not, points allowed) accumulated
// and reduced to the precision's budget; errors name `operation`. Pieces without
// positive probability are left out. The precision must have been checked.
RealPUD ReducePieces(const std::vector<RealPUD::_PUD>& pieces, std::string_view operation,
                     const Precision& precision);

// CheckDivisor throws std::domain_error naming `operation` and the piece when the
// divisor y has a piece of positive probability whose interval holds 0.
void CheckDivisor(const RealPUD& y, std::string_view operation);

// The sum and the product of two distributions that are not singular, at a checked
// precision: interval arithmetic on each pair of segments.
RealPUD CombineSum(const RealPUD& x, const RealPUD& y, std::string_view operation,
                   const Precision& precision);
RealPUD CombineProduct(const RealPUD& x, const RealPUD& y, std::string_view operation,
                       const Precision& precision);

// A joint-mass rule of dependent operands, as CombineSegments takes it.
using JointMassRule = std::function<std::vector<double>(const std::vector<RealPUD::_PUD>&,
                                                        const std::vector<RealPUD::_PUD>&)>;

// The pair combinations of every operation under a joint-mass rule, at a checked
// precision, for operands whose pieces are ascending and do not overlap (the order
// the rule reads the segments' levels in): the sum and the product by interval
// arithmetic, the quotient by the range of its four bound quotients (the divisor
// checked), the maximum as Max describes it.
RealPUD CombineSum(const RealPUD& x, const RealPUD& y, std::string_view operation,
                   const Precision& precision, const JointMassRule& joint);
RealPUD CombineProduct(const RealPUD& x, const RealPUD& y, std::string_view operation,
                       const Precision& precision, const JointMassRule& joint);
RealPUD CombineQuotient(const RealPUD& x, const RealPUD& y, std::string_view operation,
                        const Precision& precision, const JointMassRule& joint);
RealPUD CombineMax(const RealPUD& x, const RealPUD& y, std::string_view operation,
                   const Precision& precision, const JointMassRule& joint);

}  // namespace Numeric_PUD::internal
