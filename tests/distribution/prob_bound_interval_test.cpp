#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "distribution/internal/prob_bound_interval.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"
#include "support/sanitizers.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

using dubrix_test::BitPiece;
using dubrix_test::ExpectThrowMessage;
using dubrix_test::HasPieces;
using dubrix_test::Make;
using dubrix_test::Piece;
using dubrix_test::PiecesOf;

TEST(ProbBoundInterval, LinearBoundsOfAPointInput) {
  const RealPUD three = Make({{3, 3, 1}});
  struct Case {
    const char* name;
    std::vector<const RealPUD*> inputs;
    std::vector<double> a, b;
    double prob;
    std::vector<Piece> want;
  };
  const Case cases[] = {
      {"no inputs", {}, {2}, {5}, 0.3, {{2, 5, 0.3}}},
      {"L = -1 + X, U = 1 + X", {&three}, {1, -1}, {1, 1}, 0.5, {{2, 4, 0.5}}},
      {"negative lower coefficient", {&three}, {-1, 5}, {0, 4}, 0.5, {{2, 4, 0.5}}},
      {"touching ranges are kept", {&three}, {1, -1}, {1, -1}, 0.5, {{2, 2, 0.5}}},
      {"U below L drops the combination", {&three}, {1, -1}, {1, -2}, 0.5, {}},
      // The unknown distribution is the single point 0; its flag is not carried.
      {"unknown input", {nullptr}, {1, 2}, {1, 4}, 1, {{2, 4, 1}}},
  };
  const RealPUD unknown;
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& input : c.inputs) {
      if (input == nullptr) input = &unknown;
    }
    EXPECT_TRUE(HasPieces(RealPUD::prob_bound_interval(c.inputs, c.a, c.b, c.prob,
                                                       static_cast<std::int32_t>(c.inputs.size())),
                          c.want));
  }
}

// The rule written out as plain nested loops for two inputs: input 1's segments in
// the outer loop, input 0's in the inner one (digit 0 turns fastest), each listed
// backwards when its lower coefficient is negative.
RealPUD TwoInputOracle(const RealPUD& x0, const RealPUD& x1, const std::vector<double>& a,
                       const std::vector<double>& b, double prob) {
  auto scaled = [](double c, const RealPUD::_PUD& s) {
    const double lo = s.ri.getlowerBound(), hi = s.ri.getupperBound();
    if (c > 0) return RealInterval(c * lo, c * hi, false);
    if (c < 0) return RealInterval(c * hi, c * lo, false);
    return RealInterval(0, 0, false);
  };
  const auto s0 = RealPUD::segment_by_prob(x0, 0.01);
  const auto s1 = RealPUD::segment_by_prob(x1, 0.01);
  std::vector<RealPUD::_PUD> combined;
  for (std::size_t j1 = 0; j1 < s1.size(); ++j1) {
    for (std::size_t j0 = 0; j0 < s0.size(); ++j0) {
      const auto& g0 = s0[a[0] < 0 ? s0.size() - 1 - j0 : j0];
      const auto& g1 = s1[a[1] < 0 ? s1.size() - 1 - j1 : j1];
      const RealInterval lower =
          RealInterval(a[2], a[2], false) + scaled(a[0], g0) + scaled(a[1], g1);
      const RealInterval upper =
          RealInterval(b[2], b[2], false) + scaled(b[0], g0) + scaled(b[1], g1);
      if (lower.getupperBound() <= upper.getlowerBound()) {
        combined.push_back(
            {RealInterval((lower.getlowerBound() + lower.getupperBound()) / 2,
                          (upper.getlowerBound() + upper.getupperBound()) / 2, false),
             prob * (1.0 * g0.prob * g1.prob)});
      }
    }
  }
  return RealPUD::puds_num_in_bound(RealPUD::accum_no_overlap(combined));
}

