// The reduction that keeps all probability: chords along an accumulated CDF.
#pragma once

#include <cstdint>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// ConservingReduction: at most `pieces` (>= 1) pieces for the ascending,
// non-overlapping pieces `accumulated` (points allowed), carrying their total
// probability. The accumulated CDF is piecewise linear; the result's CDF is a chain
// of chords between knots on it, the fewest chords within ε of it found by a greedy
// sweep, ε bisected down to the smallest that the budget allows. A chord that rises
// nowhere is a gap; a chord at one position is a point piece.
RealPUD ConservingReduction(const std::vector<RealPUD::_PUD>& accumulated, std::int32_t pieces);

}  // namespace Numeric_PUD::internal
