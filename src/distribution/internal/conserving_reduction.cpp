// Chords along the accumulated CDF, the fewest within ε, ε bisected to the budget.
#include "distribution/internal/conserving_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace Numeric_PUD::internal {

namespace {

constexpr double kThinning = 2.5e-7;
constexpr double kBisection = 1e-3;
// Where in the range of values a chord may end it does end, as a fraction from the
// lowest: each is tried, and the one that needs the smallest epsilon kept.
constexpr double kLeans[] = {0.5, 0.3, 0.7};

// Two doubles in one register: IEEE arithmetic lane by lane, so a pair of divisions
// costs about one and each value is the one the scalar expression gives.
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));

// The accumulated CDF as its vertices, ascending by position: F is the CDF just
// after the vertex, and a point piece is two vertices at one position.
struct Cdf {
  std::vector<double> x;
  std::vector<double> f;
  bool points = true;  // whether two vertices may share a position
};

Cdf VerticesOf(const std::vector<RealPUD::_PUD>& pieces) {
  Cdf cdf;
  cdf.x.resize(2 * pieces.size());
  cdf.f.resize(2 * pieces.size());
  double* const x = cdf.x.data();
  double* const f = cdf.f.data();
  std::size_t count = 0;
  double total = 0.0;
  for (const RealPUD::_PUD& p : pieces) {
    // The densities of an accumulation add up in floating point, so a stretch that
    // no input covers can hold a residue of either sign, about 1e-16: it is a gap.
    if (!(p.prob > 0.0)) continue;
    const double lower = p.ri.getlowerBound();
    if (count == 0 || x[count - 1] != lower) {
      x[count] = lower;
      f[count] = total;
      ++count;
    }
    total += p.prob;
    x[count] = p.ri.getupperBound();
    f[count] = total;
    ++count;
  }
  cdf.x.resize(count);
  cdf.f.resize(count);
  return cdf;
}

// Keeps only the vertices that chords with their ends on the CDF keep within
// `tolerance` of it, each chord extended while it stays within the tolerance of every
// vertex it passes (a vertex at the chord's own start position is a point piece). The
// CDF of an accumulation has two vertices per combined pair, far more than a tolerance
// well below the budget's needs, so the bisection below sweeps this shorter chain.
// In place: the vertices kept so far never run past the knot, and only the vertices
// from the knot on are read.
void Thin(Cdf& cdf, double tolerance) {
  const std::size_t n = cdf.x.size();
  double* const x = cdf.x.data();
  double* const f = cdf.f.data();
  std::size_t count = 1;
  std::size_t i = 0;
  while (i + 1 < n) {
    // Mostly the tolerance is far below the rise of a single piece, and the chord
    // ends at the next vertex: the one after it is outside the slopes that pass the
    // next within the tolerance. That test, taken first, is the loop below's first
    // two steps; as a branch of its own it lets the next chord start before this
    // one's divisions are done.
    if (i + 2 < n) {
      const double dx1 = x[i + 1] - x[i];
      const double dx2 = x[i + 2] - x[i];
      if (dx1 != 0.0 && dx2 != 0.0) {
        const double df1 = f[i + 1] - f[i];
        const double df2 = f[i + 2] - f[i];
        const double inverse1 = 1.0 / dx1;
        const double inverse2 = 1.0 / dx2;
        const double low1 =
            std::max(-std::numeric_limits<double>::infinity(), (df1 - tolerance) * inverse1);
        const double high1 =
            std::min(std::numeric_limits<double>::infinity(), (df1 + tolerance) * inverse1);
        const double slope2 = df2 * inverse2;
        const double low2 = std::max(low1, (df2 - tolerance) * inverse2);
        const double high2 = std::min(high1, (df2 + tolerance) * inverse2);
        if (!(low1 > high1) && !(slope2 >= low1 && slope2 <= high1) && low2 > high2) {
          ++i;
          x[count] = x[i];
          f[count] = f[i];
          ++count;
          continue;
        }
      }
    }
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool open = true;  // whether a chord of positive width can still pass the vertices
    std::size_t best = i + 1;
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dx = x[j] - x[i];
      const double df = f[j] - f[i];
      if (dx == 0.0) {
        best = j;
        if (std::fabs(df) > tolerance) open = false;
        continue;
      }
      if (!open) break;
      const double inverse = 1.0 / dx;
      const double slope = df * inverse;
      if (slope >= low && slope <= high) best = j;
      low = std::max(low, (df - tolerance) * inverse);
      high = std::min(high, (df + tolerance) * inverse);
      if (low > high) break;
    }
    x[count] = x[best];
    f[count] = f[best];
    ++count;
    i = best;
  }
  cdf.x.resize(count);
  cdf.f.resize(count);
}

// A knot of the result's CDF: a vertex's position, and a value within epsilon of the
// accumulated CDF there (exactly on it at both ends and at the jumps of points).
struct Knot {
  std::size_t vertex;
  double value;
};

