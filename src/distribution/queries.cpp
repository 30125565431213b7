// Queries: the prepared CDF table and the free functions that ask it.
//
// The table is a sweep over the sorted bounds of the pieces with positive
// probability. Between two neighbouring bounds the density is constant (the sum of the
// densities of the pieces spanning the stretch), so the CDF is linear there; the
// table keeps, for every bound, the mass of the stretch above it, the point mass at it,
// the CDF summed from the left and the mass above summed from the right.
#include "dubrix/distribution/queries.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/readable.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

using Dubrix::Xml::FormatDouble;
using internal::CheckReadable;
using internal::ThrowDomain;

std::string PieceText(std::size_t index) { return "piece " + std::to_string(index); }

std::string RangeText(double l, double u) {
  return "[" + FormatDouble(l) + ", " + FormatDouble(u) + "]";
}

void CheckT(std::string_view operation, std::string_view name, double t) {
  if (std::isnan(t)) Dubrix::detail::ThrowInvalidArgument(operation, std::string(name) + " is NaN");
}

void CheckP(std::string_view operation, std::string_view name, double p) {
  if (std::isnan(p)) Dubrix::detail::ThrowInvalidArgument(operation, std::string(name) + " is NaN");
  if (p < 0.0 || p > 1.0) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, std::string(name) + " " + FormatDouble(p) + " is outside [0, 1]");
  }
}

// The arrays are checked element by element, and the element's name ("t[3]") is
// written only for the one that fails: a million good values cost no text.
void CheckAllT(std::string_view operation, std::span<const double> t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (std::isnan(t[i])) CheckT(operation, "t[" + std::to_string(i) + "]", t[i]);
  }
}

void CheckAllP(std::string_view operation, std::span<const double> p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (!(p[i] >= 0.0 && p[i] <= 1.0)) CheckP(operation, "p[" + std::to_string(i) + "]", p[i]);
  }
}

// The draws fill one vector of doubles: a count beyond what a vector can hold is
// refused under the operation's name, not by the vector's anonymous length_error.
void CheckDraws(std::string_view operation, std::size_t n) {
  if (n > std::vector<double>().max_size()) {
    throw std::length_error(Dubrix::detail::Message(
        operation, "n " + std::to_string(n) + " is more draws than a vector can hold"));
  }
}

// A bound event of the sweep: a position and a density (or, for a point, a mass).
struct Event {
  double at;
  double value;
};

// A total order, so that the sweep adds equal positions in the same order on every
// standard library: by position, then by value.
bool EventLess(const Event& a, const Event& b) {
  return a.at < b.at || (a.at == b.at && a.value < b.value);
}

void SortEvents(std::vector<Event>& events) {
  if (!std::is_sorted(events.begin(), events.end(), EventLess)) {
    std::sort(events.begin(), events.end(), EventLess);
  }
}

// The density of the pieces open at a point of the sweep, kept exactly: a few
// non-overlapping doubles whose sum is exactly what was added (Shewchuk's expansion,
// the one Python's math.fsum keeps). Adding a density and removing it again leaves
// no residue, so when the narrow pieces over a wide one end, what remains is exactly
// the wide piece's density, however many orders of magnitude below theirs it lies; a
// rounded sum would leave a residue of theirs that swamps or cancels it.
struct ExactSum {
  std::vector<double> parts;  // ascending magnitude, non-overlapping
  void Add(double v) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      double a = v, b = parts[i];
      if (std::abs(a) < std::abs(b)) std::swap(a, b);
      const double hi = a + b;
      const double lo = b - (hi - a);
      if (lo != 0.0) parts[kept++] = lo;
      v = hi;
    }
    parts.resize(kept);
    parts.push_back(v);
  }
  // The parts added from the largest down: within an ulp of the exact sum.
  double Value() const {
    double sum = 0.0;
    for (std::size_t i = parts.size(); i-- > 0;) sum += parts[i];
    return sum;
  }
  void Clear() { parts.clear(); }
};

// SplitMix64: one 64-bit output per step, as the header spells it.
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t Next() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
};

// An odd multiple of 2^-53 strictly inside (0, 1) from the top 52 bits of z; exact.
double UnitFromBits(std::uint64_t z) {
  return static_cast<double>(((z >> 12) << 1) | 1U) * 0x1p-53;
}

