// The greedy chord: how far one chord reaches, the sweeps that chain chords, the
// thinning of a vertex chain and the search of a tolerance for a budget.
#include "distribution/internal/chord_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "detail/checks.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kBisection = 1e-3;
// Where in the range of values a chord may end it does end, as a fraction from the
// lowest: each is tried, and the one that needs the smallest epsilon kept.
constexpr double kLeans[] = {0.5, 0.3, 0.7};

// Two doubles in one register: IEEE arithmetic lane by lane, so a pair of divisions
// costs about one and each value is the one the scalar expression gives.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

// The slopes of the chords from a knot that pass within the tolerance of every vertex
// so far: open while low <= high.
struct Slopes {
  double low;
  double high;
};

// The slopes that also pass a vertex whose allowed values lie `below` … `above` the
// knot's value, at 1/spacing `inverse` (> 0 and finite, so min and max commute with
// the multiplication and the bounds may be clamped before it).
inline Slopes Narrowed(Slopes slopes, double below, double above, double inverse) {
  return {std::max(slopes.low, below * inverse), std::min(slopes.high, above * inverse)};
}

// How the positions beyond a knot are measured. Mostly as they are. When the first
// spacing is so small that the slopes would overflow (1/dx beyond the largest double,
// as at spacings of 1e-309), every spacing of that chord is multiplied by a power of
// two, which changes no bit of a slope's product with its spacing; when the positions
// from the knot on span more than the largest double, they are halved before they are
// subtracted. A spacing that the factor takes out of the range where slopes stay
// finite ends the chord before it.
struct Spacing {
  int exponent = 0;  // the factor is 2^exponent; 0 leaves the spacing as it is
  double smallest = 0.0;
  double operator()(double x, double from) const {
    if (exponent == 0) return x - from;
    if (exponent > 0) return std::ldexp(x - from, exponent);
    return std::ldexp(x, exponent) - std::ldexp(from, exponent);
  }
  // Whether a spacing it gives keeps the slopes finite.
  bool Usable(double dx) const { return dx >= smallest && dx <= kLargest; }
};

// A vertex chain as the sweeps read it.
struct Chain {
  const double* x;
  const double* f;
  std::size_t last;  // the index of the last vertex
  double total;      // f[last]: no knot rises above it
  bool points;       // whether two vertices share a position
};

Chain ChainOf(const ChordTable& table) {
  return {table.x(), table.f(), table.last(), table.f()[table.last()], table.points()};
}

// The spacing below which slopes within `reach` of a knot's value could overflow.
double SmallestSpacing(double reach) { return std::ldexp(std::max(reach, 1.0), -1020); }

// The spacing of a chord from position `from` whose first vertex beside it lies at
// `first` and whose farthest possible vertex at `farthest`.
Spacing SpacingFor(double from, double first, double farthest, double smallest) {
  Spacing spacing;
  spacing.smallest = smallest;
  const double first_dx = first - from;
  if (!(farthest - from <= kLargest)) {
    spacing.exponent = -1;
  } else if (!(first_dx >= smallest)) {
    spacing.exponent = std::ilogb(smallest) - std::ilogb(first_dx) + 1;
  }
  return spacing;
}

// The allowed values at a vertex, as offsets from the knot's value y.
template <KnotRule kRule>
inline void Band(double f, double y, double tolerance, double& below, double& above) {
  if constexpr (kRule == KnotRule::kMidpoint) {
    below = (f - tolerance) - y;
    above = (f + tolerance) - y;
  } else {
    const double df = f - y;
    below = df - tolerance;
    above = df + tolerance;
  }
}

// The value a sloped chord ends with at spacing dx, from the slopes it may take.
template <KnotRule kRule>
inline double SlopedValue(double y, Slopes slopes, double dx, double lean, double total) {
  if constexpr (kRule == KnotRule::kMidpoint) {
    return std::clamp(y + dx * (0.5 * (slopes.low + slopes.high)), y, total);
  } else {
    return y + (slopes.low + (slopes.high - slopes.low) * lean) * dx;
  }
}

