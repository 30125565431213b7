// RealPUD::fromTemplateString with any template text and one fixed input of 100
// segments. A template piece with n terms walks 100^n combinations by design, so
// templates whose walk exceeds a budget are skipped rather than reported as slow.
#include <dubrix/dubrix.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "template_result_check.hpp"

namespace {

constexpr double kCombinationBudget = 2e5;

double Combinations(const std::string& tp) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml(tp);
  const Dubrix::Xml::XmlNodeList pieces = doc.FirstElementByTagName("tpud").ChildNodes();
  double total = 0.0;
  for (std::size_t k = 0; k < pieces.Count(); ++k) {
    double walk = 1.0;
    const std::size_t terms = pieces.Item(static_cast<std::ptrdiff_t>(k)).ChildNodes().Count();
    for (std::size_t j = 0; j < terms && walk <= kCombinationBudget; ++j) walk *= 100.0;
    total += walk;
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> inputs{
      "<pud><piece prob=\"0.5\" low=\"0\" high=\"1\"/><piece prob=\"0.5\" low=\"2\" high=\"4\"/>"
      "</pud>"};
  try {
    const std::string tp(reinterpret_cast<const char*>(data), size);
    if (Combinations(tp) > kCombinationBudget) return 0;
    const Numeric_PUD::RealPUD result = Numeric_PUD::RealPUD::fromTemplateString(tp, inputs, 1);
    if (!WellFormedTemplateResult(result)) std::abort();
    (void)result.toXml().OuterXml();
  } catch (const std::exception&) {
    // Documented errors: malformed text, no "tpud", missing attributes, bad numbers,
    // an index outside the inputs.
  }
  return 0;
}
