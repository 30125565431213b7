// Accumulation: overlapping uniform pieces into ascending, non-overlapping pieces.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/accumulation.hpp"
#include "distribution/internal/fixed_point_sum.hpp"
#include "dubrix/distribution/merge_queue.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace internal {

namespace {

// Runs this short are sorted by insertion.
constexpr std::size_t kInsertionLimit = 32;
constexpr unsigned kDigitBits = 8;
constexpr unsigned kPasses = 8;  // 8 × 8 bits cover the 64-bit key
constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;

using Bound = RealPUD::_BOUND;

// An unsigned key in the order of the positions: the sign bit flipped for positive
// values, every bit for negative ones. Adding 0.0 turns −0.0 into 0.0, so both
// share one key, as they compare equal.
inline std::uint64_t SortKey(double position) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(position + 0.0);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

inline std::size_t Digit(std::uint64_t key, unsigned pass) noexcept {
  return static_cast<std::size_t>(key >> (pass * kDigitBits)) & (kDigits - 1);
}

// Stable: equal positions keep their order.
void InsertionSort(Bound* a, std::size_t n) noexcept {
  for (std::size_t i = 1; i < n; ++i) {
    const Bound x = a[i];
    std::size_t j = i;
    for (; j > 0 && x.bound < a[j - 1].bound; --j) a[j] = a[j - 1];
    a[j] = x;
  }
}

bool IsSorted(const Bound* a, std::size_t n) noexcept {
  for (std::size_t i = 1; i < n; ++i) {
    if (a[i].bound < a[i - 1].bound) return false;
  }
  return true;
}

// Stable LSD radix sort on the 64-bit keys, with `scratch` of n bounds; digits that
// every key shares are skipped. n must fit 32 bits.
void RadixSort(Bound* a, Bound* scratch, std::size_t n) {
  std::vector<std::array<std::uint32_t, kDigits>> count(kPasses);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t key = SortKey(a[i].bound);
    for (unsigned pass = 0; pass < kPasses; ++pass) ++count[pass][Digit(key, pass)];
  }
  Bound* src = a;
  Bound* dst = scratch;
  const std::uint64_t first_key = SortKey(a[0].bound);
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    std::array<std::uint32_t, kDigits>& c = count[pass];
    if (c[Digit(first_key, pass)] == n) continue;
    std::uint32_t offset = 0;
    for (std::uint32_t& slot : c) offset += std::exchange(slot, offset);
    for (std::size_t i = 0; i < n; ++i) dst[c[Digit(SortKey(src[i].bound), pass)]++] = src[i];
    std::swap(src, dst);
  }
  if (src != a) std::copy(src, src + n, a);
}

}  // namespace

namespace {

// Merge runs of equal positions of the ascending bounds in [from, from + n) into
// out (which may be from itself, or lie before it), the densities added in order;
// returns the number written.
std::size_t MergeEqualPositions(const Bound* from, std::size_t n, Bound* out) noexcept {
  std::size_t m = 0;
  for (std::size_t i = 0; i < n;) {
    Bound merged = from[i];
    for (++i; i < n && from[i].bound == merged.bound; ++i) merged.density += from[i].density;
    out[m++] = merged;
  }
  return m;
}

// Without merging: the ascending bounds in [from, from + n) moved to out (which may
// be from itself, or lie before it) as they are.
std::size_t KeepEqualPositions(const Bound* from, std::size_t n, Bound* out) noexcept {
  if (out != from) std::copy(from, from + n, out);
  return n;
}

// Sorts bounds ascending by position, equal positions in the reverse of their order
// in `bounds`, and hands each sorted stretch to collect(from, n, out), which writes
// what it keeps of it to out and returns how many: the number kept in all is returned.
// Where the stretches were sorted apart from `bounds`, finish(sorted, n, bounds, kept)
// is handed all of them, sorted, before that room is freed, and returns the number
// kept instead.
template <class Collect, class Finish>
std::size_t SortBounds(std::vector<RealPUD::_BOUND>& bounds, Collect collect, Finish finish);

// The finish of SortBounds that keeps what the stretches' collect kept.
std::size_t KeepCollected(const Bound*, std::size_t, Bound*, std::size_t kept) noexcept {
  return kept;
}

}  // namespace

