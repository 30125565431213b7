#include "dubrix/distribution/families.hpp"

#include <gtest/gtest.h>

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dubrix/distribution/queries.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::BitPiece;
using dubrix_test::Describe;
using dubrix_test::ExpectThrowMessage;
using dubrix_test::HasPieces;
using dubrix_test::PiecesOf;
using Numeric_PUD::RealPUD;

using Cdf = std::function<double(double)>;

double PudCdf(const RealPUD& d, double x) {
  double f = 0.0;
  for (const auto& p : d.pieces) {
    const double lo = p.ri.getlowerBound(), hi = p.ri.getupperBound();
    if (x >= hi) {
      f += p.prob;
    } else if (x > lo) {
      f += p.prob * (x - lo) / (hi - lo);
    }
  }
  return f;
}

// sup |F_pud − F| over a fine search inside every piece, at every knot from both
// sides, and just outside the support.
double Distance(const RealPUD& d, const Cdf& exact) {
  double worst = 0.0;
  auto at = [&](double x) { worst = std::max(worst, std::fabs(PudCdf(d, x) - exact(x))); };
  for (const auto& p : d.pieces) {
    const double lo = p.ri.getlowerBound(), hi = p.ri.getupperBound();
    for (int i = 0; i <= 200; ++i) at(lo + (hi - lo) * i / 200.0);
    at(std::nextafter(lo, -INFINITY));
  }
  return worst;
}

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The regularised incomplete beta function for whole-number shapes: the binomial tail
// Σ_{j=a}^{n} C(n, j) u^j (1 − u)^(n − j) with n = a + b − 1.
double WholeBetaCdf(int a, int b, double u) {
  if (u <= 0.0) return 0.0;
  if (u >= 1.0) return 1.0;
  const int n = a + b - 1;
  double sum = 0.0;
  for (int j = a; j <= n; ++j) {
    sum += std::tgamma(n + 1.0) / (std::tgamma(j + 1.0) * std::tgamma(n - j + 1.0)) *
           std::pow(u, j) * std::pow(1.0 - u, n - j);
  }
  return sum;
}

double TriangularCdf(double a, double c, double b, double x) {
  if (x <= a) return 0.0;
  if (x >= b) return 1.0;
  if (x <= c) return (x - a) * (x - a) / ((b - a) * (c - a));
  return 1.0 - (b - x) * (b - x) / ((b - a) * (b - c));
}

// Every family's result: known, ascending and non-overlapping, every probability
// positive, their sum in piece order exactly 1.0, at most `pieces` pieces.
testing::AssertionResult WellFormed(const RealPUD& d, std::size_t pieces) {
  if (d.unknown || d.pieces.empty() || d.pieces.size() > pieces || !d.isValidPUD()) {
    return testing::AssertionFailure() << Describe(d);
  }
  for (std::size_t i = 0; i < d.pieces.size(); ++i) {
    const auto& p = d.pieces[i];
    if (p.ri.isIntervalUnknown() || !(p.prob > 0.0) ||
        !(p.ri.getlowerBound() <= p.ri.getupperBound()) ||
        (i > 0 && d.pieces[i - 1].ri.getupperBound() > p.ri.getlowerBound())) {
      return testing::AssertionFailure() << "piece " << i << " of " << Describe(d);
    }
  }
  return testing::AssertionSuccess();
}

struct FamilyCase {
  std::string name;
  std::function<RealPUD(std::int32_t)> make;
  Cdf exact;
  double lo, hi;  // the support's ends the result must keep, NaN where a tail is cut
};

// At 100 pieces: a family with a cut tail gives about a third of its pieces to the
// tail levels, so its body is a little further from the CDF than a bounded family's.
double DefaultDistanceLimit(const FamilyCase& c) {
  return std::isnan(c.lo) || std::isnan(c.hi) ? 1e-4 : 6e-5;
}

