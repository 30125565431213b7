// A thread's scratch vectors: reused from one lease to the next, within the bounds
// the header states, per thread, and invisible in the results they help compute.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

#include "distribution/internal/scratch.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/precision.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::BitPiece;
using dubrix_test::Make;
using dubrix_test::PiecesOf;
using Numeric_PUD::internal::kScratchBudget;
using Numeric_PUD::internal::kScratchKept;
using Numeric_PUD::internal::kScratchLargest;
using Numeric_PUD::internal::Scratch;
using Numeric_PUD::internal::ScratchBytesKept;

static_assert(!std::is_copy_constructible_v<Scratch<double>>);
static_assert(!std::is_copy_assignable_v<Scratch<double>>);

// Every vector this thread's pools of doubles and chars keep, taken out and dropped,
// so that a test starts from empty pools of both whatever ran before it on this
// thread. (The library's pools of its own types may still hold some.)
void EmptyPools() {
  Scratch<double, kScratchKept> doubles;
  Scratch<char, kScratchKept> chars;
  for (auto& v : doubles.vectors) std::vector<double>().swap(v);
  for (auto& v : chars.vectors) std::vector<char>().swap(v);
}

TEST(Scratch, ALeaseGetsTheBufferTheLastOneGaveBack) {
  EmptyPools();
  const std::size_t before = ScratchBytesKept();
  const double* buffer = nullptr;
  {
    Scratch<double> lease;
    lease.vectors[0].assign(1000, 1.5);
    buffer = lease.vectors[0].data();
  }
  EXPECT_EQ(ScratchBytesKept(), before + 1000 * sizeof(double));
  Scratch<double> again;
  // Empty on arrival, with the buffer and its capacity.
  EXPECT_TRUE(again.vectors[0].empty());
  EXPECT_GE(again.vectors[0].capacity(), 1000u);
  EXPECT_EQ(again.vectors[0].data(), buffer);
  EXPECT_EQ(ScratchBytesKept(), before);
}

TEST(Scratch, ThePoolKeepsNoMoreThanItsBounds) {
  EmptyPools();
  const std::size_t before = ScratchBytesKept();
  {
    // Beyond the largest capacity kept: freed on return.
    Scratch<double> lease;
    lease.vectors[0].resize(kScratchLargest / sizeof(double) + 1);
  }
  EXPECT_EQ(ScratchBytesKept(), before);
  {
    // Twice the count kept, of element types that share the budget, each vector
    // within the largest capacity but all of them beyond the budget together.
    Scratch<double, 2 * kScratchKept> doubles;
    Scratch<char, 2 * kScratchKept> chars;
    for (auto& v : doubles.vectors) v.reserve(kScratchLargest / sizeof(double) / 2);
    for (auto& v : chars.vectors) v.reserve(100);
  }
  EXPECT_LE(ScratchBytesKept(), kScratchBudget);
  // The budget binds before the count does: it holds eight of the 512 KiB vectors.
  EXPECT_GE(ScratchBytesKept(), kScratchBudget - kScratchLargest);
  {
    Scratch<char, 2 * kScratchKept> chars;
    std::size_t kept = 0;
    for (const auto& v : chars.vectors) kept += v.capacity() > 0 ? 1 : 0;
    EXPECT_LE(kept, kScratchKept);
  }
  EmptyPools();
}

TEST(Scratch, EachThreadHasItsOwnPool) {
  EmptyPools();
  {
    Scratch<double> lease;
    lease.vectors[0].resize(4096);
  }
  const std::size_t here = ScratchBytesKept();
  std::size_t there_before = 1, there_after = 0;
  std::thread([&] {
    there_before = ScratchBytesKept();
    {
      Scratch<double> lease;
      lease.vectors[0].resize(100);
    }
    there_after = ScratchBytesKept();
  }).join();
  EXPECT_EQ(there_before, 0u);
  EXPECT_EQ(there_after, 100 * sizeof(double));
  EXPECT_EQ(ScratchBytesKept(), here);
}

// A certified result computed with buffers left by other work is the one computed
// with fresh ones, bit for bit: no step reads what a reused buffer held before.
TEST(Scratch, ResultsDoNotDependOnWhatTheBuffersHeld) {
  const auto sum = [](double shift) {
    const Numeric_PUD::Certified a(Make({{0.0, 1.0, 0.25}, {1.0, 1.7, 0.5}, {1.7, 3.0, 0.25}}),
                                   0.0);
    const Numeric_PUD::Certified b(
        Make({{shift, shift + 0.4, 0.6}, {shift + 0.4, shift + 2.0, 0.4}}), 0.0);
    const Numeric_PUD::Certified r = Add(a, b, Numeric_PUD::Precision::Target(1e-4));
    std::vector<BitPiece> rows = PiecesOf<BitPiece>(r.value);
    rows.push_back({r.error, 0.0, 0.0});
    return rows;
  };
  EmptyPools();
  const std::size_t before = ScratchBytesKept();
  const std::vector<BitPiece> fresh = sum(0.5);
  EXPECT_GT(ScratchBytesKept(), before);
  // Other work, with other sizes, fills the buffers before the same sum again.
  const std::vector<BitPiece> other = sum(-3.25);
  EXPECT_NE(other, fresh);
  EXPECT_EQ(sum(0.5), fresh);
  // A thread of its own starts with empty pools.
  std::vector<BitPiece> elsewhere;
  std::thread([&] { elsewhere = sum(0.5); }).join();
  EXPECT_EQ(elsewhere, fresh);
}

}  // namespace
