// The standard families: parameter checks, the exact CDF of each family as a table,
// and the shared minimax fit of that table.
#include "dubrix/distribution/families.hpp"

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/cdf_fit.hpp"
#include "distribution/internal/family_cdf.hpp"
#include "distribution/internal/truncated_normal.hpp"
#include "distribution/internal/unit_total.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

using boost::math::complement;
using Dubrix::Xml::FormatDouble;
using internal::TabulatedCdf;

using internal::StandardNormal;
using internal::TruncatedStandardNormal;
using Policy = internal::DoublePolicy;

// Where an unbounded tail is cut: the quantiles kTail and 1 − kTail. Far enough out
// that no risk question a caller is likely to ask (one in a million, one in a
// billion) falls beyond the support; not further, since each decade of tail kept
// costs pieces (see the tail levels below).
constexpr double kTail = 1e-12;

// Between the cut and the body, an unbounded tail runs through knots on the exact CDF
// at falling tail probabilities q_0 = 1e-3 > q_1 > ..., so that the exceedance is
// exactly right at each level and, between neighbouring levels, the linear CDF keeps
// the tail's own probability close in relative terms. A chord across a factor r of
// an exponentially falling tail lies above it by about (ln r)²/8 of the tail at
// worst, so each step is the larger of two limits: r = √10 (two levels a decade, 18 %
// at worst, kDeepStep) deep in the tail, and near the body the step whose error stays
// below the distance the body's fit reaches, about kTailDistance at 50 pieces a tail
// and falling with the square of the pieces as the body's does, so that the tail is
// not where the family's distance is set. The levels run down to the last one at
// least a factor kDeepStep above the cut (10^−11.5 with the cut at 1e-12). The body,
// above the level 1e-3, is the minimax fit, whose absolute distance is small there
// beside the probability. A tail takes at most two in five of the pieces its side of
// the family has (half of them for a family with two cut tails), dropping its deepest
// levels first, so that the body, where most of the probability is, keeps the larger
// share; a family asked for fewer than five pieces a side keeps none.
constexpr double kBodyTail = 1e-3;
constexpr double kDeepStep = 1.1512925464970229;  // ln √10
constexpr double kTailDistance = 2e-5;

std::vector<double> TailLevels(std::int32_t pieces_per_tail) {
  const double per_tail = static_cast<double>(std::max<std::int32_t>(pieces_per_tail, 1));
  const double distance = kTailDistance * (50.0 / per_tail) * (50.0 / per_tail);
  const auto budget = static_cast<std::size_t>(2 * pieces_per_tail / 5);
  std::vector<double> levels;
  for (double q = kBodyTail; q >= kTail * std::exp(kDeepStep) && levels.size() < budget;) {
    levels.push_back(q);
    q *= std::exp(-std::min(kDeepStep, std::sqrt(8.0 * distance / q)));
  }
  if (levels.size() < 2) levels.clear();  // one level alone would be a single piece to the cut
  return levels;
}

// Ranks FromSamples tabulates: at least this many evenly spaced, and at least 32 per
// piece asked for; kMaxTablePoints also bounds the other families' tables.
constexpr std::size_t kMinTablePoints = 8192;
constexpr std::size_t kTablePointsPerPiece = 32;
constexpr std::size_t kMaxTablePoints = std::size_t{1} << 21;

std::size_t TablePoints(std::int32_t pieces) {
  return std::clamp(static_cast<std::size_t>(pieces) * kTablePointsPerPiece, kMinTablePoints,
                    kMaxTablePoints);
}

void CheckFinite(std::string_view family, std::string_view name, double value) {
  if (!std::isfinite(value)) {
    Dubrix::detail::ThrowInvalidArgument(
        family, std::string(name) + " " + FormatDouble(value) + " is not a finite number");
  }
}

void CheckPositive(std::string_view family, std::string_view name, double value) {
  CheckFinite(family, name, value);
  if (!(value > 0.0)) {
    Dubrix::detail::ThrowInvalidArgument(
        family, std::string(name) + " " + FormatDouble(value) + " is not positive");
  }
}

// The shapes a beta is served for. Below kLeastShape the density's pole at an end
// holds so much probability over so many decades that 100 pieces no longer come
// within 1e-3 of the CDF (Beta(0.05, 0.05) is 1.03e-3 away, Beta(0.001, 1) keeps half
// its probability below the smallest double); above kGreatestShape the peak narrows
// towards the spacing of doubles near its centre (a standard deviation of 3.5e-6 at
// 1e10, of a few ulps at 1e30).
constexpr double kLeastShape = 0.1;
constexpr double kGreatestShape = 1e10;

void CheckShape(std::string_view family, std::string_view name, double value) {
  CheckFinite(family, name, value);
  if (!(value >= kLeastShape && value <= kGreatestShape)) {
    Dubrix::detail::ThrowInvalidArgument(
        family, std::string(name) + " " + FormatDouble(value) + " is outside the shapes served, [" +
                    FormatDouble(kLeastShape) + ", " + FormatDouble(kGreatestShape) + "]");
  }
}

