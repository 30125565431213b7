// Knot placement for the standard families: a minimax piecewise-linear fit to a CDF
// table, and the pieces through the chosen knots.
#include "distribution/internal/cdf_fit.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Numeric_PUD::internal {

namespace {

// The largest deviation of the table points strictly between i and k from the chord
// through points i and k. A chord of zero width is a point mass, exact by itself.
double ChordError(const CdfTable& t, std::size_t i, std::size_t k) {
  const double x0 = t.x[i], F0 = t.F[i];
  const double width = t.x[k] - x0;
  if (!(width > 0.0)) return 0.0;
  const double slope = (t.F[k] - F0) / width;
  double worst = 0.0;
  for (std::size_t j = i + 1; j < k; ++j) {
    worst = std::max(worst, std::fabs(t.F[j] - (F0 + slope * (t.x[j] - x0))));
  }
  return worst;
}

// The greedy cover for deviation `tolerance`: from each knot, the furthest point
// whose chord stays within it (found by doubling, then bisection). Returns false as
// soon as more than `limit` segments would be needed.
bool GreedyKnots(const CdfTable& t, double tolerance, std::size_t limit,
                 std::vector<std::size_t>& knots) {
  const std::size_t last = t.x.size() - 1;
  knots.assign(1, 0);
  std::size_t i = 0;
  while (i < last) {
    if (knots.size() > limit) return false;
    std::size_t good = i + 1;  // a chord between neighbours has no interior point
    std::size_t step = 1;
    std::size_t bad = last + 1;
    while (good < last) {
      const std::size_t probe = std::min(last, good + step);
      if (ChordError(t, i, probe) <= tolerance) {
        good = probe;
        step *= 2;
      } else {
        bad = probe;
        break;
      }
    }
    while (bad - good > 1 && bad <= last) {
      const std::size_t mid = good + (bad - good) / 2;
      if (ChordError(t, i, mid) <= tolerance) {
        good = mid;
      } else {
        bad = mid;
      }
    }
    knots.push_back(good);
    i = good;
  }
  return knots.size() - 1 <= limit;
}

}  // namespace

std::vector<std::size_t> MinimaxKnots(const CdfTable& table, std::int32_t pieces) {
  const auto limit = static_cast<std::size_t>(pieces);
  std::vector<std::size_t> knots;
  // One chord from the first point to the last is within 1 of every F in [0, 1].
  double feasible = 1.0;
  double infeasible = 1e-15;
  if (GreedyKnots(table, infeasible, limit, knots)) return knots;
  // Bisection of the tolerance on a log scale: 40 halvings of the ratio between
  // 1e-15 and 1 bring it within a factor 1 + 3e-11 of the least feasible one.
  for (int round = 0; round < 40; ++round) {
    const double mid = std::sqrt(feasible * infeasible);
    if (GreedyKnots(table, mid, limit, knots)) {
      feasible = mid;
    } else {
      infeasible = mid;
    }
  }
  GreedyKnots(table, feasible, limit, knots);
  return knots;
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

RealPUD FitCdfTable(const CdfTable& table, std::int32_t pieces) {
  const std::vector<std::size_t> knots = MinimaxKnots(table, pieces);
  std::vector<double> x, F;
  x.reserve(knots.size());
  F.reserve(knots.size());
  for (std::size_t k : knots) {
    x.push_back(table.x[k]);
    F.push_back(table.F[k]);
  }
  return PiecesThroughKnots(x, F);
}

}  // namespace Numeric_PUD::internal
