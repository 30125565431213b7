// UncertainPLFunctionW: the facade through which callers use
// PLFunction::UncertainPLFunction, a probability-weighted mixture of y-uncertain
// functions.
//
// A mixture has no XML form. A function handed to AddPLF is copied at that moment:
// the facade passed in may be changed or released afterwards without touching the
// entry. GetFunctionAt and MeanPLF return new facades owning copies. Facades are
// move-only: a copy would be a second owner. A released facade (after Dispose() or
// after being moved from) owns nothing; every operation on it except Dispose() and the
// destructor throws std::logic_error
// "Dubrix: UncertainPLFunctionW::<operation>: the facade was released".
//
//   PLFunctionW::UncertainPLFunctionW mix;
//   mix.AddPLF(f, 0.25);
//   mix.AddPLF(g, 0.75);
//   PLFunctionW::CertainPLFunctionW m = mix.MeanPLF();  // 0.25·f's + 0.75·g's mean function
#pragma once

#include <cstdint>
#include <memory>

#include "dubrix/facade/certain_pl_function_w.hpp"
#include "dubrix/facade/y_uncertain_pl_function_w.hpp"
#include "dubrix/plfunction/uncertain_pl_function.hpp"

namespace PLFunctionW {

class UncertainPLFunctionW {
 public:
  // UncertainPLFunctionW(): a mixture without entries.
  UncertainPLFunctionW();

  UncertainPLFunctionW(const UncertainPLFunctionW&) = delete;
  UncertainPLFunctionW& operator=(const UncertainPLFunctionW&) = delete;
  // Moves hand the core mixture over; the moved-from facade is released.
  UncertainPLFunctionW(UncertainPLFunctionW&&) noexcept = default;
  // Move assignment releases this facade's own mixture first.
  UncertainPLFunctionW& operator=(UncertainPLFunctionW&&) noexcept = default;
  // The automatic release; does nothing after Dispose().
  ~UncertainPLFunctionW() = default;

  // Dispose: the explicit release; destroys the core mixture now. Idempotent.
  void Dispose() noexcept;

  // MeanPLF: a new facade owning Σ pᵢ × MeanPLFᵢ; with two or more entries, an entry
  // whose function has no points throws std::invalid_argument.
  CertainPLFunctionW MeanPLF() const;
  // AddPLF appends (prob, a copy of the function `plf` owns). Throws std::logic_error
  // if either facade is released.
  void AddPLF(const yUncertainPLFunctionW& plf, double prob);
  // Size: the number of entries.
  std::int32_t Size() const;
  // GetProbAt: the probability of entry `index`; GetFunctionAt: a new facade owning a
  // copy of its function. An index outside 0 … Size() − 1 throws std::out_of_range.
  double GetProbAt(std::int32_t index) const;
  yUncertainPLFunctionW GetFunctionAt(std::int32_t index) const;

 private:
  std::unique_ptr<PLFunction::UncertainPLFunction> m_ref;
};

}  // namespace PLFunctionW