std::vector<FamilyCase> Families() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"Normal(10, 2)", [](std::int32_t n) { return Numeric_PUD::Normal(10.0, 2.0, n); },
       [](double x) { return NormalCdf((x - 10.0) / 2.0); }, nan, nan},
      {"LogNormal(1, 1)", [](std::int32_t n) { return Numeric_PUD::LogNormal(1.0, 1.0, n); },
       [](double x) { return x <= 0.0 ? 0.0 : NormalCdf(std::log(x) - 1.0); }, nan, nan},
      {"Exponential(0.5)", [](std::int32_t n) { return Numeric_PUD::Exponential(0.5, n); },
       [](double x) { return x <= 0.0 ? 0.0 : -std::expm1(-0.5 * x); }, 0.0, nan},
      {"Triangular(1, 2, 5)", [](std::int32_t n) { return Numeric_PUD::Triangular(1, 2, 5, n); },
       [](double x) { return TriangularCdf(1, 2, 5, x); }, 1.0, 5.0},
      {"Triangular(0, 0, 1)", [](std::int32_t n) { return Numeric_PUD::Triangular(0, 0, 1, n); },
       [](double x) { return TriangularCdf(0, 0, 1, x); }, 0.0, 1.0},
      // λ = 4: the shapes are 1 + 4·(mode − min)/(max − min) and 1 + 4·(max − mode)/(max − min).
      {"Pert(0, 0, 1)", [](std::int32_t n) { return Numeric_PUD::Pert(0, 0, 1, n); },
       [](double x) { return WholeBetaCdf(1, 5, x); }, 0.0, 1.0},
      {"Pert(2, 4, 10)", [](std::int32_t n) { return Numeric_PUD::Pert(2, 4, 10, n); },
       [](double x) { return WholeBetaCdf(2, 4, (x - 2.0) / 8.0); }, 2.0, 10.0},
      {"Beta(2, 5) on [0, 1]", [](std::int32_t n) { return Numeric_PUD::Beta(2, 5, 0, 1, n); },
       [](double x) { return WholeBetaCdf(2, 5, x); }, 0.0, 1.0},
      {"Beta(5, 1) on [-3, 3]", [](std::int32_t n) { return Numeric_PUD::Beta(5, 1, -3, 3, n); },
       [](double x) { return WholeBetaCdf(5, 1, (x + 3.0) / 6.0); }, -3.0, 3.0},
      // Beta(1/2, 1/2), the arcsine law: unbounded density at both ends.
      {"Beta(0.5, 0.5) on [0, 1]",
       [](std::int32_t n) { return Numeric_PUD::Beta(0.5, 0.5, 0, 1, n); },
       [](double x) {
         return x <= 0.0 ? 0.0 : x >= 1.0 ? 1.0 : 2.0 / std::numbers::pi * std::asin(std::sqrt(x));
       },
       0.0, 1.0},
      // Shapes that are not whole numbers: the table is filled in from the density.
      {"Beta(1.5, 1.5) on [0, 1]",
       [](std::int32_t n) { return Numeric_PUD::Beta(1.5, 1.5, 0, 1, n); },
       [](double x) {
         if (x <= 0.0) return 0.0;
         if (x >= 1.0) return 1.0;
         return 2.0 / std::numbers::pi *
                (std::asin(std::sqrt(x)) - std::sqrt(x * (1.0 - x)) * (1.0 - 2.0 * x));
       },
       0.0, 1.0},
      // ... and where the density is unbounded at 0, so integrating it fails there.
      {"Beta(0.5, 1.5) on [0, 1]",
       [](std::int32_t n) { return Numeric_PUD::Beta(0.5, 1.5, 0, 1, n); },
       [](double x) {
         if (x <= 0.0) return 0.0;
         if (x >= 1.0) return 1.0;
         return 2.0 / std::numbers::pi * (std::asin(std::sqrt(x)) + std::sqrt(x * (1.0 - x)));
       },
       0.0, 1.0},
  };
}

TEST(FamiliesTest, DefaultPiecesComeCloseToTheExactCdf) {
  for (const FamilyCase& c : Families()) {
    SCOPED_TRACE(c.name);
    const RealPUD d = c.make(100);
    EXPECT_TRUE(WellFormed(d, 100));
    // Equal-probability cuts give 2e-3 to 6e-3 here, knots on the exact CDF 3e-5 to
    // 8e-5, and knots within the band about half that.
    EXPECT_LT(Distance(d, c.exact), DefaultDistanceLimit(c));
    if (!std::isnan(c.lo)) {
      EXPECT_EQ(d.pieces.front().ri.getlowerBound(), c.lo);
    }
    if (!std::isnan(c.hi)) {
      EXPECT_EQ(d.pieces.back().ri.getupperBound(), c.hi);
    }
  }
}

