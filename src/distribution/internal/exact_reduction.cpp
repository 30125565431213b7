// Chords along an exact CDF, laid by the chord kernel and certified by bracketing.
#include "distribution/internal/exact_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "distribution/internal/chord_kernel.hpp"
#include "distribution/internal/pieces_cdf.hpp"
#include "distribution/internal/proven_distance.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// With a target: the share of it the chords may pass from the exact CDF. The rest is
// room for what the chords do between the grid's positions and for the bracketing's
// own slack, so that the first tolerance tried mostly proves the target.
constexpr double kFitShare = 0.9;
// The grid the chords are laid on (a chord can end only on a grid position): a cell
// whose CDF passes this share of the tolerance from its chord is halved. A finer grid
// lets chords end closer to where they could, for a few pieces fewer, but each
// position is evaluated and proven: at 1/20 the grid is half as long as at 1/50 for
// about 1 % more pieces, the distance still within the target at the first try.
constexpr double kGridDeviation = 0.05;
// Without a target the tolerance is unknown before the search: cells are halved to
// this share of the total over the budget, in deviation and in rise.
constexpr double kBudgetDeviation = 1e-3;
constexpr double kBudgetRise = 1.0 / 16.0;
// The most grid positions added between breakpoints, whatever the tolerance asks.
constexpr std::size_t kGridLimit = std::size_t{1} << 20;
// The lowest tail level kept, as a share of the total: about 1e-12.
constexpr double kTailFloor = 0x1p-40;
// The highest tail level, as a share of the total: from the tolerance up to it the
// levels keep the chords' error relative to the tail too.
constexpr double kTailTop = 1.0 / 8.0;
// Between two tail levels a and 2a the chords pass within this share of a of the
// CDF (and within the tolerance), so that a tail's probability is right in relative
// terms through a chain of operations, each adding its share.
constexpr double kTailShare = 2e-3;
// Tolerances tried, each 0.8 of the one before, before the best result so far stands.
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

// Sorts `values`, made of ascending runs starting at `runs` (the first at 0), by
// merging neighbouring runs until one is left: the grid comes in a few long runs, and
// merging them costs a fraction of sorting it whole.
void MergeRuns(std::vector<double>& values, std::vector<std::size_t>& runs) {
  std::vector<double> merged(values.size());
  while (runs.size() > 1) {
    std::vector<std::size_t> next;
    for (std::size_t r = 0; r < runs.size(); r += 2) {
      const std::size_t first = runs[r];
      const std::size_t middle = r + 1 < runs.size() ? runs[r + 1] : values.size();
      const std::size_t last = r + 2 < runs.size() ? runs[r + 2] : values.size();
      std::merge(values.begin() + static_cast<std::ptrdiff_t>(first),
                 values.begin() + static_cast<std::ptrdiff_t>(middle),
                 values.begin() + static_cast<std::ptrdiff_t>(middle),
                 values.begin() + static_cast<std::ptrdiff_t>(last),
                 merged.begin() + static_cast<std::ptrdiff_t>(first));
      next.push_back(first);
    }
    values.swap(merged);
    runs = std::move(next);
  }
}

