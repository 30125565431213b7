// CertainPLFunctionW from any text, then its XML, read back and written again (the
// second text must equal the first), and the sum of the function with itself.
#include <dubrix/dubrix.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::cout.rdbuf(nullptr);  // the readers' diagnostic lines are expected, not findings
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using PLFunctionW::CertainPLFunctionW;
  std::string written;
  try {
    CertainPLFunctionW f(std::string(reinterpret_cast<const char*>(data), size));
    written = f.toXml().OuterXml();
    (void)CertainPLFunctionW::op_Addition(f, f).toXml().OuterXml();
  } catch (const std::exception&) {
    // Documented errors: malformed text, no "plf", bad numbers, x not ascending.
  }
  if (written.empty()) return 0;
  CertainPLFunctionW again(written);  // our own output must read without error
  if (again.toXml().OuterXml() != written) std::abort();
  return 0;
}