TEST(FamiliesTest, FewerPiecesStayWellFormedAndCloseInProportion) {
  for (const FamilyCase& c : Families()) {
    SCOPED_TRACE(c.name);
    for (const std::int32_t n : {1, 2, 7, 25}) {
      SCOPED_TRACE(n);
      const RealPUD d = c.make(n);
      EXPECT_TRUE(WellFormed(d, static_cast<std::size_t>(n)));
      // The minimax distance falls with the square of the piece count (about 0.7 / n²
      // for these families from 7 pieces on; equal-probability cuts fall with n only).
      if (n >= 7) {
        EXPECT_LT(Distance(d, c.exact), 1.0 / (static_cast<double>(n) * n));
      }
    }
  }
}

TEST(FamiliesTest, DefaultArgumentIsOneHundredPieces) {
  EXPECT_EQ(PiecesOf<BitPiece>(Numeric_PUD::Normal(0, 1)),
            PiecesOf<BitPiece>(Numeric_PUD::Normal(0, 1, 100)));
  EXPECT_EQ(PiecesOf<BitPiece>(Numeric_PUD::Beta(2, 3, 0, 1)),
            PiecesOf<BitPiece>(Numeric_PUD::Beta(2, 3, 0, 1, 100)));
}

TEST(FamiliesTest, TailsAreCutAtTheTrillionthQuantiles) {
  // Normal(0, 1): the quantile 1e-12 is −7.034484; the tail beyond goes to the end piece.
  const RealPUD n = Numeric_PUD::Normal(0.0, 1.0);
  EXPECT_NEAR(n.pieces.front().ri.getlowerBound(), -7.034483825, 1e-8);
  EXPECT_NEAR(n.pieces.back().ri.getupperBound(), 7.034483825, 1e-8);
  const RealPUD e = Numeric_PUD::Exponential(2.0);
  EXPECT_NEAR(e.pieces.back().ri.getupperBound(), -std::log(1e-12) / 2.0, 1e-9);
  // The fit is a mirror image about 0, so the cut tails leave the mean where it was.
  EXPECT_NEAR(RealPUD::Mean(n), 0.0, 1e-12);
  EXPECT_NEAR(RealPUD::Std_Dev(n), 1.0, 1e-3);
  EXPECT_NEAR(RealPUD::Mean(e), 0.5, 1e-3);
}

// The exceedance of each unbounded family at default pieces against its exact tail,
// relative: at the exact quantiles 1 − 1e-3 and 1 − 1e-6 (and the lower ones for the
// normal and the lognormal), and at every tail probability between 1e-3 and 1e-11 on a
// fine logarithmic grid, where the tail runs straight between the tail levels. Before
// the tails were kept, every exceedance beyond the quantile 1 − 1e-6 was 0.
TEST(FamiliesTest, TailsKeepTheirProbabilityInRelativeTerms) {
  namespace bm = boost::math;
  const bm::normal_distribution<double> normal(10.0, 2.0);
  const bm::lognormal_distribution<double> lognormal(1.0, 1.0);
  const bm::exponential_distribution<double> exponential(0.5);
  struct Tail {
    std::string name;
    RealPUD d;
    std::function<double(double)> upper_quantile, lower_quantile;  // x with P(X > x) = q
  };
  const Tail tails[] = {
      {"Normal(10, 2)", Numeric_PUD::Normal(10.0, 2.0),
       [&](double q) { return bm::quantile(bm::complement(normal, q)); },
       [&](double q) { return bm::quantile(normal, q); }},
      {"LogNormal(1, 1)", Numeric_PUD::LogNormal(1.0, 1.0),
       [&](double q) { return bm::quantile(bm::complement(lognormal, q)); },
       [&](double q) { return bm::quantile(lognormal, q); }},
      {"Exponential(0.5)",
       Numeric_PUD::Exponential(0.5),
       [&](double q) { return bm::quantile(bm::complement(exponential, q)); },
       {}},
  };
  for (const Tail& t : tails) {
    SCOPED_TRACE(t.name);
    for (const double q : {1e-3, 1e-6}) {
      SCOPED_TRACE(q);
      EXPECT_NEAR(Numeric_PUD::Exceedance(t.d, t.upper_quantile(q)) / q, 1.0, 0.07);
      if (t.lower_quantile) {
        EXPECT_NEAR(Numeric_PUD::Cdf(t.d, t.lower_quantile(q)) / q, 1.0, 0.07);
      }
    }
    double worst = 0.0;
    for (double level = -3.0; level >= -11.0; level -= 0.01) {
      const double q = std::pow(10.0, level);
      worst = std::max(worst, std::fabs(Numeric_PUD::Exceedance(t.d, t.upper_quantile(q)) / q - 1));
    }
    // A chord across a factor √10 of an exponentially falling tail is 18 % above it at
    // worst; across the lognormal's slower tail, 21 %.
    EXPECT_LT(worst, 0.25);
  }
}