// The greedy sweep: from each knot, the farthest vertex that a chord of non-negative
// slope can reach while staying within epsilon of every vertex it passes and of the
// vertex it ends on; the chord ends in the middle of the values it may end on. The last
// chord ends exactly on the total. Knots go to `knots` (when given); returns false
// as soon as more than `budget` chords carry probability.
template <bool kPoints>
bool SweepOf(const Cdf& cdf, double epsilon, double lean, std::int32_t budget,
             std::vector<Knot>* knots) {
  const std::size_t n = cdf.x.size();
  const double* const x = cdf.x.data();
  const double* const f = cdf.f.data();
  const double total = f[n - 1];
  // The outermost pieces: the CDF stays within epsilon of 0 up to vertex `first` and
  // within epsilon of the total from vertex `last` on, so the result starts at the
  // one (at 0) and ends at the other (on the total). Over a convex tail a chord from
  // the outermost vertex would put its probability too far out, and in a chain of
  // operations that widening adds up; moved in, the tail's probability is kept.
  std::size_t first = static_cast<std::size_t>(std::upper_bound(f, f + n, epsilon) - f) - 1;
  std::size_t last = static_cast<std::size_t>(std::lower_bound(f, f + n, total - epsilon) - f);
  if (!(first < last) || last >= n) {
    first = 0;
    last = n - 1;
  }
  std::int32_t used = 0;
  std::size_t i = first;
  double yi = 0.0;
  if (knots != nullptr) {
    knots->clear();
    knots->push_back({first, yi});
  }
  while (i < last) {
    const double xi = x[i];
    double low = 0.0;  // probabilities are not negative
    double high = std::numeric_limits<double>::infinity();
    std::size_t best = i + 1;
    // Whether the chord so far ends in a point piece, on the CDF.
    bool on_point = true;
    const double room = total - yi;  // no knot rises above the total
    std::size_t j = i + 1;
    if constexpr (kPoints) {
      for (; j < last; ++j) {
        const double dx = x[j] - xi;
        const double df = f[j] - yi;
        if (dx == 0.0) {
          // A chord at the knot's own position is a point piece ending on the CDF; a
          // chord of positive width must meet the jump within epsilon.
          best = j;
          on_point = true;
          if (std::fabs(df) > epsilon) break;
          continue;
        }
        // The slopes that pass within epsilon of vertex j, and of every one before it.
        const double inverse = 1.0 / dx;
        const double lo = std::max(low, (df - epsilon) * inverse);
        const double hi = std::min(high, std::min(df + epsilon, room) * inverse);
        if (lo > hi) break;
        best = j;
        on_point = false;
        low = lo;
        high = hi;
      }
      if (j == last) {
        // The last vertex, where the chord ends exactly on the total.
        const double dx = x[j] - xi;
        if (dx == 0.0) {
          best = j;
          on_point = true;
        } else {
          const double inverse = 1.0 / dx;
          const double lo = std::max(low, room * inverse);
          const double hi = std::min(high, room * inverse);
          if (!(lo > hi)) {
            best = j;
            on_point = false;
            low = lo;
            high = hi;
          }
        }
      }
    } else {
      // Every vertex lies beside the knot: the chord ends before the first vertex it
      // cannot pass, or at the next one when that is the first. Two vertices at a
      // time: their bounds side by side (the same operations, so the same values),
      // then narrowed in order.
      bool rejected = false;
      for (; j + 1 < last; j += 2) {
        Pair xs, fs;
        std::memcpy(&xs, x + j, sizeof xs);
        std::memcpy(&fs, f + j, sizeof fs);
        const Pair inverse = 1.0 / (xs - xi);
        const Pair df = fs - yi;
        const Pair above = df + epsilon;
        const Pair lows = (df - epsilon) * inverse;
        const Pair highs = (room < above ? room : above) * inverse;
        const double lo0 = std::max(low, lows[0]);
        const double hi0 = std::min(high, highs[0]);
        if (lo0 > hi0) {
          rejected = true;
          break;
        }
        const double lo1 = std::max(lo0, lows[1]);
        const double hi1 = std::min(hi0, highs[1]);
        if (lo1 > hi1) {
          low = lo0;
          high = hi0;
          ++j;
          rejected = true;
          break;
        }
        low = lo1;
        high = hi1;
      }
      for (; !rejected && j < last; ++j) {
        const double inverse = 1.0 / (x[j] - xi);
        const double df = f[j] - yi;
        const double lo = std::max(low, (df - epsilon) * inverse);
        const double hi = std::min(high, std::min(df + epsilon, room) * inverse);
        if (lo > hi) break;
        low = lo;
        high = hi;
      }
      bool passed = j == last;
      if (passed) {
        const double inverse = 1.0 / (x[j] - xi);
        const double lo = std::max(low, room * inverse);
        const double hi = std::min(high, room * inverse);
        passed = !(lo > hi);
        if (passed) {
          low = lo;
          high = hi;
        }
      }
      if (passed) {
        best = last;
        on_point = false;
      } else if (j > i + 1) {
        best = j - 1;
        on_point = false;
      }
    }
    // The middle of the slopes still allowed leaves the next chord the most room
    // either way; this measured better than ending on the CDF.
    double best_value =
        on_point ? std::max(yi, f[best]) : yi + (low + (high - low) * lean) * (x[best] - xi);
    if (best == last) best_value = total;
    if (best_value != yi && ++used > budget) return false;
    if (knots != nullptr) knots->push_back({best, best_value});
    i = best;
    yi = best_value;
  }
  return true;
}

