// Chords along an exact CDF, laid by the chord kernel and certified by bracketing.
#include "distribution/internal/exact_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "distribution/internal/chord_kernel.hpp"
#include "distribution/internal/pieces_cdf.hpp"
#include "distribution/internal/proven_distance.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// With a target: the share of it the chords may pass from the exact CDF. The rest is
// room for the bracketing to prove the distance between the positions evaluated
// without refining every cell down to the target's size.
constexpr double kFitShare = 0.5;
// The grid the chords are laid on: each cell rises by at most this many tolerances
// (a chord can end only on a grid position; between positions the bracketing proves
// what the chords do).
constexpr double kGridRise = 8.0;
// Without a target: grid cells per piece of the budget.
constexpr double kCellsPerPiece = 256.0;
// The most grid positions added between breakpoints, whatever the tolerance asks.
constexpr std::size_t kGridLimit = std::size_t{1} << 20;
// The lowest tail level kept, as a share of the total: about 1e-12.
constexpr double kTailFloor = 0x1p-40;
// Halvings of the tolerance tried before the best result so far stands.
constexpr int kAttempts = 4;
// Evaluations the bracketing may spend on one result.
constexpr std::size_t kEvaluationLimit = std::size_t{1} << 23;
// A grid longer than this is thinned before the budget's search sweeps it.
constexpr std::size_t kThinAbove = std::size_t{1} << 16;
// How far thinning may move the grid's CDF, as a share of the total.
constexpr double kThinning = 2.5e-7;
// Without a target, cells are refined until their bracket is within this factor of
// the chain's tolerance: the bound then lies close to the distance itself.
constexpr double kBracketSlack = 1.25;

// The exact CDF at ascending distinct positions, its left limits, and the kernel's
// vertices: one per position, two at an atom (the value below it, then at it).
struct Grid {
  std::vector<double> positions;
  std::vector<double> x;  // vertices
  std::vector<double> f;
  std::vector<std::size_t> vertex;  // positions[i]'s last vertex
};

// Breakpoints and, between them, evenly spaced positions so that no cell rises by
// more than `rise`, at most kGridLimit of them.
std::vector<double> PositionsOf(const ExactCdf& cdf, double rise) {
  const std::vector<double>& breakpoints = cdf.Breakpoints();
  std::vector<double> at;
  cdf.Evaluate(breakpoints, at);
  const double total = cdf.Total();
  std::vector<double> counts(breakpoints.size(), 0.0);
  double wanted = 0.0;
  for (std::size_t k = 0; k + 1 < breakpoints.size(); ++k) {
    // The rise across the open interval is at most the value at its upper end.
    const double r = std::min(at[k + 1], total) - at[k];
    counts[k] = r > rise ? std::ceil(r / rise) - 1.0 : 0.0;
    wanted += counts[k];
  }
  const double scale =
      wanted > static_cast<double>(kGridLimit) ? static_cast<double>(kGridLimit) / wanted : 1.0;
  std::vector<double> positions;
  positions.reserve(breakpoints.size() + static_cast<std::size_t>(wanted * scale) + 1);
  for (std::size_t k = 0; k < breakpoints.size(); ++k) {
    positions.push_back(breakpoints[k]);
    if (k + 1 == breakpoints.size()) break;
    const double a = breakpoints[k];
    const double b = breakpoints[k + 1];
    const double cells = std::floor(counts[k] * scale) + 1.0;
    for (double j = 1.0; j < cells; j += 1.0) {
      const double t = a + (b - a) * (j / cells);
      if (t > positions.back() && t < b) positions.push_back(t);
    }
  }
  return positions;
}

// A position where the CDF reaches `level`, bisected between the grid positions
// around it: the first position when it reaches it there, a jump's position when it
// passes it by a jump.
double PositionOfLevel(const ExactCdf& cdf, const std::vector<double>& positions,
                       const std::vector<double>& at, double level) {
  const std::size_t i =
      static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), level) - at.begin());
  if (i == 0) return positions.front();
  if (i >= positions.size()) return positions.back();
  double lo = positions[i - 1];
  double hi = positions[i];
  std::vector<double> t(1), value(1);
  for (int step = 0; step < 64; ++step) {
    const double mid = lo / 2.0 + hi / 2.0;
    if (!(lo < mid && mid < hi)) break;
    t[0] = mid;
    cdf.Evaluate(t, value);
    (value[0] >= level ? hi : lo) = mid;
  }
  return hi;
}