namespace {

// A bucket sort by value: the range of positions is cut into about n/2 equal
// buckets (the bucket index is a non-decreasing function of the position, so the
// buckets come in order and equal positions share one), the bounds are dealt into
// them reading the input backwards, and each bucket is then sorted stably: by
// insertion when short, by radix sort otherwise. Dealing backwards is what puts equal
// positions in reverse input order; the stable sorts keep it. Each bucket is collected
// as soon as it is sorted, straight from the scratch array into the result. Positions
// spread over an infinite range go to the radix sort whole.
template <class Collect, class Finish>
std::size_t SortBounds(std::vector<RealPUD::_BOUND>& bounds, Collect collect, Finish finish) {
  const std::size_t n = bounds.size();
  Bound* const a = bounds.data();
  if (n <= kInsertionLimit) {
    std::reverse(bounds.begin(), bounds.end());
    InsertionSort(a, n);
    return collect(a, n, a);
  }
  // Four running minima and maxima, so that consecutive comparisons do not wait on
  // each other. The bounds hold no NaN; which zero a ±0 extreme keeps does not matter,
  // as the order found below does not depend on where the buckets are cut.
  double lo4[4] = {a[0].bound, a[0].bound, a[0].bound, a[0].bound};
  double hi4[4] = {a[0].bound, a[0].bound, a[0].bound, a[0].bound};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (std::size_t k = 0; k < 4; ++k) {
      lo4[k] = std::min(lo4[k], a[i + k].bound);
      hi4[k] = std::max(hi4[k], a[i + k].bound);
    }
  }
  for (; i < n; ++i) {
    lo4[0] = std::min(lo4[0], a[i].bound);
    hi4[0] = std::max(hi4[0], a[i].bound);
  }
  const double lo = std::min(std::min(lo4[0], lo4[1]), std::min(lo4[2], lo4[3]));
  const double hi = std::max(std::max(hi4[0], hi4[1]), std::max(hi4[2], hi4[3]));
  if (!(lo < hi)) {  // a single position: reversing is sorting
    std::reverse(bounds.begin(), bounds.end());
    return collect(a, n, a);
  }
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    std::reverse(bounds.begin(), bounds.end());
    std::stable_sort(bounds.begin(), bounds.end(),
                     [](const Bound& x, const Bound& y) { return x.bound < y.bound; });
    return collect(a, n, a);
  }
  // One block holds the scratch bounds, each bound's bucket and the bucket ends: an
  // accumulation allocates its working memory once.
  const std::size_t buckets = n / 2 + 1;
  auto block = std::make_unique_for_overwrite<std::byte[]>(n * sizeof(Bound) +
                                                           (n + buckets) * sizeof(std::uint32_t));
  Bound* const scratch = reinterpret_cast<Bound*>(block.get());
  std::uint32_t* const bucket = reinterpret_cast<std::uint32_t*>(scratch + n);
  const std::span<std::uint32_t> end(bucket + n, buckets);
  const double scale = static_cast<double>(buckets) / (hi - lo);
  if (!std::isfinite(scale) || scale == 0.0) {
    std::reverse(bounds.begin(), bounds.end());
    RadixSort(a, scratch, n);
    return collect(a, n, a);
  }
  const auto bucket_of = [&](double x) {
    const double t = (x - lo) * scale;  // within [0, buckets], never NaN
    return t < static_cast<double>(buckets) ? static_cast<std::size_t>(t) : buckets - 1;
  };
  // end[b] counts bucket b, then becomes its start, then (after dealing) its end.
  // Each bound's bucket is found once and kept for dealing.
  std::fill(end.begin(), end.end(), 0u);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t b = bucket_of(a[j].bound);
    bucket[j] = static_cast<std::uint32_t>(b);
    ++end[b];
  }
  std::uint32_t offset = 0;
  for (std::uint32_t& e : end) offset += std::exchange(e, offset);
  Bound* const dealt = scratch;
  for (std::size_t j = n; j-- > 0;) dealt[end[bucket[j]]++] = a[j];
  // Fewer bounds are written than read, so a[begin …) is free when bucket `begin`
  // starts and serves as the radix sort's scratch.
  std::size_t m = 0;
  std::uint32_t begin = 0;
  for (const std::uint32_t stop : end) {
    const std::size_t size = stop - begin;
    Bound* const bucket_bounds = dealt + begin;
    if (size != 0) {
      if (size <= kInsertionLimit) {
        InsertionSort(bucket_bounds, size);
      } else if (!IsSorted(bucket_bounds, size)) {
        RadixSort(bucket_bounds, a + begin, size);
      }
      m += collect(bucket_bounds, size, a + m);
    }
    begin = stop;
  }
  return finish(dealt, n, a, m);
}

}  // namespace

