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
#include "distribution/internal/scratch.hpp"
#include "distribution/internal/swept_cdf.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// The end of a list of indices.
constexpr std::size_t kEnd = std::numeric_limits<std::size_t>::max();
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
// A tail level's position is bisected until its bracket is this narrow relative to
// its ends: the knot only has to sit on the exact CDF near where it reaches the
// level, and a bracket of 2^-24 of the position moves the CDF there by some 1e-7 of
// the level, far inside the 0.2 % the chords keep to.
constexpr double kTailResolution = 0x1p-24;
// Cells refined together while the grid is laid: enough to keep the evaluations
// batched, few enough that the cells in flight stay small.
constexpr std::size_t kBatch = 4096;
// A grid longer than this is thinned before the budget's search sweeps it.
constexpr std::size_t kThinAbove = std::size_t{1} << 16;
// How far thinning may move the grid's CDF, as a share of the total.
constexpr double kThinning = 2.5e-7;
// Without a target, cells are refined until their bracket is within this factor of
// the chain's tolerance: the bound then lies close to the distance itself.
constexpr double kBracketSlack = 1.25;

// The exact CDF at ascending distinct positions (`at`, as evaluated), and the
// kernel's vertices: one per position, two at an atom (the value below it, then at it).
struct Grid {
  std::vector<double> positions;
  std::vector<double> at;
  std::vector<double> x;  // vertices
  std::vector<double> f;
};

// Positions and the exact CDF's values there, as each stage evaluated them, so that
// the next stages and the proof read them instead of evaluating the CDF again.
struct Sampled {
  std::vector<double> t;
  std::vector<double> value;
};

// `s` in the order of the list that starts at `first` and follows `next` (kEnd ends it).
Sampled InListOrder(const Sampled& s, const std::vector<std::size_t>& next, std::size_t first) {
  Sampled ordered;
  ordered.t.reserve(s.t.size());
  ordered.value.reserve(s.t.size());
  for (std::size_t i = first; i != kEnd; i = next[i]) {
    ordered.t.push_back(s.t[i]);
    ordered.value.push_back(s.value[i]);
  }
  return ordered;
}

// The values of `s`, evaluated in separate batches, made those of one evaluation of
// all its ascending positions: each producer's Evaluate takes the running maximum
// of its computed values along a batch (MakeMonotone), and that of the batches'
// values along the merged positions is the same maximum. For any CDF the running
// maximum stays within its rounding of the exact values, which do not fall.
void AsOneEvaluation(const ExactCdf& cdf, Sampled& s) { MakeMonotone(s.t, s.value, cdf.Total()); }