// The geometric tail levels tolerance·2^−k near both ends, as positions.
std::vector<double> TailPositions(const ExactCdf& cdf, const std::vector<double>& positions,
                                  double tolerance) {
  std::vector<double> at;
  cdf.Evaluate(positions, at);
  const double total = cdf.Total();
  std::vector<double> tails;
  for (double level = tolerance; level >= kTailFloor * total; level /= 2.0) {
    for (const double v : {level, total - level}) {
      tails.push_back(PositionOfLevel(cdf, positions, at, v));
    }
  }
  std::sort(tails.begin(), tails.end());
  return tails;
}

Grid GridOf(const ExactCdf& cdf, std::vector<double> positions) {
  Grid grid;
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  std::vector<double> at;
  cdf.Evaluate(positions, at);
  const double total = cdf.Total();
  const std::vector<Atom>& atoms = cdf.Atoms();
  grid.x.reserve(positions.size() + atoms.size());
  grid.f.reserve(positions.size() + atoms.size());
  grid.vertex.reserve(positions.size());
  std::size_t k = 0;
  double previous = 0.0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const double t = positions[i];
    // The kernel needs values that do not fall and end exactly on the total.
    double value = std::clamp(at[i], previous, total);
    while (k < atoms.size() && atoms[k].position < t) ++k;
    if (k < atoms.size() && atoms[k].position == t) {
      double below = i == 0 ? 0.0 : std::clamp(value - atoms[k].prob, previous, value);
      // The value below an atom is a difference of rounded values: one within their
      // rounding of the value before is that value, or the flat stretch between two
      // atoms would rise by a residue and become a piece of its own.
      if (below - previous <= 8.0 * kEpsilon * value) below = previous;
      grid.x.push_back(t);
      grid.f.push_back(below);
    } else if (i == 0) {
      value = 0.0;  // no atom at the lowest position: nothing lies at or below it
    }
    if (i + 1 == positions.size()) value = total;
    grid.x.push_back(t);
    grid.f.push_back(value);
    grid.vertex.push_back(grid.x.size() - 1);
    previous = value;
  }
  grid.positions = std::move(positions);
  return grid;
}

// The pieces of a chain: a rising chord is a uniform piece, one at a single position
// a point piece; the last takes what the running sum leaves of the total.
RealPUD PiecesOf(const std::vector<double>& x, const std::vector<ChordKnot>& knots, double total) {
  std::vector<RealPUD::_PUD> pieces;
  std::size_t last = 0;
  for (std::size_t k = 1; k < knots.size(); ++k) {
    if (knots[k].value > knots[k - 1].value) last = k;
  }
  double sum = 0.0;
  for (std::size_t k = 1; k <= last; ++k) {
    const ChordKnot& a = knots[k - 1];
    const ChordKnot& b = knots[k];
    double prob = b.value - a.value;
    if (!(prob > 0.0)) continue;
    if (k == last && total - sum > 0.0) prob = total - sum;
    pieces.push_back({Interval::RealInterval(x[a.vertex], x[b.vertex], false), prob});
    sum += prob;
  }
  return RealPUD(std::move(pieces), false);
}

// The result with its proven distance. With a target, cells are refined down to the
// target less the rounding the bound adds, so that a result within it proves it.
ExactlyReduced Certified(const ExactCdf& cdf, RealPUD value, const std::vector<double>& positions,
                         double threshold, bool to_target, std::string_view operation) {
  const PiecesCdf result(value, operation);
  if (to_target) {
    const double rounding = cdf.RoundingError() / cdf.Total() +
                            result.RoundingError() / result.Total() + 64.0 * kEpsilon;
    if (threshold > 2.0 * rounding) threshold -= rounding;
  }
  const double added = ProvenDistance(cdf, result, positions, threshold, kEvaluationLimit);
  return {std::move(value), added};
}

// The chain of at most `pieces` chords with the smallest tolerance the kernel's
// search finds.
ExactlyReduced ReduceToBudget(const ExactCdf& cdf, std::int32_t pieces,
                              std::string_view operation) {
  const double total = cdf.Total();
  Grid grid = GridOf(cdf, PositionsOf(cdf, total / (kCellsPerPiece * pieces)));
  double thinned = 0.0;
  if (grid.x.size() > kThinAbove) {
    thinned = kThinning * total;
    const std::size_t kept = ThinVertices(grid.x.data(), grid.f.data(), grid.x.size(), thinned);
    grid.x.resize(kept);
    grid.f.resize(kept);
  }
  const ChordChain chain = ChainForBudget({grid.x.data(), grid.f.data(), grid.x.size()}, pieces);
  RealPUD value = PiecesOf(grid.x, chain.knots, total);
  const double threshold = kBracketSlack * (chain.tolerance + thinned) / total;
  return Certified(cdf, std::move(value), grid.positions, threshold, false, operation);
}