bool Sweep(const Cdf& cdf, double epsilon, double lean, std::int32_t budget,
           std::vector<Knot>* knots) {
  return cdf.points ? SweepOf<true>(cdf, epsilon, lean, budget, knots)
                    : SweepOf<false>(cdf, epsilon, lean, budget, knots);
}

// One lean's search for the smallest epsilon (to kBisection relative) at which Sweep
// needs at most `pieces` chords, a sweep at a time, with the knots of the sweep at the
// epsilon found (none when that is the total, which was not swept). One chord within
// the total of the CDF always suffices; the search brackets by factors of 4 down from
// total / (4 · pieces), near where it usually lies, then bisects geometrically. A
// sweep that fails stops as soon as it runs out of pieces.
class LeanSearch {
 public:
  LeanSearch(const Cdf& cdf, double lean, std::int32_t pieces)
      : cdf_(cdf),
        lean_(lean),
        pieces_(pieces),
        total_(cdf.f.back()),
        guess_(total_ / (4.0 * static_cast<double>(pieces))),
        epsilon_(total_) {}

  double lean() const { return lean_; }
  // Where the search stands: its epsilon lies at most at epsilon(), and once it
  // bisects, above low() (which is 0 until then).
  double low() const { return low_; }
  double epsilon() const { return epsilon_; }
  bool done() const { return done_; }
  std::vector<Knot>& knots() { return knots_; }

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
    const double mid = low_ > 0.0 ? std::sqrt(low_ * epsilon_) : epsilon_ / 2.0;
    if (!Fits(mid)) low_ = mid;
    done_ = !(epsilon_ - low_ > kBisection * epsilon_);
  }

 private:
  bool Fits(double epsilon) {
    if (!Sweep(cdf_, epsilon, lean_, pieces_, &trial_)) return false;
    epsilon_ = epsilon;
    knots_.swap(trial_);
    return true;
  }

  const Cdf& cdf_;
  double lean_;
  std::int32_t pieces_;
  double total_;
  double guess_;
  double epsilon_;
  double low_ = 0.0;
  bool bracketing_ = true;
  bool done_ = false;
  bool beaten_ = false;
  std::vector<Knot> knots_;
  std::vector<Knot> trial_;
};

}  // namespace

RealPUD ConservingReduction(const std::vector<RealPUD::_PUD>& accumulated, std::int32_t pieces) {
  Cdf cdf = VerticesOf(accumulated);
  std::vector<Knot> knots;
  if (cdf.x.size() >= 2) {
    // Thinning moves the CDF by at most kThinning of the total: a few percent of the
    // distance even a budget of a hundred pieces leaves.
    Thin(cdf, kThinning * cdf.f.back());
    cdf.points = std::adjacent_find(cdf.x.begin(), cdf.x.end()) != cdf.x.end();
    // Each lean searches for its smallest epsilon, about a dozen sweeps (a sweep that
    // fails stops as soon as it runs out of pieces). The searches take a sweep each in
    // turn, so that those that cannot win stop early: one whose lower end reaches
    // another's current epsilon would end above it. Of those that finish, the
    // smallest epsilon wins, the earlier lean on a tie, and its last sweep that fit
    // gives the knots.
    std::vector<LeanSearch> searches;
    searches.reserve(std::size(kLeans));
    for (const double lean : kLeans) searches.emplace_back(cdf, lean, pieces);
    for (bool stepped = true; stepped;) {
      stepped = false;
      for (LeanSearch& search : searches) {
        if (search.done()) continue;
        double beat = std::numeric_limits<double>::infinity();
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
    knots = std::move(best->knots());
    if (knots.empty()) {
      Sweep(cdf, best->epsilon(), best->lean(), std::numeric_limits<std::int32_t>::max(), &knots);
    }
  }
  std::vector<RealPUD::_PUD> result;
  for (std::size_t k = 1; k < knots.size(); ++k) {
    const Knot& a = knots[k - 1];
    const Knot& b = knots[k];
    const double prob = b.value - a.value;
    if (!(prob > 0.0)) continue;
    result.push_back({Interval::RealInterval(cdf.x[a.vertex], cdf.x[b.vertex], false), prob});
  }
  return RealPUD(std::move(result), false);
}

}  // namespace Numeric_PUD::internal
