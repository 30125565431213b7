// CertainPLFunctionW: the facade through which callers use PLFunction::CertainPLFunction.
//
// It offers construction (empty, or from a "plf" document or its text), addPoint,
// evaluation, the sum, the scaling and the XML form; access by index stays inside the
// library. A facade owns exactly one core function from its construction until its
// release. The sum and the scaling leave their operands unchanged and return a new
// facade owning a new core function, so a result outlives the release of its
// operands. Facades are move-only: a copy would be a second owner. A released facade
// (after Dispose() or after being moved from) owns nothing; every operation on it
// except Dispose() and the destructor throws std::logic_error
// "Dubrix: CertainPLFunctionW::<operation>: the facade was released".
//
//   PLFunctionW::CertainPLFunctionW f("<plf><v1>0</v1><v2>1</v2><v1>1</v1><v2>2</v2></plf>");
//   PLFunctionW::CertainPLFunctionW g = PLFunctionW::CertainPLFunctionW::op_Multiply(f, 3.0);
//   std::string text = g.toXml().OuterXml();  // (0, 3), (1, 6)
#pragma once

#include <memory>
#include <string>

#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace PLFunctionW {

class yUncertainPLFunctionW;
class UncertainPLFunctionW;

class CertainPLFunctionW {
 public:
  // CertainPLFunctionW(): a function without points.
  CertainPLFunctionW();
  // Document constructor: a function without points, then fromXml(xd) with its
  // lines ("Required <v1> tag is missing", ...). A document without a "plf" element
  // or number text that does not convert ends the constructor; no facade results.
  explicit CertainPLFunctionW(const Dubrix::Xml::XmlDocument& xd);
  // Text constructor: parses `s` first, so malformed text throws
  // Dubrix::Xml::XmlException before anything is allocated; then as the document
  // constructor.
  explicit CertainPLFunctionW(const std::string& s);

  CertainPLFunctionW(const CertainPLFunctionW&) = delete;
  CertainPLFunctionW& operator=(const CertainPLFunctionW&) = delete;
  // Moves hand the core function over; the moved-from facade is released.
  CertainPLFunctionW(CertainPLFunctionW&&) noexcept = default;
  // Move assignment releases this facade's own function first.
  CertainPLFunctionW& operator=(CertainPLFunctionW&&) noexcept = default;
  // The automatic release; does nothing after Dispose().
  ~CertainPLFunctionW() = default;

  // Dispose: the explicit release; destroys the core function now. Idempotent.
  void Dispose() noexcept;

  // toXml: the "plf" document; numbers carry six significant digits.
  Dubrix::Xml::XmlDocument toXml() const;
  // addPoint appends (x, y) after the stored points.
  void addPoint(double x, double y);
  // getYatX: the value at x, as CertainPLFunction::getYatX gives it: constant beyond
  // the first and the last point, linear in between; a function without points throws
  // std::invalid_argument.
  double getYatX(double x) const;

  // --- Class-level operations ------------------------------------------------------
  // Each returns a new facade owning the core result and throws std::logic_error if an
  // operand is released.
  //
  // op_Addition: the sum, both operands constant beyond their ends; an operand
  // without points or without strictly ascending x throws std::invalid_argument.
  static CertainPLFunctionW op_Addition(const CertainPLFunctionW& arg1,
                                        const CertainPLFunctionW& arg2);
  // op_Multiply: every y multiplied by arg2.
  static CertainPLFunctionW op_Multiply(const CertainPLFunctionW& arg1, double arg2);

 private:
  // The function facades hand out their mean functions in new CertainPLFunctionW.
  friend class yUncertainPLFunctionW;
  friend class UncertainPLFunctionW;

  // Adopting constructor, for the library's own results.
  explicit CertainPLFunctionW(std::unique_ptr<PLFunction::CertainPLFunction> ref) noexcept;

  std::unique_ptr<PLFunction::CertainPLFunction> m_ref;
};

// The C++ operators, forwarding to the op_ operations above; the number is on the
// right only.
CertainPLFunctionW operator+(const CertainPLFunctionW& arg1, const CertainPLFunctionW& arg2);
CertainPLFunctionW operator*(const CertainPLFunctionW& arg1, double arg2);

}  // namespace PLFunctionW
