// The exact path's machinery: the mixture CDF of a distribution's pieces, the proven
// distance between two exact CDFs, and the reduction against an exact CDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "distribution/internal/exact_reduction.hpp"
#include "distribution/internal/pieces_cdf.hpp"
#include "distribution/internal/proven_distance.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/queries.hpp"
#include "support/exact_reference.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::ExpectThrowMessage;
using dubrix_test::Make;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::internal::ExactlyReduced;
using Numeric_PUD::internal::PiecesCdf;
using Numeric_PUD::internal::ProvenDistance;
using Numeric_PUD::internal::ReduceExactly;

// The mixture CDF of pieces in any order, overlaps allowed, points as steps.
double MixtureCdf(const RealPUD& r, double t) {
  double sum = 0.0;
  for (const RealPUD::_PUD& p : r.pieces) {
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    if (t >= u) {
      sum += p.prob;
    } else if (t > l) {
      sum += p.prob * (t - l) / (u - l);
    }
  }
  return sum;
}

// Overlapping pieces, points (one inside a piece, two at one position), any order.
RealPUD Mixed() {
  return Make({{2.0, 5.0, 0.25},
               {0.0, 3.0, 0.3},
               {1.0, 1.0, 0.1},
               {4.0, 4.0, 0.05},
               {4.0, 4.0, 0.05},
               {-1.0, 0.5, 0.25},
               {6.0, 7.0, 0.0}});
}

TEST(PiecesCdf, IsTheMixtureOfThePieces) {
  const RealPUD x = Mixed();
  const PiecesCdf cdf(x, "test");
  EXPECT_EQ(cdf.Lower(), -1.0);
  EXPECT_EQ(cdf.Upper(), 5.0);  // a piece without probability is no support
  EXPECT_NEAR(cdf.Total(), 1.0, 1e-15);
  ASSERT_EQ(cdf.Atoms().size(), 2u);
  EXPECT_EQ(cdf.Atoms()[0].position, 1.0);
  EXPECT_NEAR(cdf.Atoms()[0].prob, 0.1, 1e-16);
  EXPECT_EQ(cdf.Atoms()[1].position, 4.0);
  EXPECT_NEAR(cdf.Atoms()[1].prob, 0.1, 1e-16);
  EXPECT_EQ(cdf.Breakpoints(), (std::vector<double>{-1.0, 0.0, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0}));
  std::vector<double> ts;
  for (double t = -2.0; t <= 6.0; t += 1.0 / 64.0) ts.push_back(t);
  for (const double b : cdf.Breakpoints()) ts.push_back(std::nextafter(b, -INFINITY));
  std::sort(ts.begin(), ts.end());
  std::vector<double> values;
  cdf.Evaluate(ts, values);
  EXPECT_GT(cdf.RoundingError(), 0.0);
  EXPECT_LT(cdf.RoundingError(), 1e-12);
  for (std::size_t i = 0; i < ts.size(); ++i) {
    EXPECT_LE(std::fabs(values[i] - MixtureCdf(x, ts[i])), cdf.RoundingError()) << ts[i];
    if (i > 0) {
      EXPECT_GE(values[i], values[i - 1]) << ts[i];
    }
  }
}

TEST(PiecesCdf, RefusesWhatItCannotRead) {
  ExpectThrowMessage<std::invalid_argument>(
      [] {
        PiecesCdf(Make({{0.0, 1.0, 0.5}, {3.0, 2.0, 0.5}}), "Reduce");
      },
      "piece 1");
  ExpectThrowMessage<std::invalid_argument>(
      [] {
        PiecesCdf(Make({{0.0, 1.0, 0.0}}), "Reduce");
      },
      "Reduce: the distribution has no");
}

// Cases whose exact distance is known: shifted, a point against a piece, scaled totals.
TEST(ProvenDistance, HoldsTheExactDistanceAndComesCloseToIt) {
  struct Case {
    RealPUD f, g;
    double exact;
  };
  const Case cases[] = {
      {Make({{0.0, 1.0, 1.0}}), Make({{0.1, 1.1, 1.0}}), 0.1},
      {Make({{0.0, 1.0, 1.0}}), Make({{0.5, 0.5, 1.0}}), 0.5},
      {Make({{0.0, 1.0, 0.5}}), Make({{0.0, 1.0, 2.0}}), 0.0},  // normalised: the same
      {Make({{0.0, 1.0, 0.5}, {1.0, 1.0, 0.5}}), Make({{0.0, 2.0, 1.0}}), 0.5},
      {Make({{0.0, 1.0, 1.0}}), Make({{0.0, 0.5, 0.5}, {0.5, 2.0, 0.5}}), 1.0 / 3.0},
  };
  for (const Case& c : cases) {
    const PiecesCdf f(c.f, "test"), g(c.g, "test");
    const double bound = ProvenDistance(f, g, {}, 1e-6, std::size_t{1} << 23);
    EXPECT_GE(bound, c.exact);
    EXPECT_LE(bound, std::max(1.001 * c.exact, 1e-6) + 1e-12);
    EXPECT_EQ(bound, ProvenDistance(g, f, {}, 1e-6, std::size_t{1} << 23));
  }
}