// Chords at `tolerance` between knots pinned on the exact CDF (the ends, the tail
// levels, the atoms the tolerance cannot spread); false when they need more than
// `pieces` rising chords.
bool LayAtTolerance(const ExactCdf& cdf, double tolerance, std::int32_t pieces, Grid& grid,
                    std::vector<ChordKnot>& knots) {
  std::vector<double> positions = PositionsOf(cdf, kGridRise * tolerance);
  const std::vector<double> tails = TailPositions(cdf, positions, tolerance);
  positions.insert(positions.end(), tails.begin(), tails.end());
  grid = GridOf(cdf, std::move(positions));
  std::vector<std::size_t> pinned = {0, grid.x.size() - 1};
  for (const double t : tails) {
    const std::size_t i = static_cast<std::size_t>(
        std::lower_bound(grid.positions.begin(), grid.positions.end(), t) - grid.positions.begin());
    pinned.push_back(grid.vertex[i]);
  }
  for (std::size_t v = 1; v < grid.x.size(); ++v) {
    if (grid.x[v] == grid.x[v - 1] && grid.f[v] - grid.f[v - 1] > tolerance) {
      pinned.push_back(v - 1);
      pinned.push_back(v);
    }
  }
  std::sort(pinned.begin(), pinned.end());
  pinned.erase(std::unique(pinned.begin(), pinned.end()), pinned.end());
  knots.clear();
  ChordRules rules;
  rules.tolerance = tolerance;
  std::vector<ChordKnot> stretch;
  std::int32_t used = 0;
  for (std::size_t s = 0; s + 1 < pinned.size(); ++s) {
    const std::size_t from = pinned[s];
    const std::size_t to = pinned[s + 1];
    rules.budget = pieces - used;
    if (!ChordSweep({grid.x.data() + from, grid.f.data() + from, to - from + 1}, rules, stretch)) {
      return false;
    }
    for (std::size_t k = knots.empty() ? 0 : 1; k < stretch.size(); ++k) {
      const ChordKnot knot = {stretch[k].vertex + from, stretch[k].value};
      if (!knots.empty() && knot.value > knots.back().value) ++used;
      knots.push_back(knot);
    }
    if (used > pieces) return false;
  }
  return true;
}

ExactlyReduced ReduceToTarget(const ExactCdf& cdf, const Precision& precision,
                              std::string_view operation) {
  const double total = cdf.Total();
  ExactlyReduced best{RealPUD(), std::numeric_limits<double>::infinity()};
  double tolerance = kFitShare * precision.target * total;
  Grid grid;
  std::vector<ChordKnot> knots;
  for (int attempt = 0; attempt < kAttempts; ++attempt, tolerance /= 2.0) {
    if (!LayAtTolerance(cdf, tolerance, precision.pieces, grid, knots)) {
      // The budget is too small for the target: the best it allows.
      if (attempt == 0) return ReduceToBudget(cdf, precision.pieces, operation);
      break;
    }
    ExactlyReduced result = Certified(cdf, PiecesOf(grid.x, knots, total), grid.positions,
                                      precision.target, true, operation);
    if (result.added < best.added) best = std::move(result);
    if (best.added <= precision.target) break;
  }
  return best;
}

}  // namespace

ExactlyReduced ReduceExactly(const ExactCdf& cdf, const Precision& precision,
                             std::string_view operation) {
  const double total = cdf.Total();
  if (!(total > 0.0)) return {RealPUD(std::vector<RealPUD::_PUD>{}, false), 0.0};
  if (cdf.Lower() == cdf.Upper()) {
    RealPUD value(
        std::vector<RealPUD::_PUD>{
            {Interval::RealInterval(cdf.Lower(), cdf.Lower(), false), total}},
        false);
    return {std::move(value), std::min(1.0, cdf.RoundingError() / total + 8.0 * kEpsilon)};
  }
  if (precision.target > 0.0) return ReduceToTarget(cdf, precision, operation);
  return ReduceToBudget(cdf, precision.pieces, operation);
}

}  // namespace Numeric_PUD::internal
