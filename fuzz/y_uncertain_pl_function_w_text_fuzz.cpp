// yUncertainPLFunctionW from any text, then its XML and its mean function. The XML is
// read back twice: the first re-read may refuse distributions whose probabilities no
// longer add up to 1 once rounded to six digits, but after that the text is stable.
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
  using PLFunctionW::yUncertainPLFunctionW;
  std::string written;
  try {
    yUncertainPLFunctionW f(std::string(reinterpret_cast<const char*>(data), size));
    written = f.toXml().OuterXml();
    (void)f.MeanPLF().toXml().OuterXml();
  } catch (const std::exception&) {
    return 0;  // documented errors: malformed text, no "plf", missing attributes, bad numbers
  }
  // Our own output must read without error.
  const std::string rounded = yUncertainPLFunctionW(written).toXml().OuterXml();
  if (yUncertainPLFunctionW(rounded).toXml().OuterXml() != rounded) std::abort();
  return 0;
}