// Breakpoints and, between them, positions placed where the CDF bends: a cell is
// halved while its CDF at the middle lies more than `deviation` from the middle of
// its end values, or it rises by more than `rise`, until kGridLimit positions are
// added. The grid only decides where chords may end; what they add is proven
// afterwards, so a bend the middle misses costs accuracy, never soundness.
std::vector<double> PositionsOf(const ExactCdf& cdf, double deviation, double rise,
                                double tail_share) {
  struct Cell {
    double a, b, fa, fb;
  };
  const std::vector<double>& breakpoints = cdf.Breakpoints();
  std::vector<double> at;
  cdf.Evaluate(breakpoints, at);
  const std::vector<Atom>& atoms = cdf.Atoms();
  std::vector<double> positions = breakpoints;
  std::vector<Cell> stack, split;
  std::vector<double> mids, values;
  // Where each ascending run of positions starts: the breakpoints, then each batch.
  std::vector<std::size_t> runs = {0};
  std::size_t k = 0;  // the atoms below the next breakpoint
  std::size_t next = 0;
  const double total = cdf.Total();
  // In a tail the deviation allowed is a share of the tail's probability there.
  const auto allowed = [&](const Cell& c) {
    const double tail = std::max(std::min(c.fb, total - c.fa), kTailFloor * total);
    return std::min(deviation, tail_share * tail);
  };
  const auto wants_split = [&](const Cell& c) {
    // A monotone CDF lies within half its rise of the middle of its end values.
    return c.fb - c.fa > std::min(rise, 2.0 * allowed(c));
  };
  while (!stack.empty() || next + 1 < breakpoints.size()) {
    split.clear();
    mids.clear();
    if (stack.empty()) {
      for (; next + 1 < breakpoints.size() && split.size() < 4096; ++next) {
        while (k < atoms.size() && atoms[k].position < breakpoints[next + 1]) ++k;
        double below = at[next + 1];
        if (k < atoms.size() && atoms[k].position == breakpoints[next + 1]) below -= atoms[k].prob;
        const Cell c{breakpoints[next], breakpoints[next + 1], at[next], below};
        if (wants_split(c)) split.push_back(c);
      }
    } else {
      while (!stack.empty() && split.size() < 4096) {
        split.push_back(stack.back());
        stack.pop_back();
      }
    }
    for (const Cell& c : split) mids.push_back(c.a / 2.0 + c.b / 2.0);
    if (mids.empty()) continue;
    cdf.Evaluate(mids, values);
    runs.push_back(positions.size());
    for (std::size_t i = split.size(); i-- > 0;) {
      const Cell& c = split[i];
      const double m = mids[i];
      if (!(c.a < m && m < c.b) || positions.size() - breakpoints.size() >= kGridLimit) continue;
      positions.push_back(m);
      const bool bent = std::fabs(values[i] - (c.fa / 2.0 + c.fb / 2.0)) > allowed(c);
      if (!bent && !(c.fb - c.fa > rise)) continue;
      const Cell right{m, c.b, values[i], c.fb};
      const Cell left{c.a, m, c.fa, values[i]};
      if (wants_split(right)) stack.push_back(right);
      if (wants_split(left)) stack.push_back(left);
    }
    // A batch's positions went in from its right end.
    std::reverse(positions.begin() + static_cast<std::ptrdiff_t>(runs.back()), positions.end());
  }
  MergeRuns(positions, runs);
  return positions;
}

// The geometric tail levels tolerance·2^k near both ends, from kTailTop of the total
// down to kTailFloor of it, as positions: where the CDF first reaches each level,
// bisected between the grid positions around it, all levels in one evaluation per
// step (a level the CDF passes by a jump gives the jump's position).
std::vector<double> TailPositions(const ExactCdf& cdf, const std::vector<double>& positions,
                                  double tolerance) {
  std::vector<double> at;
  cdf.Evaluate(positions, at);
  const double total = cdf.Total();
  std::vector<double> levels;
  double top = tolerance;
  while (2.0 * top <= kTailTop * total) top *= 2.0;
  for (double level = top; level >= kTailFloor * total; level /= 2.0) {
    levels.push_back(level);
    levels.push_back(total - level);
  }
  std::sort(levels.begin(), levels.end());
  std::vector<double> lo(levels.size()), hi(levels.size());
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const std::size_t i =
        static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), levels[k]) - at.begin());
    if (i > 0 && i < positions.size()) {
      lo[k] = positions[i - 1];
      hi[k] = positions[i];
    } else {
      lo[k] = hi[k] = i == 0 ? positions.front() : positions.back();
    }
  }
  std::vector<std::pair<double, std::size_t>> mids;
  std::vector<double> ts, values;
  for (int step = 0; step < 64; ++step) {
    mids.clear();
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const double mid = lo[k] / 2.0 + hi[k] / 2.0;
      if (lo[k] < mid && mid < hi[k]) mids.emplace_back(mid, k);
    }
    if (mids.empty()) break;
    std::sort(mids.begin(), mids.end());  // Evaluate takes ascending positions
    ts.clear();
    for (const auto& m : mids) ts.push_back(m.first);
    cdf.Evaluate(ts, values);
    for (std::size_t j = 0; j < mids.size(); ++j) {
      const auto [mid, k] = mids[j];
      (values[j] >= levels[k] ? hi[k] : lo[k]) = mid;
    }
  }
  return hi;
}

