// The combinations of prob_bound_interval, reduced with a chosen block size.
#pragma once

#include <cstdint>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// How the kept combinations go to the accumulator: a call with more than `least`
// combinations hands them over in blocks of whole runs of the last input's digit, each
// block of at least `least` combinations (one run when a run alone is more), in at most
// `most` blocks. The result is the same to the last bit whatever the sizes; they only
// decide how much is held unmerged at once.
struct CombinationBlocks {
  std::uint64_t least = std::uint64_t{1} << 21;  // 64 MB of bounds
  std::uint64_t most = 16;
};

// prob_bound_interval after its argument checks, for size ≥ 1: every combination of
// one segment per input, the kept ones accumulated and reduced to at most 15 pieces.
// blocks.least and blocks.most must be at least 1.
RealPUD ReduceCombinations(const std::vector<const RealPUD*>& rp_vec, const std::vector<double>& a,
                           const std::vector<double>& b, double prob, std::int32_t size,
                           CombinationBlocks blocks);

}  // namespace Numeric_PUD::internal
