/*
 * Turns a failed argument check into a worded exception: a check returns silently on a good value,
 * otherwise builds the detail text and hands it to a thrower, which gets the full text from
 * Message.
 */
#include "detail/checks.hpp"

#include <string>

namespace Dubrix::detail {

std::string Message(std::string_view operation, std::string_view detail) {
  std::string text = "Dubrix: ";
  text.append(operation);
  text.append(": ");
  text.append(detail);
  return text;
}

void ThrowInvalidArgument(std::string_view operation, std::string_view detail) {
  throw std::invalid_argument(Message(operation, detail));
}

void ThrowOutOfRange(std::string_view operation, std::string_view detail) {
  throw std::out_of_range(Message(operation, detail));
}

void ThrowOverflow(std::string_view operation, std::string_view detail) {
  throw std::overflow_error(Message(operation, detail));
}

void CheckIndex(std::string_view operation, std::int64_t index, std::size_t count) {
  // The sign is tested before the cast, which would turn -1 into 2^64 − 1; an index equal to count
  // fails.
  if (index >= 0 && static_cast<std::uint64_t>(index) < count) return;
  std::string detail = "index " + std::to_string(index);
  // Zero is worded apart because count is unsigned, so count - 1 would wrap to the largest size_t;
  // a count of 5 gives "0 … 4".
  if (count == 0) {
    detail += " is out of range: there are no elements";
  } else {
    detail += " is outside 0 … " + std::to_string(count - 1);
  }
  ThrowOutOfRange(operation, detail);
}

void CheckNonNegative(std::string_view operation, std::string_view name, std::int64_t value) {
  if (value >= 0) return;
  // Copied into an owned string, since a view cannot be appended to.
  std::string detail(name);
  detail += " " + std::to_string(value) + " is negative";
  ThrowInvalidArgument(operation, detail);
}

}  // namespace Dubrix::detail
