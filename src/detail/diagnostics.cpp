#include "detail/diagnostics.hpp"

#include <iostream>
#include <mutex>
#include <utility>

namespace Dubrix {
namespace {

// One lock for the stream and for every line written to it: a line is written whole,
// and a stream that has been replaced is no longer being written to.
constinit std::mutex diagnostic_mutex;
constinit std::ostream* diagnostic_stream = &std::cout;

}  // namespace

std::ostream* SetDiagnosticStream(std::ostream* stream) {
  const std::lock_guard<std::mutex> lock(diagnostic_mutex);
  return std::exchange(diagnostic_stream, stream);
}

namespace detail {

void WriteDiagnostic(std::string_view line) {
  const std::lock_guard<std::mutex> lock(diagnostic_mutex);
  if (diagnostic_stream != nullptr) *diagnostic_stream << line << std::endl;
}

}  // namespace detail
}  // namespace Dubrix
