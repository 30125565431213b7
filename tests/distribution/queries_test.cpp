/*
 * Checks queries on RealPUD, a mixture of uniform pieces and point masses: cumulative and tail
 * probability, density, quantiles, support, normalising, sampling and the Kolmogorov distance. The
 * free functions in Numeric_PUD and a CdfTable built once from a distribution must give the same
 * answers, so several tests ask both. Expected values come from small mixtures worked out by hand,
 * or from DirectCdf and DirectPdf, which sum over the pieces of seeded random mixtures. The
 * closing tests feed in unreadable distributions and bad arguments and check the exception type
 * and message. kGap and kMixed are shared constants that no test changes.
 */
#include "dubrix/distribution/queries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/plfunction/y_uncertain_pl_function.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using Numeric_PUD::CdfTable;
using Numeric_PUD::RealPUD;

using dubrix_test::ExpectThrowMessage;
using dubrix_test::Make;
using dubrix_test::Piece;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The mixture read directly, piece by piece: the oracle the table must agree with.
double DirectCdf(const RealPUD& x, double t) {
  double mass = 0.0, total = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) {
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    total += p.prob;
    // Testing the upper bound first gives a point piece (l == u) its whole mass at its own
    // position, and keeps it away from the division by u - l below.
    if (t >= u) {
      mass += p.prob;
    } else if (t >= l && u > l) {
      mass += p.prob * (t - l) / (u - l);
    }
  }
  // Dividing by the total lets the probabilities add up to something other than 1; the queries are
  // expected to scale in the same way.
  return mass / total;
}

// The density counterpart of DirectCdf. A piece counts on [l, u), so its density is already gone
// at its upper bound, and point pieces add nothing. For kMixed at 1 the two wide pieces give 0.5 /
// 2 + 0.25 / 2 = 0.375, and the point mass there is left out.
double DirectPdf(const RealPUD& x, double t) {
  double density = 0.0, total = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) {
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    total += p.prob;
    if (u > l && l <= t && t < u) density += p.prob / (u - l);
  }
  return density / total;
}

// Random pieces, overlapping and in any order, a few of them points, some with prob 0.
RealPUD RandomPud(std::mt19937_64& rng, int n) {
  // The shift leaves 53 random bits, as many as a double holds exactly, so the result lies in [0,
  // 1) without rounding and 1 is never drawn.
  const auto unit = [&rng] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
  std::vector<Piece> rows;
  for (int i = 0; i < n; ++i) {
    const double l = -10.0 + 20.0 * unit();
    // The product of two draws favours narrow pieces. Together with the range of l this keeps all
    // bounds within [-10, 15], which the fixed grid from -16 to 16 in the consistency test relies
    // on to reach past both ends.
    const double w = unit() < 0.15 ? 0.0 : 5.0 * unit() * unit();
    const double p = unit() < 0.1 ? 0.0 : unit();
    rows.push_back({l, l + w, p});
  }
  rows.push_back({0.0, 1.0, 0.5});  // at least one positive piece
  return Make(rows);
}

// Every bound of x, and points just beside each: where a CDF's sup is reached.
std::vector<double> ProbePoints(const RealPUD& x) {
  std::vector<double> t;
  for (const RealPUD::_PUD& p : x.pieces) {
    for (double b : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
      // The neighbouring doubles catch the value on either side of a jump, and the 1e-3 offsets
      // step into the stretches next to the bound. The points come out unsorted and may repeat, so
      // callers that need an order must sort them.
      t.insert(t.end(), {b, std::nextafter(b, -kInf), std::nextafter(b, kInf), b - 1e-3, b + 1e-3});
    }
  }
  return t;
}

// X: [2, 4] with 0.5 given before [0, 1] with 0.5, a gap between them.
const RealPUD kGap = Make({{2.0, 4.0, 0.5}, {0.0, 1.0, 0.5}});
// Y: [0, 2] 0.5 overlapping [1, 3] 0.25, and a point mass of 0.25 at 1.
const RealPUD kMixed = Make({{0.0, 2.0, 0.5}, {1.0, 3.0, 0.25}, {1.0, 1.0, 0.25}});