// The bucket of v in a grid of `count` buckets of width 1 / scale from origin,
// clamped into the grid. Monotone in v, which is what the lookups rely on.
std::size_t Bucket(double v, double origin, double scale, std::size_t count) {
  const double b = (v - origin) * scale;
  if (!(b > 0.0)) return 0;
  if (b >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(b);
}

// start[b]: how many of the values fall in a bucket below b; start has count + 1
// entries.
template <class Get>
std::vector<std::uint32_t> BucketStarts(std::size_t n, Get value_of, double origin, double scale,
                                        std::size_t count) {
  std::vector<std::uint32_t> start(count + 1, 0);
  for (std::size_t k = 0; k < n; ++k) ++start[Bucket(value_of(k), origin, scale, count) + 1];
  for (std::size_t b = 1; b <= count; ++b) start[b] += start[b - 1];
  return start;
}

}  // namespace

namespace internal {

void ThrowDomain(std::string_view operation, const std::string& detail) {
  throw std::domain_error(Dubrix::detail::Message(operation, detail));
}

void CheckReadable(const RealPUD& x, std::string_view operation) {
  if (x.unknown) ThrowDomain(operation, "the distribution is unknown");
  bool any_positive = false;
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const RealPUD::_PUD& piece = x.pieces[i];
    const double l = piece.ri.getlowerBound(), u = piece.ri.getupperBound();
    if (piece.ri.isIntervalUnknown())
      ThrowDomain(operation, PieceText(i) + " has an unknown interval");
    if (!std::isfinite(piece.prob)) {
      ThrowDomain(operation, PieceText(i) + " has probability " + FormatDouble(piece.prob) +
                                 ", which is not finite");
    }
    if (piece.prob < 0.0) {
      ThrowDomain(operation,
                  PieceText(i) + " has the negative probability " + FormatDouble(piece.prob));
    }
    if (!std::isfinite(l) || !std::isfinite(u)) {
      ThrowDomain(operation,
                  PieceText(i) + " " + RangeText(l, u) + " has a bound that is not finite");
    }
    if (l > u) {
      ThrowDomain(operation, PieceText(i) + " " + RangeText(l, u) + " has lower bound " +
                                 FormatDouble(l) + " above upper bound " + FormatDouble(u));
    }
    if (!std::isfinite(u - l)) {
      ThrowDomain(operation,
                  PieceText(i) + " " + RangeText(l, u) + " is wider than the largest double");
    }
    any_positive = any_positive || piece.prob > 0.0;
  }
  if (!any_positive) ThrowDomain(operation, "no piece has a positive probability");
}

}  // namespace internal

namespace detail {

// The free functions' way into a table: built under their own name, asked without
// checking their arguments twice.
struct CdfTableAccess {
  static CdfTable Make(const RealPUD& x, std::string_view operation) {
    return CdfTable(x, operation);
  }
  static double Cdf(const CdfTable& table, double t) { return table.CdfAt(t); }
  // Ascending arguments (a grid to plot or tabulate) in one pass over the knots, each
  // passed once instead of searched for per argument; the knot each argument falls
  // on is CdfAt's, so the values are its to the bit.
  static std::vector<double> AscendingCdf(const CdfTable& table, std::span<const double> t) {
    const std::vector<CdfTable::Knot>& knots = table.knots_;
    std::vector<double> out(t.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] < knots.front().x || t[i] >= knots.back().x) {
        out[i] = table.CdfAt(t[i]);
        continue;
      }
      while (knots[k + 1].x <= t[i]) ++k;
      out[i] = table.CdfFromKnot(k, t[i]);
    }
    return out;
  }
  static double Exceedance(const CdfTable& table, double t) { return table.ExceedanceAt(t); }
  static double Probability(const CdfTable& table, double a, double b) {
    return table.ProbabilityOf(a, b);
  }
  static double Quantile(const CdfTable& table, double p) { return table.QuantileAt(p); }
  static double Pdf(const CdfTable& table, double t) { return table.PdfAt(t); }

  // Prefetches for a query asked a few iterations later: stage 0 the grid cell of its
  // argument, stage 1 (once that cell has arrived) the first knot the cell names. A
  // batch of queries then waits on memory in parallel instead of one miss at a time.
  static void WarmT(const CdfTable& table, double t, int stage) {
    if (table.t_scale_ == 0.0 || !(t >= table.t_origin_)) return;
    const std::size_t b = Bucket(t, table.t_origin_, table.t_scale_, table.knots_.size());
    if (stage == 0) {
      __builtin_prefetch(&table.t_start_[b]);
    } else {
      __builtin_prefetch(
          &table.knots_[std::min<std::size_t>(table.t_start_[b], table.knots_.size() - 1)]);
    }
  }
  static void WarmP(const CdfTable& table, double p, int stage) {
    const std::size_t b = Bucket(p, 0.0, table.p_scale_, table.knots_.size());
    if (stage == 0) {
      __builtin_prefetch(&table.p_start_[b]);
    } else {
      const std::size_t k = std::min<std::size_t>(table.p_start_[b], table.knots_.size() - 1);
      __builtin_prefetch(&table.knots_[k]);
      if (k > 0) __builtin_prefetch(&table.knots_[k - 1]);
    }
  }
};

}  // namespace detail

