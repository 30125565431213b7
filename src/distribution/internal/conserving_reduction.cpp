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

// The greedy sweep: from each knot, the farthest vertex whose chord stays within
// epsilon of every vertex it passes. Knots go to `knots` (when given); returns false
// as soon as more than `budget` chords carry probability.
bool Sweep(const Cdf& cdf, double epsilon, std::int32_t budget, std::vector<std::size_t>* knots) {
  const std::size_t n = cdf.x.size();
  const double* const x = cdf.x.data();
  const double* const f = cdf.f.data();
  std::int32_t used = 0;
  std::size_t i = 0;
  if (knots != nullptr) {
    knots->clear();
    knots->push_back(0);
  }
  while (i + 1 < n) {
    const double xi = x[i], fi = f[i];
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool open = true;  // whether a chord of positive width can still pass the vertices
    std::size_t best = i + 1;
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dx = x[j] - xi;
      const double df = f[j] - fi;
      if (dx == 0.0) {
        // A chord at the knot's own position is a point piece: it meets every vertex.
        best = j;
        if (std::fabs(df) > epsilon) open = false;
        continue;
      }
      if (!open) break;
      const double slope = df / dx;
      if (slope >= low && slope <= high) best = j;
      low = std::max(low, (df - epsilon) / dx);
      high = std::min(high, (df + epsilon) / dx);
      if (low > high) break;
    }
    if (f[best] != fi && ++used > budget) return false;
    if (knots != nullptr) knots->push_back(best);
    i = best;
  }
  return true;
}

}  // namespace

RealPUD ConservingReduction(const std::vector<RealPUD::_PUD>& accumulated, std::int32_t pieces) {
  const Cdf cdf = VerticesOf(accumulated);
  std::vector<std::size_t> knots;
  if (cdf.x.size() >= 2) {
    double low = 0.0;
    double high = 0.0;
    for (const double v : cdf.f) high = std::max(high, std::fabs(v));
    // A CDF that does not rise (negative probabilities) may need more than its range.
    while (!Sweep(cdf, high, pieces, nullptr) && high < std::numeric_limits<double>::max()) {
      high = high > 0.0 ? 2.0 * high : 1.0;
    }
    // Bisection to a thousandth of the distance found.
    for (int step = 0; step < 64 && high - low > 1e-3 * high; ++step) {
      const double mid = low + (high - low) / 2.0;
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
    const std::size_t a = knots[k - 1], b = knots[k];
    const double prob = cdf.f[b] - cdf.f[a];
    if (prob == 0.0) continue;
    result.push_back({Interval::RealInterval(cdf.x[a], cdf.x[b], false), prob});
  }
  return RealPUD(std::move(result), false);
}

}  // namespace Numeric_PUD::internal
