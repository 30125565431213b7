#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "distribution/internal/accumulation.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "support/rows.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

// Accumulation is checked bit for bit.
using Piece = dubrix_test::BitPiece;
using dubrix_test::KnownPiecesOf;
using dubrix_test::Seq;
using dubrix_test::Show;

std::vector<Piece> Accumulate(const std::vector<Piece>& pieces) {
  return KnownPiecesOf<Piece>(RealPUD::accum_no_overlap(Seq(pieces)));
}

TEST(AccumulationTest, Cases) {
  struct Case {
    std::string name;
    std::vector<Piece> input;
    std::vector<Piece> expected;
  };
  const Case cases[] = {
      {"overlap", {{0, 2, 0.5}, {1, 3, 0.5}}, {{0, 1, 0.25}, {1, 2, 0.5}, {2, 3, 0.25}}},
      {"gap makes nothing", {{0, 1, 0.5}, {2, 3, 0.5}}, {{0, 1, 0.5}, {2, 3, 0.5}}},
      {"touching", {{0, 1, 0.5}, {1, 2, 0.5}}, {{0, 1, 0.5}, {1, 2, 0.5}}},
      {"unsorted input comes out ascending",
       {{2, 3, 0.5}, {0, 1, 0.5}},
       {{0, 1, 0.5}, {2, 3, 0.5}}},
      {"one piece: prob / width × width", {{0, 3, 0.1}}, {{0, 3, 0.1 / 3 * 3}}},
      {"nothing", {}, {}},
      {"prob 0 still cuts",
       {{0, 2, 0.5}, {1, 1.5, 0.0}},
       {{0, 1, 0.25}, {1, 1.5, 0.125}, {1.5, 2, 0.125}}},
      // Zero-width pieces are point masses.
      {"a point alone", {{2, 2, 0.5}}, {{2, 2, 0.5}}},
      {"points combine in input order",
       {{3, 3, 0.25}, {1, 1, 0.5}, {3, 3, 0.125}},
       {{1, 1, 0.5}, {3, 3, 0.375}}},
      {"-0 and 0 are one position", {{-0.0, -0.0, 0.25}, {0.0, 0.0, 0.5}}, {{-0.0, -0.0, 0.75}}},
      {"a point cuts the piece across it",
       {{0, 2, 0.5}, {0.5, 0.5, 0.5}},
       {{0, 0.5, 0.125}, {0.5, 0.5, 0.5}, {0.5, 2, 0.375}}},
      {"a point between touching pieces",
       {{0, 1, 0.25}, {1, 2, 0.25}, {1, 1, 0.5}},
       {{0, 1, 0.25}, {1, 1, 0.5}, {1, 2, 0.25}}},
      {"points outside the pieces",
       {{-5, -5, 0.25}, {0, 1, 0.5}, {9, 9, 0.25}},
       {{-5, -5, 0.25}, {0, 1, 0.5}, {9, 9, 0.25}}},
      {"a point in a gap",
       {{0, 1, 0.25}, {5, 5, 0.5}, {8, 9, 0.25}},
       {{0, 1, 0.25}, {5, 5, 0.5}, {8, 9, 0.25}}},
      {"points summing to 0 are left out",
       {{0, 1, 0.5}, {0.5, 0.5, 0.25}, {0.5, 0.5, -0.25}},
       {{0, 1, 0.5}}},
  };
  for (const Case& c : cases) {
    const std::vector<Piece> got = Accumulate(c.input);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << Show(got);
  }

  // The unknown interval that arithmetic makes of an unknown operand is a point at 0.
  const RealPUD u = RealPUD::accum_no_overlap({{RealInterval(), 1.0}});
  EXPECT_EQ(KnownPiecesOf<Piece>(u), (std::vector<Piece>{{0, 0, 1.0}}));
}

// Three lower bounds at 0 whose densities add up differently in each order:
// (2⁻⁵³ + 2⁻⁵³) + 1 is 1 + 2⁻⁵², but (1 + 2⁻⁵³) + 2⁻⁵³ rounds back to 1. The bounds
// at one position are summed in reverse order of appending, so the tiny ones first.
TEST(AccumulationTest, BoundsAtOnePositionAddInReverseOrderOfAppending) {
  const double tiny = std::ldexp(1.0, -53);
  for (int filler : {0, 300}) {  // short and long inputs take different sorts
    std::vector<Piece> input{{0, 1, 1.0}, {0, 1, tiny}, {0, 1, tiny}};
    for (int i = 0; i < filler; ++i) input.push_back({10.0 + i, 11.0 + i, 1.0});
    const std::vector<Piece> got = Accumulate(input);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], (Piece{0, 1, 1.0 + 2 * tiny})) << "filler " << filler;
  }
}

