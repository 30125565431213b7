// The probability-bounded interval: the distribution of a quantity that, with a given
// probability, lies uniformly between two linear combinations of independent inputs.
//
// Every input is cut into segments of probability at most 0.01; every combination of
// one segment per input gives the ranges of the lower bound L and the upper bound U,
// and, where L lies wholly at or below U, one uniform piece from the middle of L to
// the middle of U. The pieces are accumulated and reduced to at most 15.
//
// The number of combinations is the product of the segment counts (about 10^6 for
// three inputs of total probability 1), so the walk allocates nothing per
// combination: the scaled segments sit in one flat table, and each kept combination
// goes straight into the accumulator (exactly what accum_no_overlap does with a piece
// sequence) instead of into a sequence of pieces that would double the peak memory.
// The accumulator reserves room for the combinations actually kept, counted by a
// first walk, not for every combination there is, and takes very many combinations
// in blocks, merging each block's bounds as it ends.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/accumulation.hpp"
#include "distribution/internal/prob_bound_interval.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {
namespace {

using Interval::RealInterval;

constexpr std::string_view kOperation = "RealPUD::prob_bound_interval";
constexpr std::string_view kIncrement = "RealPUD::IncrementIndex";

// Counts of combinations saturate here (the walk would never end before).
constexpr std::uint64_t kAllCombinations = std::uint64_t{1} << 62;

// One segment of one input, scaled by its coefficients in the lower and the upper
// bound.
struct Term {
  RealInterval lower;
  RealInterval upper;
  double prob;
};

// (lo + hi) / 2, in that order. Where the sum overflows although both ends are
// finite, the halves are added instead: the middle of a finite range is finite.
inline double Midpoint(double lo, double hi) {
  const double middle = (lo + hi) / 2;
  if (std::isfinite(middle) || !std::isfinite(lo) || !std::isfinite(hi)) [[likely]]
    return middle;
  return lo / 2 + hi / 2;
}

// The segment [lo, hi] times the coefficient, ordered; a zero or NaN coefficient
// gives the point 0.
RealInterval Scaled(double coef, double lo, double hi) {
  if (coef > 0.0) return RealInterval(coef * lo, coef * hi, false);
  if (coef < 0.0) return RealInterval(coef * hi, coef * lo, false);
  return RealInterval(0.0, 0.0, false);
}

// The odometer without argument checks. Carries run in a loop rather than by
// recursion, so that many inputs at their last digit cannot exhaust the stack.
inline std::int32_t Advance(std::int32_t* index, const std::int32_t* max_index, std::int32_t size,
                            std::int32_t depth) {
  for (;;) {
    if (index[depth] != max_index[depth] - 1) {
      ++index[depth];
      return 1;
    }
    index[depth] = 0;
    if (depth == size - 1) return -1;
    ++depth;
  }
}

std::string Count(std::size_t n) { return std::to_string(n); }

// Every input's segments scaled by its coefficients: the terms of input i occupy
// terms[first[i]] … terms[first[i] + max_index[i] − 1].
struct Tables {
  std::vector<Term> terms;
  std::vector<std::size_t> first;
  std::vector<std::int32_t> max_index;
};

Tables ScaledSegments(const std::vector<const RealPUD*>& rp_vec, const std::vector<double>& a,
                      const std::vector<double>& b, std::size_t inputs) {
  using _PUD = RealPUD::_PUD;
  Tables tables;
  tables.first.resize(inputs);
  tables.max_index.resize(inputs);
  for (std::size_t i = 0; i < inputs; ++i) {
    // An inverted piece would make its terms empty intervals, which interval addition
    // answers with [1, 0]: the combination would pass the L <= U test and land as a
    // point at 0.5, whatever the input said.
    for (std::size_t k = 0; k < rp_vec[i]->pieces.size(); ++k) {
      const RealInterval& ri = rp_vec[i]->pieces[k].ri;
      if (ri.getlowerBound() > ri.getupperBound()) {
        Dubrix::detail::ThrowInvalidArgument(
            kOperation, "input " + Count(i) + " has the piece " + Count(k) + " with lower " +
                            Dubrix::Xml::FormatDouble(ri.getlowerBound()) + " > upper " +
                            Dubrix::Xml::FormatDouble(ri.getupperBound()));
      }
    }
    const std::vector<_PUD> segments =
        RealPUD::segment_by_prob(*rp_vec[i], RealPUD::kSegmentProbability);
    if (segments.empty()) {
      Dubrix::detail::ThrowOutOfRange(kOperation, "input " + Count(i) +
                                                      " has no segments (no piece with positive "
                                                      "probability), so no combination exists");
    }
    if (segments.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      Dubrix::detail::ThrowOverflow(kOperation, "input " + Count(i) + " has " +
                                                    Count(segments.size()) +
                                                    " segments, more than a 32-bit digit counts");
    }
    tables.first[i] = tables.terms.size();
    tables.max_index[i] = static_cast<std::int32_t>(segments.size());
    // A negative lower coefficient lists the segments from the last to the first.
    const bool reversed = a[i] < 0.0;
    for (std::size_t j = 0; j < segments.size(); ++j) {
      const _PUD& s = segments[reversed ? segments.size() - 1 - j : j];
      const double lo = s.ri.getlowerBound();
      const double hi = s.ri.getupperBound();
      tables.terms.push_back(Term{Scaled(a[i], lo, hi), Scaled(b[i], lo, hi), s.prob});
    }
  }
  return tables;
}

// keep(lower, upper, p) for every combination whose L lies wholly at or below its U
// and whose last input's digit lies in [top_begin, top_end), in odometer order (digit
// 0 fastest): the middles of L and U and the product of the segments' probabilities,
// before the caller's prob.
template <class Keep>
void ForEachKept(const Tables& tables, double a_constant, double b_constant, std::int32_t top_begin,
                 std::int32_t top_end, Keep&& keep) {
  const std::size_t inputs = tables.first.size();
  const RealInterval lower_constant(a_constant, a_constant, false);
  const RealInterval upper_constant(b_constant, b_constant, false);
  std::vector<std::int32_t> index(inputs, 0);
  index[inputs - 1] = top_begin;
  const Term* table = tables.terms.data();
  const std::size_t* offsets = tables.first.data();
  std::int32_t* digits = index.data();
  const auto size = static_cast<std::int32_t>(inputs);
  do {
    RealInterval lower = lower_constant;
    RealInterval upper = upper_constant;
    double p = 1.0;
    for (std::size_t i = 0; i < inputs; ++i) {
      const Term& term = table[offsets[i] + static_cast<std::size_t>(digits[i])];
      lower = lower + term.lower;
      upper = upper + term.upper;
      p *= term.prob;
    }
    // A NaN on either side fails the comparison, and the combination is dropped.
    if (lower.getupperBound() <= upper.getlowerBound()) {
      keep(Midpoint(lower.getlowerBound(), lower.getupperBound()),
           Midpoint(upper.getlowerBound(), upper.getupperBound()), p);
    }
  } while (Advance(digits, tables.max_index.data(), size, 0) == 1 && digits[inputs - 1] < top_end);
}

}  // namespace