// Against the exact sup of the queries, on random mixtures: never below it, and within
// the threshold above it; with no evaluations to spend still never below it.
TEST(ProvenDistance, NeverBelowTheExactSupremum) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto mixture = [&] {
    std::vector<dubrix_test::Piece> rows;
    for (int i = 0; i < 6; ++i) {
      const double a = 4.0 * unit(random);
      const double w = i == 0 ? 0.0 : unit(random);
      rows.push_back({a, a + w, unit(random) + 0.01});
    }
    return Make(rows);
  };
  for (int trial = 0; trial < 50; ++trial) {
    const RealPUD x = mixture(), y = mixture();
    const double exact = Numeric_PUD::KolmogorovDistance(x, y);
    const PiecesCdf f(x, "test"), g(y, "test");
    const double tight = ProvenDistance(f, g, {}, 1e-5, std::size_t{1} << 22);
    EXPECT_GE(tight, exact - 1e-14);
    EXPECT_LE(tight, std::max(1.001 * exact, 1e-5) + 1e-12);
    EXPECT_GE(ProvenDistance(f, g, {}, 1e-5, 0), tight - 1e-14);
  }
}

// On a cell of subnormal width a CDF's slope overflows: the bend must still be read,
// or the proof halves the cell to its evaluation limit and ends far above the
// distance. A piece against itself, 3.75e-311 wide: distance 0, proven at once.
TEST(ProvenDistance, SubnormalWidthKeepsItsBend) {
  const RealPUD x = Make({{-6.5e-310, -6.125e-310, 0.5}});
  const PiecesCdf f(x, "test"), g(x, "test");
  std::vector<double> positions;
  for (int i = 1; i < 8; ++i) positions.push_back(-6.5e-310 + 3.75e-311 * i / 8.0);
  EXPECT_LE(ProvenDistance(f, g, positions, 0.0, std::size_t{1} << 16), 1e-12);
  EXPECT_LE(Reduce(Numeric_PUD::Certified(x), Precision::Exact(1)).error, 1e-12);
}

// Values the caller already holds stand for F's evaluation only on a grid that holds
// both CDFs' breakpoints: there they give the same bound to the bit; on a grid that
// misses one they are ignored, however wrong.
TEST(ProvenDistance, ReadsTheCallersValuesOnlyOnAFullGrid) {
  const RealPUD x = Mixed();
  const RealPUD y = Make({{-1.0, 2.0, 0.5}, {2.0, 5.0, 0.5}});
  const PiecesCdf f(x, "test"), g(y, "test");
  std::vector<double> full;
  std::merge(f.Breakpoints().begin(), f.Breakpoints().end(), g.Breakpoints().begin(),
             g.Breakpoints().end(), std::back_inserter(full));
  for (double t = -1.0; t < 5.0; t += 0.37) full.push_back(t);
  std::sort(full.begin(), full.end());
  full.erase(std::unique(full.begin(), full.end()), full.end());
  std::vector<double> at;
  f.Evaluate(full, at);
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  const double on_full = ProvenDistance(f, g, full, 1e-6, kLimit);
  EXPECT_EQ(ProvenDistance(f, g, full, 1e-6, kLimit, &at), on_full);
  EXPECT_TRUE(at.empty());                                    // taken
  std::vector<double> missing(full.begin() + 1, full.end());  // without the lowest breakpoint
  const std::vector<double> half(missing.size(), 0.5);
  std::vector<double> wrong = half;
  EXPECT_EQ(ProvenDistance(f, g, missing, 1e-6, kLimit, &wrong),
            ProvenDistance(f, g, missing, 1e-6, kLimit));
  EXPECT_EQ(wrong, half);  // ignored, and left as it was
  std::vector<double> short_of_one(full.size() - 1, 0.5);
  EXPECT_EQ(ProvenDistance(f, g, full, 1e-6, kLimit, &short_of_one), on_full);
}