// The cases sit on bounds, in the gap, beyond both ends and just below a jump. For kGap at 3 the
// piece [0, 1] is complete and [2, 4] is half done, so the CDF is 0.5 + 0.25 = 0.75 and the
// density 0.5 / 2 = 0.25. For kMixed the CDF goes from 0.25 just below 1 to 0.5 at 1 because of
// the point mass.
TEST(QueriesTest, CdfExceedanceAndPdfOfKnownMixtures) {
  struct Case {
    const RealPUD* x;
    double t, cdf, pdf;
  };
  const Case cases[] = {
      {&kGap, -1.0, 0.0, 0.0},
      {&kGap, 0.0, 0.0, 0.5},
      {&kGap, 0.5, 0.25, 0.5},
      {&kGap, 1.0, 0.5, 0.0},
      {&kGap, 1.5, 0.5, 0.0},
      {&kGap, 3.0, 0.75, 0.25},
      {&kGap, 4.0, 1.0, 0.0},
      {&kGap, kInf, 1.0, 0.0},
      {&kGap, -kInf, 0.0, 0.0},
      {&kMixed, 0.5, 0.125, 0.25},
      {&kMixed, std::nextafter(1.0, 0.0), 0.25, 0.25},
      {&kMixed, 1.0, 0.5, 0.375},
      {&kMixed, 2.0, 0.875, 0.125},
      {&kMixed, 3.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << dubrix_test::Describe(*c.x) << " at " << c.t);
    EXPECT_NEAR(Numeric_PUD::Cdf(*c.x, c.t), c.cdf, 1e-15);
    EXPECT_NEAR(Numeric_PUD::Exceedance(*c.x, c.t), 1.0 - c.cdf, 1e-15);
    EXPECT_NEAR(Numeric_PUD::Pdf(*c.x, c.t), c.pdf, 1e-15);
  }
}

TEST(QueriesTest, AnswersTheDistributionOfWhatAReductionKept) {
  // Probability 0.984 kept of 1, the highest bound 35: nothing lies above 35.
  const RealPUD kept = Make({{20.0, 30.0, 0.9}, {30.0, 35.0, 0.084}});
  // An exact zero: taking 1 minus the unscaled sum would leave 0.016 above the highest bound.
  EXPECT_EQ(Numeric_PUD::Exceedance(kept, 35.0), 0.0);
  EXPECT_EQ(Numeric_PUD::Cdf(kept, 35.0), 1.0);
  EXPECT_NEAR(Numeric_PUD::Cdf(kept, 30.0), 0.9 / 0.984, 1e-15);
  EXPECT_EQ(Numeric_PUD::TotalProbability(kept), 0.9 + 0.084);
  // TotalProbability is the plain sum, even where the queries refuse to read.
  EXPECT_EQ(Numeric_PUD::TotalProbability(Make({{0.0, 1.0, -0.5}, {0.0, 1.0, 2.0}})), 1.5);
  EXPECT_EQ(Numeric_PUD::TotalProbability(RealPUD()), 1.0);
}

TEST(QueriesTest, ExceedanceKeepsASmallUpperTail) {
  const RealPUD x = Make({{0.0, 1.0, 1.0 - 1e-12}, {1.0, 2.0, 1e-12}});
  const double tail = Numeric_PUD::Exceedance(x, 1.5);
  // The ratio demands a small relative error. Subtracting a CDF near 1 from 1 would leave an error
  // of about 1e-16, which is some 2e-4 of a tail of 0.5e-12, so the tail has to be summed from the
  // upper side.
  EXPECT_NEAR(tail / 0.5e-12, 1.0, 1e-9);
  EXPECT_NEAR(Numeric_PUD::Probability(x, 1.5, 1.75) / 0.25e-12, 1.0, 1e-9);
  EXPECT_NEAR(Numeric_PUD::Cdf(x, 1.5) + tail, 1.0, 4e-16);
  EXPECT_EQ(Numeric_PUD::Quantile(x, 1.0), 2.0);  // not short of the end by the tail's rounding
}

// The interval is (a, b], so a point mass counts at b but not at a. From 0.9 to 1.0 kMixed gives
// 0.1 × 0.25 = 0.025 plus the 0.25 at 1, while from 1.0 to 1.1 it gives only 0.1 × 0.375 = 0.0375.
// Equal or reversed ends give 0 rather than an error or a negative value.
TEST(QueriesTest, ProbabilityOfHalfOpenIntervals) {
  struct Case {
    double a, b, want;
  };
  const Case cases[] = {
      {0.5, 3.0, 0.875},  {3.0, 0.5, 0.0},    {1.0, 1.0, 0.0},  {0.9, 1.0, 0.25 + 0.025},
      {1.0, 1.1, 0.0375}, {-kInf, kInf, 1.0}, {-5.0, 0.0, 0.0}, {2.5, 10.0, 0.0625},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Numeric_PUD::Probability(kMixed, c.a, c.b), c.want, 1e-15) << c.a << ", " << c.b;
  }
}

