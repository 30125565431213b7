// The exact path's machinery: the mixture CDF of a distribution's pieces, the proven
// distance between two exact CDFs, and the reduction against an exact CDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "distribution/internal/pieces_cdf.hpp"
#include "distribution/internal/proven_distance.hpp"
#include "dubrix/distribution/queries.hpp"
#include "support/exact_reference.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::ExpectThrowMessage;
using dubrix_test::Make;
using Numeric_PUD::RealPUD;
using Numeric_PUD::internal::PiecesCdf;
using Numeric_PUD::internal::ProvenDistance;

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

}  // namespace
