// Monotone bracketing of the distance between two exact CDFs, refined where it is loose.
#include "distribution/internal/proven_distance.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <vector>

namespace Numeric_PUD::internal {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Cells refined together: enough to keep the evaluations batched, few enough that
// the cells in flight stay small whatever the refinement needs.
constexpr std::size_t kChunk = 4096;
// A cell whose bracket is within this share above the largest difference found so
// far cannot raise the bound by more than that share: refining it would only chase
// a supremum that no grid position attains.
constexpr double kSlack = 1e-3;

// A cell (a, b) between two positions: the normalised values of both CDFs at a and
// just below b, which bracket both on the open cell.
struct Cell {
  double a, b;
  double fa, ga;  // at a
  double fb, gb;  // just below b
};

double Bracket(const Cell& c) { return std::max(c.gb - c.fa, c.fb - c.ga); }

// The normalised values at ascending positions, and their left limits: the value
// less the atom there.
void Values(const ExactCdf& cdf, const std::vector<double>& ts, std::vector<double>& at,
            std::vector<double>& before) {
  cdf.Evaluate(ts, at);
  const double scale = 1.0 / cdf.Total();
  const std::vector<Atom>& atoms = cdf.Atoms();
  before.resize(ts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    while (k < atoms.size() && atoms[k].position < ts[i]) ++k;
    double left = at[i];
    if (k < atoms.size() && atoms[k].position == ts[i]) left = std::max(0.0, left - atoms[k].prob);
    before[i] = left * scale;
    at[i] *= scale;
  }
}

}  // namespace

double ProvenDistance(const ExactCdf& f, const ExactCdf& g, const std::vector<double>& positions,
                      double threshold, std::size_t evaluation_limit) {
  std::vector<double> grid;
  {
    std::vector<double> breakpoints;
    std::merge(f.Breakpoints().begin(), f.Breakpoints().end(), g.Breakpoints().begin(),
               g.Breakpoints().end(), std::back_inserter(breakpoints));
    grid.reserve(breakpoints.size() + positions.size());
    std::merge(breakpoints.begin(), breakpoints.end(), positions.begin(), positions.end(),
               std::back_inserter(grid));
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
  }
  std::vector<double> f_at, f_before, g_at, g_before;
  Values(f, grid, f_at, f_before);
  Values(g, grid, g_at, g_before);
  // found: the largest difference at a position, which the distance reaches; bound:
  // that and every bracket left standing.
  double found = 0.0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    found = std::max(found, std::fabs(f_at[i] - g_at[i]));
  }
  double bound = found;
  // Below the first position and above the last both CDFs are 0 and 1: no cell there.
  // Cells wait on a stack, the leftmost on top, and are taken kChunk at a time, the
  // grid's cells when the stack is empty: a batch is ascending, as Evaluate needs, and
  // the cells in flight stay few however deep the refinement goes.
  std::size_t evaluations = 0;
  std::size_t next_grid = 0;
  std::vector<Cell> stack, batch, split;
  std::vector<double> mids, fm_at, fm_before, gm_at, gm_before;
  while (!stack.empty() || next_grid + 1 < grid.size()) {
    batch.clear();
    if (stack.empty()) {
      for (; next_grid + 1 < grid.size() && batch.size() < kChunk; ++next_grid) {
        const std::size_t i = next_grid;
        batch.push_back({grid[i], grid[i + 1], f_at[i], g_at[i], f_before[i + 1], g_before[i + 1]});
      }
    } else {
      while (!stack.empty() && batch.size() < kChunk) {
        batch.push_back(stack.back());
        stack.pop_back();
      }
    }
    split.clear();
    mids.clear();
    for (const Cell& c : batch) {
      const double bracket = Bracket(c);
      const double m = c.a / 2.0 + c.b / 2.0;
      if (!(bracket > threshold) || !(bracket > found * (1.0 + kSlack)) || !(c.a < m && m < c.b) ||
          evaluations >= evaluation_limit) {
        bound = std::max(bound, bracket);
        continue;
      }
      split.push_back(c);
      mids.push_back(m);
    }
    if (mids.empty()) continue;
    evaluations += 2 * mids.size();
    // A midpoint lies strictly inside a cell, so no breakpoint and no atom is there.
    Values(f, mids, fm_at, fm_before);
    Values(g, mids, gm_at, gm_before);
    for (std::size_t k = mids.size(); k-- > 0;) {
      const Cell& c = split[k];
      found = std::max(found, std::fabs(fm_at[k] - gm_at[k]));
      stack.push_back({mids[k], c.b, fm_at[k], gm_at[k], c.fb, c.gb});
      stack.push_back({c.a, mids[k], c.fa, c.ga, fm_before[k], gm_before[k]});
    }
    bound = std::max(bound, found);
  }
  // The CDFs' own rounding, each normalised, and the rounding of the normalisations
  // and of the left limits.
  bound += f.RoundingError() / f.Total() + g.RoundingError() / g.Total() + 8.0 * kEpsilon;
  return std::isnan(bound) ? std::numeric_limits<double>::infinity() : std::min(bound, 1.0);
}

}  // namespace Numeric_PUD::internal
