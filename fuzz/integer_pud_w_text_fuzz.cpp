// IntegerPUDW from any text, then Normalize and its XML.
#include <dubrix/dubrix.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    Numeric_PUDW::IntegerPUDW pud(std::string(reinterpret_cast<const char*>(data), size));
    pud.Normalize();
    (void)pud.toXml().OuterXml();
  } catch (const std::exception&) {
    // Documented errors: malformed text, missing nodes, bad numbers, bad pieces.
  }
  return 0;
}