void CheckPieces(std::string_view family, std::int32_t pieces) {
  if (pieces < 1) {
    Dubrix::detail::ThrowInvalidArgument(
        family, "pieces " + Dubrix::Xml::FormatInteger(pieces) + " is below 1");
  }
}

void CheckRange(std::string_view family, double min, double max, std::string_view min_name = "min",
                std::string_view max_name = "max") {
  CheckFinite(family, min_name, min);
  CheckFinite(family, max_name, max);
  if (!(min < max)) {
    Dubrix::detail::ThrowInvalidArgument(family, std::string(min_name) + " " + FormatDouble(min) +
                                                     " is not below " + std::string(max_name) +
                                                     " " + FormatDouble(max));
  }
  if (!std::isfinite(max - min)) {
    Dubrix::detail::ThrowInvalidArgument(family, "the range [" + FormatDouble(min) + ", " +
                                                     FormatDouble(max) +
                                                     "] is wider than the largest double");
  }
}

void CheckMode(std::string_view family, double min, double mode, double max) {
  CheckRange(family, min, max);
  CheckFinite(family, "mode", mode);
  if (mode < min || mode > max) {
    Dubrix::detail::ThrowInvalidArgument(family, "mode " + FormatDouble(mode) + " is outside [" +
                                                     FormatDouble(min) + ", " + FormatDouble(max) +
                                                     "]");
  }
}

// Where a family's standard variable u lies in the result: x = offset + scale·u, or
// its exp when `exponential` is set, the table's ends placed at exactly `lo` and `hi`.
struct Placement {
  double offset;
  double scale;
  double lo;
  double hi;
  bool exponential = false;

  double X(double u) const {
    const double x = offset + scale * u;
    return std::clamp(exponential ? std::exp(x) : x, lo, hi);
  }
};

// A stretch [lo, hi] of the standard variable.
struct Span {
  double lo;
  double hi;
};

// Which part of a family's CDF a table covers: all of it, or the lower half of a CDF
// symmetric about the table's upper end u_hi, where it is exactly 1/2.
enum class Cover { kWhole, kLowerHalf };

// Which ends of a table are cuts of an unbounded tail (those get the tail levels).
struct Cuts {
  bool lower = false;
  bool upper = false;
};

// A family's table, built in rounds on its standard variable u over [u_lo, u_hi]:
// every point carries the exact CDF, and each round adds points only where the fit of
// the round before needs them. The points are kept ascending in u. The table's CDF is
// normalised to run from 0 at u_lo to 1 at u_hi, so that the same fit serves a whole
// CDF, the lower half of a symmetric one, and the body of one whose tails are fitted
// apart.
template <class Dist>
class AdaptiveTable {
 public:
  // `grid`, inside [u_lo, u_hi], is where the first round's evenly spaced points lie:
  // the stretch that holds all but a negligible part of the probability, so that a
  // narrow peak (a beta of large shapes) is not missed between them.
  AdaptiveTable(const Dist& d, Span u, const Placement& place, Cover cover, Span grid)
      : d_(d),
        u_lo_(u.lo),
        u_hi_(u.hi),
        grid_(grid),
        place_(place),
        cover_(cover),
        f_lo_(Exact(u.lo)),
        f_hi_(cover == Cover::kLowerHalf ? 0.5 : Exact(u.hi)) {}

  std::size_t size() const { return u_.size(); }
  double u(std::size_t j) const { return u_[j]; }

  // The family's CDF where the normalised table's CDF is v.
  double Unmapped(double v) const { return f_lo_ + v * (f_hi_ - f_lo_); }

  // `count` intervals of equal width over the grid, the ends, and points closing in
  // geometrically on both ends (where a density may be unbounded) until the CDF there
  // no longer differs from its value at the end, or the next point would be the end
  // itself (the approach runs down to the spacing of doubles there, where a shape far
  // below 1 keeps a large part of its probability). The centre of a lower half is
  // inside the support: no approach.
  void Start(std::size_t count) {
    const double grid_width = grid_.hi - grid_.lo;
    std::vector<double> u;
    u.reserve(count + 3);
    if (grid_.lo > u_lo_) u.push_back(u_lo_);
    for (std::size_t j = 0; j <= count; ++j) {
      u.push_back(grid_.lo + grid_width * (static_cast<double>(j) / static_cast<double>(count)));
    }
    u.back() = grid_.hi;
    if (grid_.hi < u_hi_) u.push_back(u_hi_);
    u.front() = u_lo_;
    u.back() = u_hi_;
    Add(std::move(u));
    const double width = u_hi_ - u_lo_;
    std::vector<double> lower, lower_F, upper, upper_F;
    for (double f = 0.5;; f *= 0.5) {
      const double v = u_lo_ + width * f;
      if (!(v > u_lo_)) break;
      lower.push_back(v);
      lower_F.push_back(Exact(v));
      if (lower_F.back() - f_lo_ <= kFlat) break;
    }
    for (double f = 0.5; cover_ == Cover::kWhole; f *= 0.5) {
      const double v = u_hi_ - width * f;
      if (!(v < u_hi_)) break;
      upper.push_back(v);
      upper_F.push_back(Exact(v));
      if (f_hi_ - upper_F.back() <= kFlat) break;
    }
    // The lower end's points came closing in from above: ascending, they run backwards.
    std::reverse(lower.begin(), lower.end());
    std::reverse(lower_F.begin(), lower_F.end());
    Add(std::move(lower), std::move(lower_F));
    Add(std::move(upper), std::move(upper_F));
  }