// What every exact reduction keeps: its pieces ascending, its probability added in
// piece order to the total, its support the exact one.
void ExpectKept(const ExactlyReduced& r, double lower, double upper, double total,
                std::int32_t pieces) {
  ASSERT_FALSE(r.value.pieces.empty());
  EXPECT_LE(r.value.pieces.size(), static_cast<std::size_t>(pieces));
  EXPECT_EQ(r.value.pieces.front().ri.getlowerBound(), lower);
  EXPECT_EQ(r.value.pieces.back().ri.getupperBound(), upper);
  double sum = 0.0;
  for (std::size_t i = 0; i < r.value.pieces.size(); ++i) {
    const RealPUD::_PUD& p = r.value.pieces[i];
    EXPECT_GT(p.prob, 0.0);
    EXPECT_LE(p.ri.getlowerBound(), p.ri.getupperBound());
    if (i > 0) {
      EXPECT_LE(r.value.pieces[i - 1].ri.getupperBound(), p.ri.getlowerBound());
    }
    sum += p.prob;
  }
  EXPECT_NEAR(sum, total, 1e-12 * total);
  EXPECT_GT(r.added, 0.0);
}

double Triangle(double t) {
  if (t <= 0.0) return 0.0;
  if (t >= 2.0) return 1.0;
  return t <= 1.0 ? t * t / 2.0 : 1.0 - (2.0 - t) * (2.0 - t) / 2.0;
}

// A quadratic on each side of 1: its density is monotone between the breakpoints.
const dubrix_test::ClosedFormCdf kTriangle(Triangle, {0.0, 1.0, 2.0}, 1e-16, true);

// The sum of two U(0, 1): the budget's best and the target's fewest, each bound
// proven and above the true distance.
TEST(ReduceExactly, TriangleWithinItsBoundAndSupportExact) {
  struct Case {
    Precision precision;
    double most;  // the bound at most
  };
  const Case cases[] = {{Precision::Exact(15), 2.2e-3},
                        {Precision::Exact(100), 1e-4},
                        {Precision::Target(1e-3), 1e-3},
                        {Precision::Target(1e-5), 1e-5},
                        {Precision::Target(1e-6), 1e-6}};
  for (const Case& c : cases) {
    const ExactlyReduced r = ReduceExactly(kTriangle, c.precision, "test");
    ExpectKept(r, 0.0, 2.0, 1.0, c.precision.pieces);
    EXPECT_LE(r.added, c.most) << c.precision.pieces << " " << c.precision.target;
    EXPECT_LE(dubrix_test::SampledDistance(r.value, Triangle, 0.0, 2.0, 200000), r.added);
  }
  // A budget too small for the target: the budget's best, its bound honest.
  const ExactlyReduced capped = ReduceExactly(kTriangle, Precision::Target(1e-6, 20), "test");
  ExpectKept(capped, 0.0, 2.0, 1.0, 20);
  EXPECT_GT(capped.added, 1e-6);
  EXPECT_LE(dubrix_test::SampledDistance(capped.value, Triangle, 0.0, 2.0), capped.added);
  // The fewest pieces: a chord of a parabola of curvature 1 over width h is off by
  // h²/8, so a target of 1e-5 needs at least 2 / sqrt(8e-5), about 224 pieces.
  const ExactlyReduced r = ReduceExactly(kTriangle, Precision::Target(1e-5), "test");
  EXPECT_LT(r.value.pieces.size(), 2u * 224u);
}

// The quantile of the Irwin–Hall sum where its exact tail is `tail`.
double IrwinHallUpperQuantile(int n, double tail) {
  double lo = 0.0, hi = n;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2.0;
    (dubrix_test::IrwinHallExceedance(n, mid) > tail ? lo : hi) = mid;
  }
  return lo;
}

// Tails: knots at geometric levels keep an exceedance right in relative terms far
// beyond the target, where the distance alone would allow any relative error.
TEST(ReduceExactly, TailsStayRightInRelativeTerms) {
  const dubrix_test::ClosedFormCdf sum10 = dubrix_test::IrwinHall(10);
  const ExactlyReduced r = ReduceExactly(sum10, Precision::Target(1e-4), "test");
  ExpectKept(r, 0.0, 10.0, 1.0, 4096);
  EXPECT_LE(r.added, 1e-4);
  const Numeric_PUD::CdfTable table(r.value);
  for (const double tail : {1e-3, 1e-6, 1e-9}) {
    const double t = IrwinHallUpperQuantile(10, tail);
    EXPECT_NEAR(table.Exceedance(t), tail, 0.1 * tail) << t;
    EXPECT_NEAR(table.Cdf(10.0 - t), tail, 0.1 * tail) << t;
  }
}