CdfTable::CdfTable(const RealPUD& x) : CdfTable(x, "CdfTable") {}

CdfTable::CdfTable(const RealPUD& x, std::string_view operation) {
  CheckReadable(x, operation);

  // The total in piece order divides every probability first, so that no density
  // overflows: a share of at most 1 over a width of at least the smallest normal
  // double. A narrower piece is a point mass at its lower bound, whatever its prob,
  // so a distribution and its multiples are read alike.
  double total = 0.0;
  for (const RealPUD::_PUD& piece : x.pieces) total += piece.prob;
  if (!std::isfinite(total)) {
    ThrowDomain(operation, "the probabilities add up beyond the largest double");
  }
  total_ = total;
  // Positions are taken + 0.0, so that -0.0 and 0.0 are one knot whatever the sort.
  std::vector<Event> starts, ends, points;
  for (const RealPUD::_PUD& piece : x.pieces) {
    const double share = piece.prob / total;
    if (!(share > 0.0)) continue;
    const double l = piece.ri.getlowerBound() + 0.0, u = piece.ri.getupperBound() + 0.0;
    if (u - l < std::numeric_limits<double>::min()) {
      points.push_back({l, share});
    } else {
      const double density = share / (u - l);
      starts.push_back({l, density});
      ends.push_back({u, density});
    }
  }
  SortEvents(starts);
  SortEvents(ends);
  SortEvents(points);

  // The sweep: at each distinct position, close the stretch from the previous knot
  // with the density that spanned it, then take the position's points, ends and starts.
  const double inf = std::numeric_limits<double>::infinity();
  std::size_t is = 0, ie = 0, ip = 0;
  std::size_t active = 0;
  ExactSum density;
  knots_.reserve(starts.size() + ends.size() + points.size());
  while (is < starts.size() || ie < ends.size() || ip < points.size()) {
    const double z =
        std::min({is < starts.size() ? starts[is].at : inf, ie < ends.size() ? ends[ie].at : inf,
                  ip < points.size() ? points[ip].at : inf});
    if (!knots_.empty()) {
      Knot& prev = knots_.back();
      prev.mass = std::max(0.0, density.Value()) * (z - prev.x);
    }
    Knot knot{z, 0.0, 0.0, 0.0, 0.0};
    for (; ip < points.size() && points[ip].at == z; ++ip) knot.point += points[ip].value;
    for (; ie < ends.size() && ends[ie].at == z; ++ie) {
      density.Add(-ends[ie].value);
      --active;
    }
    for (; is < starts.size() && starts[is].at == z; ++is) {
      density.Add(starts[is].value);
      ++active;
    }
    if (active == 0) density.Clear();
    knots_.push_back(knot);
  }

  // The shares add up to 1 but for rounding; their sum in bound order is divided out,
  // so the CDF ends at 1.
  double spread = 0.0;
  for (const Knot& k : knots_) spread = (spread + k.point) + k.mass;

  const std::size_t n = knots_.size();
  double at = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    Knot& knot = knots_[k];
    knot.point /= spread;
    knot.mass /= spread;
    at = k == 0 ? knot.point : (at + knots_[k - 1].mass) + knot.point;
    knot.at = std::min(at, 1.0);
  }
  knots_.back().at = 1.0;
  double above = 0.0;
  for (std::size_t k = n - 1; k-- > 0;) {
    above = (above + knots_[k + 1].point) + knots_[k].mass;
    knots_[k].above = std::min(above, 1.0);
  }

  // The lookup grids, one bucket per knot.
  if (n >= 2) {
    const double span = knots_.back().x - knots_.front().x;
    const double scale = static_cast<double>(n) / span;
    if (std::isfinite(span) && std::isfinite(scale)) {
      t_origin_ = knots_.front().x;
      t_scale_ = scale;
      t_start_ = BucketStarts(
          n, [this](std::size_t k) { return knots_[k].x; }, t_origin_, t_scale_, n);
    }
  }
  p_scale_ = static_cast<double>(n);
  p_start_ = BucketStarts(
      n, [this](std::size_t k) { return knots_[k].at; }, 0.0, p_scale_, n);
}

