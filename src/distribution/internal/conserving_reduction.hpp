// The reduction that keeps all probability: chords along an accumulated CDF.
#pragma once

#include <cstdint>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// ConservingReduction: at most `pieces` (>= 1) pieces for the ascending,
// non-overlapping pieces `accumulated` (points allowed), carrying their total
// probability. The accumulated CDF is piecewise linear; the result's CDF is a chain
// of chords between knots at its vertices, each knot's value anywhere within ε of
// the CDF there, except the first and the last, which lie on it (0 and the total) at
// the lowest and the highest position, so that the support is exact and no tail is
// cut. The chord kernel (chord_kernel.hpp) lays the fewest chords it finds within ε,
// and ε is bisected down to the smallest that the budget allows. A chord that rises
// nowhere is a gap; a chord at one position is a point piece. Pieces of the
// accumulation without positive probability (a rounding residue) are gaps.
RealPUD ConservingReduction(const std::vector<RealPUD::_PUD>& accumulated, std::int32_t pieces);

}  // namespace Numeric_PUD::internal
