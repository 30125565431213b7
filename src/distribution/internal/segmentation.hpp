// Segmentation on behalf of an operation: the checks and the cut into sub-pieces of
// bounded probability that segment_by_prob and the combining pipeline share, with
// errors that name the operation the caller called and the operand at fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// Who segments: the operation named in errors, and the operand ("first operand",
// "second operand"), empty when the distribution is the caller's only argument.
struct SegmentCaller {
  std::string_view operation;
  std::string_view operand;
};

// "first operand piece 3", or "piece 3" without an operand.
std::string PieceName(const SegmentCaller& caller, std::size_t index);

// CheckOperandPieces throws std::invalid_argument for a piece with a NaN or infinite
// probability, and for a piece of positive probability with a NaN or infinite bound
// or with lower > upper, naming the piece and its bounds or probability.
void CheckOperandPieces(const RealPUD& rp, const SegmentCaller& caller);

// SegmentCount: how many segments Segment(rp, prob, caller) gives, found without
// building them, so that a caller can refuse a count before it is allocated; the
// same errors as Segment.
std::size_t SegmentCount(const RealPUD& rp, double prob, const SegmentCaller& caller);

// Segment: segment_by_prob(rp, prob) for a prob already checked to be positive and
// finite, except that only a single piece of zero width is left whole: a single
// narrow piece (isSingularPUD without being a point) is cut like any other. A piece needing more
// sub-pieces than a 32-bit count holds throws std::invalid_argument naming the caller's operation
// and piece.
std::vector<RealPUD::_PUD> Segment(const RealPUD& rp, double prob, const SegmentCaller& caller);

}  // namespace Numeric_PUD::internal