  // A density to fill split intervals with instead of the CDF, where the CDF is slow:
  // from the exact CDF at the interval's left end, the density is integrated over each
  // part (three-point Gauss-Legendre), and the sum over all parts must meet the exact
  // CDF at the right end within kQuadrature, or the interval's points take the exact
  // CDF after all (near an end where the density is unbounded, for instance).
  void UseDensity(std::function<double(double)> density) { density_ = std::move(density); }

  // Splits the interval between table points i and i + 1, for each (i, parts) given
  // (i ascending, no repeats), into `parts` of equal width.
  void Split(const std::vector<std::pair<std::size_t, std::size_t>>& intervals) {
    std::vector<double> u, F;
    for (const auto& [i, parts] : intervals) {
      const double a = u_[i], b = u_[i + 1];
      const std::size_t first = u.size();
      for (std::size_t q = 1; q < parts; ++q) {
        const double v = a + (b - a) * (static_cast<double>(q) / static_cast<double>(parts));
        if (v > a && v < b) u.push_back(v);
      }
      if (!Integrate(a, F_[i], b, F_[i + 1], u, first, F)) {
        F.resize(first);
        for (std::size_t j = first; j < u.size(); ++j) F.push_back(Exact(u[j]));
      }
    }
    Add(std::move(u), std::move(F));
  }

  // The table in the result's x, ends at exactly place.lo and place.hi with F = 0 and
  // 1, F normalised between the ends' values (exact where they are 0 and 1 or 1/2)
  // and kept from falling.
  TabulatedCdf Mapped() const {
    TabulatedCdf table;
    table.x.resize(u_.size());
    table.F.resize(u_.size());
    const double span = f_hi_ - f_lo_;
    double running = 0.0;
    for (std::size_t j = 0; j < u_.size(); ++j) {
      table.x[j] = place_.X(u_[j]);
      running = std::clamp((F_[j] - f_lo_) / span, running, 1.0);
      table.F[j] = running;
    }
    table.x.front() = place_.lo;
    table.x.back() = place_.hi;
    table.F.front() = 0.0;
    table.F.back() = 1.0;
    return table;
  }

 private:
  // Where a geometric approach to an end stops: the CDF is flat to this, far below
  // any distance a fit reaches (the least tolerance the fit searches is 1e-15; a
  // point this close to the end's value changes no knot).
  static constexpr double kFlat = 1e-13;

  // How closely the integrated density must meet the exact CDF at an interval's end
  // for its points to keep the integrated values: ten thousand times tighter than the
  // best distance the families reach at 65,536 pieces, so the fit cannot tell them
  // from the exact CDF.
  static constexpr double kQuadrature = 1e-13;

  double Exact(double u) const { return cdf(d_, u); }

  // The CDF at u[first...] (inside [a, b]) appended to F by integrating the density
  // from a, if there is a density and the integral meets F(b); false otherwise.
  bool Integrate(double a, double Fa, double b, double Fb, const std::vector<double>& u,
                 std::size_t first, std::vector<double>& F) const {
    if (!density_) return false;
    // The nodes and weights of three-point Gauss-Legendre on [−1, 1].
    constexpr double kNode = 0.7745966692414834;  // √(3/5)
    constexpr double kOuter = 5.0 / 9.0;
    constexpr double kInner = 8.0 / 9.0;
    double at = a;
    double sum = 0.0;
    auto part = [&](double to) {
      const double mid = 0.5 * (at + to), half = 0.5 * (to - at);
      sum += half * (kOuter * density_(mid - half * kNode) + kInner * density_(mid) +
                     kOuter * density_(mid + half * kNode));
      at = to;
    };
    for (std::size_t j = first; j < u.size(); ++j) {
      part(u[j]);
      F.push_back(std::min(std::max(Fa + sum, Fa), Fb));
    }
    part(b);
    return std::isfinite(sum) && std::fabs(Fa + sum - Fb) <= kQuadrature;
  }

  // Merges ascending points `u` into the table, each with its exact CDF.
  void Add(std::vector<double> u) {
    std::vector<double> F(u.size());
    for (std::size_t j = 0; j < u.size(); ++j) F[j] = Exact(u[j]);
    Add(std::move(u), std::move(F));
  }

