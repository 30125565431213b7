// RealInterval::fromXml on any document the parser accepts, then its XML again.
#include <dubrix/dubrix.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    Dubrix::Xml::XmlDocument doc;
    doc.LoadXml(std::string_view(reinterpret_cast<const char*>(data), size));
    Interval::RealInterval interval(1.0, 2.0, false);
    interval.fromXml(doc);
    (void)interval.toXml().OuterXml();
  } catch (const std::exception&) {
    // Documented errors: malformed text, missing nodes, bad numbers.
  }
  return 0;
}
