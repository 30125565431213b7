// Accumulation of overlapping uniform pieces into ascending, non-overlapping ones.
//
// The Accumulator takes pieces one at a time, in input order, and keeps only what
// accumulation needs: two density bounds per piece of positive width and one point
// per piece of zero width. The sum and product of two distributions feed it their
// combined segments directly, so the combined piece sequence is never stored.
//
// Each elementary interval between consecutive bounds gets the running density times
// its width. The running density is summed in doubles, its rounding bounded as it
// goes; where that bound could move more than 2^-40 of the result's total (a density
// absorbed beside one 1e16 times larger, cancellation after it, a sum past the
// largest double) or a piece's density is below the normal doubles, the running
// density is summed exactly instead, and each elementary interval's probability is
// then its exact density times its width, rounded. So the result's total is the
// pieces' total within 2^-40 of it (and the rounding of its own sum), no probability
// is infinite or NaN for finite ones, and no piece is lost to underflow; where no
// probability is negative, no piece is negative either (the sweep in doubles leaves
// out what cancelling densities leave below 0). The sweep in doubles gives the bits it
// always gave. With blocks the densities met at one position are merged in doubles
// as a block ends, so only the running sum of the merged densities is exact there.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

class Accumulator {
 public:
  // `operation` names the caller in error messages; `pieces` is the expected count.
  Accumulator(std::string_view operation, std::size_t pieces);

  // Add the next piece [lower, upper] carrying prob. Throws std::invalid_argument for
  // lower > upper, a NaN or infinite bound, or a width beyond the largest double,
  // naming the piece's index in input order.
  void Add(double lower, double upper, double prob) {
    if (prob < 0.0) [[unlikely]]
      negative_ = true;
    if (lower < upper) {
      const double width = upper - lower;
      // An infinite width (an infinite bound, or finite bounds whose difference
      // overflows) has density 0 and would give its piece the probability 0 × ∞.
      if (std::isinf(width)) [[unlikely]]
        Reject(lower, upper);
      const double d = prob / width;
      // A width so small that the density overflows holds its probability at one
      // position: it is kept as a point instead of spreading an infinite density.
      // A density below the normal doubles (a tiny probability over a wide piece)
      // has lost its digits or all of it: the piece is kept whole for the careful
      // sweep, which scales it.
      if (!std::isinf(d) || std::isinf(prob)) [[likely]] {
        if (std::abs(d) < std::numeric_limits<double>::min() && prob != 0.0) [[unlikely]] {
          faint_.push_back({lower, upper, prob});
        } else {
          bounds_.push_back({lower, d});
          bounds_.push_back({upper, -d});
        }
      } else {
        points_.push_back({lower, prob});
      }
    } else if (lower == upper) {
      // A point at infinity (an overflowed combination) is no position at all.
      if (std::isinf(lower)) [[unlikely]]
        Reject(lower, upper);
      points_.push_back({lower, prob});
    } else {
      Reject(lower, upper);
    }
    ++count_;
  }

  // Blocks, for producers of very many pieces whose bounds meet at fewer positions: the
  // pieces are handed over in blocks, each block's pieces in input order but the
  // blocks from the last to the first, and each block's bounds are sorted and merged
  // with those of the blocks after it as soon as it ends, so that only one block is
  // held unmerged. The result is the same to the last bit as adding every piece in
  // input order: the densities that meet at one position are added in the order
  // accumulation adds them (the last piece's first), and the points keep input order.
  // BeginBlock(first): the next pieces form a block whose first piece has index
  // `first` in input order (the index an error message names); a block still open
  // ends first.
  void BeginBlock(std::size_t first);
  // EndBlock: merge the block begun last into what the blocks after it left. Finish
  // and Reduce end a block left open.
  void EndBlock();

  // Finish: the accumulated pieces, ascending, as a known distribution; the
  // accumulator's own memory is freed, so it serves once.
  RealPUD Finish();

  // Reduce: puds_num_in_bound(Finish(), granularity), the merge queue built straight
  // from the accumulated pieces instead of from an intermediate distribution, and the
  // accumulated bounds freed before the queue's heap is written. granularity must not
  // be negative.
  RealPUD Reduce(std::int32_t granularity);

 private:
  struct Point {
    double position;
    double prob;
  };
  struct FaintPiece {
    double lower;
    double upper;
    double prob;
  };

  [[noreturn]] void Reject(double lower, double upper) const;
  // Sort and combine the bounds and the points in place; returns the most pieces Emit
  // can produce.
  std::size_t Combine();
  // After Combine: add(lower, upper, prob) for every accumulated piece, ascending.
  template <class Sink>
  void Emit(Sink&& add) const;
  // Emit's two sweeps: the running density summed in doubles, and summed exactly.
  template <class Sink>
  void EmitSummed(Sink&& add) const;
  template <class Sink>
  void EmitExactly(Sink&& add) const;

  std::string_view operation_;
  std::size_t count_ = 0;
  // In the order the pieces were added; after Combine ascending (see Combine).
  std::vector<RealPUD::_BOUND> bounds_;
  std::vector<Point> points_;
  std::vector<FaintPiece> faint_;
  // Set by Combine: whether the sweep in doubles could be off by more than
  // kSummedTolerance of the total, and so the exact sweep serves.
  bool exact_ = false;
  // Whether a piece carries a negative probability: without one the exact density is
  // nowhere negative, and a negative piece of the sweep in doubles is the residue of
  // densities that should have cancelled to 0, which is left out.
  bool negative_ = false;
  // With blocks: the merged bounds of the blocks that ended, and where the points of
  // the open block begin in points_.
  bool blocked_ = false;
  bool block_open_ = false;
  std::vector<RealPUD::_BOUND> merged_;
  std::size_t block_points_ = 0;
};

}  // namespace Numeric_PUD::internal