// Accumulation adds the densities that meet at one position in the order the pieces
// came, so the result matches bit for bit only when the combinations come in the
// odometer's order, with these midpoints and probabilities.
TEST(ProbBoundInterval, MatchesTheCombinationsTakenInOdometerOrder) {
  struct Case {
    const char* name;
    RealPUD x0, x1;
    std::vector<double> a, b;
  };
  const Case cases[] = {
      // Some combinations are dropped; the result is reduced to 15 pieces.
      {"continuous inputs",
       Make({{0, 1, 1}}),
       Make({{0, 2, 0.5}, {2, 3, 0.5}}),
       {-1, 0.5, 0.25},
       {1, -0.5, 2}},
      // Pieces [0, 2], [-1, 2], [0, 5], [-1, 5]: unequal densities meet at 2, in an
      // order that listing input 0 backwards changes.
      {"point inputs",
       Make({{0, 0, 0.5}, {1, 1, 0.5}}),
       Make({{0, 0, 0.5}, {3, 3, 0.5}}),
       {-1, 0, 0},
       {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD want = TwoInputOracle(c.x0, c.x1, c.a, c.b, 0.9);
    ASSERT_FALSE(want.pieces.empty());
    std::vector<Piece> want_pieces;
    for (const auto& p : want.pieces) {
      want_pieces.push_back({p.ri.getlowerBound(), p.ri.getupperBound(), p.prob});
    }
    EXPECT_TRUE(
        HasPieces(RealPUD::prob_bound_interval({&c.x0, &c.x1}, c.a, c.b, 0.9, 2), want_pieces));
  }
}

// Two point pieces are not singular, so X0 is cut into fifty copies of each point.
TEST(ProbBoundInterval, PointPiecesOfASegmentedInput) {
  const RealPUD x0 = Make({{0, 0, 0.5}, {2, 2, 0.5}});
  const RealPUD x1 = Make({{1, 1, 1}});
  // L = X0 and U = 3 + X0 + X1: fifty combinations [0, 4] and fifty [2, 6], 0.01 each.
  const RealPUD got = RealPUD::prob_bound_interval({&x0, &x1}, {1, 0, 0}, {1, 1, 3}, 1, 2);
  ASSERT_EQ(got.pieces.size(), 3u);
  const Piece want[] = {{0, 2, 0.25}, {2, 4, 0.5}, {4, 6, 0.25}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got.pieces[i].ri.getlowerBound(), want[i].lower);
    EXPECT_EQ(got.pieces[i].ri.getupperBound(), want[i].upper);
    EXPECT_NEAR(got.pieces[i].prob, want[i].prob, 1e-15);  // fifty densities added
  }
}

// Many combinations go to the accumulator in blocks of runs of the last input's digit,
// the last block first. Whatever the blocks, the result has the bits of one run in
// odometer order: densities meeting at shared positions (point inputs, equal widths),
// negative coefficients, dropped combinations.
TEST(ProbBoundInterval, BlocksOfCombinationsGiveTheBitsOfOneRun) {
  using Numeric_PUD::internal::CombinationBlocks;
  using Numeric_PUD::internal::ReduceCombinations;
  const RealPUD unit = Make({{0, 1, 0.2}});                        // 20 segments
  const RealPUD points = Make({{0, 0, 0.1}, {1, 1, 0.05}});        // 15 segments
  const RealPUD uneven = Make({{0, 0.3, 0.1}, {0.3, 1.7, 0.17}});  // 28 segments
  // Fifteen pieces of random widths each, 30 segments: nearly every combination's bounds
  // at positions of their own, as in the benchmark of unequal widths.
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> width(0.05, 1.0);
  std::vector<RealPUD> random_widths;
  for (int k = 0; k < 3; ++k) {
    std::vector<Piece> pieces;
    double x = 0.1 * k;
    for (int i = 0; i < 15; ++i) {
      const double w = width(rng);
      pieces.push_back({x, x + w, 0.02});
      x += w;
    }
    random_widths.push_back(Make(pieces));
  }
  struct Case {
    const char* name;
    std::vector<const RealPUD*> inputs;
    std::vector<double> a, b;
  };
  const Case cases[] = {
      {"three inputs, some dropped",
       {&unit, &uneven, &points},
       {1, 0.5, -0.25, -1},
       {1.5, 1, 0.5, 1}},
      {"points meet", {&points, &points, &unit}, {1, -1, 0, 0}, {1, 1, 1, 0.5}},
      {"negative lower coefficients",
       {&uneven, &unit, &uneven},
       {-1, 0.9, -0.8, 0},
       {1.3, -1, 1.4, 2}},
      {"unequal random widths",
       {&random_widths[0], &random_widths[1], &random_widths[2]},
       {1, 0.9, 0.8, -0.5},
       {1.3, 1.35, 1.4, 0.7}},
  };
  constexpr std::uint64_t kOneRun = ~std::uint64_t{0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = static_cast<std::int32_t>(c.inputs.size());
    const std::vector<BitPiece> want =
        PiecesOf<BitPiece>(ReduceCombinations(c.inputs, c.a, c.b, 0.9, size, {kOneRun, 1}));
    ASSERT_EQ(want.size(), 15u);
    EXPECT_EQ(PiecesOf<BitPiece>(RealPUD::prob_bound_interval(c.inputs, c.a, c.b, 0.9, size)),
              want);
    for (const CombinationBlocks blocks : {CombinationBlocks{1, 1000}, CombinationBlocks{1, 3},
                                           CombinationBlocks{700, 1000}, CombinationBlocks{1, 1}}) {
      EXPECT_EQ(PiecesOf<BitPiece>(ReduceCombinations(c.inputs, c.a, c.b, 0.9, size, blocks)), want)
          << "blocks of at least " << blocks.least << ", at most " << blocks.most;
    }
  }
  // A combination too wide to accumulate is named as one run names it: the first in
  // odometer order, although the blocks start from the last run.
  const RealPUD huge = Make({{-1e308, 1e308, 1}});
  const std::vector<const RealPUD*> inputs{&huge, &unit};
  const std::vector<double> a{0, 0, -1e308}, b{1, 0, 0};
  std::string one_run;
  try {
    ReduceCombinations(inputs, a, b, 1, 2, {kOneRun, 1});
  } catch (const std::invalid_argument& e) {
    one_run = e.what();
  }
  ASSERT_NE(one_run.find("has a width beyond the largest double"), std::string::npos) << one_run;
  ExpectThrowMessage<std::invalid_argument>(
      [&] {
        ReduceCombinations(inputs, a, b, 1, 2, {1, 1000});
      },
      one_run);
}

#if !defined(DUBRIX_TEST_ADDRESS_SANITIZER) && defined(__linux__)
// The address space the process has mapped now, in bytes (0 where it is not known).
std::uint64_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}
#endif