// The grid at ascending `positions` (repeats allowed).
Grid GridOf(const ExactCdf& cdf, std::vector<double> positions) {
  Grid grid;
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
      // atoms would rise by a residue and become a piece of its own. Below the first
      // probability there is no residue: what lies there, however small, starts the
      // support.
      if (previous > 0.0 && below - previous <= 8.0 * kEpsilon * value) below = previous;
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
ExactlyReduced WithProvenDistance(const ExactCdf& cdf, RealPUD value,
                                  const std::vector<double>& positions, double threshold,
                                  bool to_target, std::string_view operation) {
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
  Grid grid = GridOf(
      cdf, PositionsOf(cdf, kBudgetDeviation * total / pieces, kBudgetRise * total / pieces, 1.0));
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
  return WithProvenDistance(cdf, std::move(value), grid.positions, threshold, false, operation);
}

// Chords at `tolerance` between knots pinned on the exact CDF (the ends, the tail
// levels, the atoms the tolerance cannot spread); false when they need more than
// `pieces` rising chords.
bool LayAtTolerance(const ExactCdf& cdf, double tolerance, std::int32_t pieces, Grid& grid,
                    std::vector<ChordKnot>& knots) {
  const double total = cdf.Total();
  std::vector<double> positions =
      PositionsOf(cdf, kGridDeviation * tolerance, total / 64.0, kGridDeviation * kTailShare);
  const std::vector<double> tails = TailPositions(cdf, positions, tolerance);
  const std::size_t before_tails = positions.size();
  positions.insert(positions.end(), tails.begin(), tails.end());
  std::sort(positions.begin() + static_cast<std::ptrdiff_t>(before_tails), positions.end());
  std::inplace_merge(positions.begin(),
                     positions.begin() + static_cast<std::ptrdiff_t>(before_tails),
                     positions.end());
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
  std::vector<ChordKnot> stretch;
  std::int32_t used = 0;
  for (std::size_t s = 0; s + 1 < pinned.size(); ++s) {
    const std::size_t from = pinned[s];
    const std::size_t to = pinned[s + 1];
    rules.budget = pieces - used;
    // In a tail a share of the tail's probability at the stretch's inner end.
    const double tail = std::min(grid.f[to], total - grid.f[from]);
    rules.tolerance = std::min(tolerance, std::max(kTailShare * tail, kTailFloor * total));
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
  for (int attempt = 0; attempt < kAttempts; ++attempt, tolerance *= 0.8) {
    if (!LayAtTolerance(cdf, tolerance, precision.pieces, grid, knots)) {
      // The budget is too small for the target: the best it allows.
      if (attempt == 0) return ReduceToBudget(cdf, precision.pieces, operation);
      break;
    }
    ExactlyReduced result = WithProvenDistance(cdf, PiecesOf(grid.x, knots, total), grid.positions,
                                               precision.target, true, operation);
    if (result.added < best.added) best = std::move(result);
    if (best.added <= precision.target) break;
  }
  return best;
}

// The CDF straight between its own breakpoints, when it is and they are few enough:
// a uniform, a shift of one, a caller's pieces, points. Chords through every
// breakpoint then reproduce it to rounding, where laying them along a grid (tail
// levels, knots anywhere within the tolerance) would spend many pieces to stand
// further from it. A middle of every stretch off its chord by more than `slack`
// says no at the cost of one evaluation; otherwise the distance is proven as any.
std::optional<ExactlyReduced> AlongBreakpoints(const ExactCdf& cdf, std::int32_t pieces,
                                               double slack, std::string_view operation) {
  const std::vector<double>& breaks = cdf.Breakpoints();
  if (breaks.size() < 2 || breaks.size() - 1 > static_cast<std::size_t>(pieces)) return {};
  std::vector<double> middles;
  middles.reserve(breaks.size() - 1);
  for (std::size_t i = 1; i < breaks.size(); ++i) {
    middles.push_back(breaks[i - 1] + (breaks[i] - breaks[i - 1]) / 2.0);
  }
  std::vector<double> at_breaks, at_middles;
  cdf.Evaluate(breaks, at_breaks);
  cdf.Evaluate(middles, at_middles);
  const double total = cdf.Total();
  const std::vector<Atom>& atoms = cdf.Atoms();
  std::vector<RealPUD::_PUD> pieces_of;
  std::size_t k = 0;
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    double atom = 0.0;
    while (k < atoms.size() && atoms[k].position < breaks[i]) ++k;
    if (k < atoms.size() && atoms[k].position == breaks[i]) atom = atoms[k].prob;
    if (i > 0) {
      // The stretch (breaks[i-1], breaks[i]) rises from the value at its start to the
      // value below its end, straight or not at all.
      const double start = at_breaks[i - 1];
      const double end = std::max(start, at_breaks[i] - atom);
      const double straight = start + (end - start) / 2.0;
      if (std::fabs(at_middles[i - 1] - straight) > slack * total) return {};
      // A rise within a few roundings is the residue of subtracting an atom from the
      // value at it, not probability of its own: a flat stretch between two points.
      if (end - start > 16.0 * kEpsilon * total) {
        pieces_of.push_back({Interval::RealInterval(breaks[i - 1], breaks[i], false), end - start});
      }
    }
    if (atom > 0.0) {
      pieces_of.push_back({Interval::RealInterval(breaks[i], breaks[i], false), atom});
    }
  }
  if (pieces_of.empty() || pieces_of.size() > static_cast<std::size_t>(pieces)) return {};
  // The last piece takes what the running sum leaves of the total.
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < pieces_of.size(); ++i) sum += pieces_of[i].prob;
  if (total - sum > 0.0) pieces_of.back().prob = total - sum;
  RealPUD value(std::move(pieces_of), false);
  ExactlyReduced result =
      WithProvenDistance(cdf, std::move(value), breaks, slack, false, operation);
  if (!(result.added <= slack)) return {};
  return result;
}

