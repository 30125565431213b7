/*
 * Wraps a core function whose points pair an x with a distribution, and forwards calls to it once
 * RequireCore has found it behind m_ref. The function can be read from a document or text, or
 * built up through addPoint; MeanPLF and Apply then return new facades that own their results.
 * After Dispose these calls are refused.
 */
#include "dubrix/facade/y_uncertain_pl_function_w.hpp"

#include <utility>

#include "detail/checks.hpp"
#include "facade/internal/parse_text.hpp"

namespace PLFunctionW {

namespace {

using PLFunction::yUncertainPLFunction;

}  // namespace

yUncertainPLFunctionW::yUncertainPLFunctionW() : m_ref(std::make_unique<yUncertainPLFunction>()) {}

// The function is filled before the facade takes it, so a failing read frees it and
// leaves no facade behind.
yUncertainPLFunctionW::yUncertainPLFunctionW(const Dubrix::Xml::XmlDocument& xd) {
  auto core = std::make_unique<yUncertainPLFunction>();
  core->fromXml(xd);
  m_ref = std::move(core);
}

// Malformed text throws while it is being parsed, before the delegated constructor allocates a
// function.
yUncertainPLFunctionW::yUncertainPLFunctionW(const std::string& s)
    : yUncertainPLFunctionW(Dubrix::facade::internal::ParseText(s)) {}

yUncertainPLFunctionW::yUncertainPLFunctionW(std::unique_ptr<yUncertainPLFunction> ref) noexcept
    : m_ref(std::move(ref)) {}

void yUncertainPLFunctionW::Dispose() noexcept { m_ref.reset(); }

Dubrix::Xml::XmlDocument yUncertainPLFunctionW::toXml() const {
  return Dubrix::detail::RequireCore(m_ref, "yUncertainPLFunctionW::toXml").toXml();
}

void yUncertainPLFunctionW::addPoint(double x, const Numeric_PUDW::RealPUDW& pud) {
  constexpr const char* kOperation = "yUncertainPLFunctionW::addPoint";
  // Both cores are required before the point is added, so a disposed pud leaves the function
  // unchanged.
  yUncertainPLFunction& core = Dubrix::detail::RequireCore(m_ref, kOperation);
  // The core takes its own copy; the caller's facade keeps its distribution.
  core.addPoint(x, Dubrix::detail::RequireCore(pud.m_ref, kOperation));
}

CertainPLFunctionW yUncertainPLFunctionW::MeanPLF() const {
  const yUncertainPLFunction& core =
      Dubrix::detail::RequireCore(m_ref, "yUncertainPLFunctionW::MeanPLF");
  return CertainPLFunctionW(std::make_unique<PLFunction::CertainPLFunction>(core.MeanPLF()));
}

Tuple yUncertainPLFunctionW::getMin_Max(double x) const {
  const yUncertainPLFunction& core =
      Dubrix::detail::RequireCore(m_ref, "yUncertainPLFunctionW::getMin_Max");
  // The core method takes the function to evaluate as an argument, so the same core appears twice,
  // as the object and as that argument; Apply does likewise.
  return core.getMin_Max(core, x);
}

IntervalW::RealIntervalW yUncertainPLFunctionW::Apply(double xval) const {
  const yUncertainPLFunction& core =
      Dubrix::detail::RequireCore(m_ref, "yUncertainPLFunctionW::Apply");
  return IntervalW::RealIntervalW(std::make_unique<Interval::RealInterval>(core.Apply(core, xval)));
}

IntervalW::RealIntervalW yUncertainPLFunctionW::Apply(const IntervalW::RealIntervalW& ii) const {
  const yUncertainPLFunction& core =
      Dubrix::detail::RequireCore(m_ref, "yUncertainPLFunctionW::Apply");
  // A disposed ii is refused under RealIntervalW::getRef and not under Apply, and only after this
  // facade's own core has been found.
  const Interval::RealInterval& range = ii.getRef();
  return IntervalW::RealIntervalW(
      std::make_unique<Interval::RealInterval>(core.Apply(core, range)));
}

}  // namespace PLFunctionW