// Quantile returns the smallest t whose CDF reaches p, and for p = 0 the lower end of the support.
// In kGap the CDF stays at 0.5 from 1 to 2, so p = 0.5 gives 1. In kMixed it jumps from 0.25 to
// 0.5 at 1, so p = 0.4 also gives 1.
TEST(QueriesTest, QuantileIsTheLeftContinuousInverse) {
  struct Case {
    const RealPUD* x;
    double p, t;
  };
  const Case cases[] = {
      {&kGap, 0.0, 0.0},     {&kGap, 0.25, 0.5},   {&kGap, 0.5, 1.0},  // a gap: its lower end
      {&kGap, 0.75, 3.0},    {&kGap, 1.0, 4.0},    {&kMixed, 0.0, 0.0},
      {&kMixed, 0.125, 0.5}, {&kMixed, 0.25, 1.0},  // the jump at 1
      {&kMixed, 0.4, 1.0},   {&kMixed, 0.5, 1.0},  {&kMixed, 1.0, 3.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Numeric_PUD::Quantile(*c.x, c.p), c.t, 1e-15)
        << dubrix_test::Describe(*c.x) << " at " << c.p;
  }
  // A point mass alone: every p gives its position.
  const RealPUD point = Make({{7.0, 7.0, 0.3}});
  for (double p : {0.0, 1e-300, 0.5, 1.0}) EXPECT_EQ(Numeric_PUD::Quantile(point, p), 7.0);
}

TEST(QueriesTest, SupportSkipsPiecesWithoutProbability) {
  // The zero pieces lie outside the others on both sides, so counting either of them would stretch
  // the support to -5 or 3 and move the quantiles at 0 and 1.
  const RealPUD x = Make({{3.0, 3.0, 0.0}, {0.5, 1.0, 0.4}, {-5.0, -4.0, 0.0}, {-1.0, 0.0, 0.6}});
  EXPECT_TRUE(dubrix_test::Is(Numeric_PUD::Support(x), {-1.0, 1.0, false}));
  EXPECT_EQ(Numeric_PUD::Quantile(x, 0.0), -1.0);
  EXPECT_EQ(Numeric_PUD::Quantile(x, 1.0), 1.0);
}

TEST(QueriesTest, NormalizedAddsUpToExactlyOneInPieceOrder) {
  std::mt19937_64 rng(7);
  std::vector<RealPUD> inputs = {
      Make({{0.0, 1.0, 0.7}, {1.0, 2.0, 0.2}, {2.0, 3.0, 0.1}}),  // sums to 0.9999999999999999
      Make({{0.0, 1.0, 1.0 / 3}, {1.0, 2.0, 1.0 / 3}, {2.0, 3.0, 1.0 / 3}}),
      Make({{0.0, 1.0, 0.0}, {1.0, 2.0, 3e-300}, {5.0, 5.0, 0.0}}),
      Make({{0.0, 1.0, 1e300}, {1.0, 2.0, 1e290}}),
  };
  // The long mixtures give rounding errors many additions in which to pile up.
  for (int n : {10, 1000, 100000}) inputs.push_back(RandomPud(rng, n));
  for (const RealPUD& x : inputs) {
    SCOPED_TRACE(x.pieces.size());
    const RealPUD y = Numeric_PUD::Normalized(x);
    ASSERT_TRUE(y.isValidPUD()) << dubrix_test::Describe(x);
    ASSERT_EQ(y.pieces.size(), x.pieces.size());
    const double total = Numeric_PUD::TotalProbability(x);
    for (std::size_t i = 0; i < x.pieces.size(); ++i) {
      EXPECT_EQ(y.pieces[i].ri.getlowerBound(), x.pieces[i].ri.getlowerBound());
      EXPECT_EQ(y.pieces[i].ri.getupperBound(), x.pieces[i].ri.getupperBound());
      EXPECT_NEAR(y.pieces[i].prob, x.pieces[i].prob / total, 1e-12);
      // Zero must stay exactly zero, and a positive probability must not be lost however small its
      // share is, as with 1e290 beside 1e300.
      EXPECT_EQ(y.pieces[i].prob == 0.0, x.pieces[i].prob == 0.0);
    }
  }
}

TEST(QueriesTest, NormalizedSumCanBeStoredInAYUncertainFunction) {
  const RealPUD u = Make({{0.0, 1.0, 1.0}});
  const RealPUD sum = u + u;
  ASSERT_FALSE(sum.isValidPUD());  // the reduction dropped some probability
  PLFunction::yUncertainPLFunction f;
  // addPoint reports a refusal as printed text, so the test captures the output; an empty capture
  // below means the point was accepted.
  const std::string refused = dubrix_test::Captured([&] { f.addPoint(0.0, sum); });
  EXPECT_EQ(refused, "PUD to be added in PLF is invalid.\n");
  const std::string stored =
      dubrix_test::Captured([&] { f.addPoint(0.0, Numeric_PUD::Normalized(sum)); });
  EXPECT_EQ(stored, "");
  EXPECT_EQ(f.getMin_Max(f, 0.0).first, sum.pieces.front().ri.getlowerBound());
}