// A fair 100-sided die, faces 0 … 99, added to itself: 199 atoms whose smallest are
// 1e-4, each kept as a point piece with its mass at its position.
RealPUD DieSum() {
  std::vector<dubrix_test::Piece> rows;
  for (int s = 0; s <= 198; ++s) {
    const int ways = s < 100 ? s + 1 : 199 - s;
    rows.push_back({static_cast<double>(s), static_cast<double>(s), ways / 10000.0});
  }
  return Make(rows);
}

TEST(ReduceExactly, PointsStayPoints) {
  const RealPUD die = DieSum();
  const PiecesCdf cdf(die, "test");
  const ExactlyReduced r = ReduceExactly(cdf, Precision::Target(1e-4), "test");
  ExpectKept(r, 0.0, 198.0, cdf.Total(), 4096);
  ASSERT_EQ(r.value.pieces.size(), 199u);
  for (std::size_t i = 0; i < 199; ++i) {
    EXPECT_EQ(r.value.pieces[i].ri.getlowerBound(), static_cast<double>(i));
    EXPECT_EQ(r.value.pieces[i].ri.getupperBound(), static_cast<double>(i));
    EXPECT_NEAR(r.value.pieces[i].prob, die.pieces[i].prob, 1e-15);
  }
  EXPECT_LE(r.added, 1e-12);
  EXPECT_NEAR(Numeric_PUD::Quantile(r.value, 0.9), 154.0, 1.0);
  // At a budget far below the atoms' count the support and the total still hold.
  const ExactlyReduced few = ReduceExactly(cdf, Precision::Exact(15), "test");
  const Numeric_PUD::CdfTable exact(die);
  ExpectKept(few, 0.0, 198.0, cdf.Total(), 15);
  EXPECT_LE(dubrix_test::SampledDistance(
                few.value, [&](double t) { return exact.Cdf(t); }, 0.0, 198.0),
            few.added);
}

// A CDF straight between few breakpoints comes back as those pieces, at a target and
// at a budget alike: a uniform laid along a grid of tail levels took 75 pieces and
// stood 9e-5 from itself.
TEST(ReduceExactly, StraightCdfsKeepTheirOwnPieces) {
  const RealPUD cases[] = {Make({{0, 1, 1}}), Make({{2, 3, 0.5}, {3, 3, 0.25}, {4, 6, 0.25}}),
                           Make({{-1, 0, 0.25}, {0, 2, 0.75}})};
  for (const RealPUD& x : cases) {
    const PiecesCdf cdf(x, "test");
    for (const Precision& precision : {Precision::Target(1e-4), Precision::Exact(15)}) {
      const ExactlyReduced r = ReduceExactly(cdf, precision, "test");
      ASSERT_EQ(r.value.pieces.size(), x.pieces.size());
      for (std::size_t i = 0; i < x.pieces.size(); ++i) {
        EXPECT_EQ(r.value.pieces[i].ri.getlowerBound(), x.pieces[i].ri.getlowerBound());
        EXPECT_EQ(r.value.pieces[i].ri.getupperBound(), x.pieces[i].ri.getupperBound());
        EXPECT_NEAR(r.value.pieces[i].prob, x.pieces[i].prob, 1e-15);
      }
      EXPECT_LE(r.added, 1e-12);
    }
  }
}

// Points among pieces, at the support's ends too, and a one-point distribution.
TEST(ReduceExactly, AtomsAtTheEndsAndAlone) {
  const RealPUD x = Make({{0.0, 0.0, 0.2}, {0.0, 1.0, 0.5}, {0.5, 0.5, 0.1}, {1.0, 1.0, 0.2}});
  const PiecesCdf cdf(x, "test");
  const Numeric_PUD::CdfTable exact(x);
  for (const Precision& precision : {Precision::Exact(15), Precision::Target(1e-4)}) {
    const ExactlyReduced r = ReduceExactly(cdf, precision, "test");
    ExpectKept(r, 0.0, 1.0, cdf.Total(), precision.pieces);
    EXPECT_LE(r.added, precision.target > 0.0 ? precision.target : 1e-3);
    EXPECT_LE(dubrix_test::SampledDistance(
                  r.value, [&](double t) { return exact.Cdf(t); }, 0.0, 1.0),
              r.added);
    EXPECT_EQ(r.value.pieces.front().ri.getupperBound(), 0.0);  // the atom at 0
  }
  const PiecesCdf point(Make({{3.0, 3.0, 0.5}}), "test");
  const ExactlyReduced r = ReduceExactly(point, Precision::Exact(), "test");
  ASSERT_EQ(r.value.pieces.size(), 1u);
  EXPECT_EQ(r.value.pieces[0].ri.getlowerBound(), 3.0);
  EXPECT_EQ(r.value.pieces[0].prob, 0.5);
}

}  // namespace
