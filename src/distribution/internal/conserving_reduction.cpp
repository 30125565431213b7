// Chords along the accumulated CDF, the fewest within ε, ε bisected to the budget.
#include "distribution/internal/conserving_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace Numeric_PUD::internal {

namespace {

// The accumulated CDF as its vertices, ascending by position: F is the CDF just
// after the vertex, and a point piece is two vertices at one position.
struct Cdf {
  std::vector<double> x;
  std::vector<double> f;
};

Cdf VerticesOf(const std::vector<RealPUD::_PUD>& pieces) {
  Cdf cdf;
  cdf.x.reserve(2 * pieces.size());
  cdf.f.reserve(2 * pieces.size());
  double total = 0.0;
  for (const RealPUD::_PUD& p : pieces) {
    // The densities of an accumulation add up in floating point, so a stretch that
    // no input covers can hold a residue of either sign, about 1e-16: it is a gap.
    if (!(p.prob > 0.0)) continue;
    const double lower = p.ri.getlowerBound();
    if (cdf.x.empty() || cdf.x.back() != lower) {
      cdf.x.push_back(lower);
      cdf.f.push_back(total);
    }
    total += p.prob;
    cdf.x.push_back(p.ri.getupperBound());
    cdf.f.push_back(total);
  }
  return cdf;
}

// A knot of the result's CDF: a vertex's position, and a value within epsilon of the
// accumulated CDF there (exactly on it at both ends and at the jumps of points).
struct Knot {
  std::size_t vertex;
  double value;
};

// The greedy sweep: from each knot, the farthest vertex that a chord of non-negative
// slope can reach while staying within epsilon of every vertex it passes and of the
// vertex it ends on; the chord ends in the middle of the values it may end on. The last
// chord ends exactly on the total. Knots go to `knots` (when given); returns false
// as soon as more than `budget` chords carry probability.
bool Sweep(const Cdf& cdf, double epsilon, std::int32_t budget, std::vector<Knot>* knots) {
  const std::size_t n = cdf.x.size();
  const double* const x = cdf.x.data();
  const double* const f = cdf.f.data();
  const std::size_t last = n - 1;
  const double total = f[last];
  std::int32_t used = 0;
  std::size_t i = 0;
  double yi = f[0];
  if (knots != nullptr) {
    knots->clear();
    knots->push_back({0, yi});
  }
  while (i < last) {
    const double xi = x[i];
    double low = 0.0;  // probabilities are not negative
    double high = std::numeric_limits<double>::infinity();
    std::size_t best = i + 1;
    double best_value = std::max(yi, f[i + 1]);
    const double room = total - yi;  // no knot rises above the total
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dx = x[j] - xi;
      const double df = f[j] - yi;
      if (dx == 0.0) {
        // A chord at the knot's own position is a point piece ending on the CDF; a
        // chord of positive width must meet the jump within epsilon.
        best = j;
        best_value = std::max(yi, f[j]);
        if (std::fabs(df) > epsilon) break;
        continue;
      }
      // The slopes that pass within epsilon of vertex j, and of every one before it;
      // the last chord ends exactly on the total.
      const double inverse = 1.0 / dx;
      const double band = j == last ? 0.0 : epsilon;
      const double lo = std::max(low, (df - band) * inverse);
      const double hi = std::min(high, std::min(df + band, room) * inverse);
      if (lo > hi) break;
      best = j;
      // The middle of the slopes still allowed leaves the next chord the most room
      // either way; this measured better than ending on the CDF.
      best_value = j == last ? f[j] : yi + (lo + (hi - lo) / 2.0) * dx;
      low = lo;
      high = hi;
    }
    if (best_value != yi && ++used > budget) return false;
    if (knots != nullptr) knots->push_back({best, best_value});
    i = best;
    yi = best_value;
  }
  return true;
}

}  // namespace

RealPUD ConservingReduction(const std::vector<RealPUD::_PUD>& accumulated, std::int32_t pieces) {
  const Cdf cdf = VerticesOf(accumulated);
  std::vector<Knot> knots;
  if (cdf.x.size() >= 2) {
    // One chord within the total of the CDF always suffices. The smallest epsilon
    // is bracketed by factors of 4 down from total / (4 · pieces), near where it
    // usually lies, then bisected (geometrically once both ends are positive) to a
    // hundredth: a sweep that fails stops as soon as it runs out of pieces, so the
    // search costs about ten passes over the vertices.
    const double total = cdf.f.back();
    double high = total;
    double low = 0.0;
    for (double guess = total / (4.0 * static_cast<double>(pieces));; guess /= 4.0) {
      if (!(guess > total * 1e-15)) break;  // the CDF itself fits the budget
      if (!Sweep(cdf, guess, pieces, nullptr)) {
        low = guess;
        break;
      }
      high = guess;
    }
    while (high - low > 1e-2 * high) {
      const double mid = low > 0.0 ? std::sqrt(low * high) : high / 2.0;
      if (Sweep(cdf, mid, pieces, nullptr)) {
        high = mid;
      } else {
        low = mid;
      }
    }
    Sweep(cdf, high, std::numeric_limits<std::int32_t>::max(), &knots);
  }
  std::vector<RealPUD::_PUD> result;
  for (std::size_t k = 1; k < knots.size(); ++k) {
    const Knot& a = knots[k - 1];
    const Knot& b = knots[k];
    const double prob = b.value - a.value;
    if (!(prob > 0.0)) continue;
    result.push_back({Interval::RealInterval(cdf.x[a.vertex], cdf.x[b.vertex], false), prob});
  }
  return RealPUD(std::move(result), false);
}

}  // namespace Numeric_PUD::internal
