// Probabilities brought to a sum of exactly 1.0 in piece order: the remainder given to
// the last piece of a built distribution, and the normalisation of a caller's own.
#include "distribution/internal/unit_total.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "distribution/internal/readable.hpp"
#include "dubrix/distribution/queries.hpp"

namespace Numeric_PUD {

namespace internal {

RealPUD PiecesSummingToOne(std::vector<RealPUD::_PUD> pieces) {
  // The last piece takes what the others leave, so that the sum in piece order is
  // exactly 1.0. Should the others already reach 1 (the CDF rounded to 1 before the
  // last knot), the last piece is merged into the one before it.
  for (;;) {
    double sum = 0.0;
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) sum += pieces[k].prob;
    if (sum < 1.0 || pieces.size() == 1) {
      double rest = 1.0 - sum;
      for (int nudge = 0; nudge < 8 && sum + rest != 1.0; ++nudge) {
        rest = std::nextafter(rest, sum + rest < 1.0 ? 2.0 : 0.0);
      }
      pieces.back().prob = rest;
      break;
    }
    const double upper = pieces.back().ri.getupperBound();
    pieces.pop_back();
    pieces.back().ri = Interval::RealInterval(pieces.back().ri.getlowerBound(), upper, false);
  }
  return RealPUD(std::move(pieces), false);
}

}  // namespace internal

namespace {

// Moves result.pieces[j].prob to the smallest value near it for which the
// probabilities, added in piece order, reach 1.0, and tells whether they then equal
// 1.0. The sum never falls when a term grows, so the term's bit pattern (ordered as
// its value, for values >= 0) is bisected within a bracket around the obvious
// correction. Rounding ties in the additions after j can step the sum over 1.0; the
// term is then left as it was.
bool SettleSumAt(RealPUD& result, std::size_t j) {
  double& term = result.pieces[j].prob;
  const double original = term;
  const auto sum_with = [&](double v) {
    term = v;
    return TotalProbability(result);
  };
  const double first = sum_with(original);
  if (first == 1.0) return true;
  const double guess = std::max(0.0, original + (1.0 - first));
  const double unit = std::max(std::abs(1.0 - first), std::numeric_limits<double>::denorm_min());
  double lo = guess, hi = guess, step = unit;
  for (int i = 0; i < 64 && lo > 0.0 && sum_with(lo) >= 1.0; ++i, step *= 2.0) {
    lo = std::max(0.0, guess - step);
  }
  step = unit;
  for (int i = 0; i < 64 && sum_with(hi) < 1.0; ++i, step *= 2.0) hi = guess + step;
  std::uint64_t below = std::bit_cast<std::uint64_t>(lo), above = std::bit_cast<std::uint64_t>(hi);
  if (sum_with(lo) >= 1.0) above = below;
  while (above - below > 1) {
    const std::uint64_t mid = below + (above - below) / 2;
    if (sum_with(std::bit_cast<double>(mid)) >= 1.0) {
      above = mid;
    } else {
      below = mid;
    }
  }
  if (sum_with(std::bit_cast<double>(above)) == 1.0) return true;
  term = original;
  return false;
}

}  // namespace

RealPUD Normalized(const RealPUD& x) {
  internal::CheckReadable(x, "Normalized");
  const double total = TotalProbability(x);
  if (!std::isfinite(total)) {
    internal::ThrowDomain("Normalized", "the probabilities add up beyond the largest double");
  }
  RealPUD result(x.pieces, false);
  for (RealPUD::_PUD& piece : result.pieces) piece.prob = piece.prob / total;

  // The correction goes to the largest probabilities first, where it changes the
  // least; the last positive one can always take it, as 1 − (the sum before it) is
  // then exact, so it is the fallback.
  std::vector<std::size_t> order(result.pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::size_t tries = std::min<std::size_t>(8, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(tries), order.end(),
                    [&](std::size_t a, std::size_t b) {
                      return result.pieces[a].prob > result.pieces[b].prob ||
                             (result.pieces[a].prob == result.pieces[b].prob && a < b);
                    });
  for (std::size_t i = 0; i < tries; ++i) {
    if (SettleSumAt(result, order[i])) return result;
  }
  // The fallback: the sum before the last positive piece, brought below 1 by the
  // largest piece before it if rounding left it at 1 or above, then the last piece
  // takes the rest, 1 − before, which is exact, and so is the sum.
  std::size_t last = result.pieces.size();
  while (last > 0 && !(result.pieces[last - 1].prob > 0.0)) --last;
  const auto sum_before = [&] {
    double before = 0.0;
    for (std::size_t i = 0; i + 1 < last; ++i) before += result.pieces[i].prob;
    return before;
  };
  double before = sum_before();
  if (before >= 1.0) {
    std::size_t j = 0;
    for (std::size_t i = 0; i + 1 < last; ++i) {
      if (result.pieces[i].prob > result.pieces[j].prob) j = i;
    }
    // Bisect the bit pattern for the largest value that keeps the sum below 1.
    std::uint64_t below = 0, above = std::bit_cast<std::uint64_t>(result.pieces[j].prob);
    while (above - below > 1) {
      const std::uint64_t mid = below + (above - below) / 2;
      result.pieces[j].prob = std::bit_cast<double>(mid);
      if (sum_before() < 1.0) {
        below = mid;
      } else {
        above = mid;
      }
    }
    result.pieces[j].prob = std::bit_cast<double>(below);
    before = sum_before();
  }
  if (last > 0 && before < 1.0) {
    result.pieces[last - 1].prob = 1.0 - before;
    if (TotalProbability(result) == 1.0) return result;
  }
  internal::ThrowDomain("Normalized", "the probabilities cannot be made to add up to exactly 1");
}

}  // namespace Numeric_PUD