// 10^7 combinations, none kept: the memory a call reserves must not grow with the
// combinations it might keep. The call runs in a child process whose address space
// is capped 256 MB above what it has mapped; room for every combination's two bounds
// would be 320 MB. (Not under AddressSanitizer, whose shadow memory an address-space
// cap does not allow.)
TEST(ProbBoundInterval, DroppedCombinationsReserveNothing) {
#if defined(DUBRIX_TEST_ADDRESS_SANITIZER) || !defined(__linux__)
  GTEST_SKIP() << "needs an address-space limit, which AddressSanitizer does not allow";
#else
  const RealPUD hundred = Make({{0, 1, 1}});  // 100 segments
  const RealPUD ten = Make({{0, 1, 0.1}});    // 10 segments
  // L = 10 + X0 + … + X3 and U = X0 + … + X3: U is always below L.
  const std::vector<double> a{1, 1, 1, 1, 10}, b{1, 1, 1, 1, 0};
  const std::vector<const RealPUD*> inputs{&hundred, &hundred, &hundred, &ten};
  const std::uint64_t mapped = MappedBytes();
  ASSERT_GT(mapped, 0u);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const rlimit cap{mapped + (std::uint64_t{256} << 20), mapped + (std::uint64_t{256} << 20)};
    int code = 3;
    if (setrlimit(RLIMIT_AS, &cap) == 0) {
      try {
        code = RealPUD::prob_bound_interval(inputs, a, b, 1, 4).pieces.empty() ? 0 : 1;
      } catch (const std::bad_alloc&) {
        code = 2;
      } catch (...) {
        code = 4;
      }
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: pieces kept, 2: std::bad_alloc, 3: no cap, 4: other";
#endif
}

// Values that were taken without a word: a NaN coefficient counted as 0, a NaN
// constant emptied the result, prob NaN or 7 was carried, and with no inputs an
// inverted piece [5, 2] came back.
TEST(ProbBoundInterval, NaNsProbabilitiesOutsideTheUnitAndInvertedPiecesAreRefused) {
  const RealPUD three = Make({{3, 3, 1}});
  const RealPUD x = Make({{0, 1, 1}});
  using V = std::vector<double>;
  struct Case {
    std::vector<const RealPUD*> inputs;
    V a, b;
    double prob;
    const char* message;
  };
  const Case cases[] = {
      {{&three}, {NAN, 2}, {1, 1}, 0.5, "a[0] is NaN"},
      {{&x}, {1, 0}, {1, NAN}, 0.5, "b[1] is NaN (the constant term)"},
      {{&x}, {NAN, 0}, {1, 1}, 0.5, "a[0] is NaN"},
      {{&x}, {1, 0}, {1, 1}, NAN, "prob nan is not in [0, 1]"},
      {{&x}, {1, 0}, {1, 1}, 7, "prob 7 is not in [0, 1]"},
      {{&x}, {1, 0}, {1, 1}, -0.5, "prob -0.5 is not in [0, 1]"},
      {{}, {5}, {2}, 0.3, "[a[0], b[0]] = [5, 2] has lower > upper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ExpectThrowMessage<std::invalid_argument>(
        [&] {
          RealPUD::prob_bound_interval(c.inputs, c.a, c.b, c.prob,
                                       static_cast<std::int32_t>(c.inputs.size()));
        },
        c.message);
  }
}

TEST(ProbBoundInterval, BadArgumentsThrowNamingTheValue) {
  const RealPUD x = Make({{0, 1, 1}});
  const RealPUD none = Make({});
  const RealPUD zero = Make({{0, 1, 0}, {1, 2, 0}});
  using V = std::vector<double>;
  ExpectThrowMessage<std::invalid_argument>(
      [&] { RealPUD::prob_bound_interval({}, V{1}, V{2}, 1, -1); }, "size -1 is negative");
  ExpectThrowMessage<std::invalid_argument>(
      [&] {
        RealPUD::prob_bound_interval({&x}, V{1, 0}, V{1, 1}, 1, 2);
      },
      "rp_vec has 1");
  ExpectThrowMessage<std::invalid_argument>(
      [&] {
        RealPUD::prob_bound_interval({&x}, V{1}, V{1, 1}, 1, 1);
      },
      "a has 1");
  ExpectThrowMessage<std::invalid_argument>(
      [&] {
        RealPUD::prob_bound_interval({&x}, V{1, 0}, V{1, 1, 2}, 1, 1);
      },
      "b 3");
  ExpectThrowMessage<std::invalid_argument>(
      [&] {
        RealPUD::prob_bound_interval({&x, nullptr}, V{1, 1, 0}, V{1, 1, 0}, 1, 2);
      },
      "rp_vec[1] is a null pointer");
  ExpectThrowMessage<std::out_of_range>(
      [&] {
        RealPUD::prob_bound_interval({&x, &none}, V{1, 1, 0}, V{1, 1, 0}, 1, 2);
      },
      "input 1 has no segments");
  ExpectThrowMessage<std::out_of_range>(
      [&] {
        RealPUD::prob_bound_interval({&zero}, V{1, 0}, V{1, 0}, 1, 1);
      },
      "input 0 has no segments");
}

TEST(IncrementIndex, CountsWithDigitZeroFastestAndWrapsToZero) {
  std::vector<std::int32_t> index{0, 0, 0};
  const std::vector<std::int32_t> max_index{2, 1, 3};
  std::vector<std::vector<std::int32_t>> seen{index};
  while (RealPUD::IncrementIndex(index, max_index, 3, 0) == 1) seen.push_back(index);
  const std::vector<std::vector<std::int32_t>> want{{0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                                                    {1, 0, 1}, {0, 0, 2}, {1, 0, 2}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(index, (std::vector<std::int32_t>{0, 0, 0}));

  // Starting at a higher depth leaves the lower digits alone.
  index = {1, 0, 1};
  EXPECT_EQ(RealPUD::IncrementIndex(index, max_index, 3, 2), 1);
  EXPECT_EQ(index, (std::vector<std::int32_t>{1, 0, 2}));

  // Many digits at their last value carry without deep recursion.
  const std::int32_t many = 1 << 20;
  std::vector<std::int32_t> ones(many, 0);
  const std::vector<std::int32_t> limits(many, 1);
  EXPECT_EQ(RealPUD::IncrementIndex(ones, limits, many, 0), -1);
}

TEST(IncrementIndex, BadArgumentsThrowAndLeaveTheDigitsAlone) {
  const std::vector<std::int32_t> max_index{2, 3};
  struct Case {
    std::vector<std::int32_t> index;
    std::int32_t size, depth;
    std::string what;
    bool out_of_range;
  };
  const Case cases[] = {
      {{0, 0}, -1, 0, "size -1 is negative", false},
      {{0}, 2, 0, "index has 1 and max_index 2 digits", false},
      {{0, 0}, 2, 2, "depth 2 is outside 0 … 1", true},
      {{0, 0}, 2, -1, "depth -1", true},
      {{1, 3}, 2, 0, "digit 1 is 3 with the limit 3", true},
      {{-1, 0}, 2, 0, "digit 0 is -1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int32_t> index = c.index;
    auto call = [&] { RealPUD::IncrementIndex(index, max_index, c.size, c.depth); };
    if (c.out_of_range) {
      ExpectThrowMessage<std::out_of_range>(call, c.what);
    } else {
      ExpectThrowMessage<std::invalid_argument>(call, c.what);
    }
    EXPECT_EQ(index, c.index);
  }
  std::vector<std::int32_t> top{std::numeric_limits<std::int32_t>::max()};
  ExpectThrowMessage<std::out_of_range>(
      [&] { RealPUD::IncrementIndex(top, {std::numeric_limits<std::int32_t>::max()}, 1, 0); },
      "digit 0 is 2147483647");
}

}  // namespace
