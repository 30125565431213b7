// The memory limit of one combination. A combination's working set grows with the
// number of pairs it combines, so it is estimated from that count before anything
// is allocated, and a combination that would pass kCombinationMemoryLimit (4 GiB,
// include/dubrix/distribution/precision.hpp) is refused at once with
// std::length_error instead of taking the memory and failing, or swapping, later.
#pragma once

#include <cstdint>
#include <string_view>

namespace Numeric_PUD::internal {

// CheckWorkingSet throws std::length_error unless pairs × bytes_per_pair is at most
// kCombinationMemoryLimit (the product is never formed, so it cannot overflow):
// "Dubrix: Add: 100000000 segment pairs need about 7.6 GB (76 bytes each), beyond
// the combination memory limit of 4 GiB".
void CheckWorkingSet(std::string_view operation, std::uint64_t pairs, std::uint64_t bytes_per_pair);

// CheckWorkingSetOf: CheckWorkingSet for a count of other things, named by `what`
// ("segments", "pieces") in the message.
void CheckWorkingSetOf(std::string_view operation, std::uint64_t count, std::string_view what,
                       std::uint64_t bytes_each);

}  // namespace Numeric_PUD::internal
