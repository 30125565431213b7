// yUncertainPLFunctionW: the facade through which callers use
// PLFunction::yUncertainPLFunction.
//
// It offers construction (empty, or from a "plf" document or its text, where a "v2"
// holding a number reads as the distribution of that number), addPoint with a
// distribution facade, the XML form, the hull at a point, the range at a number and
// over an interval, and the mean function. A facade owns exactly one core function from its
// construction until its release. A distribution handed to addPoint is copied at
// that moment, and MeanPLF returns a new facade owning a new core function. Facades
// are move-only: a copy would be a second owner. A released facade (after Dispose()
// or after being moved from) owns nothing; every operation on it except Dispose() and
// the destructor throws std::logic_error
// "Dubrix: yUncertainPLFunctionW::<operation>: the facade was released".
//
//   PLFunctionW::yUncertainPLFunctionW f;
//   f.addPoint(0.0, Numeric_PUDW::RealPUDW(1.0));
//   f.addPoint(10.0, Numeric_PUDW::RealPUDW(3.0));
//   PLFunctionW::CertainPLFunctionW m = f.MeanPLF();  // (0, 1), (10, 3)
#pragma once

#include <memory>
#include <string>

#include "dubrix/facade/certain_pl_function_w.hpp"
#include "dubrix/facade/real_interval_w.hpp"
#include "dubrix/facade/real_pud_w.hpp"
#include "dubrix/plfunction/tuple.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace PLFunctionW {

class UncertainPLFunctionW;

class yUncertainPLFunctionW {
 public:
  // yUncertainPLFunctionW(): a function without points.
  yUncertainPLFunctionW();
  // Document constructor: a function without points, then fromXml(xd) with its
  // lines ("Required <v1> tag is missing", "PUD to be added in PLF is invalid.",
  // ...). A document without a "plf" element, a "pud" piece without its attributes,
  // with a negative probability or with low > high, or number text that does not
  // convert ends the constructor; no facade results.
  explicit yUncertainPLFunctionW(const Dubrix::Xml::XmlDocument& xd);
  // Text constructor: parses `s` first, so malformed text throws
  // Dubrix::Xml::XmlException before anything is allocated; then as the document
  // constructor.
  explicit yUncertainPLFunctionW(const std::string& s);

  yUncertainPLFunctionW(const yUncertainPLFunctionW&) = delete;
  yUncertainPLFunctionW& operator=(const yUncertainPLFunctionW&) = delete;
  // Moves hand the core function over; the moved-from facade is released.
  yUncertainPLFunctionW(yUncertainPLFunctionW&&) noexcept = default;
  // Move assignment releases this facade's own function first.
  yUncertainPLFunctionW& operator=(yUncertainPLFunctionW&&) noexcept = default;
  // The automatic release; does nothing after Dispose().
  ~yUncertainPLFunctionW() = default;

  // Dispose: the explicit release; destroys the core function now. Idempotent.
  void Dispose() noexcept;

  // toXml: the y-uncertain "plf" document, pairs in ascending x.
  Dubrix::Xml::XmlDocument toXml() const;
  // addPoint stores a copy of the distribution `pud` owns at x (replacing one at an
  // equal x); an invalid one prints "PUD to be added in PLF is invalid." and changes
  // nothing. Throws std::logic_error if either facade is released, and
  // std::invalid_argument for a NaN x.
  void addPoint(double x, const Numeric_PUDW::RealPUDW& pud);
  // MeanPLF: a new facade owning the certain function of the means (−99 where a
  // distribution is unknown).
  CertainPLFunctionW MeanPLF() const;
  // getMin_Max: the hull (lower, upper) of the distribution at exactly x, gaps
  // bridged; (0, 0) when x is not a key.
  Tuple getMin_Max(double x) const;
  // Apply(xval): a new interval facade owning the range of y at xval, as
  // yUncertainPLFunction::Apply gives it; a function without points or a NaN xval
  // throws std::invalid_argument.
  IntervalW::RealIntervalW Apply(double xval) const;
  // Apply(ii): the range of y over the interval `ii` owns: the union of the ranges at
  // its ends and at every key between them; lower > upper gives the empty [1, 0].
  // Throws std::logic_error if `ii` is released, otherwise as the form above.
  IntervalW::RealIntervalW Apply(const IntervalW::RealIntervalW& ii) const;

 private:
  // The mixture facade copies the function a yUncertainPLFunctionW owns, and hands
  // out its entries in new ones.
  friend class UncertainPLFunctionW;

  // Adopting constructor, for the library's own results.
  explicit yUncertainPLFunctionW(std::unique_ptr<PLFunction::yUncertainPLFunction> ref) noexcept;

  std::unique_ptr<PLFunction::yUncertainPLFunction> m_ref;
};

}  // namespace PLFunctionW