TEST(QueriesTest, SampleDrawsFromSplitMix64) {
  // SplitMix64's published outputs for seed 1234567, through u = (2·⌊z / 2¹²⌋ + 1) / 2⁵³;
  // the quantile of U(0, 1) is u itself.
  const std::uint64_t outputs[] = {6457827717110365317ULL, 3203168211198807973ULL,
                                   9817491932198370423ULL, 4593380528125082431ULL,
                                   16408922859458223821ULL};
  const std::vector<double> got = Numeric_PUD::Sample(Make({{0.0, 1.0, 1.0}}), 5, 1234567);
  ASSERT_EQ(got.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // Dropping 12 bits leaves a 52-bit k, and 2k + 1 is an odd 53-bit number. Thus u is exact as a
    // double and stays strictly between 0 and 1, from 2⁻⁵³ to 1 − 2⁻⁵³.
    EXPECT_EQ(got[i], static_cast<double>(((outputs[i] >> 12) << 1) | 1U) * 0x1p-53) << i;
  }
  EXPECT_TRUE(Numeric_PUD::Sample(kGap, 0, 1).empty());
  EXPECT_NE(Numeric_PUD::Sample(kGap, 3, 1), Numeric_PUD::Sample(kGap, 3, 2));
}

TEST(QueriesTest, SampleFollowsTheCdfWithinTheDkwBound) {
  std::mt19937_64 rng(11);
  for (const RealPUD& x : {kMixed, kGap, RandomPud(rng, 50)}) {
    constexpr std::size_t kDraws = 100000;
    std::vector<double> s = Numeric_PUD::Sample(x, kDraws, 20261230);
    std::sort(s.begin(), s.end());
    // P(sup |F_n − F| > eps) <= 2 exp(−2 n eps²) = 1e-6.
    const double eps = std::sqrt(std::log(2.0 / 1e-6) / (2.0 * kDraws));
    double worst = 0.0;
    const CdfTable table(x);
    for (std::size_t i = 0; i < kDraws; ++i) {
      if (i + 1 < kDraws && s[i + 1] == s[i]) continue;  // the empirical CDF jumps at the last
      const double f = table.Cdf(s[i]);
      // Counts the draws strictly below s[i], which is the empirical CDF's left limit there. Both
      // sides of a jump must be compared: at kMixed's point mass the count should go from about
      // 25000 to about 50000, against a CDF of 0.25 and 0.5.
      const std::size_t below =
          static_cast<std::size_t>(std::lower_bound(s.begin(), s.end(), s[i]) - s.begin());
      worst = std::max(
          {worst, std::abs(f - static_cast<double>(i + 1) / kDraws),
           std::abs(table.Cdf(std::nextafter(s[i], -kInf)) - static_cast<double>(below) / kDraws)});
    }
    EXPECT_LT(worst, eps) << dubrix_test::Describe(x);
  }
}

// The widest gap may lie at a bound, at a jump or just to the left of one. For kGap and kMixed it
// is at 2, where the CDFs are 0.5 and 0.875, hence 0.375. Swapping the arguments must give the
// identical double, not merely a close one.
TEST(QueriesTest, KolmogorovDistanceOfKnownPairs) {
  struct Case {
    RealPUD x, y;
    double want;
  };
  const Case cases[] = {
      {Make({{0.0, 1.0, 1.0}}), Make({{0.0, 2.0, 1.0}}), 0.5},
      {Make({{0.0, 0.0, 1.0}}), Make({{0.0, 1.0, 1.0}}), 1.0},  // the jump at 0
      {Make({{0.5, 0.5, 1.0}}), Make({{0.0, 1.0, 1.0}}), 0.5},  // from the left and the right
      {Make({{0.0, 1.0, 1.0}}), Make({{5.0, 6.0, 1.0}}), 1.0},
      {Make({{0.0, 1.0, 0.5}}), Make({{0.0, 0.5, 0.5}, {0.5, 1.0, 0.5}}), 0.0},  // mass scaled
      {kGap, kMixed, 0.375},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Numeric_PUD::KolmogorovDistance(c.x, c.y), c.want, 1e-15);
    EXPECT_EQ(Numeric_PUD::KolmogorovDistance(c.y, c.x), Numeric_PUD::KolmogorovDistance(c.x, c.y));
  }
  // A difference in the far upper tail keeps its size.
  const RealPUD a = Make({{0.0, 1.0, 1.0 - 1e-12}, {1.0, 2.0, 1e-12}});
  const RealPUD b = Make({{0.0, 1.0, 1.0 - 2e-12}, {1.0, 2.0, 2e-12}});
  // The two CDFs differ by 1e-12 at 1. Near 1 a double is rounded by about 1e-16, or 1e-4 of that
  // difference, so reaching 1e-6 takes a comparison of the upper tails.
  EXPECT_NEAR(Numeric_PUD::KolmogorovDistance(a, b) / 1e-12, 1.0, 1e-6);
}