// Narrows `slopes` vertex by vertex from j on, up to the last vertex but one, and
// returns whether a vertex (j, on return) rejected them, with what it left in
// `failed`; otherwise j stops at the last vertex or at a spacing too large to scale.
template <KnotRule kRule, bool kScaled>
inline bool Extend(const Chain& c, std::size_t& j, double xi, double y, double epsilon,
                   Spacing spacing, Slopes& slopes, Slopes& failed) {
  const double room = c.total - y;
  for (; j < c.last; ++j) {
    double dx = c.x[j] - xi;
    if constexpr (kScaled) {
      dx = spacing(c.x[j], xi);
      if (!spacing.Usable(dx)) return false;
    }
    double below, above;
    Band<kRule>(c.f[j], y, epsilon, below, above);
    const Slopes next = Narrowed(slopes, below, std::min(above, room), 1.0 / dx);
    if (next.low > next.high) {
      failed = next;
      return true;
    }
    slopes = next;
  }
  return false;
}

// One chord of a sweep: from knot (x[i], y), the knot it ends at.
template <KnotRule kRule, bool kPoints>
ChordKnot Reach(const Chain& c, std::size_t i, double y, const ChordRules& rules, double smallest) {
  const double* const x = c.x;
  const double* const f = c.f;
  const std::size_t last = c.last;
  const double total = c.total;
  const double epsilon = rules.tolerance;
  const double xi = x[i];
  const double room = total - y;  // no knot rises above the total
  std::size_t j = i + 1;
  // With no slope passed yet, a chord ends at the next vertex: on the CDF, or for the
  // midpoint rule where the failed slopes put it.
  ChordKnot end{j, j == last ? total : std::max(y, f[j])};
  if constexpr (kPoints) {
    // Vertices at the knot's own position are a jump: a chord of zero width reaches
    // them, and a sloped one only when the jump stays within epsilon.
    bool blocked = false;
    for (; j <= last && x[j] == xi; ++j) {
      blocked = blocked || std::fabs(f[j] - y) > epsilon;
      if constexpr (kRule == KnotRule::kMidpoint) {
        const double lo = std::max(y, f[j] - epsilon);
        const double hi = std::min(total, f[j] + epsilon);
        const bool ok = j == last ? (lo <= total && hi >= total) : lo <= hi;
        if (!ok && j > i + 1) return end;
        end = {j, j == last ? total : std::clamp(0.5 * (lo + hi), y, total)};
      } else {
        end = {j, j == last ? total : std::max(y, f[j])};
      }
    }
    if (j > last || blocked) return end;
  }
  const std::size_t first = j;  // the first vertex beside the knot
  const Spacing spacing = SpacingFor(xi, x[j], x[last], smallest);
  Slopes slopes{0.0, kInfinity};  // probabilities are not negative
  bool rejected = false;
  if constexpr (!kPoints && kRule == KnotRule::kLean) {
    // Two vertices at a time: their bounds side by side (the same operations, so the
    // same values), then narrowed in order.
    if (spacing.exponent == 0) {
      for (; j + 1 < last; j += 2) {
        Pair xs, fs;
        std::memcpy(&xs, x + j, sizeof xs);
        std::memcpy(&fs, f + j, sizeof fs);
        const Pair inverse = 1.0 / (xs - xi);
        const Pair df = fs - y;
        const Pair above = df + epsilon;
        const Pair lows = (df - epsilon) * inverse;
        const Pair highs = (room < above ? room : above) * inverse;
        const Slopes s0{std::max(slopes.low, lows[0]), std::min(slopes.high, highs[0])};
        if (s0.low > s0.high) {
          rejected = true;
          break;
        }
        const Slopes s1{std::max(s0.low, lows[1]), std::min(s0.high, highs[1])};
        if (s1.low > s1.high) {
          slopes = s0;
          ++j;
          rejected = true;
          break;
        }
        slopes = s1;
      }
    }
  }
  Slopes failed{};  // the slopes at the vertex that ended the chord
  if (!rejected) {
    rejected = spacing.exponent == 0
                   ? Extend<kRule, false>(c, j, xi, y, epsilon, spacing, slopes, failed)
                   : Extend<kRule, true>(c, j, xi, y, epsilon, spacing, slopes, failed);
  }
  if (!rejected && j == last) {
    // The last vertex, where the chord ends exactly on the total.
    const double dx = spacing(x[j], xi);
    if (spacing.Usable(dx)) {
      const double inverse = 1.0 / dx;
      const Slopes next = Narrowed(slopes, room, room, inverse);
      if (!(next.low > next.high)) return {last, total};
    }
    if (j == first) return end;
    rejected = true;
  }
  if (j > first) {
    const std::size_t best = j - 1;
    return {best, SlopedValue<kRule>(y, slopes, spacing(x[best], xi), rules.lean, total)};
  }
  if constexpr (kRule == KnotRule::kMidpoint) {
    // Not even the first vertex beside the knot is passed: the chord still ends
    // there, where its failed slopes put it.
    if (rejected && j == first && end.vertex == first) {
      return {first, SlopedValue<kRule>(y, failed, spacing(x[first], xi), rules.lean, total)};
    }
  }
  return end;
}