std::size_t CdfTable::KnotAtOrBelow(double t) const {
  // Knots in a lower bucket lie below t, knots in a higher one above it: only t's
  // own bucket needs a search.
  std::size_t lo = 0, hi = knots_.size();
  if (t_scale_ != 0.0) {
    const std::size_t b = Bucket(t, t_origin_, t_scale_, knots_.size());
    lo = t_start_[b];
    hi = t_start_[b + 1];
  }
  const auto first_above = std::upper_bound(knots_.begin() + static_cast<std::ptrdiff_t>(lo),
                                            knots_.begin() + static_cast<std::ptrdiff_t>(hi), t,
                                            [](double v, const Knot& k) { return v < k.x; });
  return static_cast<std::size_t>(first_above - knots_.begin()) - 1;
}

double CdfTable::CdfAt(double t) const {
  if (t < knots_.front().x) return 0.0;
  if (t >= knots_.back().x) return 1.0;
  return CdfFromKnot(KnotAtOrBelow(t), t);
}

double CdfTable::CdfFromKnot(std::size_t k, double t) const {
  const Knot& a = knots_[k];
  const Knot& b = knots_[k + 1];
  const double fraction = (t - a.x) / (b.x - a.x);
  return std::min(a.at + a.mass * fraction, 1.0);
}

double CdfTable::ExceedanceAt(double t) const {
  if (t < knots_.front().x) return 1.0;
  if (t >= knots_.back().x) return 0.0;
  const std::size_t k = KnotAtOrBelow(t);
  const Knot& a = knots_[k];
  const Knot& b = knots_[k + 1];
  const double fraction = (b.x - t) / (b.x - a.x);
  return std::min((b.above + b.point) + a.mass * fraction, 1.0);
}

double CdfTable::ProbabilityOf(double a, double b) const {
  if (!(a < b)) return 0.0;
  const double below_a = CdfAt(a);
  if (below_a <= 0.5) return std::max(0.0, CdfAt(b) - below_a);
  return std::max(0.0, ExceedanceAt(a) - ExceedanceAt(b));
}

double CdfTable::QuantileAt(double p) const {
  if (p <= 0.0) return knots_.front().x;
  // The CDF summed from the left may reach 1 only at the last knot, a few ulps late.
  if (p >= 1.0) return knots_.back().x;
  // The first knot whose CDF reaches p; knots in a lower p-bucket stay below p.
  const std::size_t b = Bucket(p, 0.0, p_scale_, knots_.size());
  const auto first = std::lower_bound(knots_.begin() + static_cast<std::ptrdiff_t>(p_start_[b]),
                                      knots_.begin() + static_cast<std::ptrdiff_t>(p_start_[b + 1]),
                                      p, [](const Knot& k, double v) { return k.at < v; });
  const std::size_t k =
      std::min(static_cast<std::size_t>(first - knots_.begin()), knots_.size() - 1);
  if (k == 0) return knots_.front().x;
  const Knot& lower = knots_[k - 1];
  const Knot& upper = knots_[k];
  // p beyond the stretch below the knot: p falls in the knot's point mass.
  if (lower.at + lower.mass < p || !(lower.mass > 0.0)) return upper.x;
  const double fraction = (p - lower.at) / lower.mass;
  const double t = lower.x + fraction * (upper.x - lower.x);
  return std::min(t, upper.x);
}