namespace {

// The sweep in doubles is kept where its rounding provably moves at most this share
// of its own total probability; elsewhere the running density is summed exactly.
// Ordinary pieces stay well below it (random sums and products of the tests reach
// 1.6e-13), so their results keep their bits; above it a result would break the
// conservation its callers promise (within 1e-12), as the countermonotone sum of two
// normals did, whose pieces of width 1e-16 about 0 carry densities near 1e15 and
// lost 3e-9, and as absorption, cancellation and overflow did, losing whole pieces.
constexpr double kSummedTolerance = 0x1p-40;

// The error of s = fl(a + b), exactly (the sum of two doubles rounds by a double).
inline double RoundingOf(double a, double b, double s) noexcept {
  const double b_part = s - a;
  return (a - (s - b_part)) + (b - b_part);
}

// Runs the sweep in doubles without emitting (the densities at one position added
// in order, then their sum to the running density) and bounds what its rounding
// moves. Every addition's exact error is summed into `error_`, in doubles; that sum
// of k errors is itself within k·ε/2 of their absolute sum, `absolute_`, of the exact
// one (a bound kept apart so that no addition waits on it). The running density is
// then within |error| + k·ε·absolute of the exact sum of the densities, over the
// width of the elementary interval that follows. Absorption (a density too small
// beside a huge one to move it), cancellation after it, and overflow all show here;
// an ordinary sweep's bound is a few ε of its total. The ascending bounds may be fed
// in stretches, a position's bounds in one stretch.
class SummedSweepCheck {
 public:
  // Feed: the ascending bounds checked, each position's densities merged into one
  // bound written to `out` (which may be `bounds` itself, or lie before it) unless
  // out is null; returns the number written.
  std::size_t Feed(const Bound* bounds, std::size_t n, Bound* out) noexcept {
    // The state in locals, so that it stays in registers through the loop.
    double c = c_, error = error_, absolute = absolute_, moved = moved_, total = total_;
    double previous = previous_;
    double additions = additions_;
    std::size_t positions = positions_;
    std::size_t m = 0;
    for (std::size_t i = 0; i < n;) {
      const double x = bounds[i].bound;
      if (positions != 0) {
        const double width = x - previous;
        total += std::abs(c * width);
        moved += (std::abs(error) + additions * 0x1p-52 * absolute) * width;
      }
      double s = bounds[i].density;
      for (++i; i < n && bounds[i].bound == x; ++i) {
        const double t = s + bounds[i].density;
        const double e = RoundingOf(s, bounds[i].density, t);
        error += e;
        absolute += std::abs(e);
        additions += 1.0;
        s = t;
      }
      if (out != nullptr) out[m++] = {x, s};
      const double t = c + s;
      const double e = RoundingOf(c, s, t);
      error += e;
      absolute += std::abs(e);
      additions += 1.0;
      c = t;
      previous = x;
      ++positions;
    }
    c_ = c, error_ = error, absolute_ = absolute, moved_ = moved, total_ = total;
    previous_ = previous;
    additions_ = additions;
    positions_ = positions;
    return m;
  }

