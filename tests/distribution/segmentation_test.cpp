/*
 * Checks the two operations that change how many pieces a distribution has. segment_by_prob cuts
 * pieces into equal parts whose probability is at most a given value, and puds_num_in_bound goes
 * the other way, reducing the list to a maximum length. Expected pieces are written out or built
 * with Repeat and compared as plain rows through PiecesOf. Arguments that would give an unusable
 * count must raise std::invalid_argument with a message naming the value at fault.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/merge_queue.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using Numeric_PUD::RealPUD;

using dubrix_test::ExpectThrowMessage;
using dubrix_test::Make;
using dubrix_test::Piece;
using dubrix_test::PiecesOf;

std::vector<Piece> Repeat(Piece p, int n) { return std::vector<Piece>(n, p); }

TEST(SegmentationTest, CutsEachPieceIntoEqualSubPieces) {
  struct Case {
    std::string name;
    std::vector<Piece> input;
    double prob;
    std::vector<Piece> expected;
  };
  // A piece is cut into its probability divided by prob, rounded up, and the parts share its
  // probability evenly: 0.25 / 0.1 = 2.5 gives three parts of 0.25 / 3. A point has no width to
  // divide, so its parts are copies. A quotient of zero or less gives no parts, and a singular
  // distribution is returned uncut although 1.0 / 0.01 asks for a hundred.
  const Case cases[] = {
      {"[0, 1] at 0.05 in five",
       {{0, 1, 0.05}},
       0.01,
       {{0, 0.2, 0.01}, {0.2, 0.4, 0.01}, {0.4, 0.6, 0.01}, {0.6, 0.8, 0.01}, {0.8, 1, 0.01}}},
      {"[0, 3] at 0.25 in three",
       {{0, 3, 0.25}},
       0.1,
       {{0, 1, 0.25 / 3}, {1, 2, 0.25 / 3}, {2, 3, 0.25 / 3}}},
      {"the singular piece alone", {{2, 2, 1.0}}, 0.01, {{2, 2, 1.0}}},
      {"points are copied",
       {{0, 0, 0.5}, {1, 1, 0.25}},
       0.25,
       {{0, 0, 0.25}, {0, 0, 0.25}, {1, 1, 0.25}}},
      {"prob 0 disappears", {{0, 1, 0.0}, {1, 2, 0.5}}, 0.25, {{1, 1.5, 0.25}, {1.5, 2, 0.25}}},
      {"negative prob disappears", {{0, 1, -0.5}, {1, 2, 0.01}}, 0.01, {{1, 2, 0.01}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PiecesOf(RealPUD::segment_by_prob(Make(c.input), c.prob)), c.expected) << c.name;
  }
}

TEST(SegmentationTest, CountComesFromTheFloatingPointQuotient) {
  // 0.07 / 0.01 is slightly above 7.
  const auto s = RealPUD::segment_by_prob(Make({{0, 8, 0.07}}), 0.01);
  // The quotient comes out as about 7.000000000000001, which rounds up to 8 rather than the 7
  // expected on paper.
  ASSERT_EQ(s.size(), 8u);
  for (std::size_t j = 0; j < s.size(); ++j) {
    EXPECT_EQ(s[j].prob, 0.07 / 8);
    // Eight parts of [0, 8] are each 1 wide, so the lower bounds are whole numbers and can be
    // compared exactly.
    EXPECT_EQ(s[j].ri.getlowerBound(), double(j));
    EXPECT_FALSE(s[j].ri.isIntervalUnknown());
  }

  // Two points at 0.5 each: fifty copies of each.
  std::vector<Piece> expected = Repeat({0, 0, 0.01}, 50);
  for (const Piece& p : Repeat({1, 1, 0.01}, 50)) expected.push_back(p);
  EXPECT_EQ(PiecesOf(RealPUD::segment_by_prob(Make({{0, 0, 0.5}, {1, 1, 0.5}}), 0.01)), expected);
}

// The default distribution is a single piece and is not cut, and its interval keeps the unknown
// flag, unlike the parts of a cut piece.
TEST(SegmentationTest, UnknownDistributionComesBackWhole) {
  const auto s = RealPUD::segment_by_prob(RealPUD(), RealPUD::kSegmentProbability);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].ri.isIntervalUnknown());
  EXPECT_EQ(s[0].prob, 1.0);
}

TEST(SegmentationTest, UnrepresentableCountsAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const RealPUD uniform = Make({{0, 1, 1.0}});
  ExpectThrowMessage<std::invalid_argument>([&] { RealPUD::segment_by_prob(uniform, 0.0); },
                                            "segment_by_prob: prob 0");
  ExpectThrowMessage<std::invalid_argument>([&] { RealPUD::segment_by_prob(uniform, -0.5); },
                                            "prob -0.5");
  ExpectThrowMessage<std::invalid_argument>([&] { RealPUD::segment_by_prob(uniform, nan); },
                                            "prob nan");
  // 1 / inf is 0, which would make every piece vanish like one of probability 0, so an infinite
  // prob is refused instead.
  ExpectThrowMessage<std::invalid_argument>([&] { RealPUD::segment_by_prob(uniform, inf); },
                                            "prob inf");
  // 1 / 1e-10 sub-pieces do not fit a 32-bit count.
  ExpectThrowMessage<std::invalid_argument>([&] { RealPUD::segment_by_prob(uniform, 1e-10); },
                                            "piece 0 with prob 1 needs");
  ExpectThrowMessage<std::invalid_argument>(
      [&] {
        // The first piece is fine and needs 50 parts, so the message must carry the index of the
        // second.
        RealPUD::segment_by_prob(Make({{0, 1, 0.5}, {1, 2, nan}}), 0.01);
      },
      "piece 1 with prob nan");
  // The bad prob is refused even where a singular input would not be cut.
  ExpectThrowMessage<std::invalid_argument>([&] { RealPUD::segment_by_prob(RealPUD(2.0), 0.0); },
                                            "prob 0");
}

TEST(PiecesInBoundTest, ReducesToTheBound) {
  std::vector<Piece> forty;
  // The weights cycle from 1/160 to 7/160, so the pieces are not interchangeable and the choice of
  // which to merge affects the result.
  for (int i = 0; i < 40; ++i) forty.push_back({double(i), double(i + 1), (i % 7 + 1) / 160.0});
  const RealPUD rp = Make(forty, true);

  const RealPUD r = RealPUD::puds_num_in_bound(rp);
  // Without a second argument the bound is 15. The result must equal what the merge queue gives
  // for that size, and it is known even though the input was flagged unknown.
  EXPECT_EQ(r.pieces.size(), 15u);
  EXPECT_FALSE(r.unknown);
  Numeric_PUD::PriorityQueue q(rp);
  EXPECT_EQ(PiecesOf(r.pieces), PiecesOf(q.GetRealPUDofSize(15).pieces));

  // Within the bound the pieces come back as they are, only the flags cleared.
  const RealPUD same = RealPUD::puds_num_in_bound(rp, 40);
  EXPECT_FALSE(same.unknown);
  EXPECT_EQ(PiecesOf(same.pieces), forty);

  // Zero is the smallest bound accepted and gives an empty distribution; only negative ones throw,
  // as checked at the end.
  EXPECT_TRUE(RealPUD::puds_num_in_bound(rp, 0).pieces.empty());

  // Clearing the flags reaches the interval too, so an unknown distribution comes out as the known
  // number 0. Callers that need to tell them apart must look at the flag beforehand.
  const RealPUD u = RealPUD::puds_num_in_bound(RealPUD());
  EXPECT_FALSE(u.unknown);
  ASSERT_EQ(u.pieces.size(), 1u);
  EXPECT_FALSE(u.pieces[0].ri.isIntervalUnknown());
  EXPECT_EQ(PiecesOf(u.pieces), (std::vector<Piece>{{0, 0, 1.0}}));

  ExpectThrowMessage<std::invalid_argument>([&] { RealPUD::puds_num_in_bound(rp, -1); },
                                            "puds_num_in_bound: granularity -1 is negative");
}

}  // namespace