// Piece i and piece n − 1 − i of `d` reflect each other about `centre` within
// `x_tolerance`, with equal probabilities except the outermost pair: the last is the
// remainder that makes the sum 1.0, within the rounding of that sum of the first.
testing::AssertionResult MirroredAbout(const RealPUD& d, double centre, double x_tolerance) {
  const std::size_t n = d.pieces.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = d.pieces[i];
    const auto& b = d.pieces[n - 1 - i];
    const double below = centre - a.ri.getlowerBound(), above = b.ri.getupperBound() - centre;
    const bool outer = i == 0 || i + 1 == n;
    const double prob_tolerance = outer ? static_cast<double>(n) * 0x1p-53 : 0.0;
    if (!(std::fabs(below - above) <= x_tolerance) ||
        !(std::fabs(a.prob - b.prob) <= prob_tolerance)) {
      return testing::AssertionFailure()
             << "piece " << i << " [" << a.ri.getlowerBound() << ", " << a.ri.getupperBound()
             << "] " << a.prob << " against piece " << n - 1 - i << " [" << b.ri.getlowerBound()
             << ", " << b.ri.getupperBound() << "] " << b.prob;
    }
  }
  return testing::AssertionSuccess();
}

// A family symmetric about its centre comes out as a mirror image, up to the rounding
// of x = centre ± d, so its mean and its median are the centre.
// The beta over the whole range of shapes it serves, [0.1, 1e10] each, against
// Boost.Math's CDF: the corners, a pole at either end, and peaks far narrower than the
// support (whose standard deviation a fit spread over the whole support would miss).
TEST(FamiliesTest, BetaServesItsWholeRangeOfShapes) {
  const std::pair<double, double> shapes[] = {
      {0.1, 0.1},  {0.1, 1.0},  {1.0, 0.1},   {0.1, 2.5},  {0.1, 1e10},
      {1e10, 0.1}, {1e6, 1e6},  {1e10, 1e10}, {1e10, 1.0}, {1.0, 1e10},
      {1e3, 3e3},  {3e9, 1e10}, {0.5, 1e6},   {2.5, 0.3},  {0.1, 1e6},
  };
  for (const auto& [a, b] : shapes) {
    SCOPED_TRACE(testing::Message() << "Beta(" << a << ", " << b << ")");
    const boost::math::beta_distribution<double> exact(a, b);
    const RealPUD d = Numeric_PUD::Beta(a, b, 0.0, 1.0);
    EXPECT_TRUE(WellFormed(d, 100));
    EXPECT_LT(
        Distance(d, [&](double x) { return x <= 0.0   ? 0.0
                                           : x >= 1.0 ? 1.0
                                                      : cdf(exact, x); }),
        1e-3);
    // Beta(1e10, 0.1) keeps a quarter of its probability within one spacing of
    // doubles below 1, where no piece can follow it: its moments are left out.
    if (a == 1e10 && b == 0.1) continue;
    const double sd = boost::math::standard_deviation(exact);
    EXPECT_NEAR(RealPUD::Std_Dev(d) / sd, 1.0, 0.1);
    EXPECT_NEAR(RealPUD::Mean(d), boost::math::mean(exact), 1e-2 * sd);
  }
  // The reported faults: Beta(1e6, 1e6) had a standard deviation 6.5 times too large
  // and its quantile 1e-5 at 0.16.
  const RealPUD peak = Numeric_PUD::Beta(1e6, 1e6, 0.0, 1.0);
  EXPECT_NEAR(Numeric_PUD::Quantile(peak, 1e-5), 0.498492, 2e-3);
}