template <KnotRule kRule, bool kPoints>
bool SweepOf(const Chain& c, const ChordRules& rules, std::vector<ChordKnot>& knots) {
  const double smallest = SmallestSpacing(std::fabs(c.total - c.f[0]) + 2.0 * rules.tolerance);
  knots.clear();
  knots.push_back({0, c.f[0]});
  std::int32_t used = 0;
  std::size_t i = 0;
  double y = c.f[0];
  while (i < c.last) {
    const ChordKnot end = Reach<kRule, kPoints>(c, i, y, rules, smallest);
    if ((rules.count_gaps || end.value != y) && ++used > rules.budget) return false;
    knots.push_back(end);
    i = end.vertex;
    y = end.value;
  }
  return true;
}

bool SweepChain(const Chain& c, const ChordRules& rules, std::vector<ChordKnot>& knots) {
  if (rules.knot == KnotRule::kMidpoint) {
    return c.points ? SweepOf<KnotRule::kMidpoint, true>(c, rules, knots)
                    : SweepOf<KnotRule::kMidpoint, false>(c, rules, knots);
  }
  return c.points ? SweepOf<KnotRule::kLean, true>(c, rules, knots)
                  : SweepOf<KnotRule::kLean, false>(c, rules, knots);
}

// The geometric middle of 0 < a < b. For the CDFs of tiny totals (1e-200) a·b falls
// below the doubles and its root to 0; the roots' product then keeps it inside.
double GeometricMiddle(double a, double b) {
  const double product = a * b;
  if (product >= std::numeric_limits<double>::min()) return std::sqrt(product);
  return std::sqrt(a) * std::sqrt(b);
}

// One lean's search for the smallest epsilon (to kBisection relative) at which a sweep
// needs at most `pieces` chords, a sweep at a time, with the knots of the sweep at the
// epsilon found (none when that is the total, which was not swept). One chord within
// the total of the CDF always suffices; the search brackets by factors of 4 down from
// total / (4 · pieces), near where it usually lies, then bisects geometrically. A
// sweep that fails stops as soon as it runs out of pieces.
class LeanSearch {
 public:
  LeanSearch(const Chain& chain, double lean, std::int32_t pieces)
      : chain_(chain),
        lean_(lean),
        pieces_(pieces),
        total_(chain.total - chain.f[0]),
        guess_(total_ / (4.0 * static_cast<double>(pieces))),
        epsilon_(total_) {}

  double lean() const { return lean_; }
  // Where the search stands: its epsilon lies at most at epsilon(), and once it
  // bisects, above low() (which is 0 until then).
  double low() const { return low_; }
  double epsilon() const { return epsilon_; }
  bool done() const { return done_; }
  std::vector<ChordKnot>& knots() { return knots_; }

  bool beaten() const { return beaten_; }
  // Ends the search unfinished: once it bisects, the epsilon it would find lies above
  // its lower end, so one whose lower end is at or above where another's epsilon
  // lies cannot find a smaller one.
  void Stop() { done_ = beaten_ = true; }

