// The mixture CDF of a distribution's pieces, with a bound on its rounding.
#include "distribution/internal/pieces_cdf.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "detail/checks.hpp"
#include "distribution/internal/accumulation.hpp"
#include "distribution/internal/segmentation.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

}  // namespace

bool PiecesCdf::UnderflowedWhole(const RealPUD& result, const RealPUD& x, const RealPUD& y) {
  return !HasProbability(result) && HasProbability(x) && HasProbability(y);
}

bool PiecesCdf::HasProbability(const RealPUD& x) {
  return std::any_of(x.pieces.begin(), x.pieces.end(),
                     [](const RealPUD::_PUD& p) { return p.prob > 0.0; });
}

PiecesCdf::PiecesCdf(const RealPUD& x, std::string_view operation) {
  CheckOperandPieces(x, {operation, {}});
  if (!HasProbability(x)) {
    Dubrix::detail::ThrowInvalidArgument(operation, "the distribution has no probability");
  }
  // Ascending pieces that do not overlap (a reduction's result, most callers' own)
  // are their own accumulation: their CDF is the running sum of their probabilities,
  // rounded by an ε of the total per piece. Others are accumulated.
  bool ascending = true;
  double end = -std::numeric_limits<double>::infinity();
  std::size_t positive = 0;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (!(p.prob > 0.0)) continue;
    ascending = ascending && p.ri.getlowerBound() >= end;
    end = p.ri.getupperBound();
    ++positive;
  }
  if (ascending) {
    std::vector<RealPUD::_PUD> pieces;
    pieces.reserve(positive);
    for (const RealPUD::_PUD& p : x.pieces) {
      if (p.prob > 0.0) pieces.push_back(p);
    }
    Build(pieces);
    rounding_ = (static_cast<double>(positive) + 8.0) * kEpsilon * at_.back();
    return;
  }
  Accumulator accumulator(operation, x.pieces.size());
  // What the accumulation's rounding can move: the running density is a sum of at
  // most 2n densities, each off by at most 2n·ε of their absolute sum, over the whole
  // span; each piece's probability and each prefix sum adds an ε of the total. A
  // width so small that its density overflows is accumulated as a point, which moves
  // the CDF by that piece's probability over that width.
  double densities = 0.0;
  double moved = 0.0;
  double total = 0.0;
  std::size_t count = 0;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (!(p.prob > 0.0)) continue;
    const double lower = p.ri.getlowerBound();
    const double upper = p.ri.getupperBound();
    accumulator.Add(lower, upper, p.prob);
    if (lower < upper) {
      const double density = p.prob / (upper - lower);
      if (std::isinf(density)) {
        moved += p.prob;
      } else {
        densities += density;
      }
    }
    total += p.prob;
    ++count;
  }
  Build(accumulator.Finish().pieces);
  const double span = breakpoints_.back() - breakpoints_.front();
  const double n = static_cast<double>(count);
  rounding_ = (2.0 * n + 8.0) * kEpsilon * (densities * span + 2.0 * total) * 1.01 + moved;
  if (!std::isfinite(rounding_)) rounding_ = std::numeric_limits<double>::infinity();
}

void PiecesCdf::Build(const std::vector<RealPUD::_PUD>& pieces) {
  double cumulative = 0.0;
  for (const RealPUD::_PUD& p : pieces) {
    const double lower = p.ri.getlowerBound();
    const double upper = p.ri.getupperBound();
    // A residue of the densities' rounding, of either sign, is no probability.
    const double prob = std::max(p.prob, 0.0);
    if (breakpoints_.empty() || breakpoints_.back() != lower) {
      breakpoints_.push_back(lower);
      before_.push_back(cumulative);
      at_.push_back(cumulative);
    }
    cumulative += prob;
    if (lower == upper) {
      at_.back() = cumulative;
      if (!atoms_.empty() && atoms_.back().position == lower) {
        atoms_.back().prob += prob;
      } else if (prob > 0.0) {
        atoms_.push_back({lower, prob});
      }
    } else {
      breakpoints_.push_back(upper);
      before_.push_back(cumulative);
      at_.push_back(cumulative);
    }
  }
}

void PiecesCdf::Evaluate(const std::vector<double>& ts, std::vector<double>& out) const {
  out.resize(ts.size());
  std::size_t k = 0;  // the last breakpoint at or below t, once t reaches the first
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const double t = ts[i];
    if (!(t >= breakpoints_.front())) {
      out[i] = 0.0;
      continue;
    }
    if (t >= breakpoints_.back()) {
      out[i] = at_.back();
      continue;
    }
    if (breakpoints_[k] > t) k = 0;
    if (breakpoints_[k + 1] <= t) {
      k = static_cast<std::size_t>(
              std::upper_bound(breakpoints_.begin() + static_cast<std::ptrdiff_t>(k),
                               breakpoints_.end(), t) -
              breakpoints_.begin()) -
          1;
    }
    const double a = breakpoints_[k];
    const double b = breakpoints_[k + 1];
    // Linear between the value after one breakpoint and the value before the next;
    // the clamp keeps the rounding of the interpolation from passing the next one.
    const double value = at_[k] + (before_[k + 1] - at_[k]) * ((t - a) / (b - a));
    out[i] = std::min(value, before_[k + 1]);
  }
}

}  // namespace Numeric_PUD::internal
