// Bracketing of the distance between two exact CDFs, refined where it is loose.
#include "distribution/internal/proven_distance.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <vector>

#include "distribution/internal/scratch.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// Cells refined together: enough to keep the evaluations batched, few enough that
// the cells in flight stay small whatever the refinement needs.
constexpr std::size_t kChunk = 4096;
// A cell whose bracket is within this share above the largest difference found so
// far cannot raise the bound by more than that share: refining it would only chase
// a supremum that no grid position attains.
constexpr double kSlack = 1e-3;

// One CDF on a cell (a, b): its normalised value at a and just below b, and the
// neighbouring positions within the same interval between its breakpoints with the
// values there (x NaN where the cell ends on a breakpoint), which give its bend.
struct Side {
  double at_a, below_b;
  double left_x, left_v;
  double right_x, right_v;
};

struct Cell {
  double a, b;
  Side f, g;
};

// How far a CDF can pass from its chord over the cell, if its density is monotone
// there: the chord's slope differs from a neighbouring chord's by d, and a convex (or
// concave) CDF lies between its chord and the neighbours' chords extended, at most
// h·|d| from its chord; of the two neighbours the smaller holds. The rounding of the
// values, `rounding` each, moves each slope by 2·rounding over its width. Infinite
// without a neighbour, or without the promise.
double Bend(const Cell& c, const Side& s, double rounding) {
  const double h = c.b - c.a;
  const double chord = (s.below_b - s.at_a) / h;
  double bend = std::numeric_limits<double>::infinity();
  if (!std::isnan(s.left_x)) {
    const double hl = c.a - s.left_x;
    const double d = std::fabs(chord - (s.at_a - s.left_v) / hl);
    bend = std::min(bend, h * d + 2.0 * rounding * (1.0 + h / hl));
  }
  if (!std::isnan(s.right_x)) {
    const double hr = s.right_x - c.b;
    const double d = std::fabs((s.right_v - s.below_b) / hr - chord);
    bend = std::min(bend, h * d + 2.0 * rounding * (1.0 + h / hr));
  }
  return bend;
}

// A bound on sup |F − G| over the open cell, the smaller of two that hold: both CDFs
// monotone, so each lies between its values at the ends; and each within its bend of
// its chord, the two chords' difference linear, so largest at an end.
double Bracket(const Cell& c, double f_rounding, double g_rounding) {
  const double monotone = std::max(c.g.below_b - c.f.at_a, c.f.below_b - c.g.at_a);
  const double ends =
      std::max(std::fabs(c.f.at_a - c.g.at_a), std::fabs(c.f.below_b - c.g.below_b));
  const double bent = ends + Bend(c, c.f, f_rounding) + Bend(c, c.g, g_rounding) + 8.0 * kEpsilon;
  return std::min(monotone, bent);
}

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

// Whether each of the ascending `grid` positions is one of the ascending `breakpoints`.
void BreakpointsAmong(const std::vector<double>& grid, const std::vector<double>& breakpoints,
                      std::vector<char>& is) {
  is.assign(grid.size(), 0);
  std::size_t k = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    while (k < breakpoints.size() && breakpoints[k] < grid[i]) ++k;
    is[i] = k < breakpoints.size() && breakpoints[k] == grid[i];
  }
}

// One CDF on the grid's cell i: neighbours only where the cell's ends are not
// breakpoints and the CDF promises its bend.
Side SideOf(std::size_t i, const std::vector<double>& grid, const std::vector<double>& at,
            const std::vector<double>& before, const std::vector<char>& breakpoint, bool bends) {
  Side s{at[i], before[i + 1], kNone, kNone, kNone, kNone};
  if (bends && i > 0 && !breakpoint[i]) {
    s.left_x = grid[i - 1];
    s.left_v = at[i - 1];
  }
  if (bends && i + 2 < grid.size() && !breakpoint[i + 1]) {
    s.right_x = grid[i + 2];
    s.right_v = before[i + 2];
  }
  return s;
}

// The halves of a side at m, where the CDF is v (no breakpoint lies inside a cell):
// each half's neighbour on the inner side is the other half, where the CDF promises
// its bend. Without the promise a half has no neighbour: the cube of a uniform across
// 0 is straight from end to middle on both sides of it, and a bend read from there
// would call it so everywhere between.
Side LeftHalf(const Side& s, double b, double v, bool bends) {
  return {s.at_a, v, s.left_x, s.left_v, bends ? b : kNone, s.below_b};
}
Side RightHalf(const Side& s, double a, double v, bool bends) {
  return {v, s.below_b, bends ? a : kNone, s.at_a, s.right_x, s.right_v};
}

}  // namespace

