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

 private:
  const std::vector<RealPUD::_PUD>& pieces_;
  std::vector<double> below_;
  double total_ = 0.0;
};

struct GridPoint {
  double x;
  double L;
  double F;
};

double Bracket(const GridPoint& a, const GridPoint& b) {
  // Adjacent doubles: there is no double between, the ends are all there is.
  if (std::nextafter(a.x, b.x) >= b.x) return std::max(std::fabs(a.L - a.F), std::fabs(b.L - b.F));
  return std::max(b.L - a.F, b.F - a.L);
}

}  // namespace

double ProvenDistance(const RealPUD& fit, const std::function<double(double)>& F) {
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
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<GridPoint> grid;
  grid.reserve(xs.size());
  for (double x : xs) grid.push_back({x, L(x), F(x)});

  // Outside the support: below it L is 0 and F at most its value at the double below
  // the lowest end; above it L is the total and F between F(highest) and 1.
  const double total = grid.back().L;
  const double outside = std::max({F(std::nextafter(grid.front().x, -INFINITY)),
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
      const double b = Bracket(grid[i], grid[i + 1]);
      if (b > kSlack * seen && grid.size() + next.size() < kMaxPoints &&
          std::nextafter(grid[i].x, grid[i + 1].x) < grid[i + 1].x) {
        const double mid = grid[i].x + 0.5 * (grid[i + 1].x - grid[i].x);
        if (mid > grid[i].x && mid < grid[i + 1].x) {
          const GridPoint m{mid, L(mid), F(mid)};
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

}  // namespace Numeric_PUD::internal