  // Merges ascending points `u` with their CDF `F` into the table.
  void Add(std::vector<double> u, std::vector<double> F) {
    std::vector<double> mu, mF;
    mu.reserve(u_.size() + u.size());
    mF.reserve(u_.size() + u.size());
    std::size_t a = 0, b = 0;
    while (a < u_.size() || b < u.size()) {
      const bool take_new = a == u_.size() || (b < u.size() && u[b] < u_[a]);
      const double v = take_new ? u[b] : u_[a];
      const double f = take_new ? F[b] : F_[a];
      (take_new ? b : a) += 1;
      if (!mu.empty() && mu.back() == v) continue;
      mu.push_back(v);
      mF.push_back(f);
    }
    u_ = std::move(mu);
    F_ = std::move(mF);
  }

  const Dist& d_;
  double u_lo_, u_hi_;
  Span grid_;
  Placement place_;
  Cover cover_;
  double f_lo_, f_hi_;
  std::function<double(double)> density_;
  std::vector<double> u_;
  std::vector<double> F_;
};

// The fit, in three rounds on one table. A coarse table (kCoarsePerPiece intervals per
// piece asked for, and the geometric ends) gives a first fit; every piece of it with
// fewer than kPointsPerPiece table intervals has its intervals split until it has
// them, and the fit is repeated from the tolerance found; then the intervals on both
// sides of each knot are split into kKnotParts, where a finer choice of knot lets a
// segment reach further, and the fit is repeated once more. The table stays far
// smaller than an evenly dense one would need to be, and each round's tolerance is a
// close first guess for the next.
//
// Four coarse intervals a piece are enough for the first fit to find where the CDF
// bends; no fewer than kMinCoarse, so that a family asked for one or two pieces still
// sees its shape.
constexpr std::size_t kCoarsePerPiece = 4;
constexpr std::size_t kMinCoarse = 64;
// Sixteen table intervals inside a piece let a knot sit within 1/16 of a piece's width
// of where the continuous optimum would put it: the distance then lies within a few
// per cent of what a table ten times as dense gives (the accuracy report's
// families at 100 and 1000 pieces), at a sixth of the time.
constexpr std::size_t kPointsPerPiece = 16;
// Eight parts on each side of a knot: the last round refines only where the knots
// are, to 1/128 of a piece, which is past the point where the distance still moves.
constexpr std::size_t kKnotParts = 8;
// Round two repeats while a peak the coarse table missed keeps producing sparse
// pieces; each repeat halves the sparsest pieces' spacing, and four repeats took every
// family in the tests (a beta of shapes 10^6 included) to kPointsPerPiece.
constexpr int kMaxRepeats = 4;
// How closely each round bisects the least tolerance, as a factor 1 + precision: the
// coarse rounds only guide where the table is refined, so 1 % is plenty; the last
// round fixes the result, and 0.1 % of a distance of 5e-5 is 5e-8, below anything a
// caller could see, while a tighter bisection costs a walk over the table per halving.
constexpr double kCoarsePrecision = 1e-2;
constexpr double kFinePrecision = 1e-3;

void CheckCut(std::string_view family, double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    Dubrix::detail::ThrowInvalidArgument(family, "the cut at [" + FormatDouble(lo) + ", " +
                                                     FormatDouble(hi) +
                                                     "] is beyond the largest double");
  }
}

// The three rounds of the fit on `table`, started with its coarse points.
template <class Dist>
internal::Fit FitInRounds(AdaptiveTable<Dist>& table, std::int32_t pieces) {
  const std::size_t asked = static_cast<std::size_t>(pieces);
  table.Start(std::clamp(asked * kCoarsePerPiece, kMinCoarse, kMaxTablePoints / 8));
  internal::Fit fit = internal::SlopeMinimaxFit(table.Mapped(), pieces, 0.0, kCoarsePrecision);

  // Round two: enough points inside every piece. Where the coarse table was too coarse
  // for the pieces asked for (a narrow peak), the fit on the split table has far more
  // pieces than the first, and the round is repeated for those that are still sparse.
  for (int repeat = 0; repeat < kMaxRepeats; ++repeat) {
    if (table.size() + fit.knots.size() * kPointsPerPiece > kMaxTablePoints) break;
    const std::size_t wanted = repeat == 0 ? kPointsPerPiece : kPointsPerPiece / 2;
    std::vector<std::pair<std::size_t, std::size_t>> intervals;
    for (std::size_t k = 1; k < fit.knots.size(); ++k) {
      const std::size_t a = fit.knots[k - 1], b = fit.knots[k];
      if (b - a < wanted) {
        const std::size_t parts = (kPointsPerPiece + (b - a) - 1) / (b - a);
        for (std::size_t i = a; i < b; ++i) intervals.emplace_back(i, parts);
      }
    }
    if (intervals.empty()) break;
    table.Split(intervals);
    fit = internal::SlopeMinimaxFit(table.Mapped(), pieces, fit.tolerance, kCoarsePrecision);
  }
  // Round three: a finer choice of every knot.
  if (table.size() + 2 * fit.knots.size() * kKnotParts <= kMaxTablePoints) {
    std::vector<std::pair<std::size_t, std::size_t>> intervals;
    for (std::size_t k = 0; k < fit.knots.size(); ++k) {
      const std::size_t i = fit.knots[k];
      if (i > 0 && (intervals.empty() || intervals.back().first != i - 1)) {
        intervals.emplace_back(i - 1, kKnotParts);
      }
      if (i + 1 < table.size()) intervals.emplace_back(i, kKnotParts);
    }
    table.Split(intervals);
    fit = internal::SlopeMinimaxFit(table.Mapped(), pieces, fit.tolerance, kFinePrecision);
  }
  return fit;
}

