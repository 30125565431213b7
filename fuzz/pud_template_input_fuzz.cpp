// RealPUD::fromTemplateString with a fixed template over two inputs: the fuzzed text
// and a fixed point. The walk visits as many combinations as the fuzzed input has
// segments, one per 0.01 of probability, so inputs whose probabilities would ask for
// more segments than a budget are skipped rather than reported as slow.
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

constexpr double kSegmentBudget = 1e5;

double Segments(const std::string& text) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml(text);
  Numeric_PUD::RealPUD pud;
  pud.fromXml(doc);
  double total = 0.0;
  for (const Numeric_PUD::RealPUD::_PUD& piece : pud.pieces) {
    total += std::fmax(std::ceil(piece.prob / Numeric_PUD::RealPUD::kSegmentProbability), 0.0);
  }
  return total;
}

const char* const kTemplate =
    "<tpud>"
    "<piece prob=\"0.5\" low=\"-1\" high=\"1\">"
    "<term index=\"0\" low_coef=\"1\" high_coef=\"1\"/></piece>"
    "<piece prob=\"0.3\" low=\"0\" high=\"2\">"
    "<term index=\"0\" low_coef=\"-1\" high_coef=\"2\"/>"
    "<term index=\"1\" low_coef=\"0.5\" high_coef=\"0.5\"/></piece>"
    "<piece prob=\"0.2\" low=\"5\" high=\"6\"/>"
    "</tpud>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const std::vector<std::string> inputs{std::string(reinterpret_cast<const char*>(data), size),
                                          "<pud><piece prob=\"1\" low=\"3\" high=\"3\"/></pud>"};
    if (!(Segments(inputs[0]) <= kSegmentBudget)) return 0;
    const Numeric_PUD::RealPUD result =
        Numeric_PUD::RealPUD::fromTemplateString(kTemplate, inputs, 2);
    if (!WellFormedTemplateResult(result)) std::abort();
    (void)result.toXml().OuterXml();
  } catch (const std::exception&) {
    // Documented errors: malformed text, no "pud", missing attributes, bad numbers,
    // an input without segments.
  }
  return 0;
}