namespace internal {

// Every combination of one segment per input, the kept ones accumulated and reduced to
// at most 15 pieces, the queue built straight from the accumulated bounds.
//
// A first walk counts the kept combinations for each digit of the last input, so the
// accumulator reserves what they need and no more: the product of the segment counts
// (10^8 for four inputs) says only what might be kept. Beyond blocks.least
// combinations they go to the accumulator in blocks of whole runs of the last digit,
// the last block first, and each block's bounds are merged as soon as it ends (the
// same bits as one run in order, see Accumulator::BeginBlock): where the bounds of
// many combinations meet at few positions, memory then follows the positions, not the
// combinations. A bad combination is reported as one run in order reports it, the
// first in odometer order: blocks taken from the last would find a later one first.
RealPUD ReduceCombinations(const std::vector<const RealPUD*>& rp_vec, const std::vector<double>& a,
                           const std::vector<double>& b, double prob, std::int32_t size,
                           CombinationBlocks blocks) {
  const auto inputs = static_cast<std::size_t>(size);
  const Tables tables = ScaledSegments(rp_vec, a, b, inputs);
  const std::int32_t slices = tables.max_index[inputs - 1];
  // kept_before[j]: the kept combinations whose last digit is below j.
  std::vector<std::size_t> kept_before(static_cast<std::size_t>(slices) + 1, 0);
  for (std::int32_t j = 0; j < slices; ++j) {
    std::size_t kept = 0;
    ForEachKept(tables, a[inputs], b[inputs], j, j + 1,
                [&kept](double, double, double) { ++kept; });
    kept_before[static_cast<std::size_t>(j) + 1] = kept_before[static_cast<std::size_t>(j)] + kept;
  }
  std::uint64_t combinations = 1;
  for (const std::int32_t n : tables.max_index) {
    const auto digits = static_cast<std::uint64_t>(n);
    combinations =
        combinations > kAllCombinations / digits ? kAllCombinations : combinations * digits;
  }
  const auto add_all = [&](internal::Accumulator& accumulator, std::int32_t begin,
                           std::int32_t end) {
    ForEachKept(tables, a[inputs], b[inputs], begin, end,
                [&accumulator, prob](double lo, double hi, double p) {
                  accumulator.Add(lo, hi, prob * p);
                });
  };
  const std::size_t kept = kept_before.back();
  if (combinations <= blocks.least || slices == 1) {
    internal::Accumulator accumulator(kOperation, kept);
    if (kept != 0) add_all(accumulator, 0, slices);
    return accumulator.Reduce(RealPUD::kResultPieces);
  }
  // Runs of the last digit per block: at least blocks.least combinations, and at most
  // blocks.most blocks.
  const std::uint64_t per_slice = combinations / static_cast<std::uint64_t>(slices);
  const std::uint64_t target =
      std::max(blocks.least, (combinations + blocks.most - 1) / blocks.most);
  const auto run = static_cast<std::int32_t>(std::min<std::uint64_t>(
      (target + per_slice - 1) / per_slice, static_cast<std::uint64_t>(slices)));
  std::size_t largest = 0;
  for (std::int32_t begin = 0; begin < slices; begin += run) {
    const std::int32_t end = std::min(slices, begin + run);
    largest = std::max(largest, kept_before[static_cast<std::size_t>(end)] -
                                    kept_before[static_cast<std::size_t>(begin)]);
  }
  internal::Accumulator accumulator(kOperation, largest);
  try {
    for (std::int32_t begin = (slices - 1) / run * run; begin >= 0; begin -= run) {
      accumulator.BeginBlock(kept_before[static_cast<std::size_t>(begin)]);
      add_all(accumulator, begin, std::min(slices, begin + run));
      accumulator.EndBlock();
    }
  } catch (const std::invalid_argument&) {
    // Walk again in order, one run of the last digit at a time, holding no more than
    // one run: the first bad combination throws, named by its index in input order.
    for (std::int32_t j = 0; j < slices; ++j) {
      internal::Accumulator in_order(kOperation, 0);
      in_order.BeginBlock(kept_before[static_cast<std::size_t>(j)]);
      add_all(in_order, j, j + 1);
    }
    throw;
  }
  return accumulator.Reduce(RealPUD::kResultPieces);
}

}  // namespace internal

