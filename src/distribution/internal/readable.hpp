// The rules a distribution must meet before a query reads it, shared by the queries
// and by Normalized.
#pragma once

#include <string>
#include <string_view>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// ThrowDomain throws std::domain_error: "Dubrix: <operation>: <detail>".
[[noreturn]] void ThrowDomain(std::string_view operation, const std::string& detail);

// CheckReadable throws std::domain_error naming `operation` for an unknown
// distribution, one without a piece of positive probability, and a piece with an
// unknown interval, a negative or non-finite probability, a bound that is not finite,
// lower > upper or a width beyond the largest double.
void CheckReadable(const RealPUD& x, std::string_view operation);

}  // namespace Numeric_PUD::internal