// The knots of a fitted CDF, ascending: the standard variable u (for a mirror image),
// x in the result and the fitted CDF F there.
struct Knots {
  std::vector<double> u, x, F;

  void Push(double u_k, double x_k, double F_k) {
    u.push_back(u_k);
    x.push_back(x_k);
    F.push_back(F_k);
  }
};

// What a fit of one stretch of a family's CDF needs: the family's standard form, the
// stretch [u.lo, u.hi] and where it goes, which of its ends are cuts, where its
// probability lies, and (optionally) its density.
template <class Dist>
struct Stretch {
  const Dist& d;
  Span u;
  Placement place;
  Cuts cuts;
  Span grid;
  std::function<double(double)> density;
};

// The knots of a stretch in at most `pieces` segments: a cut end runs through the
// tail levels (the cut itself first, carrying the probability beyond it to the piece
// next to it), the body between them is the minimax fit of its table.
template <class Dist>
Knots FitStretch(const Stretch<Dist>& s, Cover cover, std::int32_t pieces) {
  const int cut_ends = (s.cuts.lower ? 1 : 0) + (s.cuts.upper ? 1 : 0);
  const std::vector<double> tail_levels =
      cut_ends > 0 ? TailLevels(pieces / cut_ends) : std::vector<double>{};
  const auto levels = static_cast<std::int32_t>(tail_levels.size());
  // A bounded end far outside where the probability lies (a narrow peak): the support
  // is cut at the grid, the quantile kGridTail. Left to the fit, the stretch up to the
  // grid would take a share of the distance spread over the whole gap, which moves the
  // standard deviation and the low quantiles far off; as a piece of its own exact
  // probability it could not be kept either, as a probability below 2^−53 beside 1
  // does not survive the sum to 1.0.
  const double gap = (s.u.hi - s.u.lo) / static_cast<double>(std::max<std::int32_t>(pieces, 1));
  const bool lower_gap = !s.cuts.lower && s.grid.lo - s.u.lo > gap;
  const bool upper_gap = !s.cuts.upper && cover == Cover::kWhole && s.u.hi - s.grid.hi > gap;
  const bool lower_tail = s.cuts.lower && levels > 0;
  const bool upper_tail = s.cuts.upper && levels > 0;
  Span body = s.u;
  Placement place = s.place;
  if (lower_tail || lower_gap) {
    body.lo = lower_gap ? s.grid.lo : quantile(s.d, kBodyTail);
    place.lo = s.place.X(body.lo);
  }
  if (upper_tail || upper_gap) {
    body.hi = upper_gap ? s.grid.hi : quantile(complement(s.d, kBodyTail));
    place.hi = s.place.X(body.hi);
  }
  const Span grid{std::max(s.grid.lo, body.lo), std::min(s.grid.hi, body.hi)};
  const std::int32_t outer = levels * cut_ends;

  Knots knots;
  if (lower_tail) knots.Push(s.u.lo, s.place.lo, 0.0);
  if (lower_tail) {
    for (std::int32_t j = levels - 1; j >= 1; --j) {
      const double u = quantile(s.d, tail_levels[static_cast<std::size_t>(j)]);
      knots.Push(u, s.place.X(u), cdf(s.d, u));
    }
  }
  AdaptiveTable<Dist> table(s.d, body, place, cover, grid);
  if (s.density) table.UseDensity(s.density);
  const internal::Fit fit = FitInRounds(table, std::max<std::int32_t>(pieces - outer, 1));
  const TabulatedCdf mapped = table.Mapped();
  for (std::size_t k = 0; k < fit.knots.size(); ++k) {
    const std::size_t i = fit.knots[k];
    knots.Push(table.u(i), mapped.x[i], table.Unmapped(fit.values[k]));
  }
  if (upper_tail) {
    for (std::int32_t j = 1; j < levels; ++j) {
      const double u = quantile(complement(s.d, tail_levels[static_cast<std::size_t>(j)]));
      knots.Push(u, s.place.X(u), cdf(s.d, u));
    }
  }
  if (upper_tail) knots.Push(s.u.hi, s.place.hi, 1.0);
  knots.F.front() = 0.0;
  knots.F.back() = cover == Cover::kLowerHalf ? 0.5 : 1.0;
  return knots;
}

