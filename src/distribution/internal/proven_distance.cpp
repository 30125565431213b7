// Bracketing of the distance between two exact CDFs, refined where it is loose.
#include "distribution/internal/proven_distance.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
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
// values there (x NaN where the cell ends on a breakpoint), which give its bend;
// `shape`, how far the CDF may pass from one that is convex or concave on the cell
// (infinite: no bend is promised), and `slack`, that and the values' rounding.
struct Side {
  double at_a, below_b;
  double left_x, left_v;
  double right_x, right_v;
  double slack, shape;
};

struct Cell {
  double a, b;
  Side f, g;
};

// How far a CDF can pass from its chord over the cell, if its density is monotone
// there: the chord's slope differs from a neighbouring chord's by d, and a convex (or
// concave) CDF lies between its chord and the neighbours' chords extended, at most
// h·|d| from its chord; of the two neighbours the smaller holds. The values lie
// within s.slack each of that convex CDF, which moves each slope by 2·slack over its
// width, and the CDF itself within s.shape of it. Infinite without a neighbour, or
// without the promise.
double Bend(const Cell& c, const Side& s) {
  const double rounding = s.slack;
  const double h = c.b - c.a;
  // h·|d| from the rises, each neighbour's scaled to the cell's width: a slope itself
  // overflows on a cell of subnormal width, and the bend would be lost.
  const double rise = s.below_b - s.at_a;
  double bend = std::numeric_limits<double>::infinity();
  if (!std::isnan(s.left_x)) {
    const double hl = c.a - s.left_x;
    const double hd = std::fabs(rise - (s.at_a - s.left_v) * (h / hl));
    bend = std::min(bend, hd + 2.0 * rounding * (1.0 + h / hl));
  }
  if (!std::isnan(s.right_x)) {
    const double hr = s.right_x - c.b;
    const double hd = std::fabs((s.right_v - s.below_b) * (h / hr) - rise);
    bend = std::min(bend, hd + 2.0 * rounding * (1.0 + h / hr));
  }
  return bend + 2.0 * s.shape;
}

// A shape allowance where a bend is promised, 0 where none is.
double Promised(double shape) { return std::isfinite(shape) ? shape : 0.0; }

// A bound on sup |F − G| over the open cell (a, b) from both CDFs being monotone: each
// lies between its values at the ends.
double MonotoneBracket(double f_at_a, double f_below_b, double g_at_a, double g_below_b) {
  return std::max(g_below_b - f_at_a, f_below_b - g_at_a);
}

// A bound on sup |F − G| over the open cell, the smaller of two that hold: the
// monotone one; and each CDF within its bend of its chord, the two chords'
// difference linear, so largest at an end.
double Bracket(const Cell& c) {
  const double monotone = MonotoneBracket(c.f.at_a, c.f.below_b, c.g.at_a, c.g.below_b);
  const double ends =
      std::max(std::fabs(c.f.at_a - c.g.at_a), std::fabs(c.f.below_b - c.g.below_b));
  const double bent = ends + Bend(c, c.f) + Bend(c, c.g) + 8.0 * kEpsilon;
  return std::min(monotone, bent);
}

// Values at ascending positions, `at` as evaluated there, normalised, and their left
// limits: the value less the atom there.
void Normalise(const ExactCdf& cdf, const std::vector<double>& ts, std::vector<double>& at,
               std::vector<double>& before) {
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

// The normalised values at ascending positions, and their left limits.
void Values(const ExactCdf& cdf, const std::vector<double>& ts, std::vector<double>& at,
            std::vector<double>& before) {
  cdf.Evaluate(ts, at);
  Normalise(cdf, ts, at, before);
}

// Whether each of the ascending `grid` positions is one of the ascending `breakpoints`.
std::vector<char> BreakpointsAmong(const std::vector<double>& grid,
                                   const std::vector<double>& breakpoints) {
  // Each breakpoint searched from the last one found: the grid is far longer.
  std::vector<char> is(grid.size(), 0);
  auto from = grid.begin();
  for (const double b : breakpoints) {
    from = std::lower_bound(from, grid.end(), b);
    if (from == grid.end()) break;
    if (*from == b) is[static_cast<std::size_t>(from - grid.begin())] = 1;
  }
  return is;
}

// For each of the grid's cells, the CDF's shape allowance there, normalised: that of
// the interval between its cuts that holds the cell, infinite outside them.
std::vector<double> ShapeOfCells(const std::vector<double>& grid,
                                 const ExactCdf::DensityShape& shape, double total) {
  std::vector<double> of(grid.size(), std::numeric_limits<double>::infinity());
  std::size_t k = 0;
  for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
    while (k + 1 < shape.cuts.size() && shape.cuts[k + 1] <= grid[i]) ++k;
    if (k + 1 < shape.cuts.size() && shape.cuts[k] <= grid[i] && grid[i] < shape.cuts[k + 1]) {
      of[i] = shape.allowance[k] / total;
    }
  }
  return of;
}

// Whether `is` (from BreakpointsAmong) marks every one of the distinct `breakpoints`.
bool HoldsAll(const std::vector<char>& is, const std::vector<double>& breakpoints) {
  return static_cast<std::size_t>(std::count(is.begin(), is.end(), char{1})) == breakpoints.size();
}