TEST(QueriesTest, RandomMixturesKeepEveryConsistencyRule) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 40; ++round) {
    const RealPUD x = RandomPud(rng, 1 + round * 3);
    const RealPUD y = RandomPud(rng, 1 + round);
    SCOPED_TRACE(round);
    const CdfTable table(x);
    std::vector<double> t = ProbePoints(x);
    for (int i = 0; i <= 200; ++i) t.push_back(-16.0 + 0.16 * i);
    // The checks on front(), back() and the rising values below need ascending order.
    std::sort(t.begin(), t.end());

    // Cdf: monotone from 0 to 1, the direct mixture, the complement of Exceedance.
    EXPECT_EQ(table.Cdf(t.front()), 0.0);
    EXPECT_EQ(table.Cdf(t.back()), 1.0);
    double previous = 0.0;
    for (double v : t) {
      const double f = table.Cdf(v);
      EXPECT_GE(f, previous) << v;
      previous = f;
      EXPECT_NEAR(f, DirectCdf(x, v), 1e-12) << v;
      EXPECT_NEAR(f + table.Exceedance(v), 1.0, 1e-14) << v;
      // The tolerance grows with the density, since a very narrow piece can make it huge.
      EXPECT_NEAR(table.Pdf(v), DirectPdf(x, v), 1e-9 * (1.0 + DirectPdf(x, v))) << v;
      EXPECT_EQ(f, Numeric_PUD::Cdf(x, v));  // the free function asks the same table
    }

    // Quantile: Cdf(Quantile(p)) reaches p; Quantile(Cdf(t)) is t where the density
    // is positive.
    for (int i = 0; i <= 100; ++i) {
      const double p = i / 100.0;
      const double q = table.Quantile(p);
      EXPECT_GE(table.Cdf(q), p - 1e-12) << p;
      // Leaves out p = 0, for which no t has a CDF below p. For the others, a point slightly under
      // the quantile must fall short of p, which shows that the quantile is the smallest such t.
      if (p > 1e-9) {
        EXPECT_LT(table.Cdf(std::nextafter(q, -kInf) - 1e-9 * (1 + std::abs(q))), p) << p;
      }
    }
    for (double v : t) {
      // At least 1e-7 into a stretch of positive density, where p resolves t.
      if (table.Pdf(v) < 1e-3 || table.Pdf(v - 1e-7) < 1e-3) continue;
      EXPECT_NEAR(table.Quantile(table.Cdf(v)), v, 1e-9) << v;
    }

    // KolmogorovDistance: symmetric, 0 to itself, the maximum of a dense scan.
    const double d = Numeric_PUD::KolmogorovDistance(x, y);
    EXPECT_EQ(Numeric_PUD::KolmogorovDistance(y, x), d);
    EXPECT_EQ(Numeric_PUD::KolmogorovDistance(x, x), 0.0);
    // Between neighbouring bounds of x and y both CDFs are straight lines, so their difference is
    // widest at a bound of either one or at its left limit. The scan therefore needs the probe
    // points of both.
    std::vector<double> scan = t;
    const std::vector<double> more = ProbePoints(y);
    scan.insert(scan.end(), more.begin(), more.end());
    const CdfTable other(y);
    double widest = 0.0;
    for (double v : scan) widest = std::max(widest, std::abs(table.Cdf(v) - other.Cdf(v)));
    EXPECT_GE(d, widest - 1e-15);
    EXPECT_LE(d, widest + 1e-9);  // the scan comes within 1e-9 of each bound's left limit
  }
}

TEST(CdfTableTest, GridFindsTheSameKnotsAsAFullSearch) {
  // Clustered bounds: nearly every knot falls in the first bucket of the grid over t,
  // and nearly all the probability in the last bucket over p.
  std::vector<Piece> rows;
  for (int i = 0; i < 2000; ++i) rows.push_back({i * 1e-9, (i + 1) * 1e-9, 1e-6});
  rows.push_back({1.0, 1e6, 1.0});
  rows.push_back({1e6, 1e6, 0.5});
  const RealPUD x = Make(rows);
  const CdfTable table(x);
  // The 2000 adjoining pieces share their inner bounds and give 2001 knots; 1 and 1e6 add two
  // more. The point mass at 1e6 repeats a bound and adds none.
  EXPECT_EQ(table.Size(), 2003u);
  for (int i = 0; i < 2001; i += 7) {
    const double v = i * 1e-9 + 3e-10;
    EXPECT_NEAR(table.Cdf(v), DirectCdf(x, v), 1e-15) << v;
  }
  for (double v : {0.5, 1.0, 2.0, 999999.0, 1e6}) EXPECT_NEAR(table.Cdf(v), DirectCdf(x, v), 1e-15);
  for (int i = 1; i <= 2000; i += 13) {
    // The probabilities total 2000 × 1e-6 + 1 + 0.5 = 1.502, so this p is the CDF at the end of
    // the first i narrow pieces, at i × 1e-9.
    const double p = i * 1e-6 / 1.502;
    EXPECT_NEAR(table.Quantile(p), i * 1e-9, 1e-16) << p;
  }
  // The CDF is 1.002 / 1.502, about 0.667, just below 1e6 and 1 at it, so 0.9 falls within the
  // jump.
  EXPECT_EQ(table.Quantile(0.9), 1e6);  // inside the point mass at 1e6
}

