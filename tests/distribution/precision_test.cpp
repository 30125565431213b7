#include "dubrix/distribution/precision.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::BitPiece;
using dubrix_test::ExpectThrowMessage;
using dubrix_test::Make;
using dubrix_test::PiecesOf;
using Interval::RealInterval;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::Reduction;

constexpr Precision kConserve{15, 0.01, Reduction::Conserve};

RealPUD Uniform(double lo, double hi) { return RealPUD(RealInterval(lo, hi, false)); }

// The CDF of pieces in any order, overlaps allowed, points as steps; not normalised.
double Cdf(const RealPUD& r, double t) {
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

double Total(const RealPUD& r) {
  double sum = 0.0;
  for (const RealPUD::_PUD& p : r.pieces) sum += p.prob;
  return sum;
}

// sup |F − G| over a grid of [lo, hi] and both sides of every piece end of r.
double Distance(const RealPUD& r, const std::function<double(double)>& exact, double lo,
                double hi) {
  std::vector<double> ts;
  for (int i = 0; i <= 4000; ++i) ts.push_back(lo + (hi - lo) * i / 4000.0);
  for (const RealPUD::_PUD& p : r.pieces) {
    for (const double e : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
      ts.push_back(e);
      ts.push_back(std::nextafter(e, -INFINITY));
    }
  }
  double worst = 0.0;
  for (const double t : ts) worst = std::max(worst, std::fabs(Cdf(r, t) - exact(t)));
  return worst;
}

// Ascending, non-overlapping known pieces, at most `pieces` of them.
testing::AssertionResult IsReducedResult(const RealPUD& r, std::int32_t pieces) {
  if (r.unknown) return testing::AssertionFailure() << "unknown";
  if (r.pieces.size() > static_cast<std::size_t>(pieces)) {
    return testing::AssertionFailure() << r.pieces.size() << " pieces";
  }
  for (std::size_t i = 0; i < r.pieces.size(); ++i) {
    const RealInterval& ri = r.pieces[i].ri;
    if (ri.isIntervalUnknown() || !(ri.getlowerBound() <= ri.getupperBound()) ||
        !(r.pieces[i].prob > 0.0)) {
      return testing::AssertionFailure() << "piece " << i << " " << dubrix_test::Describe(r);
    }
    if (i > 0 && !(r.pieces[i - 1].ri.getupperBound() <= ri.getlowerBound())) {
      return testing::AssertionFailure() << "pieces " << i - 1 << " and " << i << " overlap";
    }
  }
  return testing::AssertionSuccess();
}

double IrwinHallCdf(int n, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= n) return 1.0;
  double sum = 0.0, binomial = 1.0;
  for (int k = 0; k <= static_cast<int>(std::floor(x)); ++k) {
    sum += (k % 2 == 0 ? 1.0 : -1.0) * binomial * std::pow(x - k, n);
    binomial = binomial * (n - k) / (k + 1);
  }
  return sum / std::tgamma(n + 1.0);
}

// Two operands of unrelated shapes and totals below 1, so that a lost or doubled
// share of probability shows.
const RealPUD kA = Make({{0, 1, 0.3}, {1, 1, 0.2}, {1.5, 3, 0.4}});      // total 0.9
const RealPUD kB = Make({{0.5, 2, 0.25}, {2, 2.5, 0.25}, {4, 5, 0.3}});  // total 0.8

TEST(PrecisionTest, DefaultAddAndMultiplyAreTheOperators) {
  const RealPUD n = Uniform(0, 1) + Uniform(0, 2);
  for (const auto& [x, y] : {std::pair{kA, kB}, std::pair{n, kA}, std::pair{Uniform(0, 1), n}}) {
    EXPECT_EQ(PiecesOf<BitPiece>(Add(x, y)), PiecesOf<BitPiece>(x + y));
    EXPECT_EQ(PiecesOf<BitPiece>(Multiply(x, y)), PiecesOf<BitPiece>(x * y));
  }
  // Subtract is Add of the negation, at any precision.
  EXPECT_EQ(PiecesOf<BitPiece>(kA - kB), PiecesOf<BitPiece>(kA + -kB));
  EXPECT_EQ(PiecesOf<BitPiece>(Subtract(kA, kB, kConserve)),
            PiecesOf<BitPiece>(Add(kA, -kB, kConserve)));
}