double CdfTable::PdfAt(double t) const {
  if (t < knots_.front().x || t >= knots_.back().x) return 0.0;
  const std::size_t k = KnotAtOrBelow(t);
  return knots_[k].mass / (knots_[k + 1].x - knots_[k].x);
}

double CdfTable::Cdf(double t) const {
  CheckT("CdfTable::Cdf", "t", t);
  return CdfAt(t);
}

double CdfTable::Exceedance(double t) const {
  CheckT("CdfTable::Exceedance", "t", t);
  return ExceedanceAt(t);
}

double CdfTable::Probability(double a, double b) const {
  CheckT("CdfTable::Probability", "a", a);
  CheckT("CdfTable::Probability", "b", b);
  return ProbabilityOf(a, b);
}

double CdfTable::Quantile(double p) const {
  CheckP("CdfTable::Quantile", "p", p);
  return QuantileAt(p);
}

double CdfTable::Pdf(double t) const {
  CheckT("CdfTable::Pdf", "t", t);
  return PdfAt(t);
}

Interval::RealInterval CdfTable::Support() const {
  return Interval::RealInterval(knots_.front().x, knots_.back().x, false);
}

double CdfTable::TotalProbability() const noexcept { return total_; }

std::size_t CdfTable::Size() const noexcept { return knots_.size(); }

namespace {

// One query per argument, with the lookups of later arguments prefetched.
template <class Query, class Warm>
std::vector<double> Each(std::span<const double> args, const CdfTable& table, Query query,
                         Warm warm) {
  constexpr std::size_t kCellAhead = 16, kKnotAhead = 8;
  std::vector<double> out(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + kCellAhead < args.size()) warm(table, args[i + kCellAhead], 0);
    if (i + kKnotAhead < args.size()) warm(table, args[i + kKnotAhead], 1);
    out[i] = query(table, args[i]);
  }
  return out;
}

}  // namespace

std::vector<double> CdfTable::Cdf(std::span<const double> t) const {
  CheckAllT("CdfTable::Cdf", t);
  if (std::is_sorted(t.begin(), t.end())) return detail::CdfTableAccess::AscendingCdf(*this, t);
  return Each(t, *this, detail::CdfTableAccess::Cdf, detail::CdfTableAccess::WarmT);
}

std::vector<double> CdfTable::Exceedance(std::span<const double> t) const {
  CheckAllT("CdfTable::Exceedance", t);
  return Each(t, *this, detail::CdfTableAccess::Exceedance, detail::CdfTableAccess::WarmT);
}

std::vector<double> CdfTable::Quantile(std::span<const double> p) const {
  CheckAllP("CdfTable::Quantile", p);
  return Each(p, *this, detail::CdfTableAccess::Quantile, detail::CdfTableAccess::WarmP);
}

std::vector<double> CdfTable::Pdf(std::span<const double> t) const {
  CheckAllT("CdfTable::Pdf", t);
  return Each(t, *this, detail::CdfTableAccess::Pdf, detail::CdfTableAccess::WarmT);
}

std::vector<double> CdfTable::Sample(std::size_t n, std::uint64_t seed) const {
  CheckDraws("CdfTable::Sample", n);
  SplitMix64 generator{seed};
  std::vector<double> u(n);
  for (double& v : u) v = UnitFromBits(generator.Next());
  return Each(u, *this, detail::CdfTableAccess::Quantile, detail::CdfTableAccess::WarmP);
}

namespace {

// Cdf and Exceedance of one table at z, from the left and from the right, for the
// distance. `next` is the first knot at or above z.
struct Limits {
  double cdf_left, above_left;    // P(X < z), P(X ≥ z)
  double cdf_right, above_right;  // P(X ≤ z), P(X > z)
};

}  // namespace