std::int32_t RealPUD::IncrementIndex(std::vector<std::int32_t>& index,
                                     const std::vector<std::int32_t>& max_index, std::int32_t size,
                                     std::int32_t depth) {
  Dubrix::detail::CheckNonNegative(kIncrement, "size", size);
  const auto digits = static_cast<std::size_t>(size);
  if (index.size() != digits || max_index.size() != digits) {
    Dubrix::detail::ThrowInvalidArgument(
        kIncrement, "index has " + Count(index.size()) + " and max_index " +
                        Count(max_index.size()) + " digits, size is " + std::to_string(size));
  }
  if (depth < 0 || depth >= size) {
    Dubrix::detail::ThrowOutOfRange(
        kIncrement, "depth " + std::to_string(depth) +
                        (size == 0 ? std::string(" is out of range: there are no digits")
                                   : " is outside 0 … " + std::to_string(size - 1)));
  }
  // Every digit a carry may reach must stand within its limit; otherwise the digit
  // would count past its limit (and eventually overflow) instead of carrying.
  for (std::int32_t d = depth; d < size; ++d) {
    const std::int32_t digit = index[static_cast<std::size_t>(d)];
    const std::int32_t limit = max_index[static_cast<std::size_t>(d)];
    if (limit < 1 || digit < 0 || digit >= limit) {
      Dubrix::detail::ThrowOutOfRange(kIncrement, "digit " + std::to_string(d) + " is " +
                                                      std::to_string(digit) + " with the limit " +
                                                      std::to_string(limit) +
                                                      "; it must lie in 0 … limit − 1");
    }
  }
  return Advance(index.data(), max_index.data(), size, depth);
}