  void Step() {
    if (bracketing_) {
      if (!(guess_ > total_ * 1e-15)) {
        // The CDF itself fits the budget: chords on it, gaps kept as gaps, when they
        // fit too (rounding may keep collinear vertices apart), else the last guess.
        // Bisecting on towards 0 would take a thousand sweeps to reach the same.
        Fits(0.0);
        done_ = true;
      } else if (Fits(guess_)) {
        guess_ /= 4.0;
      } else {
        low_ = guess_;
        bracketing_ = false;
        done_ = !(epsilon_ - low_ > kBisection * epsilon_);
      }
      return;
    }
    const double mid = low_ > 0.0 ? GeometricMiddle(low_, epsilon_) : epsilon_ / 2.0;
    // Between neighbouring doubles there is no middle left: the bracket is as tight
    // as it gets (a middle outside it would lower low_ and never end).
    if (!(low_ < mid && mid < epsilon_)) {
      done_ = true;
      return;
    }
    if (!Fits(mid)) low_ = mid;
    done_ = !(epsilon_ - low_ > kBisection * epsilon_);
  }

 private:
  bool Fits(double epsilon) {
    ChordRules rules;
    rules.tolerance = epsilon;
    rules.lean = lean_;
    rules.budget = pieces_;
    if (!SweepChain(chain_, rules, trial_)) return false;
    epsilon_ = epsilon;
    knots_.swap(trial_);
    return true;
  }

  const Chain& chain_;
  double lean_;
  std::int32_t pieces_;
  double total_;
  double guess_;
  double epsilon_;
  double low_ = 0.0;
  bool bracketing_ = true;
  bool done_ = false;
  bool beaten_ = false;
  std::vector<ChordKnot> knots_;
  std::vector<ChordKnot> trial_;
};

std::string VertexText(std::size_t k, double x, double f) {
  return "vertex " + std::to_string(k) + " (x " + std::to_string(x) + ", f " + std::to_string(f) +
         ")";
}

// Thinning's chord from vertex i, its jump passed: the farthest vertex from j on
// whose own slope from i lies within the slopes that pass every vertex before it.
template <bool kScaled>
std::size_t FarthestOnCurve(const double* x, const double* f, std::size_t n, std::size_t i,
                            std::size_t j, double tolerance, Spacing spacing, std::size_t best) {
  Slopes slopes{-kInfinity, kInfinity};
  for (; j < n; ++j) {
    const double df = f[j] - f[i];
    double dx = x[j] - x[i];
    if constexpr (kScaled) {
      dx = spacing(x[j], x[i]);
      if (!spacing.Usable(dx)) break;
    }
    const double inverse = 1.0 / dx;
    const double slope = df * inverse;
    if (slope >= slopes.low && slope <= slopes.high) best = j;
    slopes = Narrowed(slopes, df - tolerance, df + tolerance, inverse);
    if (slopes.low > slopes.high) break;
  }
  return best;
}

}  // namespace

void CheckChordVertices(std::string_view operation, CdfVertices cdf) {
  if (cdf.size < 2) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, std::to_string(cdf.size) + " vertices: a chord needs at least 2");
  }
  for (std::size_t k = 0; k < cdf.size; ++k) {
    const double x = cdf.x[k];
    const double f = cdf.f[k];
    if (!std::isfinite(x) || !std::isfinite(f)) {
      Dubrix::detail::ThrowInvalidArgument(operation, VertexText(k, x, f) + " is not finite");
    }
    if (k > 0 && (x < cdf.x[k - 1] || f < cdf.f[k - 1])) {
      Dubrix::detail::ThrowInvalidArgument(
          operation,
          VertexText(k, x, f) + " falls below " + VertexText(k - 1, cdf.x[k - 1], cdf.f[k - 1]));
    }
  }
}

ChordTable::ChordTable(std::string_view operation, CdfVertices cdf)
    : x_(cdf.x), f_(cdf.f), last_(cdf.size - 1) {
  CheckChordVertices(operation, cdf);
  points_ = std::adjacent_find(cdf.x, cdf.x + cdf.size) != cdf.x + cdf.size;
}

bool ChordTable::Sweep(const ChordRules& rules, std::vector<ChordKnot>& knots) const {
  return SweepChain(ChainOf(*this), rules, knots);
}

bool ChordSweep(CdfVertices cdf, const ChordRules& rules, std::vector<ChordKnot>& knots) {
  return ChordTable("chord sweep", cdf).Sweep(rules, knots);
}

ChordChain ChainForBudget(CdfVertices cdf, std::int32_t pieces) {
  return ChainForBudget(ChordTable("chord chain", cdf), pieces);
}