template <class Dist>
RealPUD FitStandard(std::string_view family, const Stretch<Dist>& s, std::int32_t pieces) {
  CheckCut(family, s.place.lo, s.place.hi);
  const Knots knots = FitStretch(s, Cover::kWhole, pieces);
  return internal::PiecesThroughKnots(knots.x, knots.F);
}

// A family whose CDF is symmetric about s.u.hi (F(2·u_centre − u) = 1 − F(u)), fitted
// as a mirror image: the lower half `s` is fitted alone, and the upper half's knots
// are its knots reflected, x = mirror.offset + mirror.scale·u, with the probabilities
// of their reflections. A symmetric piecewise-uniform CDF has the same slope on both
// sides of the centre, so the half fit's last segment and its reflection are one piece
// straddling the centre: h segments in the half make 2h − 1 pieces, and an even number
// of pieces asked for gives one fewer. `s.place` places the lower half (its hi is the
// centre), `mirror` the upper half (its hi the upper end).
template <class Dist>
RealPUD FitSymmetric(std::string_view family, const Stretch<Dist>& s, const Placement& mirror,
                     std::int32_t pieces) {
  CheckCut(family, s.place.lo, mirror.hi);
  const Knots knots = FitStretch(s, Cover::kLowerHalf, pieces / 2 + pieces % 2);
  const std::size_t h = knots.x.size() - 1;  // segments of the half, the last at the centre

  // Knot k of the lower half at xs[k], its reflection at ys[k].
  std::vector<double> ys(h);
  for (std::size_t k = 0; k < h; ++k) {
    ys[k] = std::max(mirror.offset + mirror.scale * knots.u[k], s.place.hi);
  }
  if (knots.u[0] == s.u.lo) ys[0] = mirror.hi;       // not where the support is cut at the grid
  const double middle = 1.0 - 2.0 * knots.F[h - 1];  // the middle piece: 2 · (1/2 − its half)

  std::vector<RealPUD::_PUD> out;
  out.reserve(2 * h - 1);
  auto add = [&](double a, double b, double p) {
    if (p > 0.0) out.push_back({Interval::RealInterval(a, b, false), p});
  };
  for (std::size_t k = 1; k < h; ++k) add(knots.x[k - 1], knots.x[k], knots.F[k] - knots.F[k - 1]);
  add(knots.x[h - 1], ys[h - 1], middle);
  for (std::size_t k = h - 1; k >= 1; --k) add(ys[k], ys[k - 1], knots.F[k] - knots.F[k - 1]);
  return internal::PiecesSummingToOne(std::move(out));
}

// Where the even grid of a bounded family's table lies: between the quantiles
// kGridTail and 1 − kGridTail, so that a peak far narrower than the support is gridded
// where it is. Where the stretch beyond is wider than a piece, the support is cut
// there (see FitStretch): the probability beyond, 1e-30, is below anything a query or
// a moment can see.
constexpr double kGridTail = 1e-30;

// A family on [min, max] through its standard form on [0, 1]; `symmetric` when that
// form is symmetric about 1/2.
template <class Dist>
RealPUD FitUnitInterval(std::string_view family, const Dist& d, double min, double max,
                        std::int32_t pieces, bool symmetric, Span grid,
                        std::function<double(double)> density = {}) {
  const double width = max - min;
  if (symmetric) {
    const Stretch<Dist> half{d,  Span{0.0, 0.5},     Placement{min, width, min, min + 0.5 * width},
                             {}, Span{grid.lo, 0.5}, std::move(density)};
    return FitSymmetric(family, half, Placement{max, -width, min, max}, pieces);
  }
  const Stretch<Dist> whole{d,  Span{0.0, 1.0}, Placement{min, width, min, max},
                            {}, grid,           std::move(density)};
  return FitStandard(family, whole, pieces);
}

// The beta distribution on [0, 1]. Its CDF takes Boost.Math a few hundred ns where
// neither shape is a whole number (a continued fraction or series; whole numbers and
// the arcsine law have closed forms), ten times its density: then the table is filled
// in by integrating the density, each interval checked against the exact CDF.
RealPUD FitBeta(std::string_view family, double alpha, double beta, double min, double max,
                std::int32_t pieces) {
  const boost::math::beta_distribution<double, Policy> standard(alpha, beta);
  const Span grid{quantile(standard, kGridTail), quantile(complement(standard, kGridTail))};
  const bool closed_form =
      alpha == std::floor(alpha) || beta == std::floor(beta) || (alpha == 0.5 && beta == 0.5);
  const bool symmetric = alpha == beta;
  if (closed_form) return FitUnitInterval(family, standard, min, max, pieces, symmetric, grid);
  const double log_norm = boost::math::lgamma(alpha + beta, Policy()) -
                          boost::math::lgamma(alpha, Policy()) -
                          boost::math::lgamma(beta, Policy());
  auto density = [=](double u) {
    return std::exp(log_norm + (alpha - 1.0) * std::log(u) + (beta - 1.0) * std::log1p(-u));
  };
  return FitUnitInterval(family, standard, min, max, pieces, symmetric, grid, density);
}

}  // namespace