// Breakpoints and, between them, positions placed where the CDF bends: a cell is
// halved while its CDF at the middle lies more than `deviation` from the middle of
// its end values, or it rises by more than `rise`, until kGridLimit positions are
// added. In a tail the deviation is at most `tail_share` of the tail's probability,
// which counts as at least `tail_floor` of the total. The grid only decides where
// chords may end; what they add is proven afterwards, so a bend the middle misses
// costs accuracy, never soundness.
Sampled PositionsOf(const ExactCdf& cdf, double deviation, double rise, double tail_share,
                    double tail_floor) {
  // A cell, and the index of the position at its left end.
  struct Cell {
    double a, b, fa, fb;
    std::size_t left;
  };
  const std::vector<double>& breakpoints = cdf.Breakpoints();
  std::vector<double> at;
  cdf.Evaluate(breakpoints, at);
  const std::vector<Atom>& atoms = cdf.Atoms();
  Sampled positions;
  // Room for a few positions per breakpoint, reserved and not yet touched: growing
  // from the breakpoints alone would copy the grid into fresh memory at every
  // doubling, and fresh memory costs a page fault per page.
  const std::size_t room = std::min(kGridLimit, 8 * breakpoints.size() + 4096) + breakpoints.size();
  positions.t.reserve(room);
  positions.value.reserve(room);
  positions.t.assign(breakpoints.begin(), breakpoints.end());
  positions.value.assign(at.begin(), at.end());
  // The positions in ascending order, as a list: each middle goes in after its cell's
  // left end, so the grid comes out sorted without a sort or a merge.
  std::vector<std::size_t> after;
  after.reserve(room);
  for (std::size_t i = 0; i < breakpoints.size(); ++i) {
    after.push_back(i + 1 < breakpoints.size() ? i + 1 : kEnd);
  }
  // The thread's own buffers, kept from one call to the next (see scratch.hpp).
  Scratch<Cell, 2> cells;
  Scratch<double, 2> batch;
  std::vector<Cell>& stack = cells.vectors[0];
  std::vector<Cell>& split = cells.vectors[1];
  std::vector<double>& mids = batch.vectors[0];
  std::vector<double>& values = batch.vectors[1];
  split.reserve(kBatch);
  mids.reserve(kBatch);
  stack.reserve(2 * kBatch);
  std::size_t k = 0;  // the atoms below the next breakpoint
  std::size_t next = 0;
  const double total = cdf.Total();
  // In a tail the deviation allowed is a share of the tail's probability there.
  const auto allowed = [&](const Cell& c) {
    const double tail = std::max(std::min(c.fb, total - c.fa), tail_floor * total);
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
      for (; next + 1 < breakpoints.size() && split.size() < kBatch; ++next) {
        while (k < atoms.size() && atoms[k].position < breakpoints[next + 1]) ++k;
        double below = at[next + 1];
        if (k < atoms.size() && atoms[k].position == breakpoints[next + 1]) below -= atoms[k].prob;
        const Cell c{breakpoints[next], breakpoints[next + 1], at[next], below, next};
        if (wants_split(c)) split.push_back(c);
      }
    } else {
      while (!stack.empty() && split.size() < kBatch) {
        split.push_back(stack.back());
        stack.pop_back();
      }
    }
    for (const Cell& c : split) mids.push_back(c.a / 2.0 + c.b / 2.0);
    if (mids.empty()) continue;
    cdf.Evaluate(mids, values);
    for (std::size_t i = split.size(); i-- > 0;) {
      const Cell& c = split[i];
      const double m = mids[i];
      if (!(c.a < m && m < c.b) || positions.t.size() - breakpoints.size() >= kGridLimit) continue;
      const std::size_t middle = positions.t.size();
      positions.t.push_back(m);
      positions.value.push_back(values[i]);
      after.push_back(after[c.left]);
      after[c.left] = middle;
      const bool bent = std::fabs(values[i] - (c.fa / 2.0 + c.fb / 2.0)) > allowed(c);
      if (!bent && !(c.fb - c.fa > rise)) continue;
      const Cell right{m, c.b, values[i], c.fb, middle};
      const Cell left{c.a, m, c.fa, values[i], c.left};
      if (wants_split(right)) stack.push_back(right);
      if (wants_split(left)) stack.push_back(left);
    }
  }
  Sampled sorted = InListOrder(positions, after, breakpoints.empty() ? kEnd : 0);
  AsOneEvaluation(cdf, sorted);
  return sorted;
}

// The geometric tail levels tolerance·2^k near both ends, from kTailTop of the total
// down to kTailFloor of it, as positions: where the CDF first reaches each level (to
// kTailResolution), bisected between the grid positions around it, all levels in one
// evaluation per step (a level the CDF passes by a jump gives the jump's position),
// with the CDF's value there. `grid` holds the positions with their values, as one evaluation.
Sampled TailPositions(const ExactCdf& cdf, const Sampled& grid, double tolerance) {
  const std::vector<double>& positions = grid.t;
  const std::vector<double>& at = grid.value;
  const double total = cdf.Total();
  std::vector<double> levels;
  double top = tolerance;
  while (2.0 * top <= kTailTop * total) top *= 2.0;
  for (double level = top; level >= kTailFloor * total; level /= 2.0) {
    levels.push_back(level);
    levels.push_back(total - level);
  }
  std::sort(levels.begin(), levels.end());
  std::vector<double> lo(levels.size());
  Sampled hi{std::vector<double>(levels.size()), std::vector<double>(levels.size())};
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const std::size_t i =
        static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), levels[k]) - at.begin());
    const std::size_t h = i == positions.size() ? i - 1 : i;
    lo[k] = i > 0 && i < positions.size() ? positions[i - 1] : positions[h];
    hi.t[k] = positions[h];
    hi.value[k] = at[h];
  }
  std::vector<std::pair<double, std::size_t>> mids;
  std::vector<double> ts, values;
  for (int step = 0; step < 64; ++step) {
    mids.clear();
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const double mid = lo[k] / 2.0 + hi.t[k] / 2.0;
      const double scale = std::max(std::fabs(lo[k]), std::fabs(hi.t[k]));
      if (lo[k] < mid && mid < hi.t[k] && hi.t[k] - lo[k] > kTailResolution * scale) {
        mids.emplace_back(mid, k);
      }
    }
    if (mids.empty()) break;
    // Evaluate takes ascending positions. The brackets of ascending levels never
    // cross (a midpoint moves the ones above it up and the ones below it down), so
    // the midpoints come ascending and the sort is only a guard.
    if (!std::is_sorted(mids.begin(), mids.end())) std::sort(mids.begin(), mids.end());
    ts.clear();
    for (const auto& m : mids) ts.push_back(m.first);
    cdf.Evaluate(ts, values);
    for (std::size_t j = 0; j < mids.size(); ++j) {
      const auto [mid, k] = mids[j];
      if (values[j] >= levels[k]) {
        hi.t[k] = mid;
        hi.value[k] = values[j];
      } else {
        lo[k] = mid;
      }
    }
  }
  return hi;
}