TEST(CdfTableTest, ManyArgumentsAnswerAsOneAtATime) {
  std::mt19937_64 rng(5);
  const RealPUD x = RandomPud(rng, 300);
  const CdfTable table(x);
  // Probe points come in no particular order, so this first batch covers unsorted arguments; the
  // sorted batch follows further down.
  std::vector<double> t = ProbePoints(x), p;
  for (int i = 0; i <= 64; ++i) p.push_back(i / 64.0);
  const std::vector<double> cdf = table.Cdf(t), above = table.Exceedance(t), pdf = table.Pdf(t),
                            q = table.Quantile(p);
  ASSERT_EQ(cdf.size(), t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Exact equality is intended: passing many arguments at once may change the speed but not a
    // single bit of an answer.
    EXPECT_EQ(cdf[i], table.Cdf(t[i]));
    EXPECT_EQ(above[i], table.Exceedance(t[i]));
    EXPECT_EQ(pdf[i], table.Pdf(t[i]));
  }
  for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(q[i], table.Quantile(p[i]));
  // Ascending arguments take one sweep of the knots: beyond both ends, repeated, on
  // the bounds themselves, each still the value asked alone.
  std::vector<double> ascending = t;
  for (const auto& piece : x.pieces) {
    ascending.push_back(piece.ri.getlowerBound());
    ascending.push_back(piece.ri.getupperBound());
  }
  ascending.insert(ascending.end(), {-INFINITY, INFINITY, -1e300, 1e300});
  std::sort(ascending.begin(), ascending.end());
  const std::vector<double> swept = table.Cdf(ascending);
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    EXPECT_EQ(swept[i], table.Cdf(ascending[i])) << ascending[i];
  }
  EXPECT_EQ(Numeric_PUD::Cdf(x, t), cdf);
  EXPECT_EQ(Numeric_PUD::Exceedance(x, t), above);
  EXPECT_EQ(Numeric_PUD::Pdf(x, t), pdf);
  EXPECT_EQ(Numeric_PUD::Quantile(x, p), q);
  EXPECT_EQ(table.Sample(100, 9), Numeric_PUD::Sample(x, 100, 9));
  EXPECT_TRUE(dubrix_test::Is(table.Support(), {Numeric_PUD::Support(x).getlowerBound(),
                                                Numeric_PUD::Support(x).getupperBound(), false}));
}

TEST(CdfTableTest, KeepsNoReferenceToItsDistribution) {
  RealPUD x = Make({{0.0, 1.0, 1.0}});
  const CdfTable table(x);
  // Emptying x after the table is built would leave nothing to add up if the table still read from
  // it.
  x.pieces.clear();
  EXPECT_EQ(table.Cdf(0.25), 0.25);
  EXPECT_EQ(table.TotalProbability(), 1.0);
}

TEST(QueriesTest, ZeroesAreOneBoundAndNarrowPiecesArePoints) {
  // [1e-310, 1.5e-310] is narrower than the smallest normal double: a point mass.
  const RealPUD x = Make({{-0.0, 1.0, 0.5}, {0.0, 0.0, 0.25}, {1e-310, 1.5e-310, 0.25}});
  const CdfTable table(x);
  // The narrow piece is placed at its lower bound, so its upper bound 1.5e-310 makes no knot.
  EXPECT_EQ(table.Size(), 3u);  // 0 (and -0), 1e-310, 1
  EXPECT_EQ(table.Cdf(0.0), 0.25);
  EXPECT_EQ(table.Cdf(-0.0), 0.25);
  EXPECT_NEAR(table.Cdf(1e-310), 0.5, 1e-300);
  // Only the wide piece's density counts here. As a uniform piece the narrow one would have
  // density 0.25 / 0.5e-310, which overflows a double.
  EXPECT_EQ(table.Pdf(1.2e-310), 0.5);
  EXPECT_EQ(table.Quantile(0.3), 1e-310);
}

