/*
 * Wraps a CertainPLFunction that each facade object owns through m_ref. Construction from text
 * parses it into a document and then reads the function from that. Later calls fetch the function
 * through RequireCore, passing the name of the operation, and forward to it. Addition and scaling
 * leave their operands alone and wrap a newly made function in a new facade.
 */
#include "dubrix/facade/certain_pl_function_w.hpp"

#include <utility>

#include "detail/checks.hpp"
#include "facade/internal/parse_text.hpp"

namespace PLFunctionW {

namespace {

using PLFunction::CertainPLFunction;

}  // namespace

CertainPLFunctionW::CertainPLFunctionW() : m_ref(std::make_unique<CertainPLFunction>()) {}

// The function is filled before the facade takes it, so a failing read frees it and
// leaves no facade behind.
CertainPLFunctionW::CertainPLFunctionW(const Dubrix::Xml::XmlDocument& xd) {
  auto core = std::make_unique<CertainPLFunction>();
  core->fromXml(xd);
  m_ref = std::move(core);
}

// Parsing runs before the delegated constructor, so text that fails to parse never gets as far as
// creating a function.
CertainPLFunctionW::CertainPLFunctionW(const std::string& s)
    : CertainPLFunctionW(Dubrix::facade::internal::ParseText(s)) {}

// Takes over ownership without checking ref; a null pointer leaves the same empty m_ref as Dispose
// does.
CertainPLFunctionW::CertainPLFunctionW(std::unique_ptr<CertainPLFunction> ref) noexcept
    : m_ref(std::move(ref)) {}

// Resetting an empty pointer does nothing, so a repeated call is harmless.
void CertainPLFunctionW::Dispose() noexcept { m_ref.reset(); }

Dubrix::Xml::XmlDocument CertainPLFunctionW::toXml() const {
  return Dubrix::detail::RequireCore(m_ref, "CertainPLFunctionW::toXml").toXml();
}

void CertainPLFunctionW::addPoint(double x, double y) {
  Dubrix::detail::RequireCore(m_ref, "CertainPLFunctionW::addPoint").addPoint(x, y);
}

double CertainPLFunctionW::getYatX(double x) const {
  return Dubrix::detail::RequireCore(m_ref, "CertainPLFunctionW::getYatX").getYatX(x);
}

CertainPLFunctionW CertainPLFunctionW::op_Addition(const CertainPLFunctionW& arg1,
                                                   const CertainPLFunctionW& arg2) {
  constexpr const char* kOperation = "CertainPLFunctionW::op_Addition";
  // Both operands are fetched under the one operation name, arg1 first, before the sum is
  // computed.
  const CertainPLFunction& a = Dubrix::detail::RequireCore(arg1.m_ref, kOperation);
  const CertainPLFunction& b = Dubrix::detail::RequireCore(arg2.m_ref, kOperation);
  return CertainPLFunctionW(std::make_unique<CertainPLFunction>(a + b));
}

CertainPLFunctionW CertainPLFunctionW::op_Multiply(const CertainPLFunctionW& arg1, double arg2) {
  const CertainPLFunction& a =
      Dubrix::detail::RequireCore(arg1.m_ref, "CertainPLFunctionW::op_Multiply");
  return CertainPLFunctionW(std::make_unique<CertainPLFunction>(a * arg2));
}

// Delegates, so RequireCore is given the name op_Addition for this form too.
CertainPLFunctionW operator+(const CertainPLFunctionW& arg1, const CertainPLFunctionW& arg2) {
  return CertainPLFunctionW::op_Addition(arg1, arg2);
}

CertainPLFunctionW operator*(const CertainPLFunctionW& arg1, double arg2) {
  return CertainPLFunctionW::op_Multiply(arg1, arg2);
}

}  // namespace PLFunctionW