// The grid at the ascending positions of `a` and `b` merged (repeats allowed), with
// their values as evaluated in batches, made those of one evaluation of them all as
// AsOneEvaluation does.
Grid GridOf(const ExactCdf& cdf, const Sampled& a, const Sampled& b) {
  Grid grid;
  const double total = cdf.Total();
  grid.positions.reserve(a.t.size() + b.t.size());
  grid.at.reserve(a.t.size() + b.t.size());
  double running = 0.0;
  for (std::size_t i = 0, j = 0; i < a.t.size() || j < b.t.size();) {
    // On a tie a's goes first, as std::merge has it; a repeat counts in the running
    // maximum and keeps the first value.
    const bool from_b = j < b.t.size() && (i == a.t.size() || b.t[j] < a.t[i]);
    const double t = from_b ? b.t[j] : a.t[i];
    running = std::min(std::max(from_b ? b.value[j++] : a.value[i++], running), total);
    if (!grid.positions.empty() && grid.positions.back() == t) continue;
    grid.positions.push_back(t);
    grid.at.push_back(running);
  }
  const std::vector<double>& positions = grid.positions;
  const std::vector<double>& at = grid.at;
  const std::vector<Atom>& atoms = cdf.Atoms();
  grid.x.reserve(positions.size() + atoms.size());
  grid.f.reserve(positions.size() + atoms.size());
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
    previous = value;
  }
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

// The result with its proven distance, `at` the exact CDF's values at `positions`
// (taken by the proof).
// With a target, cells are refined down to the target less the rounding the bound
// adds, so that a result within it proves it.
ExactlyReduced WithProvenDistance(const ExactCdf& cdf, RealPUD value,
                                  const std::vector<double>& positions, std::vector<double>& at,
                                  double threshold, bool to_target, std::string_view operation) {
  const PiecesCdf result(value, operation);
  if (to_target) {
    const double rounding = cdf.RoundingError() / cdf.Total() +
                            result.RoundingError() / result.Total() + 64.0 * kEpsilon;
    if (threshold > 2.0 * rounding) threshold -= rounding;
  }
  const double added = ProvenDistance(cdf, result, positions, threshold, kEvaluationLimit, &at);
  return {std::move(value), added};
}

// The chain of at most `pieces` chords with the smallest tolerance the kernel's
// search finds.
ExactlyReduced ReduceToBudget(const ExactCdf& cdf, std::int32_t pieces,
                              std::string_view operation) {
  const double total = cdf.Total();
  const Sampled positions = PositionsOf(cdf, kBudgetDeviation * total / pieces,
                                        kBudgetRise * total / pieces, 1.0, kTailFloor);
  Grid grid = GridOf(cdf, positions, Sampled{});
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
  return WithProvenDistance(cdf, std::move(value), grid.positions, grid.at, threshold, false,
                            operation);
}

// How strongly the centring pulls the running integral of the chords' error back to
// 0 at each knot, as a share of it: enough to stop a drift along many chords, little
// enough not to swing from knot to knot.
constexpr double kCentringPull = 0.5;
// Away from the tails the kernel lays chords within this share of the tolerance, and
// the centring may move them out to the whole of it: a chord whose error integrates
// to 0 needs that room (its error on a convex stretch spans 3/2 of its extreme, where
// the kernel's own chords span twice theirs), a few pieces more for a running integral
// that stays near 0. In the tails the error's integral is small whatever the chords
// do, and the chords are laid within the whole of their share of the tail.
constexpr double kCentredShare = 0.75;

