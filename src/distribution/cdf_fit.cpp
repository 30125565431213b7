// Knot placement for the standard families: a minimax piecewise-linear fit to a CDF
// table, and the pieces through the chosen knots.
#include "distribution/internal/cdf_fit.hpp"
#include "distribution/internal/unit_total.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "distribution/internal/chord_kernel.hpp"

namespace Numeric_PUD::internal {

namespace {

// The greedy walk, computed on slopes by the chord kernel: from each knot, a segment's slopes that
// stay within `tolerance` of every table point passed are an interval narrowed once per point, so
// finding how far it reaches costs one step per point. The end value is the middle of what the
// interval allows there.
bool SlopeWalk(const ChordTable& table, double tolerance, std::int32_t limit,
               std::vector<ChordKnot>& chain, Fit& fit) {
  ChordRules rules;
  rules.tolerance = tolerance;
  rules.knot = KnotRule::kMidpoint;
  rules.budget = limit;
  rules.count_gaps = true;
  const bool fits = table.Sweep(rules, chain);
  fit.knots.resize(chain.size());
  fit.values.resize(chain.size());
  for (std::size_t k = 0; k < chain.size(); ++k) {
    fit.knots[k] = chain[k].vertex;
    fit.values[k] = chain[k].value;
  }
  return fits;
}

}  // namespace

Fit SlopeMinimaxFit(const TabulatedCdf& table, std::int32_t pieces, double guess,
                    double precision) {
  Fit fit;
  const ChordTable vertices("family fit", {table.x.data(), table.F.data(), table.x.size()});
  std::vector<ChordKnot> chain;
  auto fits = [&](double tolerance) { return SlopeWalk(vertices, tolerance, pieces, chain, fit); };
  constexpr double kLeast = 1e-15;
  // The step of the bracketing: a guess from a coarser table is rarely off by more.
  constexpr double kStep = 1.25;
  double feasible = 1.0;
  double infeasible = kLeast;
  if (guess > kLeast && guess < 1.0) {
    // Bracket the least tolerance by doubling or halving from the guess.
    if (fits(guess)) {
      feasible = guess;
      infeasible = std::max(kLeast, guess / kStep);
      while (infeasible > kLeast && fits(infeasible)) {
        feasible = infeasible;
        infeasible = std::max(kLeast, infeasible / kStep);
      }
    } else {
      infeasible = guess;
      feasible = std::min(1.0, guess * kStep);
      while (feasible < 1.0 && !fits(feasible)) {
        infeasible = feasible;
        feasible = std::min(1.0, feasible * kStep);
      }
    }
  }
  if (infeasible <= kLeast && fits(kLeast)) {
    fit.tolerance = kLeast;
    return fit;
  }
  while (feasible > infeasible * (1.0 + precision)) {
    const double mid = std::sqrt(feasible * infeasible);
    if (fits(mid)) {
      feasible = mid;
    } else {
      infeasible = mid;
    }
  }
  fits(feasible);
  fit.tolerance = feasible;
  return fit;
}

RealPUD PiecesThroughKnots(const std::vector<double>& x, const std::vector<double>& F) {
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(x.size() - 1);
  for (std::size_t k = 1; k < x.size(); ++k) {
    const double rise = F[k] - F[k - 1];
    if (rise > 0.0 || k + 1 == x.size()) {
      // A piece without rise leaves a gap; the piece after it starts where it ends.
      pieces.push_back({Interval::RealInterval(x[k - 1], x[k], false), rise});
    }
  }
  return PiecesSummingToOne(std::move(pieces));
}

RealPUD FitCdfTable(const TabulatedCdf& table, std::int32_t pieces) {
  // The tolerance to a relative 1e-6: the fit's distance is then the least the walk
  // reaches to far below any difference a caller could see.
  const Fit fit = SlopeMinimaxFit(table, pieces, 0.0, 1e-6);
  std::vector<double> x;
  x.reserve(fit.knots.size());
  for (std::size_t k : fit.knots) x.push_back(table.x[k]);
  return PiecesThroughKnots(x, fit.values);
}

}  // namespace Numeric_PUD::internal
