// RealPUDW from any text, then its XML, read back and written again. The written
// numbers already carry six significant digits, so the second text must equal the
// first: a difference means the writer and the reader disagree.
#include <dubrix/dubrix.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string written;
  try {
    Numeric_PUDW::RealPUDW pud(std::string(reinterpret_cast<const char*>(data), size));
    written = pud.toXml().OuterXml();
  } catch (const std::exception&) {
    return 0;  // documented errors: malformed text, missing nodes, bad numbers
  }
  Numeric_PUDW::RealPUDW again(written);  // our own output must read without error
  if (again.toXml().OuterXml() != written) std::abort();
  return 0;
}
