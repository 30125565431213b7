/*
 * Wraps a core function made of member functions with probabilities, and forwards calls to it once
 * RequireCore has found it behind m_ref. MeanPLF and GetFunctionAt return new facades that own
 * their results, so these outlive this facade and its Dispose.
 */
#include "dubrix/facade/uncertain_pl_function_w.hpp"

#include <utility>

#include "detail/checks.hpp"

namespace PLFunctionW {

using PLFunction::UncertainPLFunction;

UncertainPLFunctionW::UncertainPLFunctionW() : m_ref(std::make_unique<UncertainPLFunction>()) {}

void UncertainPLFunctionW::Dispose() noexcept { m_ref.reset(); }

CertainPLFunctionW UncertainPLFunctionW::MeanPLF() const {
  const UncertainPLFunction& core =
      Dubrix::detail::RequireCore(m_ref, "UncertainPLFunctionW::MeanPLF");
  return CertainPLFunctionW(std::make_unique<PLFunction::CertainPLFunction>(core.MeanPLF()));
}

void UncertainPLFunctionW::AddPLF(const yUncertainPLFunctionW& plf, double prob) {
  constexpr const char* kOperation = "UncertainPLFunctionW::AddPLF";
  // This facade's core is required before plf's, both under the same name, so a missing core is
  // refused before anything is added.
  UncertainPLFunction& core = Dubrix::detail::RequireCore(m_ref, kOperation);
  // The core stores its own copy; the caller's facade keeps its function.
  core.AddPLF(Dubrix::detail::RequireCore(plf.m_ref, kOperation), prob);
}

std::int32_t UncertainPLFunctionW::Size() const {
  return Dubrix::detail::RequireCore(m_ref, "UncertainPLFunctionW::Size").Size();
}

double UncertainPLFunctionW::GetProbAt(std::int32_t index) const {
  // The index is passed on as given; no range check happens at this level.
  return Dubrix::detail::RequireCore(m_ref, "UncertainPLFunctionW::GetProbAt").GetProbAt(index);
}

yUncertainPLFunctionW UncertainPLFunctionW::GetFunctionAt(std::int32_t index) const {
  const UncertainPLFunction& core =
      Dubrix::detail::RequireCore(m_ref, "UncertainPLFunctionW::GetFunctionAt");
  return yUncertainPLFunctionW(
      std::make_unique<PLFunction::yUncertainPLFunction>(core.GetFunctionAt(index)));
}

}  // namespace PLFunctionW
