// The "tpud" template: a distribution described as probability-weighted intervals
// whose ends are linear combinations of input distributions.
//
//   <tpud>
//     <piece prob="0.5" low="-1" high="1">
//       <term index="0" low_coef="1" high_coef="1"/>
//     </piece>
//   </tpud>
//
// Each template piece is evaluated on its own with prob_bound_interval; the pieces
// of all of them are then accumulated and reduced to at most 15 once more. The names
// of the template pieces and terms are not read.
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "detail/diagnostics.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/convert.hpp"

namespace Numeric_PUD {
namespace {

using Dubrix::Xml::XmlDocument;
using Dubrix::Xml::XmlException;
using Dubrix::Xml::XmlNode;
using Dubrix::Xml::XmlNodeList;

// `count` must not be negative, and `available` documents must cover it.
void CheckCount(std::string_view operation, std::int32_t count, std::size_t available) {
  Dubrix::detail::CheckNonNegative(operation, "count", count);
  if (available < static_cast<std::size_t>(count)) {
    Dubrix::detail::ThrowInvalidArgument(operation, "count " + std::to_string(count) +
                                                        " asks for more input documents than the " +
                                                        std::to_string(available) + " given");
  }
}

// Evaluates one template piece over the inputs.
RealPUD EvaluatePiece(const XmlNode& piece, const std::vector<RealPUD>& inputs) {
  const double prob = Dubrix::Xml::Convert::AttributeToDouble(piece, "prob");
  const double low = Dubrix::Xml::Convert::AttributeToDouble(piece, "low");
  const double high = Dubrix::Xml::Convert::AttributeToDouble(piece, "high");

  const XmlNodeList terms = piece.ChildNodes();
  const std::size_t n = terms.Count();
  std::vector<const RealPUD*> refs(n);
  std::vector<double> low_coef(n + 1);
  std::vector<double> high_coef(n + 1);
  low_coef[n] = low;
  high_coef[n] = high;
  for (std::size_t j = 0; j < n; ++j) {
    const XmlNode term = terms.Item(static_cast<std::ptrdiff_t>(j));
    const std::int16_t index = Dubrix::Xml::Convert::AttributeToInt16(term, "index");
    Dubrix::detail::CheckIndex("RealPUD::fromTemplate", index, inputs.size());
    refs[j] = &inputs[static_cast<std::size_t>(index)];
    low_coef[j] = Dubrix::Xml::Convert::AttributeToDouble(term, "low_coef");
    high_coef[j] = Dubrix::Xml::Convert::AttributeToDouble(term, "high_coef");
  }
  return RealPUD::prob_bound_interval(refs, low_coef, high_coef, prob,
                                      static_cast<std::int32_t>(n));
}

}  // namespace

RealPUD RealPUD::fromTemplate(const Dubrix::Xml::XmlDocument& tp,
                              const std::vector<Dubrix::Xml::XmlDocument>& puds,
                              std::int32_t count) {
  CheckCount("RealPUD::fromTemplate", count, puds.size());

  // An input whose read ends in XmlException stays unknown, and so counts as 0.
  std::vector<RealPUD> inputs(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i].fromXml(puds[i]);

  std::vector<_PUD> concatenation;
  try {
    const XmlNodeList pieces = tp.FirstElementByTagName("tpud").ChildNodes();
    for (std::size_t k = 0; k < pieces.Count(); ++k) {
      RealPUD part = EvaluatePiece(pieces.Item(static_cast<std::ptrdiff_t>(k)), inputs);
      concatenation.insert(concatenation.end(), part.pieces.begin(), part.pieces.end());
    }
  } catch (const XmlException&) {
    // The template could not be read, so there is no distribution to give: the
    // caller gets the unknown distribution.
    Dubrix::detail::WriteDiagnostic(Dubrix::detail::kRealPudReadFailure);
    return RealPUD();
  }
  return puds_num_in_bound(accum_no_overlap(std::move(concatenation)));
}

RealPUD RealPUD::fromTemplateString(const std::string& tp, const std::vector<std::string>& puds,
                                    std::int32_t count) {
  CheckCount("RealPUD::fromTemplateString", count, puds.size());
  XmlDocument tp_doc;
  tp_doc.LoadXml(tp);
  std::vector<XmlDocument> docs(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < docs.size(); ++i) docs[i].LoadXml(puds[i]);
  return fromTemplate(tp_doc, docs, count);
}

}  // namespace Numeric_PUD