// The accumulation rule written plainly: bounds appended per piece, a stable sort of
// the reversed list (equal positions in reverse order of appending), equal positions
// merged, then the running density.
std::vector<Piece> AccumulateByRule(const std::vector<Piece>& pieces) {
  std::vector<RealPUD::_BOUND> bounds;
  for (const Piece& p : pieces) {
    const double d = p.prob / (p.upper - p.lower);
    bounds.push_back({p.lower, d});
    bounds.push_back({p.upper, -d});
  }
  std::reverse(bounds.begin(), bounds.end());
  std::stable_sort(bounds.begin(), bounds.end(),
                   [](const auto& a, const auto& b) { return a.bound < b.bound; });
  std::vector<RealPUD::_BOUND> merged;
  for (const auto& b : bounds) {
    if (!merged.empty() && merged.back().bound == b.bound) {
      merged.back().density += b.density;
    } else {
      merged.push_back(b);
    }
  }
  std::vector<Piece> out;
  double c = 0.0;
  for (std::size_t i = 0; i + 1 < merged.size(); ++i) {
    c += merged[i].density;
    const double p = c * (merged[i + 1].bound - merged[i].bound);
    if (p != 0.0) out.push_back({merged[i].bound, merged[i + 1].bound, p});
  }
  return out;
}

TEST(AccumulationTest, MatchesTheRuleBitForBit) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 14; ++round) {
    // Few distinct positions (many ties), both signs, 0.0 and −0.0 among them; far
    // from 0 and, in the last rounds, so close together that the range is subnormal.
    const int grid = round % 2 == 0 ? 16 : 5000;
    const bool tiny = round >= 12;
    std::uniform_int_distribution<int> pick(-grid, grid);
    std::uniform_real_distribution<double> prob(0.0, tiny ? 1e-300 : 1.0);
    auto position = [&] {
      const int k = pick(rng);
      if (k == 0) return (rng() & 1) != 0 ? -0.0 : 0.0;
      if (tiny) return k * 1e-318;
      return k * 0.37 + (round >= 6 ? 1e9 : 0.0);
    };
    std::vector<Piece> input;
    const int n = 100 + 400 * round;
    while (static_cast<int>(input.size()) < n) {
      const double a = position(), b = position();
      if (a < b) input.push_back({a, b, prob(rng)});
      if (b < a) input.push_back({b, a, prob(rng)});
    }
    EXPECT_EQ(Accumulate(input), AccumulateByRule(input)) << "round " << round;
  }
}

TEST(AccumulationTest, OverflowingDensityIsAPoint) {
  const double w = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(Accumulate({{0, w, 0.5}, {1, 2, 0.5}}), (std::vector<Piece>{{0, 0, 0.5}, {1, 2, 0.5}}));
}