RealPUD Uniform(double min, double max) {
  CheckRange("Uniform", min, max);
  return RealPUD({RealPUD::_PUD{Interval::RealInterval(min, max, false), 1.0}}, false);
}

RealPUD Normal(double mean, double sd, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Normal";
  CheckFinite(kFamily, "mean", mean);
  CheckPositive(kFamily, "sd", sd);
  CheckPieces(kFamily, pieces);
  const StandardNormal standard(0.0, 1.0);
  // Symmetric about the mean: the lower half is fitted and reflected, the upper cut
  // at −u_lo.
  const double u_lo = quantile(standard, kTail);
  const double cut_lo = mean + sd * u_lo;
  const Stretch<StandardNormal> half{
      standard,          Span{u_lo, 0.0}, Placement{mean, sd, cut_lo, mean},
      Cuts{true, false}, Span{u_lo, 0.0}, {}};
  return FitSymmetric(kFamily, half, Placement{mean, -sd, cut_lo, mean - sd * u_lo}, pieces);
}

RealPUD LogNormal(double mu, double sigma, std::int32_t pieces) {
  constexpr std::string_view kFamily = "LogNormal";
  CheckFinite(kFamily, "mu", mu);
  CheckPositive(kFamily, "sigma", sigma);
  CheckPieces(kFamily, pieces);
  // The table is that of the standard normal of log X, mapped by exp: evenly spaced
  // in log x, which covers the long upper tail.
  const StandardNormal standard(0.0, 1.0);
  const double u_lo = quantile(standard, kTail);
  const double u_hi = quantile(complement(standard, kTail));
  const Stretch<StandardNormal> whole{
      standard,
      Span{u_lo, u_hi},
      Placement{mu, sigma, std::exp(mu + sigma * u_lo), std::exp(mu + sigma * u_hi), true},
      Cuts{true, true},
      Span{u_lo, u_hi},
      {}};
  return FitStandard(kFamily, whole, pieces);
}

RealPUD Exponential(double rate, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Exponential";
  CheckPositive(kFamily, "rate", rate);
  CheckPieces(kFamily, pieces);
  const boost::math::exponential_distribution<double, Policy> standard(1.0);
  const double u_hi = quantile(complement(standard, kTail));
  const Stretch<decltype(standard)> whole{
      standard,          Span{0.0, u_hi}, Placement{0.0, 1.0 / rate, 0.0, u_hi / rate},
      Cuts{false, true}, Span{0.0, u_hi}, {}};
  return FitStandard(kFamily, whole, pieces);
}

RealPUD TruncatedNormal(double mean, double sd, double lo, double hi, std::int32_t pieces) {
  constexpr std::string_view kFamily = "TruncatedNormal";
  CheckFinite(kFamily, "mean", mean);
  CheckPositive(kFamily, "sd", sd);
  CheckRange(kFamily, lo, hi, "lo", "hi");
  CheckPieces(kFamily, pieces);
  const double a = internal::TruncatedLimit((lo - mean) / sd);
  const double b = internal::TruncatedLimit((hi - mean) / sd);
  const TruncatedStandardNormal standard = internal::MakeTruncated(a, b);
  // The CDF is a ratio over the interval's probability: below this (2^−969) the
  // probabilities it divides are subnormal or lose their last bits, and the ratio
  // would be noise.
  constexpr double kLeastMass = 0x1p-969;
  if (!(a < b) || !(standard.mass >= kLeastMass)) {
    Dubrix::detail::ThrowInvalidArgument(
        kFamily, "[" + FormatDouble(lo) + ", " + FormatDouble(hi) + "] holds no probability of N(" +
                     FormatDouble(mean) + ", " + FormatDouble(sd) + "^2) to double precision");
  }
  const Stretch<TruncatedStandardNormal> whole{
      standard,
      Span{a, b},
      Placement{mean, sd, lo, hi},
      {},
      Span{quantile(standard, kGridTail), quantile(standard, 1.0 - kGridTail)},
      {}};
  return FitStandard(kFamily, whole, pieces);
}

RealPUD Triangular(double min, double mode, double max, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Triangular";
  CheckMode(kFamily, min, mode, max);
  CheckPieces(kFamily, pieces);
  // The mode at the midpoint: a symmetric triangle, whatever the rounding of the ratio.
  const bool symmetric = mode - min == max - mode;
  const double peak = symmetric ? 0.5 : std::clamp((mode - min) / (max - min), 0.0, 1.0);
  const boost::math::triangular_distribution<double, Policy> standard(0.0, peak, 1.0);
  return FitUnitInterval(kFamily, standard, min, max, pieces, symmetric, Span{0.0, 1.0});
}