// A wide piece whose density lies a hundred orders of magnitude below that of the
// narrow pieces over it or just before it keeps its mass: once they end, the density
// left is exactly its own, not a rounding residue of theirs.
TEST(QueriesTest, AWidePieceKeepsItsMassBesideNarrowOnes) {
  // In the first case the narrow pieces hold 0.5 and the wide one 0.5, so halfway along it the CDF
  // is 0.5 + 0.25 = 0.75, and p = 0.9 lies at 0.8 of its width. A density residue of only 1e-17
  // over a width of 1e117 would add a mass of 1e100.
  const struct {
    const char* name;
    RealPUD x;
    double t, cdf, p, quantile;
  } cases[] = {
      {"narrow pieces over a wide one",
       Make({{0.0, 1e117, 0.5}, {1.0, 2.0, 0.1}, {1.5, 3.0, 0.2}, {0.3, 2.7, 0.2}}), 5e116, 0.75,
       0.9, 8e116},
      // Sevenths, whose densities 1/21, 1/14 and 1/7 leave a residue when removed.
      {"narrow pieces ending where a wide one starts",
       Make({{1.0, 4.0, 1.0 / 7}, {2.0, 4.0, 1.0 / 7}, {3.0, 4.0, 5.0 / 7}, {4.0, 7e116, 1.0 / 7}}),
       3.5e116, 1.0 - 0.5 / 8, 1.0 - 0.25 / 8, 5.25e116},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD x = Numeric_PUD::Normalized(c.x);
    // The same answers are expected before and after normalising, because the queries scale by the
    // total themselves.
    for (const RealPUD& d : {c.x, x}) {
      EXPECT_NEAR(Numeric_PUD::Cdf(d, c.t), c.cdf, 1e-15);
      EXPECT_NEAR(Numeric_PUD::Quantile(d, c.p) / c.quantile, 1.0, 1e-14);
    }
    EXPECT_LE(Numeric_PUD::KolmogorovDistance(c.x, x), 1e-15);
  }
}

// Each query applied to a distribution, for the error table.
struct Query {
  // Also the name expected in the error message, so it must match the one the query reports.
  const char* name;
  std::function<void(const RealPUD&)> call;
};

// Built on the first call and then shared. Cdf is listed twice, for one argument and for a vector,
// and both must report the same name. KolmogorovDistance takes the readable kGap first, so an
// error can only come from x.
const std::vector<Query>& AllQueries() {
  static const std::vector<Query> queries = {
      {"Cdf", [](const RealPUD& x) { Numeric_PUD::Cdf(x, 0.5); }},
      {"Exceedance", [](const RealPUD& x) { Numeric_PUD::Exceedance(x, 0.5); }},
      {"Probability", [](const RealPUD& x) { Numeric_PUD::Probability(x, 0.0, 0.5); }},
      {"Quantile", [](const RealPUD& x) { Numeric_PUD::Quantile(x, 0.5); }},
      {"Pdf", [](const RealPUD& x) { Numeric_PUD::Pdf(x, 0.5); }},
      {"Support", [](const RealPUD& x) { Numeric_PUD::Support(x); }},
      {"Normalized", [](const RealPUD& x) { Numeric_PUD::Normalized(x); }},
      {"Sample", [](const RealPUD& x) { Numeric_PUD::Sample(x, 3, 1); }},
      {"KolmogorovDistance", [](const RealPUD& x) { Numeric_PUD::KolmogorovDistance(kGap, x); }},
      {"CdfTable", [](const RealPUD& x) { CdfTable table(x); }},
      {"Cdf", [](const RealPUD& x) { Numeric_PUD::Cdf(x, std::vector<double>{0.5}); }},
  };
  return queries;
}

TEST(QueriesErrorTest, UnreadableDistributionsAreDomainErrors) {
  struct Case {
    RealPUD x;
    const char* detail;
  };
  // A malformed piece is refused even when its probability is 0, and a negative probability even
  // when the sum is still 1. An unknown flag wins over well-formed pieces. Some details give only
  // the beginning of the expected text.
  const Case cases[] = {
      {RealPUD(), "the distribution is unknown"},
      {Make({{0.0, 1.0, 1.0}}, true), "the distribution is unknown"},
      {RealPUD({}, false), "no piece has a positive probability"},
      {Make({{0.0, 1.0, 0.0}, {2.0, 2.0, 0.0}}), "no piece has a positive probability"},
      {Make({{0.0, 1.0, 1.5}, {1.0, 2.0, -0.5}}), "piece 1 has the negative probability -0.5"},
      {Make({{0.0, 1.0, kNaN}}), "piece 0 has probability nan, which is not finite"},
      {Make({{0.0, 1.0, 1.0}, {0.0, 1.0, kInf}}),
       "piece 1 has probability inf, which is not finite"},
      {Make({{3.0, 1.0, 1.0}}), "piece 0 [3, 1] has lower bound 3 above upper bound 1"},
      {Make({{0.0, 1.0, 0.0}, {3.0, 1.0, 0.0}, {0.0, 1.0, 1.0}}), "piece 1 [3, 1] has lower bound"},
      {Make({{kNaN, 1.0, 1.0}}), "piece 0 [nan, 1] has a bound that is not finite"},
      {Make({{0.0, kInf, 1.0}}), "piece 0 [0, inf] has a bound that is not finite"},
      {Make({{-1e308, 1e308, 1.0}}), "piece 0 [-1e+308, 1e+308] is wider than the largest double"},
      {RealPUD({{Interval::RealInterval(), 1.0}}, false), "piece 0 has an unknown interval"},
      {Make({{0.0, 1.0, 1e308}, {1.0, 2.0, 1e308}}),
       "the probabilities add up beyond the largest double"},
  };
  for (const Case& c : cases) {
    for (const Query& q : AllQueries()) {
      SCOPED_TRACE(testing::Message() << q.name << " on " << dubrix_test::Describe(c.x));
      ExpectThrowMessage<std::domain_error>([&] { q.call(c.x); },
                                            std::string("Dubrix: ") + q.name + ": " + c.detail);
    }
  }
}