// Densities the sweep in doubles cannot sum: one absorbed beside another 1e298 times
// its size (and lost when the large one ends), two near the largest double summing
// past it, ones below the normal doubles, and ones whose cancelling leaves a negative
// residue. Each piece's probability is kept to a few roundings, and a gap between
// pieces holds no negative residue.
TEST(AccumulationTest, DensitiesBeyondTheSweepInDoublesKeepTheirProbability) {
  struct Case {
    std::string name;
    std::vector<Piece> input;
    std::vector<Piece> expected;  // probabilities within 4 ε
  };
  const double d = 0.0578 / 0.0055;  // the wide piece's density
  const Case cases[] = {
      {"10.5 beside 5e297",
       {{0, 0.0055, 0.0578}, {0, 2e-299, 0.1}},
       {{0, 2e-299, 0.1}, {2e-299, 0.0055, d * (0.0055 - 2e-299)}}},
      {"5e297 inside 10.5",
       {{0, 0.0055, 0.0578}, {0.001, 0.001 + 2e-299, 0.1}},
       {{0, 0.001, d * 0.001}, {0.001, 0.001 + 2e-299, 0.1}, {0.001 + 2e-299, 0.0055, d * 0.0045}}},
      {"1.25e308 twice", {{0, 4e-309, 0.5}, {0, 4e-309, 0.5}}, {{0, 4e-309, 1.0}}},
      {"1e-501 alone", {{0, 1e301, 1e-200}}, {{0, 1e301, 1e-200}}},
      {"1e-501 across 5e-302, and a gap",
       {{0, 2e301, 2e-200}, {0, 1e301, 0.5}, {3e301, 4e301, 0.25}},
       {{0, 1e301, 0.5}, {1e301, 2e301, 1e-200}, {3e301, 4e301, 0.25}}},
      // The running density, 0.5 / 0.1 + 0.4 / 0.5 − 0.5 / 0.1 − 0.4 / 0.5 in doubles,
      // left −1.5e-16 across the gap.
      {"no negative residue in a gap",
       {{0.5, 0.6, 0.5}, {0.4, 0.9, 0.4}, {3, 4, 0.5}},
       {{0.4, 0.5, 0.08}, {0.5, 0.6, 0.58}, {0.6, 0.9, 0.24}, {3, 4, 0.5}}},
      {"subnormal probability over the widest width",
       {{-8e307, 8e307, 1e-320}, {0, 1, 0.5}},
       {{-8e307, 0, 0.5e-320}, {0, 1, 0.5}, {1, 8e307, 0.5e-320}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Piece> got = Accumulate(c.input);
    EXPECT_EQ(got.size(), c.expected.size()) << Show(got);
    for (std::size_t i = 0; i < std::min(got.size(), c.expected.size()); ++i) {
      EXPECT_EQ(got[i].lower, c.expected[i].lower) << i;
      EXPECT_EQ(got[i].upper, c.expected[i].upper) << i;
      const double tolerance = 4.0 * std::numeric_limits<double>::epsilon() * c.expected[i].prob;
      EXPECT_NEAR(got[i].prob, c.expected[i].prob,
                  std::max(tolerance, 2.0 * std::numeric_limits<double>::denorm_min()))
          << i;
    }
  }
}

TEST(AccumulationTest, MalformedPiecesAreRefused) {
  struct Case {
    std::vector<Piece> input;
    std::string part;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {{{0, 1, 0.5}, {2, 1, 0.5}}, "accum_no_overlap: piece 1 has lower 2 > upper 1"},
      {{{nan, 1, 0.5}}, "piece 0 has a NaN bound (lower nan, upper 1)"},
      {{{0, 0, 0.5}, {0, nan, 0.5}}, "piece 1 has a NaN bound"},
  };
  for (const Case& c : cases) {
    try {
      RealPUD::accum_no_overlap(Seq(c.input));
      ADD_FAILURE() << "no exception for " << c.part;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << e.what();
    }
  }
}

// Pieces handed over in blocks, the blocks from the last to the first, accumulate to
// the very bits of one accumulation in input order: densities meeting at a position
// (±0 among them) and points at one position, many of each, in blocks of every size.
TEST(AccumulationTest, BlocksFromTheLastToTheFirstAccumulateAsOneRun) {
  using Numeric_PUD::internal::Accumulator;
  std::mt19937_64 rng(99);
  for (int round = 0; round < 12; ++round) {
    std::vector<Piece> pieces;
    const int n = 40 + 300 * round;
    for (int i = 0; i < n; ++i) {
      double lower = static_cast<double>(rng() % 40) / 8.0 - 2.5;
      if (lower == 0.0 && rng() % 2 == 0) lower = -0.0;
      const double width = rng() % 4 == 0 ? 0.0 : static_cast<double>(1 + rng() % 9) / 8.0;
      pieces.push_back({lower, lower + width, static_cast<double>(rng() % 7) / 13.0});
    }
    const std::vector<Piece> want = Accumulate(pieces);
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{7}, std::size_t{64}, static_cast<std::size_t>(n)}) {
      Accumulator accumulator("blocks", block);
      const std::size_t blocks = (pieces.size() + block - 1) / block;
      for (std::size_t b = blocks; b-- > 0;) {
        accumulator.BeginBlock(b * block);
        for (std::size_t i = b * block; i < std::min(pieces.size(), (b + 1) * block); ++i) {
          accumulator.Add(pieces[i].lower, pieces[i].upper, pieces[i].prob);
        }
        if (b % 2 == 0) accumulator.EndBlock();  // an open block ends with the next
      }
      EXPECT_EQ(KnownPiecesOf<Piece>(accumulator.Finish()), want)
          << "round " << round << ", blocks of " << block;
    }
  }
  // A bad piece is named by its index in input order.
  Accumulator accumulator("blocks", 4);
  accumulator.BeginBlock(2);
  accumulator.Add(0, 1, 0.5);
  try {
    accumulator.Add(3, 2, 0.5);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("blocks: piece 3 has lower 3 > upper 2"),
              std::string::npos)
        << e.what();
  }
}

TEST(AccumulationTest, LessBoundIsLessOrEqual) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(RealPUD::lessBOUND({1.0, 5.0}, {1.0, -5.0}));
  EXPECT_TRUE(RealPUD::lessBOUND({1.0, -5.0}, {1.0, 5.0}));
  EXPECT_TRUE(RealPUD::lessBOUND({-0.0, 0.0}, {0.0, 0.0}));
  EXPECT_TRUE(RealPUD::lessBOUND({0.5, 0.0}, {1.0, 0.0}));
  EXPECT_FALSE(RealPUD::lessBOUND({2.0, 0.0}, {1.0, 0.0}));
  EXPECT_FALSE(RealPUD::lessBOUND({nan, 0.0}, {1.0, 0.0}));
  EXPECT_FALSE(RealPUD::lessBOUND({1.0, 0.0}, {nan, 0.0}));
}

}  // namespace