// Moves the inner knots of a chain off the values the kernel gave them so that each
// chord's error against the grid integrates to about 0 and the running integral of
// the error stays near 0 (on a convex stretch the kernel's chords err mostly to one
// side, so their error integrates to a share of the tolerance times the stretch's
// width, which a sum with a smooth operand passes on whole). A knot moves by minus
// the mean error of its two chords, corrected by a share of the running integral,
// and no further than keeps every grid vertex of both its chords within the band its
// chord was laid in (`band[k]` for the chord ending at knot k), half of each chord's
// rise and the order of the values: so the kernel's tolerance still holds, no chord
// falls or vanishes, and 0 always remains allowed. The ends, points, gaps and the
// knots beside them stay where they are, so the support, the atoms and all
// probability are kept.
void CentreKnots(const Grid& grid, const std::vector<double>& band, std::vector<ChordKnot>& knots) {
  const std::size_t n = knots.size();
  if (n < 3) return;
  const auto x_of = [&](std::size_t k) { return grid.x[knots[k].vertex]; };
  // Each grid vertex's error from the kernel's chord over it and its share s of the
  // way along that chord (a knot's vertex belongs to the chord ending there).
  const std::size_t first = knots.front().vertex, last = knots.back().vertex;
  std::vector<double> error(last - first + 1, 0.0), along(last - first + 1, 0.0);
  // The chord ending at knot k: its width, rise and error integral against the grid
  // (the error is linear between the grid's vertices, so the trapezoids are exact).
  std::vector<double> width(n, 0.0), rise(n, 0.0), integral(n, 0.0);
  for (std::size_t k = 1; k < n; ++k) {
    width[k] = x_of(k) - x_of(k - 1);
    rise[k] = knots[k].value - knots[k - 1].value;
    if (!(width[k] > 0.0)) continue;
    const double slope = rise[k] / width[k];
    double previous = 0.0;
    for (std::size_t j = knots[k - 1].vertex; j <= knots[k].vertex; ++j) {
      const double offset = grid.x[j] - x_of(k - 1);
      const double e = knots[k - 1].value + slope * offset - grid.f[j];
      if (j > knots[k - 1].vertex) {
        integral[k] += (grid.x[j] - grid.x[j - 1]) * (previous + e) / 2.0;
        error[j - first] = e;
        along[j - first] = offset / width[k];
      }
      previous = e;
    }
  }
  // Moves `shift` toward 0 until the vertices of chord k stay within its band, its
  // other end moved by `other`: every vertex allows an interval of shifts holding 0,
  // so moving to the end of each one violated lands in all of them.
  const auto keep_in_band = [&](std::size_t k, bool right_end, double other, double& shift) {
    // The knot's own vertex counts once, with the chord ending there.
    const std::size_t end = right_end ? knots[k].vertex + 1 : knots[k].vertex;
    for (std::size_t j = knots[k - 1].vertex + 1; j < end; ++j) {
      const double s = along[j - first];
      const double weight = right_end ? s : 1.0 - s;
      const double moved = error[j - first] + other * (1.0 - weight) + shift * weight;
      if (moved > band[k]) {
        shift = (band[k] - error[j - first] - other * (1.0 - weight)) / weight;
      } else if (moved < -band[k]) {
        shift = (-band[k] - error[j - first] - other * (1.0 - weight)) / weight;
      }
    }
  };
  std::vector<double> shift(n, 0.0);
  double running = 0.0;  // the error's integral up to knot k − 1, shifts included
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const bool fixed =
        !(width[k] > 0.0 && width[k + 1] > 0.0 && rise[k] > 0.0 && rise[k + 1] > 0.0);
    if (!fixed) {
      const double local = -(integral[k] / width[k] + integral[k + 1] / width[k + 1]) / 2.0;
      const double at_knot = running + integral[k] + width[k] * (shift[k - 1] + local) / 2.0;
      const double wanted = local - kCentringPull * at_knot / ((width[k] + width[k + 1]) / 2.0);
      // Half of each chord's rise, and the order of the values, hold 0 too.
      double moved = std::clamp(wanted, std::min(0.0, shift[k - 1] - rise[k] / 2.0),
                                std::max(0.0, rise[k + 1] / 2.0));
      keep_in_band(k, true, shift[k - 1], moved);
      keep_in_band(k + 1, false, 0.0, moved);
      // Rounding in the divisions must not carry it past 0.
      shift[k] = wanted > 0.0 ? std::max(0.0, moved) : std::min(0.0, moved);
    }
    running += integral[k] + width[k] * (shift[k - 1] + shift[k]) / 2.0;
  }
  for (std::size_t k = 1; k + 1 < n; ++k) knots[k].value += shift[k];
}

