// UncertainPLFunction: a function that is itself uncertain, a mixture of y-uncertain
// functions each with a probability.
//
// Entries are kept in the order they were added, each a probability and a copy of
// the function added; nothing is checked or normalised (a probability may be any
// number, the probabilities need not add up to 1). The mean function is the
// probability-weighted sum of the entries' mean functions.
//
//   PLFunction::UncertainPLFunction mix;
//   mix.AddPLF(f, 0.25);
//   mix.AddPLF(g, 0.75);
//   PLFunction::CertainPLFunction m = mix.MeanPLF();  // 0.25·f.MeanPLF() + 0.75·g.MeanPLF()
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"

namespace PLFunction {

class UncertainPLFunction {
 public:
  // UncertainPLFunction: a mixture without entries.
  UncertainPLFunction() = default;

  // AddPLF appends the entry (prob, a copy of plf); later changes to plf do not
  // reach the mixture.
  void AddPLF(const yUncertainPLFunction& plf, double prob);

  // Size: the number of entries.
  std::int32_t Size() const noexcept;

  // GetProbAt / GetFunctionAt: the probability, or a copy of the function, of the
  // entry at `index` in insertion order. An index outside 0 … Size() − 1 throws
  // std::out_of_range.
  double GetProbAt(std::int32_t index) const;
  yUncertainPLFunction GetFunctionAt(std::int32_t index) const;

  // MeanPLF: Σ pᵢ × MeanPLFᵢ over the entries in insertion order, the first entry's
  // term taken as it is and each later one added with CertainPLFunction's `+` (the
  // union of the x values, each term constant beyond its ends). No entries give a
  // function without points. With two or more entries, an entry whose function has
  // no points throws std::invalid_argument.
  CertainPLFunction MeanPLF() const;

 private:
  std::vector<std::pair<double, yUncertainPLFunction>> entries_;  // (prob, function)
};

}  // namespace PLFunction