ChordChain ChainForBudget(const ChordTable& table, std::int32_t pieces) {
  const Chain chain = ChainOf(table);
  // Each lean searches for its smallest epsilon, about a dozen sweeps (a sweep that
  // fails stops as soon as it runs out of pieces). The searches take a sweep each in
  // turn, so that those that cannot win stop early: one whose lower end reaches
  // another's current epsilon would end above it. Of those that finish, the smallest
  // epsilon wins, the earlier lean on a tie, and its last sweep that fit gives the
  // knots.
  std::vector<LeanSearch> searches;
  searches.reserve(std::size(kLeans));
  for (const double lean : kLeans) searches.emplace_back(chain, lean, pieces);
  for (bool stepped = true; stepped;) {
    stepped = false;
    for (LeanSearch& search : searches) {
      if (search.done()) continue;
      double beat = kInfinity;
      for (const LeanSearch& other : searches) {
        if (&other != &search) beat = std::min(beat, other.epsilon());
      }
      if (search.low() > 0.0 && search.low() >= beat) {
        search.Stop();
        continue;
      }
      search.Step();
      stepped = true;
    }
  }
  LeanSearch* best = nullptr;
  for (LeanSearch& search : searches) {
    if (!search.beaten() && (best == nullptr || search.epsilon() < best->epsilon())) {
      best = &search;
    }
  }
  ChordChain result;
  result.tolerance = best->epsilon();
  result.knots = std::move(best->knots());
  if (result.knots.empty()) {
    ChordRules rules;
    rules.tolerance = best->epsilon();
    rules.lean = best->lean();
    SweepChain(chain, rules, result.knots);
  }
  return result;
}

std::size_t ThinVertices(double* x, double* f, std::size_t n, double tolerance) {
  if (n < 2) return n;
  const double smallest = SmallestSpacing(std::fabs(f[n - 1] - f[0]) + 2.0 * tolerance);
  std::size_t count = 1;
  std::size_t i = 0;
  // In place: the vertices kept so far never run past the knot, and only the vertices
  // from the knot on are read.
  while (i + 1 < n) {
    // Mostly the tolerance is far below the rise of a single piece, and the chord
    // ends at the next vertex: the one after it is outside the slopes that pass the
    // next within the tolerance. That test, taken first, is the loop below's first
    // two steps; as a branch of its own it lets the next chord start before this
    // one's divisions are done.
    if (i + 2 < n) {
      const double dx1 = x[i + 1] - x[i];
      const double dx2 = x[i + 2] - x[i];
      if (dx1 >= smallest && dx2 <= kLargest) {
        const double df1 = f[i + 1] - f[i];
        const double df2 = f[i + 2] - f[i];
        const double inverse1 = 1.0 / dx1;
        const double inverse2 = 1.0 / dx2;
        const Slopes s1 =
            Narrowed({-kInfinity, kInfinity}, df1 - tolerance, df1 + tolerance, inverse1);
        const double slope2 = df2 * inverse2;
        const Slopes s2 = Narrowed(s1, df2 - tolerance, df2 + tolerance, inverse2);
        if (!(s1.low > s1.high) && !(slope2 >= s1.low && slope2 <= s1.high) && s2.low > s2.high) {
          ++i;
          x[count] = x[i];
          f[count] = f[i];
          ++count;
          continue;
        }
      }
    }
    // Vertices at the knot's own position are a jump, taken as a point; a sloped
    // chord passes it only within the tolerance.
    std::size_t best = i + 1;
    std::size_t j = i + 1;
    bool open = true;
    for (; j < n && x[j] == x[i]; ++j) {
      best = j;
      if (std::fabs(f[j] - f[i]) > tolerance) open = false;
    }
    if (open && j < n) {
      const Spacing spacing = SpacingFor(x[i], x[j], x[n - 1], smallest);
      best = spacing.exponent == 0 ? FarthestOnCurve<false>(x, f, n, i, j, tolerance, spacing, best)
                                   : FarthestOnCurve<true>(x, f, n, i, j, tolerance, spacing, best);
    }
    x[count] = x[best];
    f[count] = f[best];
    ++count;
    i = best;
  }
  return count;
}

}  // namespace Numeric_PUD::internal
