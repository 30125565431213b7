// IntegerPUDW: the facade through which callers use Numeric_PUD::IntegerPUD.
//
// The smallest facade: an integer distribution is read from a "pud" document (or its
// text), normalised, asked its moments, and written back. The validity test and the
// other constructors of the core are not offered here. The facade owns exactly one core
// distribution from its construction until its release and is move-only, since a copy
// would be a second owner. A released facade (after Dispose() or after being moved
// from) owns nothing; every operation on it except Dispose() and the destructor throws
// std::logic_error "Dubrix: IntegerPUDW::<operation>: the facade was released".
//
//   Numeric_PUDW::IntegerPUDW d(
//       "<pud><piece prob=\"0.4\" low=\"0\" high=\"3\"/>"
//       "<piece prob=\"0.6\" low=\"2\" high=\"5\"/></pud>");
//   d.Normalize();
//   std::string text = d.toXml().OuterXml();  // [0, 1] 0.2, [2, 3] 0.5, [4, 5] 0.3
#pragma once

#include <memory>
#include <string>

#include "dubrix/distribution/integer_pud.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace Numeric_PUDW {

class IntegerPUDW {
 public:
  // Text constructor: parses `s` first, so malformed text throws
  // Dubrix::Xml::XmlException before anything is allocated; then reads the document
  // as the document constructor does.
  explicit IntegerPUDW(const std::string& s);
  // Document constructor: the unknown distribution, then IntegerPUD::fromXml(xd). An
  // XmlException during the read prints the core reader's line and leaves the unknown
  // distribution; any other error of the read (no "pud" element, a missing attribute,
  // number text that does not convert, a piece with a negative probability or with
  // low > high) ends the constructor and no facade results.
  explicit IntegerPUDW(const Dubrix::Xml::XmlDocument& xd);

  IntegerPUDW(const IntegerPUDW&) = delete;
  IntegerPUDW& operator=(const IntegerPUDW&) = delete;
  // Moves hand the core distribution over; the moved-from facade is released.
  IntegerPUDW(IntegerPUDW&&) noexcept = default;
  // Move assignment releases this facade's own distribution first.
  IntegerPUDW& operator=(IntegerPUDW&&) noexcept = default;
  // The automatic release; does nothing after Dispose().
  ~IntegerPUDW() = default;

  // Dispose: the explicit release; destroys the core distribution now. Idempotent.
  void Dispose() noexcept;

  // toXml: the "pud" document of the owned distribution (integer bounds, prob with
  // six significant digits).
  Dubrix::Xml::XmlDocument toXml() const;
  // Normalize: IntegerPUD::Normalize on the owned distribution, in place; a piece
  // with upper < lower throws std::invalid_argument and changes nothing.
  void Normalize();
  // Mean: 0.5 × Σ prob·(lower + upper) in piece order; −99.0 for an unknown
  // distribution.
  double Mean() const;
  // Std_Dev: the standard deviation, each piece spreading its prob evenly over the
  // integers lower … upper; −99.0 for an unknown distribution.
  double Std_Dev() const;

 private:
  std::unique_ptr<Numeric_PUD::IntegerPUD> m_ref;
};

}  // namespace Numeric_PUDW