TEST(QueriesErrorTest, BadArgumentsAreInvalidArguments) {
  const RealPUD x = kGap;
  const CdfTable table(x);
  // The bad value comes second, after one that is valid both as t and as p, so the message has to
  // name index 1 rather than the first element.
  const std::vector<double> with_nan = {0.0, kNaN};
  const std::vector<double> with_big_p = {0.5, 1.5};
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // Errors from the free functions carry the plain name, those from table members the CdfTable::
  // prefix, so a message tells which of the two was called.
  const Case cases[] = {
      {[&] { Numeric_PUD::Cdf(x, kNaN); }, "Dubrix: Cdf: t is NaN"},
      {[&] { Numeric_PUD::Exceedance(x, kNaN); }, "Dubrix: Exceedance: t is NaN"},
      {[&] { Numeric_PUD::Pdf(x, kNaN); }, "Dubrix: Pdf: t is NaN"},
      {[&] { Numeric_PUD::Probability(x, kNaN, 1.0); }, "Dubrix: Probability: a is NaN"},
      {[&] { Numeric_PUD::Probability(x, 1.0, kNaN); }, "Dubrix: Probability: b is NaN"},
      {[&] { Numeric_PUD::Quantile(x, kNaN); }, "Dubrix: Quantile: p is NaN"},
      {[&] { Numeric_PUD::Quantile(x, 1.5); }, "Dubrix: Quantile: p 1.5 is outside [0, 1]"},
      {[&] { Numeric_PUD::Quantile(x, -1e-300); }, "Dubrix: Quantile: p -1e-300 is outside [0, 1]"},
      {[&] { Numeric_PUD::Cdf(x, with_nan); }, "Dubrix: Cdf: t[1] is NaN"},
      {[&] { Numeric_PUD::Exceedance(x, with_nan); }, "Dubrix: Exceedance: t[1] is NaN"},
      {[&] { Numeric_PUD::Pdf(x, with_nan); }, "Dubrix: Pdf: t[1] is NaN"},
      {[&] { Numeric_PUD::Quantile(x, with_big_p); },
       "Dubrix: Quantile: p[1] 1.5 is outside [0, 1]"},
      {[&] { table.Cdf(kNaN); }, "Dubrix: CdfTable::Cdf: t is NaN"},
      {[&] { table.Exceedance(kNaN); }, "Dubrix: CdfTable::Exceedance: t is NaN"},
      {[&] { table.Pdf(kNaN); }, "Dubrix: CdfTable::Pdf: t is NaN"},
      {[&] { table.Probability(0.0, kNaN); }, "Dubrix: CdfTable::Probability: b is NaN"},
      {[&] { table.Quantile(2.0); }, "Dubrix: CdfTable::Quantile: p 2 is outside [0, 1]"},
      {[&] { table.Quantile(with_nan); }, "Dubrix: CdfTable::Quantile: p[1] is NaN"},
      {[&] { table.Cdf(with_nan); }, "Dubrix: CdfTable::Cdf: t[1] is NaN"},
  };
  for (const Case& c : cases) ExpectThrowMessage<std::invalid_argument>(c.call, c.message);
  // An argument error is reported even for a distribution that cannot be read.
  ExpectThrowMessage<std::invalid_argument>([] { Numeric_PUD::Quantile(RealPUD(), 2.0); },
                                            "Dubrix: Quantile: p 2 is outside [0, 1]");
}

// More draws than a vector can hold are refused under the query's name, before the
// distribution is read, rather than by the vector's anonymous length_error.
TEST(QueriesErrorTest, MoreDrawsThanAVectorHoldsAreNamed) {
  // Far beyond the number of doubles a vector can hold, so the refusal needs no attempt to
  // allocate. The call with an unknown distribution below must still end in length_error, not
  // domain_error, which pins down the order of the checks.
  constexpr std::size_t kTooMany = std::numeric_limits<std::size_t>::max();
  const std::string n = std::to_string(kTooMany);
  const CdfTable table(kGap);
  ExpectThrowMessage<std::length_error>([&] { Numeric_PUD::Sample(kGap, kTooMany, 1); },
                                        "Dubrix: Sample: n " + n + " is more draws than");
  ExpectThrowMessage<std::length_error>([&] { Numeric_PUD::Sample(RealPUD(), kTooMany, 1); },
                                        "Dubrix: Sample: n " + n);
  ExpectThrowMessage<std::length_error>([&] { table.Sample(kTooMany, 1); },
                                        "Dubrix: CdfTable::Sample: n " + n);
}

}  // namespace