// One CDF on the grid's cell i: neighbours only where the cell's ends are not cuts
// and the CDF promises its bend there.
Side SideOf(std::size_t i, const std::vector<double>& grid, const std::vector<double>& at,
            const std::vector<double>& before, const std::vector<char>& breakpoint,
            const std::vector<double>& shape, double rounding) {
  const bool bends = std::isfinite(shape[i]);
  Side s{at[i], before[i + 1], kNone, kNone, kNone, kNone, rounding + shape[i], shape[i]};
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
Side LeftHalf(const Side& s, double b, double v) {
  const bool bends = std::isfinite(s.shape);
  return {s.at_a, v, s.left_x, s.left_v, bends ? b : kNone, s.below_b, s.slack, s.shape};
}
Side RightHalf(const Side& s, double a, double v) {
  const bool bends = std::isfinite(s.shape);
  return {v, s.below_b, bends ? a : kNone, s.at_a, s.right_x, s.right_v, s.slack, s.shape};
}

}  // namespace

double ProvenDistance(const ExactCdf& f, const ExactCdf& g, const std::vector<double>& positions,
                      double threshold, std::size_t evaluation_limit,
                      std::vector<double>* f_at_positions) {
  const ExactCdf::DensityShape f_shape = f.Shape(), g_shape = g.Shape();
  // Positions that ascend without repeats and hold both CDFs' cuts are the grid
  // themselves (a reduction's are): nothing to merge, and the caller's values of F
  // stand for its evaluation there.
  std::vector<char> f_breakpoint = BreakpointsAmong(positions, f_shape.cuts);
  std::vector<char> g_breakpoint = BreakpointsAmong(positions, g_shape.cuts);
  const bool complete = std::adjacent_find(positions.begin(), positions.end(),
                                           std::greater_equal<>()) == positions.end() &&
                        HoldsAll(f_breakpoint, f_shape.cuts) &&
                        HoldsAll(g_breakpoint, g_shape.cuts);
  // The thread's own buffers, kept from one call to the next (see scratch.hpp).
  Scratch<double, 9> doubles;
  std::vector<double>& merged = doubles.vectors[0];
  std::vector<double>& f_at = doubles.vectors[1];
  std::vector<double>& f_before = doubles.vectors[2];
  std::vector<double>& g_at = doubles.vectors[3];
  std::vector<double>& g_before = doubles.vectors[4];
  std::vector<double>& fm_at = doubles.vectors[5];
  std::vector<double>& fm_before = doubles.vectors[6];
  std::vector<double>& gm_at = doubles.vectors[7];
  std::vector<double>& gm_before = doubles.vectors[8];
  if (!complete) {
    std::vector<double> breakpoints;
    std::merge(f_shape.cuts.begin(), f_shape.cuts.end(), g_shape.cuts.begin(), g_shape.cuts.end(),
               std::back_inserter(breakpoints));
    merged.reserve(breakpoints.size() + positions.size());
    std::merge(breakpoints.begin(), breakpoints.end(), positions.begin(), positions.end(),
               std::back_inserter(merged));
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    f_breakpoint = BreakpointsAmong(merged, f_shape.cuts);
    g_breakpoint = BreakpointsAmong(merged, g_shape.cuts);
  }
  const std::vector<double>& grid = complete ? positions : merged;
  if (complete && f_at_positions != nullptr && f_at_positions->size() == positions.size()) {
    f_at.swap(*f_at_positions);
    Normalise(f, grid, f_at, f_before);
  } else {
    Values(f, grid, f_at, f_before);
  }
  Values(g, grid, g_at, g_before);
  const std::vector<double> f_cell_shape = ShapeOfCells(grid, f_shape, f.Total());
  const std::vector<double> g_cell_shape = ShapeOfCells(grid, g_shape, g.Total());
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
    const double bracket = Bracket(c);
    const double m = c.a / 2.0 + c.b / 2.0;
    // Nor below a few shape allowances where a bend is promised within them: the
    // bent bracket holds them whatever the cell's size (a mapped CDF of f as it
    // computes steps at every double of f), and halving would chase them to no end.
    const double floor = std::max(threshold, 16.0 * (Promised(c.f.shape) + Promised(c.g.shape)));
    if (!(bracket > floor) || !(bracket > found * (1.0 + kSlack)) || !(c.a < m && m < c.b) ||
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
        // A cell whose monotone bracket already lies within the bound, and would stand,
        // leaves the bound as it is whatever its bend: most of the grid's cells do.
        const double monotone = MonotoneBracket(f_at[i], f_before[i + 1], g_at[i], g_before[i + 1]);
        if (monotone <= bound && (monotone <= threshold || monotone <= found * (1.0 + kSlack))) {
          continue;
        }
        judge({grid[i], grid[i + 1],
               SideOf(i, grid, f_at, f_before, f_breakpoint, f_cell_shape, f_rounding),
               SideOf(i, grid, g_at, g_before, g_breakpoint, g_cell_shape, g_rounding)});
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
      stack.push_back({m, c.b, RightHalf(c.f, c.a, fm_at[k]), RightHalf(c.g, c.a, gm_at[k])});
      stack.push_back({c.a, m, LeftHalf(c.f, c.b, fm_at[k]), LeftHalf(c.g, c.b, gm_at[k])});
    }
    bound = std::max(bound, found);
  }
  // The CDFs' own rounding, each normalised, and the rounding of the normalisations
  // and of the left limits.
  bound += f_rounding + g_rounding + 4.0 * kEpsilon;
  return std::isnan(bound) ? std::numeric_limits<double>::infinity() : std::min(bound, 1.0);
}

}  // namespace Numeric_PUD::internal