  // Whether the sweep in doubles moves at most kSummedTolerance of its total.
  bool Accurate() const noexcept {
    return std::isfinite(total_) && moved_ <= kSummedTolerance * total_;
  }
  // The distinct positions among the bounds fed.
  std::size_t Positions() const noexcept { return positions_; }

 private:
  double c_ = 0.0;
  double error_ = 0.0;
  double absolute_ = 0.0;
  double moved_ = 0.0;  // the bound on the probability the rounding moves
  double total_ = 0.0;
  double previous_ = 0.0;
  double additions_ = 0.0;  // a double, as it only scales a bound
  std::size_t positions_ = 0;
};

}  // namespace

Accumulator::Accumulator(std::string_view operation, std::size_t pieces) : operation_(operation) {
  bounds_.reserve(2 * pieces);
}

void Accumulator::Reject(double lower, double upper) const {
  std::string detail = "piece " + std::to_string(count_) + " has ";
  if (std::isnan(lower) || std::isnan(upper)) {
    detail += "a NaN bound (lower " + Dubrix::Xml::FormatDouble(lower) + ", upper " +
              Dubrix::Xml::FormatDouble(upper) + ")";
  } else if (std::isinf(lower) || std::isinf(upper)) {
    detail += "an infinite bound (lower " + Dubrix::Xml::FormatDouble(lower) + ", upper " +
              Dubrix::Xml::FormatDouble(upper) + ")";
  } else if (lower < upper) {
    detail += "a width beyond the largest double (lower " + Dubrix::Xml::FormatDouble(lower) +
              ", upper " + Dubrix::Xml::FormatDouble(upper) + ")";
  } else {
    detail += "lower " + Dubrix::Xml::FormatDouble(lower) + " > upper " +
              Dubrix::Xml::FormatDouble(upper);
  }
  Dubrix::detail::ThrowInvalidArgument(operation_, detail);
}

void Accumulator::BeginBlock(std::size_t first) {
  if (block_open_) EndBlock();
  count_ = first;
  block_points_ = points_.size();
  block_open_ = true;
}

void Accumulator::EndBlock() {
  // The block's bounds sorted (equal positions from the block's last piece to its
  // first) but not merged, then merged in one pass with the merged bounds of the later
  // blocks: at a position both have, the later blocks' bound comes first and the
  // block's ones are added to it in that order. This is the order in which one
  // accumulation of every piece adds the densities there (the last piece's first), so
  // the sums are the same to the last bit, and only the block is ever sorted.
  const std::size_t n = SortBounds(bounds_, KeepEqualPositions, KeepCollected);
  const Bound* block = bounds_.data();
  std::vector<Bound> all;
  all.reserve(n + merged_.size());
  std::size_t j = 0;
  for (const Bound& later : merged_) {
    for (; j < n && block[j].bound < later.bound;) {
      Bound run = block[j];
      for (++j; j < n && block[j].bound == run.bound; ++j) run.density += block[j].density;
      all.push_back(run);
    }
    Bound run = later;
    for (; j < n && block[j].bound == run.bound; ++j) run.density += block[j].density;
    all.push_back(run);
  }
  while (j < n) {
    Bound run = block[j];
    for (++j; j < n && block[j].bound == run.bound; ++j) run.density += block[j].density;
    all.push_back(run);
  }
  merged_.swap(all);
  std::vector<Bound>().swap(all);
  bounds_.clear();  // its room serves the next block
  // The block's points move before the later blocks' ones.
  std::rotate(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(block_points_),
              points_.end());
  block_open_ = false;
  blocked_ = true;
}

