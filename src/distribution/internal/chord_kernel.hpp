// The greedy chord along a CDF: every reduction and fit that replaces a CDF by a chain
// of straight chords lays them here.
//
// A CDF is given by its vertices (x[k], f[k]), k = 0 … size − 1: x finite and
// non-decreasing, f finite and non-decreasing, the CDF straight between neighbouring
// vertices. Two or more vertices at one position are a jump there (a point mass). The
// chain's knots are vertices; a chord runs straight from one knot to the next.
//
// From a knot (x[i], y), a chord of slope m passes vertex j within ε when
// |y + m·(x[j] − x[i]) − f[j]| <= ε, so the slopes that pass every vertex up to j
// are an interval narrowed once per vertex: the chord reaches the farthest vertex at
// which that interval is still open, one division per vertex. The guards live here
// and nowhere else: a spacing so small that 1/dx would overflow is rescaled by a
// power of two (which changes no bit of what a normal spacing gives), vertices at the
// knot's own position are jumps handled without dividing, and the vertices are
// checked once (finite, ascending) before any sweep, so no NaN can enter a knot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace Numeric_PUD::internal {

// A view of a CDF's vertices; the arrays outlive the view.
struct CdfVertices {
  const double* x;
  const double* f;
  std::size_t size;
};

// A knot of a chain: the vertex it lies at, and the chain's value there.
struct ChordKnot {
  std::size_t vertex;
  double value;
};

// Where a knot's value lies among the values its chord may end with.
enum class KnotRule {
  // low + (high − low)·lean over the allowed slopes; a jump ends on the CDF.
  kLean,
  // The middle of the allowed values, clamped to [previous knot, total], the bounds
  // formed as (f ± ε) − y; a jump ends in the middle of its window too. The fits of
  // the standard families use it.
  kMidpoint,
};

struct ChordRules {
  double tolerance = 0.0;  // ε: how far a chord may pass from any vertex, >= 0
  KnotRule knot = KnotRule::kLean;
  double lean = 0.5;  // for KnotRule::kLean, in [0, 1]
  // The most chords the chain may have; a sweep that needs more stops there.
  std::int32_t budget = std::numeric_limits<std::int32_t>::max();
  // Whether a chord that rises nowhere (a gap) counts toward the budget.
  bool count_gaps = false;
};

// CheckChordVertices throws std::invalid_argument ("Dubrix: <operation>: ...", naming
// the offending vertex) unless size >= 2, every x and f is finite and x and f do not
// fall. The sweeps below assume it; positions may span more than the largest double.
void CheckChordVertices(std::string_view operation, CdfVertices cdf);

// ChordTable: vertices checked once (CheckChordVertices) for the many sweeps of a
// search; the arrays must outlive it and stay unchanged.
class ChordTable {
 public:
  ChordTable(std::string_view operation, CdfVertices cdf);

  // Sweep: ChordSweep on these vertices.
  bool Sweep(const ChordRules& rules, std::vector<ChordKnot>& knots) const;

  const double* x() const { return x_; }
  const double* f() const { return f_; }
  std::size_t last() const { return last_; }  // the index of the last vertex
  bool points() const { return points_; }     // whether two vertices share a position

 private:
  const double* x_;
  const double* f_;
  std::size_t last_;
  bool points_;
};

// ChordSweep: the greedy chain for one tolerance. The first knot is (0, f[0]) and the
// last (size − 1, f[size − 1]): the chain starts and ends exactly at the CDF's ends,
// so no tail is cut and all probability is kept. From each knot the chord goes to the
// farthest vertex that a chord of non-negative slope reaches while passing within ε
// of every vertex before it, no knot above f[size − 1], the last chord ending exactly
// on it; vertices at the knot's own position are a jump, taken as a chord of zero
// width (a point piece) while within ε, and a larger jump ends the chord there.
// Knots go to `knots` (cleared first); the vertex indices strictly ascend and the
// values do not fall. Returns false, as soon as it knows, when the chain needs more
// than `rules.budget` chords (`knots` then holds a partial chain).
bool ChordSweep(CdfVertices cdf, const ChordRules& rules, std::vector<ChordKnot>& knots);

// A chain found for a budget, with the tolerance it was laid for.
struct ChordChain {
  std::vector<ChordKnot> knots;
  double tolerance = 0.0;
};

// ChainForBudget: the chain of at most `pieces` (>= 1) rising chords with the smallest
// tolerance the search finds: ε bisected geometrically to 1e-3 relative, for each of
// a few leans (KnotRule::kLean), the smallest ε kept. Same ends as ChordSweep. A
// target distance instead of a budget is one ChordSweep at that tolerance.
ChordChain ChainForBudget(const ChordTable& table, std::int32_t pieces);
ChordChain ChainForBudget(CdfVertices cdf, std::int32_t pieces);

// ThinVertices: keeps, in place, only the vertices that chords with both ends on the
// CDF keep within `tolerance` of it (the first and the last always kept), and returns
// how many are kept. Slopes of either sign are allowed, so it suits any piecewise
// linear curve; a CDF with far more vertices than a tolerance well below the one
// sought needs is shortened this way before the chains are searched.
std::size_t ThinVertices(double* x, double* f, std::size_t size, double tolerance);

}  // namespace Numeric_PUD::internal