double KolmogorovDistance(const CdfTable& x, const CdfTable& y) {
  const auto limits = [](const CdfTable& table, std::size_t next, double z) {
    const std::vector<CdfTable::Knot>& knots = table.knots_;
    if (next < knots.size() && knots[next].x == z) {
      const CdfTable::Knot& k = knots[next];
      const double left = next == 0 ? 0.0 : knots[next - 1].at + knots[next - 1].mass;
      return Limits{left, std::min(k.above + k.point, 1.0), k.at, k.above};
    }
    if (next == 0) return Limits{0.0, 1.0, 0.0, 1.0};
    if (next == knots.size()) return Limits{1.0, 0.0, 1.0, 0.0};
    const double cdf = table.CdfAt(z), above = table.ExceedanceAt(z);
    return Limits{cdf, above, cdf, above};
  };
  // The difference taken in the tail where both values are small, so a distance in
  // the upper tail keeps its precision.
  const auto gap = [](double cx, double sx, double cy, double sy) {
    return (cx > 0.5 && cy > 0.5) ? std::abs(sx - sy) : std::abs(cx - cy);
  };
  double distance = 0.0;
  std::size_t i = 0, j = 0;
  while (i < x.knots_.size() || j < y.knots_.size()) {
    const double inf = std::numeric_limits<double>::infinity();
    const double z = std::min(i < x.knots_.size() ? x.knots_[i].x : inf,
                              j < y.knots_.size() ? y.knots_[j].x : inf);
    const Limits lx = limits(x, i, z), ly = limits(y, j, z);
    distance = std::max({distance, gap(lx.cdf_left, lx.above_left, ly.cdf_left, ly.above_left),
                         gap(lx.cdf_right, lx.above_right, ly.cdf_right, ly.above_right)});
    if (i < x.knots_.size() && x.knots_[i].x == z) ++i;
    if (j < y.knots_.size() && y.knots_[j].x == z) ++j;
  }
  return distance;
}

double TotalProbability(const RealPUD& x) {
  double sum = 0.0;
  for (const RealPUD::_PUD& piece : x.pieces) sum += piece.prob;
  return sum;
}

double Cdf(const RealPUD& x, double t) {
  CheckT("Cdf", "t", t);
  return detail::CdfTableAccess::Cdf(detail::CdfTableAccess::Make(x, "Cdf"), t);
}

double Exceedance(const RealPUD& x, double t) {
  CheckT("Exceedance", "t", t);
  return detail::CdfTableAccess::Exceedance(detail::CdfTableAccess::Make(x, "Exceedance"), t);
}

double Probability(const RealPUD& x, double a, double b) {
  CheckT("Probability", "a", a);
  CheckT("Probability", "b", b);
  return detail::CdfTableAccess::Probability(detail::CdfTableAccess::Make(x, "Probability"), a, b);
}

double Quantile(const RealPUD& x, double p) {
  CheckP("Quantile", "p", p);
  return detail::CdfTableAccess::Quantile(detail::CdfTableAccess::Make(x, "Quantile"), p);
}

double Pdf(const RealPUD& x, double t) {
  CheckT("Pdf", "t", t);
  return detail::CdfTableAccess::Pdf(detail::CdfTableAccess::Make(x, "Pdf"), t);
}

Interval::RealInterval Support(const RealPUD& x) {
  return detail::CdfTableAccess::Make(x, "Support").Support();
}

std::vector<double> Sample(const RealPUD& x, std::size_t n, std::uint64_t seed) {
  CheckDraws("Sample", n);
  return detail::CdfTableAccess::Make(x, "Sample").Sample(n, seed);
}

double KolmogorovDistance(const RealPUD& x, const RealPUD& y) {
  return KolmogorovDistance(detail::CdfTableAccess::Make(x, "KolmogorovDistance"),
                            detail::CdfTableAccess::Make(y, "KolmogorovDistance"));
}

std::vector<double> Cdf(const RealPUD& x, std::span<const double> t) {
  CheckAllT("Cdf", t);
  return detail::CdfTableAccess::Make(x, "Cdf").Cdf(t);
}

std::vector<double> Exceedance(const RealPUD& x, std::span<const double> t) {
  CheckAllT("Exceedance", t);
  return detail::CdfTableAccess::Make(x, "Exceedance").Exceedance(t);
}

std::vector<double> Quantile(const RealPUD& x, std::span<const double> p) {
  CheckAllP("Quantile", p);
  return detail::CdfTableAccess::Make(x, "Quantile").Quantile(p);
}

std::vector<double> Pdf(const RealPUD& x, std::span<const double> t) {
  CheckAllT("Pdf", t);
  return detail::CdfTableAccess::Make(x, "Pdf").Pdf(t);
}

}  // namespace Numeric_PUD