std::size_t Accumulator::Combine() {
  // Ascending bounds, one per position, its density the sum of the densities there in
  // list order; without blocks, where the sweep in doubles does not serve, every
  // bound instead, equal positions in that order.
  SummedSweepCheck summed;
  if (blocked_) {
    if (block_open_) EndBlock();
    bounds_.swap(merged_);
    std::vector<RealPUD::_BOUND>().swap(merged_);  // the last block's room
    summed.Feed(bounds_.data(), bounds_.size(), nullptr);
  } else {
    // One pass over the sorted bounds checks the sweep in doubles and merges each
    // position for it (where the buckets were sorted apart, after the last: buckets
    // hold two bounds on average, too few to carry the check's state from one to the
    // next); where that sweep does not serve, every bound is kept as it is, for the
    // exact sweep.
    const auto collect = [&summed](const Bound* from, std::size_t n, Bound* out) {
      if (from != out) return std::size_t{0};  // merged by finish
      summed.Feed(from, n, nullptr);
      return summed.Accurate() ? MergeEqualPositions(from, n, out) : n;
    };
    const auto finish = [&summed](const Bound* sorted, std::size_t n, Bound* out, std::size_t) {
      const std::size_t merged = summed.Feed(sorted, n, out);
      if (summed.Accurate()) return merged;
      std::copy(sorted, sorted + n, out);
      return n;
    };
    bounds_.resize(SortBounds(bounds_, collect, finish));
  }

  // Points at one position combine, their probs added in input order; a combined
  // prob of exactly 0 leaves the point out.
  if (!points_.empty()) {
    std::stable_sort(points_.begin(), points_.end(),
                     [](const Point& a, const Point& b) { return a.position < b.position; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points_.size();) {
      Point merged = points_[i];
      for (++i; i < points_.size() && points_[i].position == merged.position; ++i) {
        merged.prob += points_[i].prob;
      }
      if (merged.prob != 0.0) points_[kept++] = merged;
    }
    points_.resize(kept);
  }
  // An infinite or NaN density (an infinite or NaN probability given) has no exact
  // sum: such pieces are swept in doubles, as they always were.
  exact_ = (!faint_.empty() || !summed.Accurate()) &&
           std::all_of(bounds_.begin(), bounds_.end(),
                       [](const Bound& b) { return std::isfinite(b.density); });
  return summed.Positions() + 2 * points_.size() + 2 * faint_.size();
}

template <class Sink>
void Accumulator::Emit(Sink&& add) const {
  if (exact_) {
    EmitExactly(add);
  } else {
    EmitSummed(add);
  }
}

template <class Sink>
void Accumulator::EmitSummed(Sink&& add) const {
  // One bound per position here (but where an infinite or NaN density was given).
  const std::vector<Point>& points = points_;
  const std::size_t m = bounds_.size();
  double c = 0.0;  // the running density
  if (points.empty()) {
    for (std::size_t j = 0; j + 1 < m; ++j) {
      c += bounds_[j].density;
      const double p = c * (bounds_[j + 1].bound - bounds_[j].bound);
      if (p > 0.0 || (p < 0.0 && negative_)) add(bounds_[j].bound, bounds_[j + 1].bound, p);
    }
    return;
  }

  // With points the walk visits every bound and every point position in ascending
  // order. A point's position cuts the piece running across it; at one position the
  // piece that ends there comes first, then the point, then the piece that starts
  // there. No piece is made before the first bound or after the last one.
  std::size_t j = 0;  // bounds passed
  std::size_t k = 0;  // points passed
  double previous = 0.0;
  while (j < m || k < points.size()) {
    const bool at_point = k < points.size() && (j == m || !(bounds_[j].bound < points[k].position));
    const bool at_bound = j < m && (k == points.size() || !(points[k].position < bounds_[j].bound));
    const double x = at_bound ? bounds_[j].bound : points[k].position;
    if (j > 0 && j < m) {
      const double p = c * (x - previous);
      if (p > 0.0 || (p < 0.0 && negative_)) add(previous, x, p);
    }
    if (at_bound) c += bounds_[j++].density;
    if (at_point) add(x, x, points[k++].prob);
    previous = x;
  }
}

template <class Sink>
void Accumulator::EmitExactly(Sink&& add) const {
  // A faint piece's density as a significand in (0.5, 2) and a power of two, which
  // no probability over any width takes out of the exact sum's range.
  struct FaintBound {
    double position;
    double significand;
    int exponent;
  };
  std::vector<FaintBound> faint;
  faint.reserve(2 * faint_.size());
  for (const FaintPiece& piece : faint_) {
    int prob_exponent = 0;
    int width_exponent = 0;
    const double prob = std::frexp(piece.prob, &prob_exponent);
    const double width = std::frexp(piece.upper - piece.lower, &width_exponent);
    const double significand = prob / width;
    faint.push_back({piece.lower, significand, prob_exponent - width_exponent});
    faint.push_back({piece.upper, -significand, prob_exponent - width_exponent});
  }
  std::sort(faint.begin(), faint.end(),
            [](const FaintBound& a, const FaintBound& b) { return a.position < b.position; });

  // The same walk as the sweep in doubles, over the bounds, the faint bounds and the
  // points; the density is exact, so it is 0 outside the pieces and in their gaps.
  const std::vector<Point>& points = points_;
  const std::size_t n = bounds_.size();
  FixedPointSum density;
  std::size_t j = 0;
  std::size_t f = 0;
  std::size_t k = 0;
  double previous = 0.0;
  while (j < n || f < faint.size() || k < points.size()) {
    double x = std::numeric_limits<double>::infinity();
    if (j < n) x = std::min(x, bounds_[j].bound);
    if (f < faint.size()) x = std::min(x, faint[f].position);
    if (k < points.size()) x = std::min(x, points[k].position);
    if (!density.IsZero()) {
      const double p = density.Times(x - previous);
      if (p != 0.0) add(previous, x, p);
    }
    for (; j < n && bounds_[j].bound == x; ++j) density.Add(bounds_[j].density);
    for (; f < faint.size() && faint[f].position == x; ++f) {
      density.Add(faint[f].significand, faint[f].exponent);
    }
    if (k < points.size() && points[k].position == x) add(x, x, points[k++].prob);
    previous = x;
  }
}

RealPUD Accumulator::Finish() {
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(Combine());
  Emit([&pieces](double lower, double upper, double prob) {
    pieces.push_back({Interval::RealInterval(lower, upper, false), prob});
  });
  // Freed now, so that a reduction run on the pieces does not hold the bounds too.
  std::vector<RealPUD::_BOUND>().swap(bounds_);
  std::vector<Point>().swap(points_);
  std::vector<FaintPiece>().swap(faint_);
  return RealPUD(std::move(pieces), false);
}

RealPUD Accumulator::Reduce(std::int32_t granularity) {
  const std::size_t capacity = Combine();
  // The queue hands back, with nothing popped, the very pieces puds_num_in_bound
  // returns for a distribution within the bound. The bounds and points are freed as
  // soon as the pieces are handed over, before the queue writes its heap: the pages of
  // the heap are touched only then, so the two are never resident together.
  PriorityQueue queue(capacity, [this](auto add) {
    Emit(add);
    std::vector<RealPUD::_BOUND>().swap(bounds_);
    std::vector<Point>().swap(points_);
    std::vector<FaintPiece>().swap(faint_);
  });
  return queue.GetRealPUDofSize(granularity);
}

}  // namespace internal

bool RealPUD::lessBOUND(const _BOUND& b1, const _BOUND& b2) noexcept {
  return b1.bound <= b2.bound;
}

RealPUD RealPUD::accum_no_overlap(std::vector<_PUD> combined_vec) {
  internal::Accumulator accumulator("accum_no_overlap", combined_vec.size());
  for (const _PUD& piece : combined_vec) {
    accumulator.Add(piece.ri.getlowerBound(), piece.ri.getupperBound(), piece.prob);
  }
  return accumulator.Finish();
}

}  // namespace Numeric_PUD