double ProvenDistance(const ExactCdf& f, const ExactCdf& g, const std::vector<double>& positions,
                      double threshold, std::size_t evaluation_limit) {
  // The thread's own buffers, kept from one call to the next (see scratch.hpp).
  Scratch<double, 10> doubles;
  auto& [grid, breakpoints, f_at, f_before, g_at, g_before, fm_at, fm_before, gm_at, gm_before] =
      doubles.vectors;
  std::merge(f.Breakpoints().begin(), f.Breakpoints().end(), g.Breakpoints().begin(),
             g.Breakpoints().end(), std::back_inserter(breakpoints));
  grid.reserve(breakpoints.size() + positions.size());
  std::merge(breakpoints.begin(), breakpoints.end(), positions.begin(), positions.end(),
             std::back_inserter(grid));
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
  Values(f, grid, f_at, f_before);
  Values(g, grid, g_at, g_before);
  Scratch<char, 2> flags;
  auto& [f_breakpoint, g_breakpoint] = flags.vectors;
  BreakpointsAmong(grid, f.Breakpoints(), f_breakpoint);
  BreakpointsAmong(grid, g.Breakpoints(), g_breakpoint);
  const bool f_bends = f.MonotoneDensityBetweenBreakpoints();
  const bool g_bends = g.MonotoneDensityBetweenBreakpoints();
  // Each normalised value is off by at most this, the normalisation's rounding included.
  const double f_rounding = f.RoundingError() / f.Total() + 2.0 * kEpsilon;
  const double g_rounding = g.RoundingError() / g.Total() + 2.0 * kEpsilon;
  // A bracket holds a few roundings whatever the cell's size: refining below them
  // would halve cells to no end.
  threshold = std::max(threshold, 16.0 * (f_rounding + g_rounding));
  // found: the largest difference at a position, which the distance reaches; bound:
  // that and every bracket left standing.
  double found = 0.0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    found = std::max(found, std::fabs(f_at[i] - g_at[i]));
  }
  double bound = found;
  // Cells wait on a stack, the leftmost on top, and are taken kChunk at a time, the
  // grid's cells when the stack is empty: a batch is ascending, as Evaluate needs, and
  // the cells in flight stay few however deep the refinement goes. Below the first
  // position and above the last both CDFs are 0 and 1: no cell there. A batch's cells
  // are judged as they are taken, and only those to be halved are kept: most of the
  // grid's cells stand at once, and copying them all would cost more than judging them.
  std::size_t evaluations = 0;
  std::size_t next_grid = 0;
  // Bound by plain references, which the lambda below can capture.
  Scratch<Cell, 2> cells;
  Scratch<double> midpoints;
  std::vector<Cell>& stack = cells.vectors[0];
  std::vector<Cell>& split = cells.vectors[1];
  std::vector<double>& mids = midpoints.vectors[0];
  const auto judge = [&](const Cell& c) {
    const double bracket = Bracket(c, f_rounding, g_rounding);
    const double m = c.a / 2.0 + c.b / 2.0;
    if (!(bracket > threshold) || !(bracket > found * (1.0 + kSlack)) || !(c.a < m && m < c.b) ||
        evaluations >= evaluation_limit) {
      bound = std::max(bound, bracket);
      return;
    }
    split.push_back(c);
    mids.push_back(m);
  };
  while (!stack.empty() || next_grid + 1 < grid.size()) {
    split.clear();
    mids.clear();
    std::size_t taken = 0;
    if (stack.empty()) {
      for (; next_grid + 1 < grid.size() && taken < kChunk; ++next_grid, ++taken) {
        const std::size_t i = next_grid;
        judge({grid[i], grid[i + 1], SideOf(i, grid, f_at, f_before, f_breakpoint, f_bends),
               SideOf(i, grid, g_at, g_before, g_breakpoint, g_bends)});
      }
    } else {
      const std::size_t count = std::min(stack.size(), kChunk);
      for (std::size_t k = 0; k < count; ++k) judge(stack[stack.size() - 1 - k]);
      stack.resize(stack.size() - count);
    }
    if (mids.empty()) continue;
    evaluations += 2 * mids.size();
    // A midpoint lies strictly inside a cell, so no breakpoint and no atom is there.
    Values(f, mids, fm_at, fm_before);
    Values(g, mids, gm_at, gm_before);
    for (std::size_t k = mids.size(); k-- > 0;) {
      const Cell& c = split[k];
      const double m = mids[k];
      found = std::max(found, std::fabs(fm_at[k] - gm_at[k]));
      stack.push_back(
          {m, c.b, RightHalf(c.f, c.a, fm_at[k], f_bends), RightHalf(c.g, c.a, gm_at[k], g_bends)});
      stack.push_back(
          {c.a, m, LeftHalf(c.f, c.b, fm_at[k], f_bends), LeftHalf(c.g, c.b, gm_at[k], g_bends)});
    }
    bound = std::max(bound, found);
  }
  // The CDFs' own rounding, each normalised, and the rounding of the normalisations
  // and of the left limits.
  bound += f_rounding + g_rounding + 4.0 * kEpsilon;
  return std::isnan(bound) ? std::numeric_limits<double>::infinity() : std::min(bound, 1.0);
}

}  // namespace Numeric_PUD::internal
