// The checked-limit errors: one place that words the exceptions thrown when a caller
// passes a value outside an operation's stated limits. Every message starts with
// "Dubrix: ", names the operation and shows the offending value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Dubrix::detail {

// "Dubrix: <operation>: <detail>"
std::string Message(std::string_view operation, std::string_view detail);

[[noreturn]] void ThrowInvalidArgument(std::string_view operation, std::string_view detail);
[[noreturn]] void ThrowOutOfRange(std::string_view operation, std::string_view detail);
[[noreturn]] void ThrowOverflow(std::string_view operation, std::string_view detail);

// CheckIndex throws std::out_of_range unless 0 <= index < count:
// "Dubrix: <operation>: index 7 is outside 0 … 4" (or "... has no elements").
void CheckIndex(std::string_view operation, std::int64_t index, std::size_t count);

// CheckNonNegative throws std::invalid_argument unless value >= 0:
// "Dubrix: <operation>: <name> -3 is negative".
void CheckNonNegative(std::string_view operation, std::string_view name, std::int64_t value);

// RequireCore returns the core object a facade owns, or throws std::logic_error
// when the facade has been released: "Dubrix: <operation>: the facade was released".
template <class T>
T& RequireCore(const std::unique_ptr<T>& ref, std::string_view operation) {
  if (!ref) throw std::logic_error(Message(operation, "the facade was released"));
  return *ref;
}

}  // namespace Dubrix::detail
