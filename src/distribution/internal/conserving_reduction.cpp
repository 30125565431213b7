// Chords along the accumulated CDF, the fewest within ε, ε bisected to the budget.
#include "distribution/internal/conserving_reduction.hpp"

#include <cstddef>
#include <utility>
#include <vector>

#include "distribution/internal/chord_kernel.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double kThinning = 2.5e-7;
// The accumulated CDF as its vertices, ascending by position: F is the CDF just
// after the vertex, and a point piece is two vertices at one position.
struct Cdf {
  std::vector<double> x;
  std::vector<double> f;
};

Cdf VerticesOf(const std::vector<RealPUD::_PUD>& pieces) {
  Cdf cdf;
  cdf.x.resize(2 * pieces.size());
  cdf.f.resize(2 * pieces.size());
  double* const x = cdf.x.data();
  double* const f = cdf.f.data();
  std::size_t count = 0;
  double total = 0.0;
  for (const RealPUD::_PUD& p : pieces) {
    // The densities of an accumulation add up in floating point, so a stretch that
    // no input covers can hold a residue of either sign, about 1e-16: it is a gap.
    if (!(p.prob > 0.0)) continue;
    const double lower = p.ri.getlowerBound();
    if (count == 0 || x[count - 1] != lower) {
      x[count] = lower;
      f[count] = total;
      ++count;
    }
    total += p.prob;
    x[count] = p.ri.getupperBound();
    f[count] = total;
    ++count;
  }
  cdf.x.resize(count);
  cdf.f.resize(count);
  return cdf;
}

}  // namespace

RealPUD ConservingReduction(const std::vector<RealPUD::_PUD>& accumulated, std::int32_t pieces) {
  Cdf cdf = VerticesOf(accumulated);
  std::vector<ChordKnot> knots;
  if (cdf.x.size() >= 2) {
    // The CDF of an accumulation has two vertices per combined pair, far more than a
    // tolerance well below the budget's needs, so the search sweeps a shorter chain:
    // thinning moves the CDF by at most kThinning of the total, a few percent of the
    // distance even a budget of a hundred pieces leaves.
    const std::size_t kept =
        ThinVertices(cdf.x.data(), cdf.f.data(), cdf.x.size(), kThinning * cdf.f.back());
    cdf.x.resize(kept);
    cdf.f.resize(kept);
    const ChordTable table("Reduction::Conserve", {cdf.x.data(), cdf.f.data(), kept});
    knots = ChainForBudget(table, pieces).knots;
  }
  std::vector<RealPUD::_PUD> result;
  for (std::size_t k = 1; k < knots.size(); ++k) {
    const ChordKnot& a = knots[k - 1];
    const ChordKnot& b = knots[k];
    const double prob = b.value - a.value;
    if (!(prob > 0.0)) continue;
    result.push_back({Interval::RealInterval(cdf.x[a.vertex], cdf.x[b.vertex], false), prob});
  }
  return RealPUD(std::move(result), false);
}

}  // namespace Numeric_PUD::internal