TEST(PrecisionTest, ConserveKeepsTheTotalWithinTheBudget) {
  const auto identity = [](double t) { return t; };
  struct Case {
    const char* name;
    std::function<RealPUD(const Precision&)> op;
    double total;
  };
  const Case cases[] = {
      {"Add", [](const Precision& p) { return Add(kA, kB, p); }, 0.72},
      {"Subtract", [](const Precision& p) { return Subtract(kA, kB, p); }, 0.72},
      {"Multiply", [](const Precision& p) { return Multiply(kA, kB, p); }, 0.72},
      {"Divide", [](const Precision& p) { return Divide(kA, kB, p); }, 0.72},
      {"Max", [](const Precision& p) { return Max(kA, kB, p); }, 0.72},
      {"Min", [](const Precision& p) { return Min(kA, kB, p); }, 0.72},
      {"Map exp",
       [](const Precision& p) {
         return Map(
             kA, [](double t) { return std::exp(t); }, p);
       },
       0.9},
      {"Map identity", [&](const Precision& p) { return Map(kA, identity, p); }, 0.9},
      {"Reduce", [](const Precision& p) { return Reduce(kA + kB, p); }, Total(kA + kB)},
  };
  for (const Case& c : cases) {
    for (const std::int32_t pieces : {1, 4, 15}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(pieces) + " pieces");
      const RealPUD r = c.op({pieces, 0.01, Reduction::Conserve});
      EXPECT_TRUE(IsReducedResult(r, pieces));
      EXPECT_NEAR(Total(r), c.total, 1e-12 * c.total);
    }
  }
}

