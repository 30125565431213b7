/*
 * Pins the guard that refuses a combination of distributions whose working set would pass a fixed
 * memory limit. The first test calls the check directly with counts and bytes per item around the
 * limit, and compares the text of the std::length_error it throws. The second goes through the
 * public operations and operators with segments so fine that the pair count alone breaks the
 * limit, then runs Add with coarser segments to show that the same operands still combine.
 */
#include "distribution/internal/memory_limit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/precision.hpp"
#include "support/expect.hpp"

namespace {

using dubrix_test::ExpectThrowMessage;
using Interval::RealInterval;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::Reduction;

RealPUD Uniform(double lo, double hi) { return RealPUD(RealInterval(lo, hi, false)); }

TEST(MemoryLimitTest, TheLimitIsInclusiveAndTheProductNeverOverflows) {
  using Numeric_PUD::internal::CheckWorkingSet;
  // Being constexpr, it can be read inside the captureless lambdas below.
  constexpr std::uint64_t kLimit = Numeric_PUD::kCombinationMemoryLimit;
  // The counts and sizes spelled out in the messages below follow from this value, so a changed
  // limit should stop here first.
  static_assert(kLimit == std::uint64_t{4} << 30);
  // 4294967296 / 76 rounds down to 56512727, and 56512727 × 76 = 4294967252 is 44 bytes under the
  // limit. One pair more gives 4294967328, 32 bytes over, which is the refusal expected below.
  EXPECT_NO_THROW(CheckWorkingSet("Add", kLimit / 76, 76));
  // Exactly the limit still passes.
  EXPECT_NO_THROW(CheckWorkingSet("Add", kLimit, 1));
  // Zero bytes an item need no memory whatever the count, so a check that divides by the item size
  // has to treat zero apart.
  EXPECT_NO_THROW(CheckWorkingSet("Add", std::numeric_limits<std::uint64_t>::max(), 0));
  ExpectThrowMessage<std::length_error>([] { CheckWorkingSet("Add", kLimit / 76 + 1, 76); },
                                        "Dubrix: Add: 56512728 segment pairs need about 4.3 GB "
                                        "(76 bytes each), beyond the combination memory limit "
                                        "of 4 GiB");
  // pairs × bytes would wrap to a small number in 64 bits.
  ExpectThrowMessage<std::length_error>(
      [] { CheckWorkingSet("Max", std::uint64_t{1} << 62, 8); },
      "Dubrix: Max: 4611686018427387904 segment pairs need about 37 EB");
  // The caller names what is counted, here pieces: 2^32 × 2 bytes = 8589934592, printed as 8.6 GB.
  ExpectThrowMessage<std::length_error>(
      [] { Numeric_PUD::internal::CheckWorkingSetOf("Reduce", kLimit, "pieces", 2); },
      "Dubrix: Reduce: 4294967296 pieces need about 8.6 GB (2 bytes each)");
}

// Segments of probability 1e-4 make 10^8 pairs of two uniforms, 7.6 GB of working
// set: each operation refuses them before it allocates anything, naming the count.
TEST(MemoryLimitTest, CombinationsBeyondTheLimitAreRefusedBeforeTheyStart) {
  // v stays clear of 0, so Divide has no zero in its divisor and the refusal can only come from
  // the size.
  const RealPUD u = Uniform(0, 1), v = Uniform(1, 2);
  const Precision drop{15, 1e-4, Reduction::Drop};
  const Precision conserve{15, 1e-4, Reduction::Conserve};
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  // The lambdas run only in the loop below. Just the first row pins the size in GB; the others
  // stop at the count.
  const Case cases[] = {
      {"Add", [&] { Add(u, v, drop); }, "Dubrix: Add: 100000000 segment pairs need about 7.6 GB"},
      {"Add, Conserve", [&] { Add(u, v, conserve); }, "Dubrix: Add: 100000000 segment pairs"},
      {"Subtract", [&] { Subtract(u, v, drop); }, "Dubrix: Subtract: 100000000 segment pairs"},
      {"Multiply", [&] { Multiply(u, v, conserve); }, "Dubrix: Multiply: 100000000 segment pairs"},
      {"Divide", [&] { Divide(u, v, drop); }, "Dubrix: Divide: 100000000 segment pairs"},
      // Max may give three pieces a pair: refused on the pairs before counting them.
      {"Max", [&] { Max(u, v, conserve); }, "Dubrix: Max: 100000000 segment pairs"},
      {"Min", [&] { Min(u, v, drop); }, "Dubrix: Min: 100000000 segment pairs"},
      {"Map",
       [&] {
         // Map has one operand, so its count is not squared: 1e-9 is needed to reach 10^9
         // segments, where 1e-4 would give only 10^4.
         Map(u, [](double t) { return t; }, {15, 1e-9, Reduction::Drop});
       },
       "Dubrix: Map: 1000000000 segments need about"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectThrowMessage<std::length_error>(c.call, c.message);
  }
  // The operators too: 10^4 pieces a side at segments of 0.01 are 10^8 pairs.
  std::vector<RealPUD::_PUD> many;
  // Each piece holds 1e-4, less than a segment of 0.01, yet still counts as one segment, hence
  // 10^4 × 10^4 pairs.
  for (int i = 0; i < 10000; ++i) many.push_back({RealInterval(i, i + 1, false), 1e-4});
  const RealPUD wide(many, false);
  ExpectThrowMessage<std::length_error>([&] { (void)(wide + wide); },
                                        "Dubrix: RealPUD operator+: 100000000 segment pairs");
  ExpectThrowMessage<std::length_error>([&] { (void)(wide * wide); },
                                        "Dubrix: RealPUD operator*: 100000000 segment pairs");
  // Within the limit the same operands combine.
  EXPECT_EQ(Add(u, v, {15, 1e-3, Reduction::Drop}).pieces.size(), 15u);
}

}  // namespace
