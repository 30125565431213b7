// The combining pipeline: segment both operands, combine every pair of segments,
// accumulate the combined pieces and reduce the accumulation to a piece budget. The
// sum and product operators and every operation at a chosen precision run it; only
// the pair combination and the precision differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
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
template <class Combine>
RealPUD CombineSegments(const RealPUD& x, const RealPUD& y, std::string_view operation,
                        const Precision& precision, bool symmetric, Combine combine,
                        bool counted = false) {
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
  std::size_t pieces = s1.size() * s2.size();
  if (counted) {
    pieces = 0;
    const auto count = [&pieces](double, double, double) { ++pieces; };
    for (const RealPUD::_PUD& a : s1) {
      for (const RealPUD::_PUD& b : s2) combine(a, b, count);
    }
    CheckWorkingSetOf(operation, pieces, "combined pieces", bytes);
  }
  Accumulator accumulator(operation, pieces);
  const auto add = [&accumulator](double lower, double upper, double prob) {
    accumulator.Add(lower, upper, prob);
  };
  for (const RealPUD::_PUD& a : s1) {
    for (const RealPUD::_PUD& b : s2) combine(a, b, add);
  }
  return Reduced(accumulator, precision);
}

// The sum and the product of two distributions that are not singular, at a checked
// precision: interval arithmetic on each pair of segments.
RealPUD CombineSum(const RealPUD& x, const RealPUD& y, std::string_view operation,
                   const Precision& precision);
RealPUD CombineProduct(const RealPUD& x, const RealPUD& y, std::string_view operation,
                       const Precision& precision);

}  // namespace Numeric_PUD::internal
