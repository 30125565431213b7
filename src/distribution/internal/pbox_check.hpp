// CheckPBox: the check every p-box operation makes of an operand, for callers that
// hold a p-box's two bounds before using it (the Python package's PBox).
#pragma once

#include <string>
#include <string_view>

#include "dubrix/distribution/pbox.hpp"

namespace Numeric_PUD::internal {

// Each bound readable (valid pieces, positive probability: std::domain_error
// otherwise) and the left left of the right, Cdf(left, t) ≥ Cdf(right, t) everywhere
// beyond 1e-12: std::invalid_argument naming `operation`, `name` and the first t
// where it is not.
void CheckPBox(const PBox& b, std::string_view operation, const std::string& name);

}  // namespace Numeric_PUD::internal
