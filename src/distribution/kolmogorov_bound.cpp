// The proven distance between a piecewise-uniform distribution and an exact CDF, by
// monotone bracketing on a grid refined where the bracket is loose.
#include "distribution/internal/kolmogorov_bound.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Numeric_PUD::internal {

namespace {

// The piecewise-linear CDF of ascending, non-overlapping pieces, right-continuous.
class PieceCdf {
 public:
  explicit PieceCdf(const RealPUD& fit) : pieces_(fit.pieces) {
    double running = 0.0;
    below_.reserve(pieces_.size());
    for (const auto& p : pieces_) {
      below_.push_back(running);
      running += p.prob;
    }
    total_ = running;
  }

  double operator()(double x) const {
    // The first piece whose upper end is above x (or at it, for a point).
    const auto it = std::partition_point(pieces_.begin(), pieces_.end(),
                                         [&](const auto& p) { return p.ri.getupperBound() <= x; });
    if (it == pieces_.end()) return total_;
    const std::size_t k = static_cast<std::size_t>(it - pieces_.begin());
    const double lo = it->ri.getlowerBound(), hi = it->ri.getupperBound();
    if (x < lo) return below_[k];
    return below_[k] + it->prob * ((x - lo) / (hi - lo));
  }

  // P(X < x): the limit from the left, which leaves out a point piece at x.
  double Below(double x) const {
    const auto it = std::partition_point(pieces_.begin(), pieces_.end(),
                                         [&](const auto& p) { return p.ri.getupperBound() < x; });
    if (it == pieces_.end()) return total_;
    const std::size_t k = static_cast<std::size_t>(it - pieces_.begin());
    const double lo = it->ri.getlowerBound(), hi = it->ri.getupperBound();
    if (x <= lo) return below_[k];
    return below_[k] + it->prob * ((x - lo) / (hi - lo));
  }

 private:
  const std::vector<RealPUD::_PUD>& pieces_;
  std::vector<double> below_;
  double total_ = 0.0;
};

struct GridPoint {
  double x;
  double L;      // the fit's CDF at x
  double below;  // its limit from the left
  double F;      // the family's CDF at x
  double f;      // the family's density at x
};

GridPoint At(double x, const PieceCdf& L, const ExactFamily& exact) {
  return {x, L(x), L.Below(x), exact.cdf(x), exact.density(x)};
}

double Bracket(const GridPoint& a, const GridPoint& b) {
  // Adjacent doubles: there is no double between, the ends are all there is.
  if (std::nextafter(a.x, b.x) >= b.x) return std::max(std::fabs(a.L - a.F), std::fabs(b.L - b.F));
  return std::max(b.L - a.F, b.F - a.L);
}

// On [a, b] the fit's CDF is linear from a.L to b.below (the grid holds every end of
// a piece) and the family's is convex where its density rises and concave where it
// falls (the grid holds the turning point). A convex F lies below its chord and above
// its tangents at a and b, a concave one the other way round, so L − F is bounded by
// its values at the ends and at the tangents' crossing, where the linear bound on it
// has its kink. The gap between chord and tangents shrinks with the square of the
// interval, the monotone bracket's only with the interval: this is what lets the
// grid stay coarse where the density is smooth.
double ShapeBound(const GridPoint& a, const GridPoint& b) {
  const bool use_a = std::isfinite(a.f), use_b = std::isfinite(b.f);
  if (!use_a && !use_b) return INFINITY;
  const double h = b.x - a.x;
  const bool convex = a.f <= b.f;
  double crossing = 0.0;
  if (use_a && use_b && a.f != b.f) {
    crossing = std::clamp((b.f * h - (b.F - a.F)) / (b.f - a.f), 0.0, h);
  } else if (use_a && !use_b) {
    crossing = h;
  }
  double worst = std::max({std::fabs(a.L - a.F), std::fabs(b.below - b.F), std::fabs(b.L - b.F)});
  for (const double t : {0.0, crossing, h}) {
    const double L = a.L + (b.below - a.L) * (t / h);
    const double from_a = use_a ? a.F + a.f * t : NAN;
    const double from_b = use_b ? b.F - b.f * (h - t) : NAN;
    if (convex) {
      const double lowest = use_a && use_b ? std::max(from_a, from_b) : use_a ? from_a : from_b;
      worst = std::max(worst, L - std::max(lowest, a.F));
    } else {
      const double highest = use_a && use_b ? std::min(from_a, from_b) : use_a ? from_a : from_b;
      worst = std::max(worst, std::min(highest, b.F) - L);
    }
  }
  return worst;
}

double CellBound(const GridPoint& a, const GridPoint& b) {
  return std::min(Bracket(a, b), ShapeBound(a, b));
}

}  // namespace