RealPUD RealPUD::prob_bound_interval(const std::vector<const RealPUD*>& rp_vec,
                                     const std::vector<double>& a, const std::vector<double>& b,
                                     double prob, std::int32_t size) {
  Dubrix::detail::CheckNonNegative(kOperation, "size", size);
  const auto inputs = static_cast<std::size_t>(size);
  if (rp_vec.size() != inputs) {
    Dubrix::detail::ThrowInvalidArgument(
        kOperation,
        "rp_vec has " + Count(rp_vec.size()) + " entries, size is " + std::to_string(size));
  }
  if (a.size() != inputs + 1 || b.size() != inputs + 1) {
    Dubrix::detail::ThrowInvalidArgument(
        kOperation, "a has " + Count(a.size()) + " and b " + Count(b.size()) +
                        " entries, size + 1 = " + Count(inputs + 1) + " are needed");
  }
  for (std::size_t i = 0; i < inputs; ++i) {
    if (rp_vec[i] == nullptr) {
      Dubrix::detail::ThrowInvalidArgument(kOperation,
                                           "rp_vec[" + Count(i) + "] is a null pointer");
    }
  }

  // A NaN coefficient or constant has no place on the line, and a probability outside
  // [0, 1] is none: taken as given they gave a coefficient of 0, an empty result or a
  // piece carrying 7, with no word to the caller.
  for (std::size_t i = 0; i <= inputs; ++i) {
    for (const auto& [name, coefficients] : {std::pair{"a", &a}, std::pair{"b", &b}}) {
      const double c = (*coefficients)[i];
      if (std::isnan(c)) {
        Dubrix::detail::ThrowInvalidArgument(kOperation,
                                             std::string(name) + "[" + Count(i) + "] is NaN" +
                                                 (i == inputs ? " (the constant term)" : ""));
      }
    }
  }
  if (!(prob >= 0.0 && prob <= 1.0)) {
    Dubrix::detail::ThrowInvalidArgument(
        kOperation, "prob " + Dubrix::Xml::FormatDouble(prob) + " is not in [0, 1]");
  }

  if (size == 0) {
    // The piece [a[0], b[0]] as given; an inverted one would be no interval at all.
    if (a[0] > b[0]) {
      Dubrix::detail::ThrowInvalidArgument(kOperation, "with no inputs the piece [a[0], b[0]] = [" +
                                                           Dubrix::Xml::FormatDouble(a[0]) + ", " +
                                                           Dubrix::Xml::FormatDouble(b[0]) +
                                                           "] has lower > upper");
    }
    return RealPUD({_PUD{RealInterval(a[0], b[0], false), prob}}, false);
  }

  return internal::ReduceCombinations(rp_vec, a, b, prob, size, {});
}

}  // namespace Numeric_PUD