// The truncated normal against the ratio of Boost.Math's normal CDFs, its support
// exactly [lo, hi]: about the mean, one-sided, and far out in either tail.
TEST(FamiliesTest, TruncatedNormalFollowsTheExactCdfOnItsExactSupport) {
  struct Case {
    double mean, sd, lo, hi;
  };
  const Case cases[] = {{0, 1, -1, 2},
                        {0, 1, 0, 10},
                        {5, 2, -3, 1},
                        {0, 1, 8, 9},
                        {0, 1, -9, -8},
                        {0, 1, 30, 30.5},
                        {100, 1e-3, 99.999, 100.004}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "TruncatedNormal(" << c.mean << ", " << c.sd << ", " << c.lo
                                    << ", " << c.hi << ")");
    const boost::math::normal_distribution<double> n(c.mean, c.sd);
    const bool upper = c.lo > c.mean;
    auto exact = [&](double x) {
      if (x <= c.lo) return 0.0;
      if (x >= c.hi) return 1.0;
      return upper ? (cdf(complement(n, c.lo)) - cdf(complement(n, x))) /
                         (cdf(complement(n, c.lo)) - cdf(complement(n, c.hi)))
                   : (cdf(n, x) - cdf(n, c.lo)) / (cdf(n, c.hi) - cdf(n, c.lo));
    };
    const RealPUD d = Numeric_PUD::TruncatedNormal(c.mean, c.sd, c.lo, c.hi);
    EXPECT_TRUE(WellFormed(d, 100));
    EXPECT_LT(Distance(d, exact), 1e-4);
    EXPECT_EQ(d.pieces.front().ri.getlowerBound(), c.lo);
    EXPECT_EQ(d.pieces.back().ri.getupperBound(), c.hi);
  }
}

TEST(FamiliesTest, TruncatedNormalRefusesBadParameters) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using Numeric_PUD::TruncatedNormal;
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { TruncatedNormal(0, 0, -1, 1); }, "Dubrix: TruncatedNormal: sd 0 is not positive"},
      {[] { TruncatedNormal(0, -1, -1, 1); }, "Dubrix: TruncatedNormal: sd -1 is not positive"},
      {[] { TruncatedNormal(0, 1, 1, 1); }, "Dubrix: TruncatedNormal: lo 1 is not below hi 1"},
      {[] { TruncatedNormal(0, 1, 2, 1); }, "Dubrix: TruncatedNormal: lo 2 is not below hi 1"},
      {[&] { TruncatedNormal(nan, 1, -1, 1); },
       "Dubrix: TruncatedNormal: mean nan is not a finite number"},
      {[&] { TruncatedNormal(0, 1, nan, 1); },
       "Dubrix: TruncatedNormal: lo nan is not a finite number"},
      {[] { TruncatedNormal(0, 1, -1, 1, 0); }, "Dubrix: TruncatedNormal: pieces 0 is below 1"},
      {[] { TruncatedNormal(0, 1, 40, 41); },
       "Dubrix: TruncatedNormal: [40, 41] holds no probability of N(0, 1^2) to double precision"},
      {[] { TruncatedNormal(0, 1e-300, 1, 2); },
       "Dubrix: TruncatedNormal: [1, 2] holds no probability"},
  };
  for (const auto& [call, message] : cases) {
    SCOPED_TRACE(message);
    ExpectThrowMessage<std::invalid_argument>(call, message);
  }
}