double ProvenDistance(const RealPUD& fit, const ExactFamily& exact) {
  if (fit.pieces.empty()) return 1.0;
  constexpr int kInside = 8;
  constexpr double kSlack = 1.15;
  constexpr std::size_t kMaxPoints = std::size_t{1} << 20;
  const PieceCdf L(fit);

  std::vector<double> xs;
  xs.reserve(fit.pieces.size() * (kInside + 1) + 1);
  for (const auto& p : fit.pieces) {
    const double lo = p.ri.getlowerBound(), hi = p.ri.getupperBound();
    xs.push_back(lo);
    for (int i = 1; i <= kInside; ++i) xs.push_back(lo + (hi - lo) * (i / (kInside + 1.0)));
    xs.push_back(hi);
  }
  if (exact.turning > fit.pieces.front().ri.getlowerBound() &&
      exact.turning < fit.pieces.back().ri.getupperBound()) {
    xs.push_back(exact.turning);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<GridPoint> grid;
  grid.reserve(xs.size());
  for (double x : xs) grid.push_back(At(x, L, exact));

  // Outside the support: below it L is 0 and F at most its value at the double below
  // the lowest end; above it L is the total and F between F(highest) and 1.
  const double total = grid.back().L;
  const double outside = std::max({exact.cdf(std::nextafter(grid.front().x, -INFINITY)),
                                   std::fabs(total - grid.back().F), std::fabs(total - 1.0)});
  double seen = 0.0;
  for (const GridPoint& g : grid) seen = std::max(seen, std::fabs(g.L - g.F));

  for (;;) {
    double worst = 0.0;
    std::vector<GridPoint> next;
    next.reserve(grid.size() * 2);
    bool split = false;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      next.push_back(grid[i]);
      if (i + 1 == grid.size()) break;
      const double b = CellBound(grid[i], grid[i + 1]);
      if (b > kSlack * seen && grid.size() + next.size() < kMaxPoints &&
          std::nextafter(grid[i].x, grid[i + 1].x) < grid[i + 1].x) {
        const double mid = grid[i].x + 0.5 * (grid[i + 1].x - grid[i].x);
        if (mid > grid[i].x && mid < grid[i + 1].x) {
          const GridPoint m = At(mid, L, exact);
          seen = std::max(seen, std::fabs(m.L - m.F));
          next.push_back(m);
          split = true;
          continue;
        }
      }
      worst = std::max(worst, b);
    }
    if (!split) {
      return std::max(worst, outside) + kCdfRoundingAllowance;
    }
    grid = std::move(next);
  }
}

double EmpiricalDistance(const RealPUD& fit, std::vector<double> samples) {
  if (fit.pieces.empty() || samples.empty()) return 1.0;
  const PieceCdf L(fit);
  std::sort(samples.begin(), samples.end());
  const double n = static_cast<double>(samples.size());
  // Above the highest sample E is 1 and the fit's CDF rises to its total.
  double worst = std::fabs(L(INFINITY) - 1.0);
  for (std::size_t i = 0; i < samples.size();) {
    const double v = samples[i];
    std::size_t j = i;
    while (j < samples.size() && samples[j] == v) ++j;
    worst = std::max({worst, std::fabs(L.Below(v) - static_cast<double>(i) / n),
                      std::fabs(L(v) - static_cast<double>(j) / n)});
    i = j;
  }
  return std::min(1.0, worst + kCdfRoundingAllowance);
}

}  // namespace Numeric_PUD::internal
