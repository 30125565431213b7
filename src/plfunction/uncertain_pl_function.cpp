/*
 * Keeps a mixture of y-uncertain functions as (probability, function) pairs in the order added,
 * and reduces it to one certain function. AddPLF fills the list that the indexed getters and
 * MeanPLF read. The weights are used as given, without normalising, so MeanPLF gives a true mean
 * only when they sum to one.
 */
#include "dubrix/plfunction/uncertain_pl_function.hpp"

#include <cstddef>
#include <limits>
#include <string>

#include "detail/checks.hpp"

namespace PLFunction {

void UncertainPLFunction::AddPLF(const yUncertainPLFunction& plf, double prob) {
  // Size() answers in 32 bits, so the mixture stops growing before it would overflow.
  if (entries_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    Dubrix::detail::ThrowOverflow(
        "UncertainPLFunction::AddPLF",
        "the mixture already holds " + std::to_string(entries_.size()) + " entries");
  }
  entries_.emplace_back(prob, plf);
}

std::int32_t UncertainPLFunction::Size() const noexcept {
  return static_cast<std::int32_t>(entries_.size());
}

double UncertainPLFunction::GetProbAt(std::int32_t index) const {
  // The check comes before the cast, which would turn a negative index into a huge position.
  Dubrix::detail::CheckIndex("UncertainPLFunction::GetProbAt", index, entries_.size());
  return entries_[static_cast<std::size_t>(index)].first;
}

yUncertainPLFunction UncertainPLFunction::GetFunctionAt(std::int32_t index) const {
  Dubrix::detail::CheckIndex("UncertainPLFunction::GetFunctionAt", index, entries_.size());
  return entries_[static_cast<std::size_t>(index)].second;
}

CertainPLFunction UncertainPLFunction::MeanPLF() const {
  CertainPLFunction result;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const auto& [prob, function] = entries_[i];
    CertainPLFunction weighted = function.MeanPLF() * prob;
    // The first term replaces the result instead of being added, since a fresh result has no
    // points and the sum needs some.
    if (i == 0) {
      result = std::move(weighted);
      continue;
    }
    // The sum needs a point in each operand; name the entry rather than the operand.
    if (result.Count() == 0 || weighted.Count() == 0) {
      // Entries after the first are checked before they are added, so an empty running result can
      // only come from entry 0.
      const std::size_t empty = weighted.Count() == 0 ? i : 0;
      Dubrix::detail::ThrowInvalidArgument(
          "UncertainPLFunction::MeanPLF",
          "the function of entry " + std::to_string(empty) + " has no points");
    }
    result = result + weighted;
  }
  return result;
}

}  // namespace PLFunction
