// The refusal of a combination whose working set would pass the memory limit.
#include "distribution/internal/memory_limit.hpp"

#include <charconv>
#include <iterator>
#include <stdexcept>
#include <string>

#include "detail/checks.hpp"
#include "dubrix/distribution/precision.hpp"

namespace Numeric_PUD::internal {

namespace {

// "7.6 GB": the estimate to two significant digits, in decimal units, which is
// what a reader compares against the memory a machine reports.
std::string ApproximateBytes(double bytes) {
  const char* const units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  std::size_t unit = 0;
  while (bytes >= 1000.0 && unit + 1 < std::size(units)) {
    bytes /= 1000.0;
    ++unit;
  }
  // to_chars, unlike printf, never takes the host program's decimal point.
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, bytes, std::chars_format::general, 2).ptr;
  return std::string(text, end) + " " + units[unit];
}

}  // namespace

void CheckWorkingSetOf(std::string_view operation, std::uint64_t count, std::string_view what,
                       std::uint64_t bytes_each) {
  constexpr std::uint64_t kLimit = kCombinationMemoryLimit;
  if (bytes_each == 0 || count <= kLimit / bytes_each) return;
  std::string detail = std::to_string(count) + " ";
  detail.append(what);
  detail += " need about " +
            ApproximateBytes(static_cast<double>(count) * static_cast<double>(bytes_each)) + " (" +
            std::to_string(bytes_each) + " bytes each), beyond the combination memory " +
            "limit of " + std::to_string(kLimit >> 30) + " GiB";
  throw std::length_error(Dubrix::detail::Message(operation, detail));
}

void CheckWorkingSet(std::string_view operation, std::uint64_t pairs,
                     std::uint64_t bytes_per_pair) {
  CheckWorkingSetOf(operation, pairs, "segment pairs", bytes_per_pair);
}

}  // namespace Numeric_PUD::internal