TEST(FamiliesTest, SymmetricFamiliesAreMirrorImages) {
  struct Case {
    std::string name;
    std::function<RealPUD(std::int32_t)> make;
    double centre, scale;
  };
  const Case cases[] = {
      {"Normal(0, 1)", [](std::int32_t n) { return Numeric_PUD::Normal(0, 1, n); }, 0.0, 1.0},
      {"Normal(5, 2)", [](std::int32_t n) { return Numeric_PUD::Normal(5, 2, n); }, 5.0, 2.0},
      {"Triangular(0, 1, 2)", [](std::int32_t n) { return Numeric_PUD::Triangular(0, 1, 2, n); },
       1.0, 2.0},
      {"Pert(0, 1, 2)", [](std::int32_t n) { return Numeric_PUD::Pert(0, 1, 2, n); }, 1.0, 2.0},
      {"Beta(2, 2) on [0, 1]", [](std::int32_t n) { return Numeric_PUD::Beta(2, 2, 0, 1, n); }, 0.5,
       1.0},
      // Shapes that are not whole numbers (the table filled in from the density) on a
      // range whose ends are not exact in binary.
      {"Beta(1.5, 1.5) on [-0.3, 0.7]",
       [](std::int32_t n) { return Numeric_PUD::Beta(1.5, 1.5, -0.3, 0.7, n); }, 0.2, 1.0},
  };
  constexpr double eps = std::numeric_limits<double>::epsilon();
  for (const Case& c : cases) {
    // The largest |x| of any knot bounds the rounding of x = centre ± d.
    const double reach = std::fabs(c.centre) + 5.0 * c.scale;
    for (const std::int32_t pieces : {100, 7, 2, 1}) {
      SCOPED_TRACE(c.name + ", " + std::to_string(pieces) + " pieces");
      const RealPUD d = c.make(pieces);
      ASSERT_TRUE(WellFormed(d, static_cast<std::size_t>(pieces)));
      // A symmetric piecewise-uniform CDF has the same slope on both sides of the
      // centre: one piece across it, an odd number in all.
      EXPECT_EQ(d.pieces.size() % 2, 1u);
      EXPECT_TRUE(MirroredAbout(d, c.centre, 2 * eps * reach));
      EXPECT_NEAR(RealPUD::Mean(d), c.centre, 1e-12 * c.scale);
      EXPECT_NEAR(Numeric_PUD::Quantile(d, 0.5), c.centre, 2 * eps * reach);
    }
  }
}

TEST(FamiliesTest, UniformIsOnePiece) {
  EXPECT_TRUE(HasPieces(Numeric_PUD::Uniform(-1.5, 2.0), {{-1.5, 2.0, 1.0}}));
}

TEST(FamiliesTest, ModeAtEitherEndIsAllowed) {
  for (const RealPUD& d : {Numeric_PUD::Triangular(0, 1, 1), Numeric_PUD::Pert(0, 1, 1),
                           Numeric_PUD::Pert(-2, -2, 3)}) {
    EXPECT_TRUE(WellFormed(d, 100));
  }
  // Pert(0, 1, 1) is Beta(5, 1): F(x) = x^5.
  EXPECT_LT(Distance(Numeric_PUD::Pert(0, 1, 1), [](double x) { return WholeBetaCdf(5, 1, x); }),
            6e-5);
}

TEST(FamiliesTest, FromSamplesOfAMillionNormalsIsCloseToTheNormal) {
  std::mt19937_64 rng(20261230);
  std::normal_distribution<double> normal(3.0, 0.5);
  std::vector<double> samples(1'000'000);
  for (double& s : samples) s = normal(rng);
  const RealPUD d = Numeric_PUD::FromSamples(samples);
  EXPECT_TRUE(WellFormed(d, 100));
  EXPECT_LT(Distance(d, [](double x) { return NormalCdf((x - 3.0) / 0.5); }), 0.006);
  const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
  EXPECT_EQ(d.pieces.front().ri.getlowerBound(), *lo);
  EXPECT_EQ(d.pieces.back().ri.getupperBound(), *hi);
}