// Chords at `tolerance` between knots pinned on the exact CDF (the ends, the tail
// levels, the atoms the tolerance cannot spread); false when they need more than
// `pieces` rising chords.
bool LayAtTolerance(const ExactCdf& cdf, double tolerance, std::int32_t pieces, bool centred,
                    Grid& grid, std::vector<ChordKnot>& knots) {
  const double total = cdf.Total();
  // The grid follows the tolerance the chords are laid at below: in a tail a share of
  // the tail's probability, which stops falling where it reaches kTailFloor of the
  // total; a grid finer than that would only cost evaluations.
  const Sampled positions = PositionsOf(cdf, kGridDeviation * tolerance, total / 64.0,
                                        kGridDeviation * kTailShare, kTailFloor / kTailShare);
  Sampled tails = TailPositions(cdf, positions, tolerance);
  // The tails ascend as their levels do (see TailPositions); sorting them is a guard.
  if (!std::is_sorted(tails.t.begin(), tails.t.end())) {
    std::vector<std::size_t> order(tails.t.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return tails.t[a] < tails.t[b]; });
    Sampled sorted;
    for (const std::size_t k : order) {
      sorted.t.push_back(tails.t[k]);
      sorted.value.push_back(tails.value[k]);
    }
    tails = std::move(sorted);
  }
  grid = GridOf(cdf, positions, tails);
  std::vector<std::size_t> pinned = {0, grid.x.size() - 1};
  for (const double t : tails.t) {
    // The last of the vertices at t (two at an atom: the value below it, then at it).
    pinned.push_back(static_cast<std::size_t>(std::upper_bound(grid.x.begin(), grid.x.end(), t) -
                                              grid.x.begin()) -
                     1);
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
  std::vector<double> bands;  // the tolerance of the chord ending at each knot
  ChordRules rules;
  std::vector<ChordKnot> stretch;
  std::int32_t used = 0;
  for (std::size_t s = 0; s + 1 < pinned.size(); ++s) {
    const std::size_t from = pinned[s];
    const std::size_t to = pinned[s + 1];
    rules.budget = pieces - used;
    // In a tail a share of the tail's probability at the stretch's inner end.
    const double tail = std::min(grid.f[to], total - grid.f[from]);
    const double band = std::min(tolerance, std::max(kTailShare * tail, kTailFloor * total));
    rules.tolerance = centred && !(band < tolerance) ? kCentredShare * band : band;
    if (!ChordSweep({grid.x.data() + from, grid.f.data() + from, to - from + 1}, rules, stretch)) {
      return false;
    }
    for (std::size_t k = knots.empty() ? 0 : 1; k < stretch.size(); ++k) {
      const ChordKnot knot = {stretch[k].vertex + from, stretch[k].value};
      if (!knots.empty() && knot.value > knots.back().value) ++used;
      knots.push_back(knot);
      bands.push_back(band);
    }
    if (used > pieces) return false;
  }
  if (centred) CentreKnots(grid, bands, knots);
  return true;
}

ExactlyReduced ReduceToTarget(const ExactCdf& cdf, const Precision& precision, bool centred,
                              std::string_view operation) {
  const double total = cdf.Total();
  ExactlyReduced best{RealPUD(), std::numeric_limits<double>::infinity()};
  double tolerance = kFitShare * precision.target * total;
  Grid grid;
  std::vector<ChordKnot> knots;
  for (int attempt = 0; attempt < kAttempts; ++attempt, tolerance *= 0.8) {
    if (!LayAtTolerance(cdf, tolerance, precision.pieces, centred, grid, knots)) {
      // The budget is too small for the target: the best it allows.
      if (attempt == 0) return ReduceToBudget(cdf, precision.pieces, operation);
      break;
    }
    ExactlyReduced result = WithProvenDistance(cdf, PiecesOf(grid.x, knots, total), grid.positions,
                                               grid.at, precision.target, true, operation);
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
      WithProvenDistance(cdf, std::move(value), breaks, at_breaks, slack, false, operation);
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
  std::vector<double> at_breakpoints;
  cdf.Evaluate(cdf.Breakpoints(), at_breakpoints);
  return WithProvenDistance(cdf, std::move(r.value), cdf.Breakpoints(), at_breakpoints,
                            64.0 * kEpsilon, false, operation);
}

}  // namespace

ExactlyReduced ReduceExactly(const ExactCdf& cdf, const Precision& precision,
                             std::string_view operation, bool centred) {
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
    reduced = precision.target > 0.0 ? ReduceToTarget(cdf, precision, centred, operation)
                                     : ReduceToBudget(cdf, precision.pieces, operation);
  }
  return WithExactSupport(cdf, std::move(*reduced), precision.pieces, operation);
}

}  // namespace Numeric_PUD::internal