// A stretch at either end whose probability lies below a rounding of the total
// leaves no rise in the values the chords are laid on, and the result would miss
// part of the support. Such a stretch keeps its own piece where the budget allows,
// with its probability as read (below the first piece, above the last), or else
// the neighbouring piece widens to the support's end; either way the distance is
// proven again against the result as it now is.
ExactlyReduced WithExactSupport(const ExactCdf& cdf, ExactlyReduced r, std::int32_t pieces,
                                std::string_view operation) {
  std::vector<RealPUD::_PUD>& kept = r.value.pieces;
  if (kept.empty()) return r;
  const double first = kept.front().ri.getlowerBound();
  const double last = kept.back().ri.getupperBound();
  const bool short_below = first > cdf.Lower();
  const bool short_above = last < cdf.Upper();
  if (!short_below && !short_above) return r;
  // Where the stretch's probability rounds away entirely, it holds the least normal
  // double: far below any distance the bound can state.
  constexpr double kLeast = std::numeric_limits<double>::min();
  std::vector<double> at;
  cdf.Evaluate({std::nextafter(first, -std::numeric_limits<double>::infinity()), last}, at);
  const double total = cdf.Total();
  if (short_below) {
    if (kept.size() < static_cast<std::size_t>(pieces)) {
      kept.insert(kept.begin(),
                  {Interval::RealInterval(cdf.Lower(), first, false), std::max(at[0], kLeast)});
    } else {
      kept.front().ri = Interval::RealInterval(cdf.Lower(), kept.front().ri.getupperBound(), false);
    }
  }
  if (short_above) {
    if (kept.size() < static_cast<std::size_t>(pieces)) {
      kept.push_back(
          {Interval::RealInterval(last, cdf.Upper(), false), std::max(total - at[1], kLeast)});
    } else {
      kept.back().ri = Interval::RealInterval(kept.back().ri.getlowerBound(), cdf.Upper(), false);
    }
  }
  return WithProvenDistance(cdf, std::move(r.value), cdf.Breakpoints(), 64.0 * kEpsilon, false,
                            operation);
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
  // A CDF straight between few breakpoints needs no reduction: within the target, or
  // within a few roundings when only a budget is given.
  const double slack =
      precision.target > 0.0 ? precision.target : 1024.0 * (kEpsilon + cdf.RoundingError() / total);
  std::optional<ExactlyReduced> reduced = AlongBreakpoints(cdf, precision.pieces, slack, operation);
  if (!reduced) {
    reduced = precision.target > 0.0 ? ReduceToTarget(cdf, precision, operation)
                                     : ReduceToBudget(cdf, precision.pieces, operation);
  }
  return WithExactSupport(cdf, std::move(*reduced), precision.pieces, operation);
}

}  // namespace Numeric_PUD::internal