TEST(PrecisionTest, ConserveMeetsItsAccuracyAtFifteenPieces) {
  const RealPUD u01 = Uniform(0, 1);
  RealPUD chain = u01;
  RealPUD fine_chain = u01;
  for (int k = 1; k < 10; ++k) {
    chain = Add(chain, u01, kConserve);
    fine_chain = Add(fine_chain, u01, Precision::Fine());
  }
  struct Case {
    const char* name;
    RealPUD result;
    std::function<double(double)> exact;
    double lo, hi, goal;
  };
  const Case cases[] = {
      {"U+U", Add(u01, u01, kConserve), [](double t) { return IrwinHallCdf(2, t); }, 0, 2, 2.5e-3},
      // The figures precision.hpp states for the sum and the maximum.
      {"U+U, Fine", Add(u01, u01, Precision::Fine()), [](double t) { return IrwinHallCdf(2, t); },
       0, 2, 5e-5},
      {"Max", Max(u01, u01, kConserve), [](double t) { return std::clamp(t * t, 0.0, 1.0); }, 0, 1,
       6.3e-4},
      {"Max, Fine", Max(u01, u01, Precision::Fine()),
       [](double t) { return std::clamp(t * t, 0.0, 1.0); }, 0, 1, 1.9e-5},
      {"Min", Min(u01, u01, kConserve),
       [](double t) { return t < 0   ? 0.0
                             : t > 1 ? 1.0
                                     : 1.0 - (1.0 - t) * (1.0 - t); }, 0, 1,
       2.5e-3},
      // z ln z − (z − 1) on [1, 2], z − 3 + z ln(4/z) on [2, 4].
      {"U(1,2)*U(1,2)", Multiply(Uniform(1, 2), Uniform(1, 2), kConserve),
       [](double z) {
         return z <= 1   ? 0.0
                : z <= 2 ? z * std::log(z) - (z - 1)
                : z < 4  ? z - 3 + z * std::log(4 / z)
                         : 1.0;
       },
       1, 4, 2.5e-3},
      // |Z| = |X|·Y has P(|Z| ≤ a) = a − a ln a, symmetric about 0.
      {"U(-1,1)*U(0,1)", Multiply(Uniform(-1, 1), u01, kConserve),
       [](double z) {
         const double a = std::min(std::fabs(z), 1.0);
         const double g = a > 0 ? a - a * std::log(a) : 0.0;
         return z >= 0 ? 0.5 + 0.5 * g : 0.5 - 0.5 * g;
       },
       -1, 1, 4e-3},
      {"ten sums", chain, [](double t) { return IrwinHallCdf(10, t); }, 0, 10, 5e-3},
      // Fine()'s header promises 1.3e-4 for this chain.
      {"ten sums, Fine", fine_chain, [](double t) { return IrwinHallCdf(10, t); }, 0, 10, 1.3e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(Distance(c.result, c.exact, c.lo, c.hi), c.goal);
    // No tail is cut: the support is the exact one.
    EXPECT_EQ(c.result.pieces.front().ri.getlowerBound(), c.lo);
    EXPECT_EQ(c.result.pieces.back().ri.getupperBound(), c.hi);
  }
  EXPECT_NEAR(RealPUD::Mean(chain), 5.0, 0.005);
}

// Point pieces at the ends of the support stay points, with their own probability.
TEST(PrecisionTest, ConserveKeepsPointsAtTheEnds) {
  const RealPUD mixed = Make({{0, 0, 0.3}, {0, 1, 0.5}, {1, 1, 0.2}});
  for (const std::int32_t pieces : {3, 15}) {
    SCOPED_TRACE(pieces);
    const RealPUD r = Reduce(mixed, {pieces, 0.01, Reduction::Conserve});
    ASSERT_GE(r.pieces.size(), 3u);
    const RealPUD::_PUD& first = r.pieces.front();
    EXPECT_EQ(first.ri.getlowerBound(), 0.0);
    EXPECT_EQ(first.ri.getupperBound(), 0.0);
    EXPECT_EQ(first.prob, 0.3);
    const RealPUD::_PUD& last = r.pieces.back();
    EXPECT_EQ(last.ri.getlowerBound(), 1.0);
    EXPECT_EQ(last.ri.getupperBound(), 1.0);
    EXPECT_NEAR(last.prob, 0.2, 1e-15);
  }
}

// Neighbouring vertices closer than about 5.6e-308 make 1/dx overflow, and positions
// across the whole range make dx overflow; the chords must keep every piece's
// probability and the support all the same.
TEST(PrecisionTest, ConserveAtTheEdgesOfTheRange) {
  std::vector<RealPUD::_PUD> pieces;
  double total = 0.0;
  for (int i = 0; i < 40; ++i) {
    const double prob = (1.0 + i % 7) / 160.0;
    pieces.push_back({RealInterval(i * 1e-309, (i + 1) * 1e-309, false), prob});
    total += prob;
  }
  const RealPUD reduced = Reduce(RealPUD(pieces, false), kConserve);
  EXPECT_TRUE(IsReducedResult(reduced, 15));
  EXPECT_NEAR(Total(reduced), total, 1e-12);
  EXPECT_EQ(reduced.pieces.front().ri.getlowerBound(), 0.0);
  EXPECT_EQ(reduced.pieces.back().ri.getupperBound(), 40 * 1e-309);

  const RealPUD v = Make({{0, 5e-308, 0.5}, {5e-308, 1e-307, 0.5}});
  const RealPUD sum = Add(v, v, kConserve);
  EXPECT_TRUE(IsReducedResult(sum, 15));
  EXPECT_NEAR(Total(sum), 1.0, 1e-12);
  EXPECT_EQ(sum.pieces.front().ri.getlowerBound(), 0.0);
  EXPECT_EQ(sum.pieces.back().ri.getupperBound(), 2e-307);

  const RealPUD wide = Make({{-1e308, -1e307, 0.3}, {0, 1, 0.2}, {1e307, 1e308, 0.5}});
  for (const std::int32_t budget : {1, 2, 15}) {
    SCOPED_TRACE(budget);
    const RealPUD r = Reduce(wide, {budget, 0.01, Reduction::Conserve});
    EXPECT_TRUE(IsReducedResult(r, budget));
    EXPECT_NEAR(Total(r), 1.0, 1e-12);
    EXPECT_EQ(r.pieces.front().ri.getlowerBound(), -1e308);
    EXPECT_EQ(r.pieces.back().ri.getupperBound(), 1e308);
  }
}

TEST(PrecisionTest, SymmetricOperationsUnderConserveIgnoreTheOperandOrder) {
  const RealPUD u01 = Uniform(0, 1), u02 = Uniform(0, 2);
  using Op = RealPUD (*)(const RealPUD&, const RealPUD&, const Precision&);
  const RealPUD sum = u01 + u02;  // 15 pieces beside kA's 3
  for (const Op op : {Op{&Numeric_PUD::Add}, Op{&Numeric_PUD::Multiply}, Op{&Numeric_PUD::Max},
                      Op{&Numeric_PUD::Min}}) {
    for (const Precision& p : {kConserve, Precision::Fine()}) {
      EXPECT_EQ(PiecesOf<BitPiece>(op(u01, u02, p)), PiecesOf<BitPiece>(op(u02, u01, p)));
      EXPECT_EQ(PiecesOf<BitPiece>(op(kA, kB, p)), PiecesOf<BitPiece>(op(kB, kA, p)));
      EXPECT_EQ(PiecesOf<BitPiece>(op(kA, sum, p)), PiecesOf<BitPiece>(op(sum, kA, p)));
    }
  }
}

TEST(PrecisionTest, SubtractOfACopyIsCentredWithTwiceTheVariance) {
  const RealPUD x = Make({{1, 2, 0.25}, {2, 4, 0.5}, {4, 5, 0.25}});
  for (const Precision& p : {Precision{}, kConserve}) {
    const RealPUD d = Subtract(x, x, p);
    const double kept = Total(d);
    EXPECT_NEAR(RealPUD::Mean(d) / kept, 0.0, p.reduction == Reduction::Conserve ? 1e-3 : 0.01);
    // Var(X − X') = 2 Var(X); Std_Dev does not normalise, so compare Drop loosely.
    EXPECT_NEAR(RealPUD::Std_Dev(d), std::sqrt(2.0) * RealPUD::Std_Dev(x),
                p.reduction == Reduction::Conserve ? 0.02 : 0.1);
  }
}

TEST(PrecisionTest, MapOfTheIdentityIsReduce) {
  const RealPUD small = kA;       // within the budget: both give its distribution
  const RealPUD large = kA * kB;  // 15 pieces, reduced to 6
  const auto identity = [](double t) { return t; };
  for (const Reduction reduction : {Reduction::Drop, Reduction::Conserve}) {
    const Precision p15{15, 0.01, reduction}, p6{6, 0.01, reduction};
    double worst_small = 0.0, worst_large = 0.0, worst_exact = 0.0;
    const RealPUD ms = Map(small, identity, p15), rs = Reduce(small, p15);
    const RealPUD ml = Map(large, identity, p6), rl = Reduce(large, p6);
    for (int i = 0; i <= 1000; ++i) {
      const double t = -0.5 + 16.0 * i / 1000.0;
      worst_small = std::max(worst_small, std::fabs(Cdf(ms, t) - Cdf(rs, t)));
      worst_exact = std::max(worst_exact, std::fabs(Cdf(rs, t) - Cdf(small, t)));
      worst_large = std::max(worst_large, std::fabs(Cdf(ml, t) - Cdf(rl, t)));
    }
    if (reduction == Reduction::Conserve) {
      EXPECT_LE(worst_small, 1e-12);
      EXPECT_LE(worst_exact, 1e-12);
      EXPECT_LE(worst_large, 0.02);
    }
  }
}

TEST(PrecisionTest, ReduceBringsACallersOwnDistributionToTheBudget) {
  // Pieces out of order, overlapping, with points: within the budget both reductions
  // give the mixture itself; below it, Conserve keeps the total.
  const RealPUD mixed =
      Make({{2, 4, 0.2}, {0, 3, 0.3}, {1, 1, 0.1}, {2.5, 2.5, 0.1}, {-1, 0, 0.3}});
  const auto mixture = [&](double t) { return Cdf(mixed, t); };
  for (const Reduction reduction : {Reduction::Drop, Reduction::Conserve}) {
    SCOPED_TRACE(reduction == Reduction::Drop ? "Drop" : "Conserve");
    const RealPUD r = Reduce(mixed, {15, 0.01, reduction});
    EXPECT_TRUE(IsReducedResult(r, 15));
    EXPECT_LE(Distance(r, mixture, -2, 5), 1e-12);
  }
  const RealPUD three = Reduce(mixed, {3, 0.01, Reduction::Conserve});
  EXPECT_TRUE(IsReducedResult(three, 3));
  EXPECT_NEAR(Total(three), 1.0, 1e-12);
  // A gap stays a gap when the pieces fit: no chord with a rounding residue over it.
  EXPECT_TRUE(dubrix_test::HasPieces(Reduce(kA, kConserve),
                                     {{0, 1, 0.3}, {1, 1, 0.2}, {1.5, 3, 0.4}}, 1e-15));

  // A histogram of 10^6 bins of the density 6t(1 − t) on [0, 1].
  constexpr int kBins = 1'000'000;
  const auto exact = [](double t) {
    const double c = std::clamp(t, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
  };
  std::vector<RealPUD::_PUD> bins;
  bins.reserve(kBins);
  for (int i = 0; i < kBins; ++i) {
    const double a = static_cast<double>(i) / kBins, b = static_cast<double>(i + 1) / kBins;
    bins.push_back({RealInterval(a, b, false), exact(b) - exact(a)});
  }
  const RealPUD histogram(std::move(bins), false);
  const double total = Total(histogram);
  for (const auto& [precision, goal] :
       {std::pair{kConserve, 1e-3}, std::pair{Precision::Fine(), 3e-5}}) {
    SCOPED_TRACE(precision.pieces);
    const RealPUD r = Reduce(histogram, precision);
    EXPECT_TRUE(IsReducedResult(r, precision.pieces));
    EXPECT_NEAR(Total(r), total, 1e-12 * total);
    EXPECT_LE(Distance(r, exact, 0, 1), goal);
  }
}

TEST(PrecisionTest, MaxLiesAboveMinInDistribution) {
  const RealPUD x = Uniform(0, 1), y = Make({{0.5, 1, 0.5}, {1.5, 2, 0.5}});
  for (const Precision& p : {Precision{}, kConserve, Precision::Fine()}) {
    const RealPUD hi = Max(x, y, p), lo = Min(x, y, p);
    for (int i = 0; i <= 400; ++i) {
      const double t = -0.25 + 2.5 * i / 400.0;
      EXPECT_LE(Cdf(hi, t) / Total(hi), Cdf(lo, t) / Total(lo) + 1e-3) << t;
    }
  }
}

TEST(PrecisionTest, ExactCasesOfTheNewOperations) {
  // The maximum with a number clamps: the mass below it becomes a point.
  const RealPUD clamped = Max(Uniform(0, 1), RealPUD(0.25), kConserve);
  const RealPUD floored = Min(Uniform(0, 1), RealPUD(0.25), kConserve);
  for (const double t : {0.0, 0.2, 0.25, 0.5, 0.9, 1.0}) {
    EXPECT_NEAR(Cdf(clamped, t), t < 0.25 ? 0.0 : t, 1e-12) << t;
    EXPECT_NEAR(Cdf(floored, t), t < 0.25 ? t : 1.0, 1e-12) << t;
  }
  // Disjoint ranges: the upper operand is the maximum, the lower one the minimum.
  EXPECT_NEAR(Cdf(Max(Uniform(0, 1), Uniform(2, 3), kConserve), 2.5), 0.5, 1e-12);
  EXPECT_NEAR(Cdf(Min(Uniform(0, 1), Uniform(2, 3), kConserve), 0.5), 0.5, 1e-12);
  // Dividing by a number divides every bound; by a distribution, E[X]·E[1/Y].
  EXPECT_TRUE(dubrix_test::HasPieces(Divide(Uniform(2, 4), RealPUD(2.0)), {{1, 2, 1}}));
  EXPECT_TRUE(dubrix_test::HasPieces(Uniform(2, 4) / -2.0, {{-2, -1, 1}}));
  EXPECT_NEAR(RealPUD::Mean(Divide(Uniform(1, 2), Uniform(1, 2), kConserve)), 1.5 * std::log(2.0),
              1e-3);
  // A decreasing f reverses the order: exp(−X) for X ~ U(0, 1) has CDF 1 + ln t.
  const RealPUD m = Map(
      Uniform(0, 1), [](double t) { return std::exp(-t); }, kConserve);
  EXPECT_LE(
      Distance(
          m, [](double t) { return t <= std::exp(-1.0) ? 0.0
                                   : t >= 1            ? 1.0
                                                       : 1.0 + std::log(t); },
          0.3, 1.0),
      2.5e-3);
}

TEST(PrecisionTest, NumbersOnEitherSideAndTheText) {
  const RealPUD x = Make({{0, 1, 0.5}, {2, 4, 0.5}});
  EXPECT_EQ(PiecesOf<BitPiece>(3.0 + x), PiecesOf<BitPiece>(x + 3.0));
  EXPECT_EQ(PiecesOf<BitPiece>(-2.0 * x), PiecesOf<BitPiece>(x * -2.0));
  EXPECT_EQ(PiecesOf<BitPiece>(x - 1.5), PiecesOf<BitPiece>(x + -1.5));
  EXPECT_TRUE(dubrix_test::HasPieces(x / 2.0, {{0, 0.5, 0.5}, {1, 2, 0.5}}));
  std::ostringstream out;
  out << x;
  EXPECT_EQ(out.str(), x.toXml().OuterXml());
  EXPECT_EQ(
      out.str(),
      R"(<pud><piece prob="0.5" low="0" high="1"/><piece prob="0.5" low="2" high="4"/></pud>)");
}

TEST(PrecisionTest, UnknownOperandsGiveTheUnknownDistribution) {
  const RealPUD unknown;
  const auto id = [](double t) { return t; };
  for (const RealPUD& r :
       {Divide(unknown, kB), Divide(kA, unknown), Max(unknown, kA), Min(kA, unknown),
        Map(unknown, id), Reduce(unknown, kConserve), unknown / 2.0}) {
    EXPECT_TRUE(r.unknown);
  }
}

// A number operand is one piece of zero width; a piece merely narrower than 1e-6
// (isSingularPUD) is combined like any distribution, so a divisor near 0 is checked
// and the narrow operand's own spread reaches the result.
TEST(PrecisionTest, ANarrowOperandIsADistributionNotANumber) {
  ExpectThrowMessage<std::domain_error>(
      [] { Divide(Uniform(1, 2), Uniform(-2e-7, 3e-7)); },
      "Dubrix: Divide: second operand piece 0 [-2e-07, 3e-07] with prob 1 holds 0");
  // The narrow operand taken as its lower bound gives moments far off the exact ones
  // (the quotient's mean 1.5e7 for 6.04e6); combined, they come within a percent,
  // or five where Reduction::Drop cuts the tails.
  const double a = 1e-7, b = 5e-7, w = 5e-7;
  const double inverse = std::log(b / a) / (b - a), inverse_square = (1 / a - 1 / b) / (b - a);
  const double quotient_mean = 1.5 * inverse;
  struct Case {
    const char* name;
    RealPUD result;
    double mean, sd;   // exact
    double tolerance;  // relative to sd
  };
  const Case cases[] = {
      {"U(1, 2) / U(1e-7, 5e-7)", Divide(Uniform(1, 2), Uniform(a, b), kConserve), quotient_mean,
       std::sqrt(7.0 / 3.0 * inverse_square - quotient_mean * quotient_mean), 1e-2},
      {"default precision", Divide(Uniform(1, 2), Uniform(a, b)), quotient_mean,
       std::sqrt(7.0 / 3.0 * inverse_square - quotient_mean * quotient_mean), 5e-2},
      {"U(1, 2) × U(1e-7, 5e-7)", Multiply(Uniform(1, 2), Uniform(a, b), kConserve), 1.5 * 3e-7,
       std::sqrt(7.0 / 3.0 * (a * a + a * b + b * b) / 3.0 - std::pow(1.5 * 3e-7, 2)), 1e-2},
      {"U(0, 5e-7) + U(0, 5e-7)", Add(Uniform(0, w), Uniform(0, w), kConserve), w,
       w * std::sqrt(2.0 / 12.0), 1e-2},
      {"U(0, 5e-7) − U(0, 5e-7)", Subtract(Uniform(0, w), Uniform(0, w)), 0.0,
       w * std::sqrt(2.0 / 12.0), 5e-2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealPUD normalized = c.result;  // what a reduction dropped left out of the moments
    for (RealPUD::_PUD& piece : normalized.pieces) piece.prob /= Total(c.result);
    EXPECT_NEAR(RealPUD::Mean(normalized), c.mean, c.tolerance * c.sd);
    EXPECT_NEAR(RealPUD::Std_Dev(normalized), c.sd, c.tolerance * c.sd);
  }
  // The header's figure: at Fine() the quotient comes within 1e-4 of its exact CDF,
  // the mean over y in [a, b] of P(X <= z y), a ramp from y = 1/z to 2/z.
  const auto quotient_cdf = [=](double z) {
    if (z <= 1.0 / b) return 0.0;
    if (z >= 2.0 / a) return 1.0;
    const double lo = std::clamp(1.0 / z, a, b), hi = std::clamp(2.0 / z, a, b);
    return (z * (hi * hi - lo * lo) / 2.0 - (hi - lo) + (b - hi)) / (b - a);
  };
  EXPECT_LE(
      Distance(Divide(Uniform(1, 2), Uniform(a, b), Precision::Fine()), quotient_cdf, 2e6, 2e7),
      1e-4);
}

// A number carrying part of the probability passes its share on, as a combination
// with any other operand does: the result's total is the product of the totals.
TEST(PrecisionTest, ANumberOperandPassesItsProbabilityOn) {
  const RealPUD half = Make({{2, 2, 0.5}});
  const RealPUD zero = Make({{0, 0, 0.5}});
  struct Case {
    const char* name;
    RealPUD result;
    double total;
  };
  const Case cases[] = {
      {"Add", Add(half, kA), 0.45},
      {"Add, Conserve", Add(kA, half, kConserve), 0.45},
      {"Subtract, number first", Subtract(half, kB), 0.4},
      {"Subtract, number second", Subtract(kB, half, kConserve), 0.4},
      {"Multiply", Multiply(half, kB), 0.4},
      {"Multiply by a zero of prob 0.5", Multiply(kA, zero), 0.45},
      {"Divide", Divide(kA, half), 0.45},
      {"two numbers", Add(half, half), 0.25},
      // Max and Min did so already; they stay as they were.
      {"Max", Max(kA, half), 0.45},
      {"Min", Min(half, kA), 0.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Total(c.result), c.total, 1e-15);
  }
  // The shifted or scaled pieces are those of the other operand.
  EXPECT_TRUE(dubrix_test::HasPieces(Add(half, kA), {{2, 3, 0.15}, {3, 3, 0.1}, {3.5, 5, 0.2}}));
  // A number of probability 1 is the operators' shift or scale, to the bit.
  // Zero times an operand of total 1 (the unknown distribution counts as 0) too.
  for (const RealPUD& number : {RealPUD(2.0), RealPUD(-0.5), RealPUD(0.0), RealPUD()}) {
    EXPECT_EQ(PiecesOf<BitPiece>(Add(kA, number)), PiecesOf<BitPiece>(kA + number));
    EXPECT_EQ(PiecesOf<BitPiece>(Add(number, kB)), PiecesOf<BitPiece>(number + kB));
    EXPECT_EQ(PiecesOf<BitPiece>(Multiply(number, Uniform(0, 1))),
              PiecesOf<BitPiece>(number * Uniform(0, 1)));
  }
  for (const RealPUD& number : {RealPUD(2.0), RealPUD(-0.5)}) {
    EXPECT_EQ(PiecesOf<BitPiece>(Multiply(kA, number)), PiecesOf<BitPiece>(kA * number));
  }
}

// Shifting, scaling or dividing by a number refuses a bound that would become
// infinite, and a NaN number, at the call that makes it.
TEST(PrecisionTest, ANumberOperandThatOverflowsIsRefusedByName) {
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const Case overflow[] = {
      {"Divide by a subnormal", [] { Divide(kA, RealPUD(1e-320)); },
       "Dubrix: Divide: piece 0 [0, 1] divided by 9.99989e-321 overflows to inf"},
      {"x / subnormal", [] { (void)(kA / -1e-320); },
       "Dubrix: RealPUD operator/: piece 0 [0, 1] divided by -9.99989e-321 overflows to -inf"},
      {"Multiply", [] { Multiply(kA, RealPUD(1e308)); },
       "Dubrix: Multiply: first operand piece 2 [1.5, 3] times 1e+308 overflows to inf"},
      {"Multiply, number first", [] { Multiply(RealPUD(-1e308), kB); },
       "Dubrix: Multiply: second operand piece 0 [0.5, 2] times -1e+308 overflows to -inf"},
      {"Add", [] { Add(RealPUD(1.7e308), Uniform(0, 1e308)); },
       "Dubrix: Add: second operand piece 0 [0, 1e+308] plus 1.7e+308 overflows to inf"},
      {"Subtract, number first", [] { Subtract(RealPUD(-1.7e308), Uniform(0, 1e308)); },
       "Dubrix: Subtract: second operand piece 0 [0, 1e+308] subtracted from -1.7e+308 "
       "overflows to -inf"},
      {"Subtract, number second", [] { Subtract(Uniform(-1e308, 0), RealPUD(1.7e308)); },
       "Dubrix: Subtract: first operand piece 0 [-1e+308, 0] plus -1.7e+308 overflows to -inf"},
  };
  for (const Case& c : overflow) {
    SCOPED_TRACE(c.name);
    ExpectThrowMessage<std::overflow_error>(c.call, c.message);
  }
  const Case invalid[] = {
      {"Add NaN", [] { Add(kA, RealPUD(std::nan(""))); },
       "Dubrix: Add: second operand piece 0 has a NaN bound (lower nan, upper nan)"},
      {"Multiply by NaN", [] { Multiply(RealPUD(std::nan("")), kA); },
       "Dubrix: Multiply: first operand piece 0 has a NaN bound"},
      {"x / NaN", [] { (void)(kA / std::nan("")); },
       "Dubrix: RealPUD operator/: division by nan, not a finite number"},
      {"x / inf", [] { (void)(kA / INFINITY); },
       "Dubrix: RealPUD operator/: division by inf, not a finite number"},
  };
  for (const Case& c : invalid) {
    SCOPED_TRACE(c.name);
    ExpectThrowMessage<std::invalid_argument>(c.call, c.message);
  }
  // A piece without probability takes no part, whatever its bounds become.
  EXPECT_NO_THROW(Multiply(Make({{0, 1, 1.0}, {1e308, 1e308, 0.0}}), RealPUD(10.0)));
  // The operators with a number keep their rule: IEEE arithmetic on every bound.
  EXPECT_TRUE(std::isinf((kA * 1e308).pieces.back().ri.getupperBound()));
  EXPECT_TRUE(std::isnan((kA + std::nan("")).pieces.front().ri.getlowerBound()));
}

// The minimum is the negated maximum of the negations; a bound at 0 stays +0.
TEST(PrecisionTest, MinWritesNoNegativeZero) {
  const RealPUD y = Make({{0, 1, 0.5}, {2, 3, 0.5}});
  for (const Precision& p : {Precision{}, kConserve, Precision::Fine()}) {
    for (const RealPUD& r : {Min(Uniform(0, 1), Uniform(0, 2), p), Min(y, RealPUD(0.0), p),
                             Min(Uniform(-1, 0), y, p)}) {
      for (const RealPUD::_PUD& piece : r.pieces) {
        for (const double bound : {piece.ri.getlowerBound(), piece.ri.getupperBound()}) {
          EXPECT_FALSE(bound == 0.0 && std::signbit(bound)) << dubrix_test::Describe(r);
        }
      }
    }
  }
}

TEST(PrecisionTest, BadInputIsRefusedByName) {
  const RealPUD reversed = Make({{0, 1, 0.5}, {3, 2, 0.5}});
  const RealPUD nan_prob = Make({{0, 1, 0.5}, {1, 2, std::nan("")}});
  const RealPUD infinite = Make({{0, INFINITY, 0.5}});
  const auto id = [](double t) { return t; };
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const Case invalid[] = {
      {"pieces 0",
       [] {
         Add(kA, kB, {0, 0.01, Reduction::Drop});
       },
       "Add: precision pieces 0"},
      {"segment 0",
       [] {
         Max(kA, kB, {15, 0.0, Reduction::Conserve});
       },
       "Max: precision segment_probability 0 is not in (0, 1]"},
      {"segment 1.5",
       [] {
         Reduce(kA, {15, 1.5, Reduction::Conserve});
       },
       "Reduce: precision segment_probability 1.5"},
      {"segment NaN",
       [] {
         Map(kA, [](double t) { return t; }, {15, std::nan(""), Reduction::Drop});
       },
       "Map: precision segment_probability nan"},
      {"Subtract names y's own piece", [&] { Subtract(kA, reversed, kConserve); },
       "Dubrix: Subtract: second operand piece 1 has lower 3 > upper 2"},
      {"Min names x's own piece", [&] { Min(reversed, kB); },
       "Dubrix: Min: first operand piece 1 has lower 3 > upper 2"},
      {"Max, NaN prob", [&] { Max(kA, nan_prob); },
       "Dubrix: Max: second operand piece 1 has prob nan"},
      {"Multiply, infinite bound", [&] { Multiply(infinite, kA, kConserve); },
       "Dubrix: Multiply: first operand piece 0 has an infinite bound (lower 0, upper inf)"},
      {"Divide, NaN prob", [&] { Divide(nan_prob, kB); }, "Dubrix: Divide: first operand piece 1"},
      {"Map", [&] { Map(reversed, id); }, "Dubrix: Map: piece 1 has lower 3 > upper 2"},
      {"Reduce", [&] { Reduce(nan_prob, kConserve); }, "Dubrix: Reduce: piece 1 has prob nan"},
      // The operators name themselves, not the functions they share a pipeline with.
      {"x - y names the operator", [&] { (void)(kA - reversed); },
       "Dubrix: RealPUD operator-: second operand piece 1 has lower 3 > upper 2"},
      {"x / y names the operator", [&] { (void)(nan_prob / kB); },
       "Dubrix: RealPUD operator/: first operand piece 1 has prob nan"},
  };
  for (const Case& c : invalid) {
    SCOPED_TRACE(c.name);
    ExpectThrowMessage<std::invalid_argument>(c.call, c.message);
  }
  const Case domain[] = {
      {"divisor holds 0",
       [] {
         Divide(kA, Make({{1, 2, 0.5}, {-1, 1, 0.5}}));
       },
       "Dubrix: Divide: second operand piece 1 [-1, 1] with prob 0.5 holds 0"},
      {"divisor ends at 0", [] { Divide(kA, Uniform(0, 1)); }, "[0, 1] with prob 1 holds 0"},
      {"x / 0", [] { (void)(kA / 0.0); }, "Dubrix: RealPUD operator/: division by 0"},
      {"x / y, divisor holds 0", [] { (void)(kA / Uniform(-1, 1)); },
       "Dubrix: RealPUD operator/: second operand piece 0 [-1, 1] with prob 1 holds 0"},
      {"Divide by the number 0", [] { Divide(kA, RealPUD(0.0)); }, "Dubrix: Divide: division by 0"},
      {"not finite", [] { Map(Uniform(-1, 1), [](double t) { return std::log(t); }); },
       "Dubrix: Map: f(-1) = "},
  };
  for (const Case& c : domain) {
    SCOPED_TRACE(c.name);
    ExpectThrowMessage<std::domain_error>(c.call, c.message);
  }
  // A piece without probability gives no segments, whatever its bounds.
  EXPECT_NO_THROW(Add(kA, Make({{0, 1, 0.5}, {5, 4, 0.0}, {1, 2, 0.5}}), kConserve));
  EXPECT_NO_THROW(Divide(kA, Make({{1, 2, 1.0}, {-1, 1, 0.0}})));
}

}  // namespace