RealPUD Pert(double min, double mode, double max, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Pert";
  CheckMode(kFamily, min, mode, max);
  CheckPieces(kFamily, pieces);
  const internal::PertShapes shapes = internal::PertShapesOf(min, mode, max);
  return FitBeta(kFamily, shapes.alpha, shapes.beta, min, max, pieces);
}

RealPUD Beta(double alpha, double beta, double min, double max, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Beta";
  CheckShape(kFamily, "alpha", alpha);
  CheckShape(kFamily, "beta", beta);
  CheckRange(kFamily, min, max);
  CheckPieces(kFamily, pieces);
  return FitBeta(kFamily, alpha, beta, min, max, pieces);
}

RealPUD FromSamples(const std::vector<double>& samples, std::int32_t pieces) {
  constexpr std::string_view kFamily = "FromSamples";
  if (samples.size() < 2) {
    Dubrix::detail::ThrowInvalidArgument(
        kFamily, "at least 2 samples are needed, got " + std::to_string(samples.size()));
  }
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!std::isfinite(samples[i])) {
      Dubrix::detail::ThrowInvalidArgument(kFamily, "sample " + std::to_string(i) + " is " +
                                                        FormatDouble(samples[i]) +
                                                        ", not a finite number");
    }
  }
  CheckPieces(kFamily, pieces);

  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  // Sample i of n (from 0) lies at F = i / (n − 1). The table takes evenly spaced
  // ranks, and with each the first and last rank of its value, so that a run of
  // equal samples stays a jump.
  const std::size_t n = sorted.size();
  const std::size_t last = n - 1;
  const std::size_t grid = std::min(n, TablePoints(pieces));
  std::vector<std::size_t> ranks;
  ranks.reserve(3 * grid);
  for (std::size_t j = 0; j < grid; ++j) {
    const std::size_t r = grid == 1 ? 0 : (j * last + (grid - 1) / 2) / (grid - 1);
    const auto run = std::equal_range(sorted.begin(), sorted.end(), sorted[r]);
    ranks.push_back(static_cast<std::size_t>(run.first - sorted.begin()));
    ranks.push_back(r);
    ranks.push_back(static_cast<std::size_t>(run.second - sorted.begin()) - 1);
  }
  ranks.push_back(0);
  ranks.push_back(last);
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());

  TabulatedCdf table;
  table.x.reserve(ranks.size());
  table.F.reserve(ranks.size());
  for (std::size_t r : ranks) {
    table.x.push_back(sorted[r]);
    table.F.push_back(static_cast<double>(r) / static_cast<double>(last));
  }
  table.F.back() = 1.0;
  return internal::FitCdfTable(table, pieces);
}

RealPUD FromPercentiles(const std::vector<std::pair<double, double>>& p_and_x) {
  constexpr std::string_view kFamily = "FromPercentiles";
  if (p_and_x.size() < 2) {
    Dubrix::detail::ThrowInvalidArgument(
        kFamily, "at least 2 pairs are needed, got " + std::to_string(p_and_x.size()));
  }
  std::vector<double> x, F;
  x.reserve(p_and_x.size());
  F.reserve(p_and_x.size());
  for (std::size_t i = 0; i < p_and_x.size(); ++i) {
    const auto [p, v] = p_and_x[i];
    const std::string pair = " of pair " + std::to_string(i);
    if (!std::isfinite(p) || !std::isfinite(v)) {
      Dubrix::detail::ThrowInvalidArgument(kFamily, "(p, x) (" + FormatDouble(p) + ", " +
                                                        FormatDouble(v) + ")" + pair +
                                                        " is not a pair of finite numbers");
    }
    if (i == 0 && p != 0.0) {
      Dubrix::detail::ThrowInvalidArgument(kFamily, "the first p " + FormatDouble(p) + " is not 0");
    }
    if (i > 0 && !(p > F.back())) {
      Dubrix::detail::ThrowInvalidArgument(
          kFamily,
          "p " + FormatDouble(p) + pair + " does not rise above " + FormatDouble(F.back()));
    }
    if (i > 0 && v < x.back()) {
      Dubrix::detail::ThrowInvalidArgument(
          kFamily, "x " + FormatDouble(v) + pair + " falls below " + FormatDouble(x.back()));
    }
    x.push_back(v);
    F.push_back(p);
  }
  if (F.back() != 1.0) {
    Dubrix::detail::ThrowInvalidArgument(kFamily,
                                         "the last p " + FormatDouble(F.back()) + " is not 1");
  }
  return internal::PiecesThroughKnots(x, F);
}

}  // namespace Numeric_PUD
