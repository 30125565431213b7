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

// The values y at point k that a segment from (x[i], y_i) may end with so that it
// stays within `tolerance` of every table point strictly between, lies within it at
// k itself, does not fall, and does not pass 1: an interval, empty when lo > hi. A
// segment of zero width is a point mass: only its end value is constrained.
struct Window {
  double lo;
  double hi;
};

Window EndWindow(const TabulatedCdf& t, std::size_t i, double y_i, std::size_t k,
                 double tolerance) {
  Window w{std::max(y_i, t.F[k] - tolerance), std::min(1.0, t.F[k] + tolerance)};
  const double x0 = t.x[i];
  const double width = t.x[k] - x0;
  if (!(width > 0.0)) return w;
  for (std::size_t j = i + 1; j < k && w.lo <= w.hi; ++j) {
    const double s = (t.x[j] - x0) / width;  // where j lies along the segment, in [0, 1)
    if (s > 0.0) {
      // y_i + s·(y − y_i) within F[j] ± tolerance.
      w.lo = std::max(w.lo, y_i + (t.F[j] - tolerance - y_i) / s);
      w.hi = std::min(w.hi, y_i + (t.F[j] + tolerance - y_i) / s);
    } else if (std::fabs(t.F[j] - y_i) > tolerance) {
      w.hi = -1.0;  // the CDF jumps at the start by more than the tolerance
    }
  }
  return w;
}

bool Reaches(const Window& w, bool at_end) {
  return at_end ? (w.lo <= 1.0 && w.hi >= 1.0) : w.lo <= w.hi;
}

// The greedy walk for deviation `tolerance`: from each knot, the furthest point the
// next segment can reach (found by doubling, then bisection), ending at the middle of
// the values it may take there; the first knot is at 0, the last at exactly 1.
// Returns false as soon as more than `limit` segments would be needed.
bool GreedyKnots(const TabulatedCdf& t, double tolerance, std::size_t limit,
                 std::vector<std::size_t>& knots, std::vector<double>& values) {
  const std::size_t last = t.x.size() - 1;
  knots.assign(1, 0);
  values.assign(1, 0.0);
  std::size_t i = 0;
  while (i < last) {
    if (knots.size() > limit) return false;
    const double y_i = values.back();
    // Between neighbours there is no interior point: the window holds F[i + 1].
    std::size_t good = i + 1;
    Window good_window = EndWindow(t, i, y_i, good, tolerance);
    std::size_t step = 1;
    std::size_t bad = last + 1;
    while (good < last) {
      const std::size_t probe = std::min(last, good + step);
      const Window w = EndWindow(t, i, y_i, probe, tolerance);
      if (Reaches(w, probe == last)) {
        good = probe;
        good_window = w;
        step *= 2;
      } else {
        bad = probe;
        break;
      }
    }
    while (bad <= last && bad - good > 1) {
      const std::size_t mid = good + (bad - good) / 2;
      const Window w = EndWindow(t, i, y_i, mid, tolerance);
      if (Reaches(w, false)) {
        good = mid;
        good_window = w;
      } else {
        bad = mid;
      }
    }
    knots.push_back(good);
    if (good == last) {
      values.push_back(1.0);
    } else {
      values.push_back(std::clamp(0.5 * (good_window.lo + good_window.hi), y_i, 1.0));
    }
    i = good;
  }
  return knots.size() - 1 <= limit;
}

// The greedy walk of GreedyKnots with the same rules, computed on slopes by the chord
// kernel: a segment's slopes that stay within `tolerance` of every table point passed
// are an interval narrowed once per point, so finding how far it reaches costs one
// step per point. The end value is the middle of what the interval allows there.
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

Fit MinimaxFit(const TabulatedCdf& table, std::int32_t pieces) {
  const auto limit = static_cast<std::size_t>(pieces);
  Fit fit;
  // One segment from 0 at the first point to 1 at the last is within 1 of every F.
  double feasible = 1.0;
  double infeasible = 1e-15;
  if (GreedyKnots(table, infeasible, limit, fit.knots, fit.values)) return fit;
  // Bisection of the tolerance on a log scale: 24 halvings of the ratio between
  // 1e-15 and 1 bring it within a factor 1 + 3e-6 of the least the walk reaches.
  for (int round = 0; round < 24; ++round) {
    const double mid = std::sqrt(feasible * infeasible);
    if (GreedyKnots(table, mid, limit, fit.knots, fit.values)) {
      feasible = mid;
    } else {
      infeasible = mid;
    }
  }
  GreedyKnots(table, feasible, limit, fit.knots, fit.values);
  fit.tolerance = feasible;
  return fit;
}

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
  const Fit fit = MinimaxFit(table, pieces);
  std::vector<double> x;
  x.reserve(fit.knots.size());
  for (std::size_t k : fit.knots) x.push_back(table.x[k]);
  return PiecesThroughKnots(x, fit.values);
}

}  // namespace Numeric_PUD::internal
