// Segmentation into pieces of bounded probability, and the bound on the piece count.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "detail/checks.hpp"
#include "detail/interpolation.hpp"
#include "distribution/internal/segmentation.hpp"
#include "dubrix/distribution/merge_queue.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

constexpr const char* kSegmentOperation = "segment_by_prob";

// The number of equal sub-pieces that keep each at most `prob`: ceil(p / prob). A
// count outside the 32-bit range (a NaN or huge probability) is refused; a negative
// count, from a negative probability, means no sub-pieces.
std::int32_t SubPieceCount(double p, double prob, std::size_t index,
                           const internal::SegmentCaller& caller) {
  const double k = std::ceil(p / prob);
  if (!(k >= -2147483648.0 && k <= 2147483647.0)) {
    Dubrix::detail::ThrowInvalidArgument(
        caller.operation,
        internal::PieceName(caller, index) + " with prob " + Dubrix::Xml::FormatDouble(p) +
            " needs " + Dubrix::Xml::FormatDouble(k) + " sub-pieces, beyond the 32-bit range");
  }
  return static_cast<std::int32_t>(k);
}

// The end of sub-piece j of k of [L, U]: L + (j·width)/k, in that order. Where that
// overflows although both ends are finite (a width beyond the largest double, or j
// times it), the same point is taken from the ends weighted, kept within the piece,
// so that a finite piece never yields an infinite or NaN sub-piece.
double SubPieceEnd(double L, double U, double width, std::int32_t j, double kd) {
  const double end = L + (static_cast<double>(j) * width) / kd;
  if (std::isfinite(end) || !std::isfinite(L) || !std::isfinite(U)) [[likely]]
    return end;
  return Dubrix::detail::Between(L, U, static_cast<double>(j) / kd);
}

}  // namespace

namespace internal {

std::string PieceName(const SegmentCaller& caller, std::size_t index) {
  std::string name;
  if (!caller.operand.empty()) {
    name.append(caller.operand);
    name += ' ';
  }
  return name + "piece " + std::to_string(index);
}

void CheckOperandPieces(const RealPUD& rp, const SegmentCaller& caller) {
  for (std::size_t i = 0; i < rp.pieces.size(); ++i) {
    const double p = rp.pieces[i].prob;
    const double L = rp.pieces[i].ri.getlowerBound();
    const double U = rp.pieces[i].ri.getupperBound();
    if (std::isnan(p) || std::isinf(p)) {
      Dubrix::detail::ThrowInvalidArgument(
          caller.operation, PieceName(caller, i) + " has prob " + Dubrix::Xml::FormatDouble(p));
    }
    // A piece without probability gives no segments, whatever its bounds.
    if (!(p > 0.0)) continue;
    if (std::isnan(L) || std::isnan(U) || std::isinf(L) || std::isinf(U)) {
      Dubrix::detail::ThrowInvalidArgument(
          caller.operation, PieceName(caller, i) + " has " +
                                (std::isnan(L) || std::isnan(U) ? "a NaN" : "an infinite") +
                                " bound (lower " + Dubrix::Xml::FormatDouble(L) + ", upper " +
                                Dubrix::Xml::FormatDouble(U) + ")");
    }
    if (L > U) {
      Dubrix::detail::ThrowInvalidArgument(
          caller.operation, PieceName(caller, i) + " has lower " + Dubrix::Xml::FormatDouble(L) +
                                " > upper " + Dubrix::Xml::FormatDouble(U));
    }
  }
}

namespace {

// One piece at one position is its own only segment: cut, it would give equal points
// at the same position. A narrow piece of positive width is cut like any other, so
// that a combination sees its spread; only segment_by_prob keeps the wider singular
// rule (isSingularPUD).
bool IsOnePoint(const RealPUD& rp) {
  return rp.pieces.size() == 1 &&
         rp.pieces.front().ri.getlowerBound() == rp.pieces.front().ri.getupperBound();
}

}  // namespace

std::size_t SegmentCount(const RealPUD& rp, double prob, const SegmentCaller& caller) {
  if (IsOnePoint(rp)) return 1;
  std::size_t total = 0;
  for (std::size_t i = 0; i < rp.pieces.size(); ++i) {
    const std::int32_t k = SubPieceCount(rp.pieces[i].prob, prob, i, caller);
    if (k > 0) total += static_cast<std::size_t>(k);
  }
  return total;
}

std::vector<RealPUD::_PUD> Segment(const RealPUD& rp, double prob, const SegmentCaller& caller) {
  if (IsOnePoint(rp)) return {rp.pieces.front()};

  // Every count is checked before anything is built, and the result is sized once.
  std::vector<RealPUD::_PUD> result;
  result.reserve(SegmentCount(rp, prob, caller));
  for (std::size_t i = 0; i < rp.pieces.size(); ++i) {
    const RealPUD::_PUD& piece = rp.pieces[i];
    const std::int32_t k = SubPieceCount(piece.prob, prob, i, caller);
    if (k <= 0) continue;
    const double L = piece.ri.getlowerBound();
    const double U = piece.ri.getupperBound();
    const double width = U - L;
    const double kd = static_cast<double>(k);
    const double share = piece.prob / kd;
    // The upper end of sub-piece j is the same expression as the lower end of j + 1.
    double lower = SubPieceEnd(L, U, width, 0, kd);
    for (std::int32_t j = 0; j < k; ++j) {
      const double upper = SubPieceEnd(L, U, width, j + 1, kd);
      result.push_back({Interval::RealInterval(lower, upper, false), share});
      lower = upper;
    }
  }
  return result;
}

}  // namespace internal

std::vector<RealPUD::_PUD> RealPUD::segment_by_prob(const RealPUD& rp, double prob) {
  // An infinite bound would cut every piece into zero sub-pieces and lose them all.
  if (!(prob > 0.0) || std::isinf(prob)) {
    Dubrix::detail::ThrowInvalidArgument(
        kSegmentOperation,
        "prob " + Dubrix::Xml::FormatDouble(prob) + " is not a positive finite number");
  }
  if (rp.isSingularPUD()) return {rp.pieces.front()};
  return internal::Segment(rp, prob, {kSegmentOperation, {}});
}

RealPUD RealPUD::puds_num_in_bound(const RealPUD& rp) {
  return puds_num_in_bound(rp, kResultPieces);
}

RealPUD RealPUD::puds_num_in_bound(const RealPUD& rp, std::int32_t granularity) {
  Dubrix::detail::CheckNonNegative("puds_num_in_bound", "granularity", granularity);
  // Within the bound the queue would pop nothing and hand back the same pieces.
  if (rp.pieces.size() <= static_cast<std::size_t>(granularity)) {
    std::vector<_PUD> pieces;
    pieces.reserve(rp.pieces.size());
    for (const _PUD& p : rp.pieces) {
      pieces.push_back(
          {Interval::RealInterval(p.ri.getlowerBound(), p.ri.getupperBound(), false), p.prob});
    }
    return RealPUD(std::move(pieces), false);
  }
  PriorityQueue queue(rp);
  return queue.GetRealPUDofSize(granularity);
}

}  // namespace Numeric_PUD
