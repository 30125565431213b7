// Accumulation: overlapping uniform pieces into ascending, non-overlapping pieces.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "detail/checks.hpp"
#include "distribution/internal/accumulation.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace internal {

namespace {

// Below this many bounds a comparison sort beats the radix sort's fixed costs.
constexpr std::size_t kRadixThreshold = 256;
constexpr unsigned kDigitBits = 11;
constexpr unsigned kPasses = 6;  // 6 × 11 bits cover the 64-bit key
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

// An unsigned key in the order of the positions: the sign bit flipped for positive
// values, every bit for negative ones. Adding 0.0 turns −0.0 into 0.0, so both
// share one key, as they compare equal.
inline std::uint64_t SortKey(double position) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(position + 0.0);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

inline std::size_t Digit(std::uint64_t key, unsigned pass) noexcept {
  return static_cast<std::size_t>(key >> (pass * kDigitBits)) & (kBuckets - 1);
}

}  // namespace

// LSD radix sort. Every pass is a stable counting sort, except that the first pass
// that runs reads its input backwards: equal keys then come out in reverse input
// order, and the later stable passes keep that order.
void SortBounds(std::vector<RealPUD::_BOUND>& bounds) {
  const std::size_t n = bounds.size();
  if (n < kRadixThreshold || n > std::numeric_limits<std::uint32_t>::max()) {
    std::reverse(bounds.begin(), bounds.end());
    std::stable_sort(bounds.begin(), bounds.end(),
                     [](const RealPUD::_BOUND& a, const RealPUD::_BOUND& b) {
                       return a.bound < b.bound;
                     });
    return;
  }

  std::vector<std::array<std::uint32_t, kBuckets>> histogram(kPasses);
  for (const RealPUD::_BOUND& b : bounds) {
    const std::uint64_t key = SortKey(b.bound);
    for (unsigned pass = 0; pass < kPasses; ++pass) ++histogram[pass][Digit(key, pass)];
  }

  auto scratch = std::make_unique_for_overwrite<RealPUD::_BOUND[]>(n);
  RealPUD::_BOUND* src = bounds.data();
  RealPUD::_BOUND* dst = scratch.get();
  bool reversed = false;
  const std::uint64_t first_key = SortKey(bounds.front().bound);
  for (unsigned pass = 0; pass < kPasses; ++pass) {
    std::array<std::uint32_t, kBuckets>& count = histogram[pass];
    if (count[Digit(first_key, pass)] == n) continue;  // one digit everywhere
    std::uint32_t offset = 0;
    for (std::uint32_t& c : count) offset += std::exchange(c, offset);
    if (!reversed) {
      for (std::size_t i = n; i-- > 0;) dst[count[Digit(SortKey(src[i].bound), pass)]++] = src[i];
      reversed = true;
    } else {
      for (std::size_t i = 0; i < n; ++i) dst[count[Digit(SortKey(src[i].bound), pass)]++] = src[i];
    }
    std::swap(src, dst);
  }
  if (!reversed) {
    std::reverse(bounds.begin(), bounds.end());  // every key equal
  } else if (src != bounds.data()) {
    std::copy(src, src + n, bounds.data());
  }
}

Accumulator::Accumulator(std::string_view operation, std::size_t pieces)
    : operation_(operation) {
  bounds_.reserve(2 * pieces);
}

void Accumulator::Reject(double lower, double upper) const {
  std::string detail = "piece " + std::to_string(count_) + " has ";
  if (std::isnan(lower) || std::isnan(upper)) {
    detail += "a NaN bound (lower " + Dubrix::Xml::FormatDouble(lower) + ", upper " +
              Dubrix::Xml::FormatDouble(upper) + ")";
  } else {
    detail += "lower " + Dubrix::Xml::FormatDouble(lower) + " > upper " +
              Dubrix::Xml::FormatDouble(upper);
  }
  Dubrix::detail::ThrowInvalidArgument(operation_, detail);
}

RealPUD Accumulator::Finish() {
  SortBounds(bounds_);

  // One bound per position, its density the sum of the densities there in list order.
  std::size_t m = 0;
  for (std::size_t i = 0; i < bounds_.size();) {
    RealPUD::_BOUND merged = bounds_[i];
    for (++i; i < bounds_.size() && bounds_[i].bound == merged.bound; ++i) {
      merged.density += bounds_[i].density;
    }
    bounds_[m++] = merged;
  }
  bounds_.resize(m);

  // Points at one position combine, their probs added in input order; a combined
  // prob of exactly 0 leaves the point out.
  std::vector<Point> points;
  if (!points_.empty()) {
    std::stable_sort(points_.begin(), points_.end(),
                     [](const Point& a, const Point& b) { return a.position < b.position; });
    for (std::size_t i = 0; i < points_.size();) {
      Point merged = points_[i];
      for (++i; i < points_.size() && points_[i].position == merged.position; ++i) {
        merged.prob += points_[i].prob;
      }
      if (merged.prob != 0.0) points.push_back(merged);
    }
  }

  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(m + 2 * points.size());
  double c = 0.0;  // the running density
  if (points.empty()) {
    for (std::size_t j = 0; j + 1 < m; ++j) {
      c += bounds_[j].density;
      const double p = c * (bounds_[j + 1].bound - bounds_[j].bound);
      if (p != 0.0) {
        pieces.push_back(
            {Interval::RealInterval(bounds_[j].bound, bounds_[j + 1].bound, false), p});
      }
    }
    return RealPUD(std::move(pieces), false);
  }

  // With points the walk visits every bound and every point position in ascending
  // order. A point's position cuts the piece running across it; at one position the
  // piece that ends there comes first, then the point, then the piece that starts
  // there. No piece is made before the first bound or after the last one.
  std::size_t j = 0;  // bounds passed
  std::size_t k = 0;  // points passed
  double previous = 0.0;
  while (j < m || k < points.size()) {
    const bool at_point =
        k < points.size() && (j == m || !(bounds_[j].bound < points[k].position));
    const bool at_bound = j < m && (k == points.size() || !(points[k].position < bounds_[j].bound));
    const double x = at_bound ? bounds_[j].bound : points[k].position;
    if (j > 0 && j < m) {
      const double p = c * (x - previous);
      if (p != 0.0) pieces.push_back({Interval::RealInterval(previous, x, false), p});
    }
    if (at_bound) c += bounds_[j++].density;
    if (at_point) pieces.push_back({Interval::RealInterval(x, x, false), points[k++].prob});
    previous = x;
  }
  return RealPUD(std::move(pieces), false);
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
