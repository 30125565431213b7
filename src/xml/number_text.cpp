#include "dubrix/xml/number_text.hpp"

#include <array>
#include <charconv>

namespace Dubrix::Xml {

std::string FormatDouble(double value) {
  // std::to_chars in general format with precision 6 is specified to give what
  // printf("%.6g") gives in the C locale, whatever the program's locale is.
  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                              std::chars_format::general, 6);
  return std::string(buffer.data(), result.ptr);
}

std::string FormatInteger(std::int64_t value) {
  std::array<char, 24> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace Dubrix::Xml