TEST(FamiliesTest, FromSamplesRunsStraightBetweenSortedSamples) {
  struct Case {
    std::string name;
    std::vector<double> samples;
    std::int32_t pieces;
    std::vector<dubrix_test::Piece> expected;
  };
  const Case cases[] = {
      // Evenly spaced samples: a straight CDF, one piece.
      {"evenly spaced", {3, 0, 2, 1}, 100, {{0, 3, 1.0}}},
      {"two samples", {5, -1}, 100, {{-1, 5, 1.0}}},
      {"all equal: a point", {4, 4, 4}, 100, {{4, 4, 1.0}}},
      // Three equal samples of five: the two gaps after them carry 1/4 each.
      {"a run of equal samples is a jump",
       {1, 1, 1, 2, 4},
       100,
       {{1, 1, 0.5}, {1, 2, 0.25}, {2, 4, 0.25}}},
      {"one piece asked for", {0, 1, 10}, 1, {{0, 10, 1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD d = Numeric_PUD::FromSamples(c.samples, c.pieces);
    EXPECT_TRUE(HasPieces(d, c.expected));
    EXPECT_TRUE(d.isValidPUD());
  }
}

TEST(FamiliesTest, FromSamplesDoesNotDependOnTheOrder) {
  std::mt19937_64 rng(7);
  std::exponential_distribution<double> exponential(1.0);
  std::vector<double> samples(5000);
  for (double& s : samples) s = std::floor(exponential(rng) * 20.0) / 20.0;  // many ties
  const RealPUD a = Numeric_PUD::FromSamples(samples, 30);
  std::shuffle(samples.begin(), samples.end(), rng);
  const RealPUD b = Numeric_PUD::FromSamples(samples, 30);
  EXPECT_EQ(PiecesOf<BitPiece>(a), PiecesOf<BitPiece>(b));
  EXPECT_TRUE(WellFormed(a, 30));
}

TEST(FamiliesTest, FromPercentilesIsLinearBetweenThePairs) {
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> pairs;
    std::vector<dubrix_test::Piece> expected;
  };
  const Case cases[] = {
      {"two pairs", {{0.0, 2.0}, {1.0, 6.0}}, {{2, 6, 1.0}}},
      {"quartiles",
       {{0.0, 0.0}, {0.25, 1.0}, {0.75, 2.0}, {1.0, 4.0}},
       {{0, 1, 0.25}, {1, 2, 0.5}, {2, 4, 0.25}}},
      {"an equal x is a point mass",
       {{0.0, 1.0}, {0.3, 1.0}, {1.0, 2.0}},
       {{1, 1, 0.3}, {1, 2, 0.7}}},
      {"a point mass inside",
       {{0.0, 0.0}, {0.5, 1.0}, {0.75, 1.0}, {1.0, 3.0}},
       {{0, 1, 0.5}, {1, 1, 0.25}, {1, 3, 0.25}}},
      // 0.7 + (0.9 − 0.7) + (1 − 0.9) is 0.9999999999999999: the last is the remainder.
      {"the last probability is the remainder",
       {{0.0, 0.0}, {0.7, 1.0}, {0.9, 2.0}, {1.0, 3.0}},
       {{0, 1, 0.7}, {1, 2, 0.9 - 0.7}, {2, 3, 1.0 - (0.7 + (0.9 - 0.7))}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD d = Numeric_PUD::FromPercentiles(c.pairs);
    EXPECT_TRUE(HasPieces(d, c.expected));
    EXPECT_TRUE(d.isValidPUD());
  }
}

TEST(FamiliesTest, ParametersOutsideTheirRangeAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double big = std::numeric_limits<double>::max();
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  using namespace Numeric_PUD;
  const Case cases[] = {
      {[] { Uniform(2, 2); }, "Dubrix: Uniform: min 2 is not below max 2"},
      {[] { Uniform(3, 1); }, "Dubrix: Uniform: min 3 is not below max 1"},
      {[&] { Uniform(nan, 1); }, "Dubrix: Uniform: min nan is not a finite number"},
      {[&] { Uniform(0, inf); }, "Dubrix: Uniform: max inf is not a finite number"},
      {[&] { Uniform(-big, big); }, "Dubrix: Uniform: the range [-1.79769e+308, 1.79769e+308]"},
      {[] { Normal(0, 0); }, "Dubrix: Normal: sd 0 is not positive"},
      {[] { Normal(0, -1); }, "Dubrix: Normal: sd -1 is not positive"},
      {[&] { Normal(nan, 1); }, "Dubrix: Normal: mean nan is not a finite number"},
      {[&] { Normal(0, inf); }, "Dubrix: Normal: sd inf is not a finite number"},
      {[] { Normal(0, 1, 0); }, "Dubrix: Normal: pieces 0 is below 1"},
      {[&] { Normal(0, big); }, "Dubrix: Normal: the cut at [-inf, inf] is beyond"},
      {[] { LogNormal(0, 0); }, "Dubrix: LogNormal: sigma 0 is not positive"},
      {[&] { LogNormal(nan, 1); }, "Dubrix: LogNormal: mu nan is not a finite number"},
      {[] { LogNormal(0, 1, -5); }, "Dubrix: LogNormal: pieces -5 is below 1"},
      {[] { LogNormal(700, 10); }, "Dubrix: LogNormal: the cut at"},
      {[] { Exponential(0); }, "Dubrix: Exponential: rate 0 is not positive"},
      {[&] { Exponential(nan); }, "Dubrix: Exponential: rate nan is not a finite number"},
      {[] { Exponential(1, 0); }, "Dubrix: Exponential: pieces 0 is below 1"},
      {[] { Exponential(1e-310); }, "Dubrix: Exponential: the cut at"},
      {[] { Triangular(0, 2, 1); }, "Dubrix: Triangular: mode 2 is outside [0, 1]"},
      {[] { Triangular(0, -0.5, 1); }, "Dubrix: Triangular: mode -0.5 is outside [0, 1]"},
      {[] { Triangular(1, 1, 1); }, "Dubrix: Triangular: min 1 is not below max 1"},
      {[&] { Triangular(0, nan, 1); }, "Dubrix: Triangular: mode nan is not a finite number"},
      {[] { Triangular(0, 0.5, 1, 0); }, "Dubrix: Triangular: pieces 0 is below 1"},
      {[] { Pert(0, 5, 4); }, "Dubrix: Pert: mode 5 is outside [0, 4]"},
      {[] { Pert(4, 4, 0); }, "Dubrix: Pert: min 4 is not below max 0"},
      {[&] { Pert(0, 1, inf); }, "Dubrix: Pert: max inf is not a finite number"},
      {[] { Beta(0, 1, 0, 1); },
       "Dubrix: Beta: alpha 0 is outside the shapes served, [0.1, 1e+10]"},
      {[] { Beta(1, -2, 0, 1); }, "Dubrix: Beta: beta -2 is outside the shapes served"},
      {[] { Beta(0.02, 1, 0, 1); }, "Dubrix: Beta: alpha 0.02 is outside the shapes served"},
      {[] { Beta(1, 2e10, 0, 1); }, "Dubrix: Beta: beta 2e+10 is outside the shapes served"},
      {[&] { Beta(1, nan, 0, 1); }, "Dubrix: Beta: beta nan is not a finite number"},
      {[] { Beta(2, 2, 1, 0); }, "Dubrix: Beta: min 1 is not below max 0"},
      {[] { Beta(2, 2, 0, 1, 0); }, "Dubrix: Beta: pieces 0 is below 1"},
      {[] { FromSamples({}); }, "Dubrix: FromSamples: at least 2 samples are needed, got 0"},
      {[] { FromSamples({1.0}); }, "Dubrix: FromSamples: at least 2 samples are needed, got 1"},
      {[&] {
         FromSamples({1.0, nan, 2.0});
       },
       "Dubrix: FromSamples: sample 1 is nan"},
      {[&] {
         FromSamples({1.0, 2.0, -inf});
       },
       "Dubrix: FromSamples: sample 2 is -inf"},
      {[] {
         FromSamples({1.0, 2.0}, 0);
       },
       "Dubrix: FromSamples: pieces 0 is below 1"},
      {[] {
         FromPercentiles({{0.0, 1.0}});
       },
       "Dubrix: FromPercentiles: at least 2 pairs are needed, got 1"},
      {[] {
         FromPercentiles({{0.1, 1.0}, {1.0, 2.0}});
       },
       "Dubrix: FromPercentiles: the first p 0.1 is not 0"},
      {[] {
         FromPercentiles({{0.0, 1.0}, {0.9, 2.0}});
       },
       "Dubrix: FromPercentiles: the last p 0.9 is not 1"},
      {[] {
         FromPercentiles({{0.0, 1.0}, {0.5, 2.0}, {0.5, 3.0}, {1.0, 4.0}});
       },
       "Dubrix: FromPercentiles: p 0.5 of pair 2 does not rise above 0.5"},
      {[] {
         FromPercentiles({{0.0, 1.0}, {0.6, 2.0}, {0.4, 3.0}, {1.0, 4.0}});
       },
       "Dubrix: FromPercentiles: p 0.4 of pair 2 does not rise above 0.6"},
      {[] {
         FromPercentiles({{0.0, 1.0}, {0.5, 3.0}, {1.0, 2.0}});
       },
       "Dubrix: FromPercentiles: x 2 of pair 2 falls below 3"},
      {[&] {
         FromPercentiles({{0.0, 1.0}, {nan, 3.0}, {1.0, 4.0}});
       },
       "Dubrix: FromPercentiles: (p, x) (nan, 3) of pair 1 is not a pair of finite numbers"},
      {[&] {
         FromPercentiles({{0.0, 1.0}, {1.0, inf}});
       },
       "Dubrix: FromPercentiles: (p, x) (1, inf) of pair 1 is not a pair of finite numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ExpectThrowMessage<std::invalid_argument>(c.call, c.message);
  }
}

}  // namespace
