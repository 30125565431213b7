// Probabilities that add up, in piece order, to exactly 1.0: what every distribution
// the library builds for a caller promises (the families, the fits of a CDF table,
// Normalized), so that the result is valid (isValidPUD) and can be stored where
// validity is required.
#pragma once

#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// Ascending pieces (at least one) with their probabilities, the last probability
// replaced by the remainder that makes the sum in piece order exactly 1.0 (the last
// piece merged into the one before it should the others already reach 1).
RealPUD PiecesSummingToOne(std::vector<RealPUD::_PUD> pieces);

}  // namespace Numeric_PUD::internal
