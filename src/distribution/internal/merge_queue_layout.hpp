// The merge queue's heap as its sifts read it: where the descendants of a slot lie
// several levels down, which of two siblings a sinking key compares with, and which
// action an entity's key stands for. Each rule is stated here once; the queue's
// build, pops and sifts all call it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Numeric_PUD::internal {

// FirstDescendant: the index of the first of the 2^levels slots that lie `levels`
// below slot `at` (root 0); they are consecutive. FirstDescendant(at, 1) is the
// left child 2·at + 1, FirstDescendant(at, 0) is `at` itself.
constexpr std::size_t FirstDescendant(std::size_t at, unsigned levels) noexcept {
  return ((at + 1) << levels) - 1;
}

// RightIsSmaller: the heap's tie rule between siblings. Of keys[left] and
// keys[left + 1], the right one is taken only when its key is strictly smaller:
// equal keys, and a NaN on either side, keep the left one. 1 for the right sibling,
// 0 for the left, so that left + RightIsSmaller(keys, left) is the sibling taken.
inline std::size_t RightIsSmaller(const double* keys, std::size_t left) noexcept {
  return keys[left + 1] < keys[left] ? 1u : 0u;
}

// SiblingChoices: RightIsSmaller of `Pairs` consecutive sibling pairs from `first`,
// bit k for the pair at first + 2k. The comparisons are independent, so a sift makes
// the choices of a whole level from one load of its keys and without a branch.
template <unsigned Pairs>
inline unsigned SiblingChoices(const double* keys, std::size_t first) noexcept {
  unsigned bits = 0;
  for (unsigned k = 0; k < Pairs; ++k) {
    bits |= static_cast<unsigned>(RightIsSmaller(keys, first + 2 * k)) << k;
  }
  return bits;
}

// An entity's action and heap key. Merging with the successor is chosen only when
// it is strictly cheaper than removing the piece (whose cost is its prob): an equal
// cost, and a merge error that is NaN (two points at one position), keep removal;
// the last piece has no successor and is always removed.
struct Action {
  double key;
  bool merge;
};
inline Action ChooseAction(double prob, bool has_next, double merge_error) noexcept {
  const bool merge = has_next && prob > merge_error;
  return {merge ? merge_error : prob, merge};
}

}  // namespace Numeric_PUD::internal
