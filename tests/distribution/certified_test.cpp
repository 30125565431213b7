// Certified results: every exact result carries a proven bound that holds against the
// exact CDF, supports are exact, probability is kept, and bounds add along chains.
#include "dubrix/distribution/certified.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "distribution/internal/exact_combination.hpp"
#include "distribution/internal/pieces_cdf.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/queries.hpp"
#include "support/exact_reference.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::ExpectThrowMessage;
using dubrix_test::Make;
using Numeric_PUD::Certified;
using Numeric_PUD::Combining;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::Reduction;

RealPUD Uniform(double lo, double hi) { return RealPUD(Interval::RealInterval(lo, hi, false)); }

double Clamped(double v) { return std::min(1.0, std::max(0.0, v)); }

// Closed forms of the operations on uniforms.
double SumOfUniforms(double t) {
  if (t <= 0.0) return 0.0;
  if (t >= 2.0) return 1.0;
  return Clamped(t <= 1.0 ? t * t / 2.0 : 1.0 - (2.0 - t) * (2.0 - t) / 2.0);
}
double DifferenceOfUniforms(double t) { return SumOfUniforms(t + 1.0); }
double ProductOfUniforms12(double z) {
  if (z <= 1.0) return 0.0;
  return Clamped(z <= 2.0 ? z * std::log(z) - z + 1.0 : z - 3.0 + z * std::log(4.0 / z));
}
// U(−1, 1)·U(0, 1): symmetric about 0; above it half of P(U·V <= z) for U, V ~ U(0, 1).
double SignedProduct(double z) {
  const double a = std::min(std::fabs(z), 1.0);
  const double half = a == 0.0 ? 0.0 : 0.5 * (a - a * std::log(a));
  return Clamped(z >= 0.0 ? 0.5 + half : 0.5 - half);
}
double QuotientOfUniforms12(double z) {
  if (z <= 0.5) return 0.0;
  return Clamped(z <= 1.0 ? 2.0 * z - 2.0 + 1.0 / (2.0 * z) : 3.0 - z / 2.0 - 2.0 / z);
}
double MaxOfUniforms(double t) { return Clamped(t) * Clamped(t); }
double MinOfUniforms(double t) { return 1.0 - (1.0 - Clamped(t)) * (1.0 - Clamped(t)); }

Certified Chain(int n, const Precision& precision) {
  Certified sum = Uniform(0.0, 1.0);
  for (int k = 1; k < n; ++k) sum = Add(sum, Uniform(0.0, 1.0), precision);
  return sum;
}

struct Case {
  std::string name;
  std::function<Certified(const Precision&)> run;
  std::function<double(double)> exact;
  double lower, upper;  // the exact support
  int operations;
};

std::vector<Case> Cases() {
  const RealPUD u = Uniform(0.0, 1.0), u12 = Uniform(1.0, 2.0), um = Uniform(-1.0, 1.0);
  return {
      {"U+U", [=](const Precision& p) { return Add(Certified(u), u, p); }, SumOfUniforms, 0.0, 2.0,
       1},
      {"U-U", [=](const Precision& p) { return Subtract(Certified(u), u, p); },
       DifferenceOfUniforms, -1.0, 1.0, 1},
      {"U12*U12", [=](const Precision& p) { return Multiply(Certified(u12), u12, p); },
       ProductOfUniforms12, 1.0, 4.0, 1},
      {"U(-1,1)*U", [=](const Precision& p) { return Multiply(Certified(um), u, p); },
       SignedProduct, -1.0, 1.0, 1},
      {"U12/U12", [=](const Precision& p) { return Divide(Certified(u12), u12, p); },
       QuotientOfUniforms12, 0.5, 2.0, 1},
      {"Max", [=](const Precision& p) { return Max(Certified(u), u, p); }, MaxOfUniforms, 0.0, 1.0,
       1},
      {"Min", [=](const Precision& p) { return Min(Certified(u), u, p); }, MinOfUniforms, 0.0, 1.0,
       1},
      {"Map exp",
       [=](const Precision& p) {
         return Map(
             Certified(u), [](double t) { return std::exp(t); }, p);
       },
       [](double t) { return t <= 1.0 ? 0.0 : Clamped(std::log(t)); }, 1.0, std::exp(1.0), 1},
      {"chain of 10 sums", [](const Precision& p) { return Chain(10, p); },
       [](double t) { return dubrix_test::IrwinHallCdf(10, t); }, 0.0, 10.0, 9},
  };
}

// (A Certified operand picks the Certified overloads; two RealPUDs pick the Precision
// API's, whose result converts with error 0.)

// Every case at every exact precision: a bound, the exact CDF within it, the exact
// support, all probability, and the target met per operation.
TEST(Certified, TheExactCdfLiesWithinTheBoundOnEveryCase) {
  for (const Case& c : Cases()) {
    for (const Precision& precision :
         {Precision::Exact(15), Precision::Target(1e-4), Precision::Target(1e-6)}) {
      SCOPED_TRACE(c.name + " pieces " + std::to_string(precision.pieces) + " target " +
                   std::to_string(precision.target));
      const Certified r = c.run(precision);
      EXPECT_GT(r.error, 0.0);
      EXPECT_LE(r.value.pieces.size(), static_cast<std::size_t>(precision.pieces));
      EXPECT_LE(dubrix_test::SampledDistance(r.value, c.exact, c.lower, c.upper), r.error);
      const Interval::RealInterval support = Numeric_PUD::Support(r.value);
      EXPECT_EQ(support.getlowerBound(), c.lower);
      EXPECT_EQ(support.getupperBound(), c.upper);
      EXPECT_NEAR(Numeric_PUD::TotalProbability(r.value), 1.0, 1e-12);
      if (precision.target > 0.0) {
        EXPECT_LE(r.error, c.operations * precision.target);
      }
    }
  }
}

TEST(Certified, SumOfUniformsAtFifteenPiecesAndAtATarget) {
  const RealPUD u = Uniform(0.0, 1.0);
  const Certified fifteen = Add(Certified(u), u, Precision::Exact(15));
  EXPECT_LE(fifteen.error, 1.2e-3);  // 15 knots on the CDF reach about 1.7e-3
  EXPECT_EQ(fifteen.value.pieces.size(), 15u);
  const Certified fine = Add(Certified(u), u, Precision::Target(1e-5));
  EXPECT_LE(fine.error, 1e-5);
  EXPECT_LE(dubrix_test::SampledDistance(fine.value, SumOfUniforms, 0.0, 2.0, 200000), fine.error);
}

// A chain of ten sums: the bound at most nine targets, the tails right in relative
// terms at the exact 1 − 1e-3 and 1 − 1e-6 quantiles.
TEST(Certified, ChainOfTenSumsKeepsItsTails) {
  const Certified sum = Chain(10, Precision::Target(1e-4));
  EXPECT_LE(sum.error, 9e-4);
  const Numeric_PUD::CdfTable table(sum.value);
  for (const double tail : {1e-3, 1e-6}) {
    double lo = 5.0, hi = 10.0;  // the exact quantile, by bisection
    for (int i = 0; i < 200; ++i) {
      const double mid = (lo + hi) / 2.0;
      (dubrix_test::IrwinHallExceedance(10, mid) > tail ? lo : hi) = mid;
    }
    EXPECT_NEAR(table.Exceedance(lo), tail, 0.1 * tail) << lo;
    EXPECT_NEAR(table.Cdf(10.0 - lo), tail, 0.1 * tail) << lo;
  }
}

// Tails of sums and products of the families as given: against the exact CDF of the
// inputs' pieces combined, the exceedance (and, for sums, the lower tail) at its 1e-3
// and 1e-6 levels is within 10 % at Target(1e-4), far beyond the target.
TEST(Certified, FamilyTailsStayRightInRelativeTerms) {
  using Numeric_PUD::internal::ExactOperation;
  struct Row {
    std::string name;
    ExactOperation op;
    RealPUD x;
    bool lower_tail;  // whether the lower tail is a tail too (not a hard floor at 0)
  };
  const Row rows[] = {
      {"N+N", ExactOperation::Add, Numeric_PUD::Normal(0.0, 1.0), true},
      {"Exp+Exp", ExactOperation::Add, Numeric_PUD::Exponential(1.0), false},
      {"LogN*LogN", ExactOperation::Multiply, Numeric_PUD::LogNormal(0.0, 0.5), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto exact = Numeric_PUD::internal::CombineExactly(row.op, row.x, row.x, "test");
    const double total = exact->Total();
    const auto cdf = [&](double t) {
      std::vector<double> v;
      exact->Evaluate({t}, v);
      return v[0] / total;
    };
    // The position where the exact CDF reaches p, by bisection.
    const auto quantile = [&](double p) {
      double lo = exact->Lower(), hi = exact->Upper();
      for (int i = 0; i < 200; ++i) {
        const double mid = lo / 2.0 + hi / 2.0;
        (cdf(mid) < p ? lo : hi) = mid;
      }
      return hi;
    };
    const Certified r = row.op == ExactOperation::Add
                            ? Add(Certified(row.x), row.x, Precision::Target(1e-4))
                            : Multiply(Certified(row.x), row.x, Precision::Target(1e-4));
    EXPECT_LE(r.error, 1e-4);
    const Numeric_PUD::CdfTable table(r.value);
    for (const double tail : {1e-3, 1e-6}) {
      const double upper = quantile(1.0 - tail);
      const double exceedance = 1.0 - cdf(upper);
      EXPECT_NEAR(table.Exceedance(upper), exceedance, 0.1 * exceedance) << upper;
      if (row.lower_tail) {
        const double lower = quantile(tail);
        EXPECT_NEAR(table.Cdf(lower), cdf(lower), 0.1 * cdf(lower)) << lower;
      }
    }
  }
}

// A fair 100-sided die with faces 0 … 99, so that the sum's support is [0, 198].
TEST(Certified, DiePlusDieKeepsEveryPoint) {
  std::vector<dubrix_test::Piece> faces;
  for (int k = 0; k < 100; ++k) faces.push_back({double(k), double(k), 0.01});
  const RealPUD die = Make(faces);
  const Certified sum = Add(Certified(die), die, Precision::Target(1e-4));
  EXPECT_NEAR(Numeric_PUD::TotalProbability(sum.value), 1.0, 1e-12);
  ASSERT_EQ(sum.value.pieces.size(), 199u);
  for (std::size_t s = 0; s < 199; ++s) {
    const RealPUD::_PUD& p = sum.value.pieces[s];
    EXPECT_EQ(p.ri.getlowerBound(), double(s));
    EXPECT_EQ(p.ri.getupperBound(), double(s));
    EXPECT_NEAR(p.prob, (s < 100 ? s + 1.0 : 199.0 - s) / 1e4, 1e-14);
  }
  EXPECT_NEAR(Numeric_PUD::Quantile(sum.value, 0.9), 154.0, 1.0);
  EXPECT_LE(sum.error, 1e-12);
}

// Only a zero-width piece is a point: two narrow pieces add to a triangle of their
// own width, not to a shifted copy of one of them.
TEST(Certified, NoSingularShortcut) {
  const RealPUD narrow = Uniform(0.0, 1e-7);
  const Certified sum = Add(Certified(narrow), narrow, Precision::Exact(15));
  const Interval::RealInterval support = Numeric_PUD::Support(sum.value);
  EXPECT_EQ(support.getlowerBound(), 0.0);
  EXPECT_EQ(support.getupperBound(), 2e-7);
  EXPECT_LE(dubrix_test::SampledDistance(
                sum.value, [](double t) { return SumOfUniforms(t * 1e7); }, 0.0, 2e-7),
            sum.error);
  // The Precision API gives the same value.
  EXPECT_EQ(Numeric_PUD::Add(narrow, narrow, Precision::Exact(15)).pieces.size(),
            sum.value.pieces.size());
}

// The Precision API under Combining::Exact gives the very value the Certified API
// gives, for every operation and for Reduce of overlapping pieces.
TEST(Certified, PrecisionApiGivesTheCertifiedValue) {
  const RealPUD u = Uniform(0.0, 1.0), v = Uniform(1.0, 2.0);
  const Precision p = Precision::Target(1e-4);
  const auto same = [](const RealPUD& a, const RealPUD& b) {
    EXPECT_EQ(dubrix_test::PiecesOf(a), dubrix_test::PiecesOf(b));
  };
  same(Numeric_PUD::Add(u, v, p), Add(Certified(u), v, p).value);
  same(Numeric_PUD::Subtract(u, v, p), Subtract(Certified(u), v, p).value);
  same(Numeric_PUD::Multiply(u, v, p), Multiply(Certified(u), v, p).value);
  same(Numeric_PUD::Divide(u, v, p), Divide(Certified(u), v, p).value);
  same(Numeric_PUD::Max(u, v, p), Max(Certified(u), v, p).value);
  same(Numeric_PUD::Min(u, v, p), Min(Certified(u), v, p).value);
  const auto f = [](double t) { return t * t; };
  same(Numeric_PUD::Map(u, f, p), Map(Certified(u), f, p).value);
  const RealPUD overlapping = Make({{0.0, 2.0, 0.5}, {1.0, 3.0, 0.25}, {1.5, 1.5, 0.25}});
  const Certified reduced = Reduce(Certified(overlapping), p);
  same(Numeric_PUD::Reduce(overlapping, p), reduced.value);
  EXPECT_LE(reduced.error, 1e-4);
  EXPECT_EQ(Numeric_PUD::Support(reduced.value).getlowerBound(), 0.0);
  EXPECT_EQ(Numeric_PUD::Support(reduced.value).getupperBound(), 3.0);
  EXPECT_NEAR(Numeric_PUD::TotalProbability(reduced.value), 1.0, 1e-12);
}

// Bounds add: the operands' errors are carried, a divisor's twice.
TEST(Certified, ErrorsAddThroughOperations) {
  const Certified x(Uniform(0.0, 1.0), 1e-3), y(Uniform(1.0, 2.0), 2e-3);
  const Certified sum = Add(x, y, Precision::Exact(15));
  const Certified exact_sum = Add(Certified(x.value), Certified(y.value), Precision::Exact(15));
  EXPECT_DOUBLE_EQ(sum.error, 3e-3 + exact_sum.error);
  const Certified quotient = Divide(x, y, Precision::Exact(15));
  EXPECT_DOUBLE_EQ(
      quotient.error,
      1e-3 + 4e-3 + Divide(Certified(x.value), Certified(y.value), Precision::Exact(15)).error);
  EXPECT_EQ(
      Add(Certified(Uniform(0.0, 1.0), 0.6), Certified(y.value, 0.5), Precision::Exact(15)).error,
      1.0);
  // A function monotone on two stretches reads X's CDF twice.
  const Certified squared = Map(
      Certified(Uniform(-1.0, 2.0), 0.01), [](double t) { return t * t; }, Precision::Target(1e-4));
  EXPECT_GE(squared.error, 0.02);
  EXPECT_LE(squared.error, 0.02 + 1e-4);
  const Certified reduced = Reduce(sum, Precision::Exact(4));
  EXPECT_GT(reduced.error, sum.error);
  EXPECT_LE(reduced.value.pieces.size(), 4u);
}

// CdfBounds and QuantileBounds enclose the exact answers and narrow with the error.
TEST(Certified, BoundsEncloseTheExactCdfAndQuantiles) {
  const RealPUD u = Uniform(0.0, 1.0);
  const Certified sum = Add(Certified(u), u, Precision::Exact(15));
  for (double t = -0.5; t <= 2.5; t += 0.01) {
    const auto [lo, hi] = CdfBounds(sum, t);
    EXPECT_LE(lo, SumOfUniforms(t));
    EXPECT_GE(hi, SumOfUniforms(t));
    EXPECT_GE(lo, 0.0);
    EXPECT_LE(hi, 1.0);
  }
  for (double p = 0.0; p <= 1.0; p += 0.01) {
    const double exact = p <= 0.5 ? std::sqrt(2.0 * p) : 2.0 - std::sqrt(2.0 * (1.0 - p));
    const auto [lo, hi] = QuantileBounds(sum, p);
    EXPECT_LE(lo, exact + 1e-12) << p;
    EXPECT_GE(hi, exact - 1e-12) << p;
    EXPECT_GE(lo, 0.0);
    EXPECT_LE(hi, 2.0);
  }
  const auto [lo, hi] = CdfBounds(Certified(u), 0.25);  // a caller's own: error 0
  EXPECT_NEAR(lo, 0.25, 1e-15);
  EXPECT_NEAR(hi, 0.25, 1e-15);
}

TEST(Certified, BadInputIsRefused) {
  const RealPUD u = Uniform(0.0, 1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Precision drop = Precision::Exact();
  drop.reduction = Reduction::Drop;
  Precision segments_target{15, 0.01, Reduction::Conserve};
  segments_target.target = 1e-3;
  struct Row {
    Precision precision;
    std::string message;
  };
  const Row rows[] = {
      {drop, "Add: precision Combining::Exact needs Reduction::Conserve"},
      {Precision::Target(-1e-3), "Add: precision target -0.001 is negative or NaN"},
      {Precision::Target(nan), "is negative or NaN"},
      {segments_target, "needs Combining::Exact, not Combining::Segments"},
      {Precision{}, "Add: a certified result needs Combining::Exact"},
      {Precision::Fine(), "Add: a certified result needs Combining::Exact"},
  };
  for (const Row& row : rows) {
    ExpectThrowMessage<std::invalid_argument>(
        [&] { Add(Certified(u), Certified(u), row.precision); }, row.message);
  }
  ExpectThrowMessage<std::invalid_argument>([&] { Numeric_PUD::Add(u, u, drop); },
                                            "Add: precision Combining::Exact needs");
  ExpectThrowMessage<std::invalid_argument>(
      [&] { Add(Certified(u, -1.0), Certified(u), Precision::Exact()); },
      "Add: first operand error -1 is negative or NaN");
  ExpectThrowMessage<std::invalid_argument>([&] { QuantileBounds(Certified(u), 1.5); },
                                            "QuantileBounds: p 1.5 is outside [0, 1]");
  ExpectThrowMessage<std::domain_error>(
      [&] { Divide(Certified(u), Certified(Uniform(-1.0, 1.0)), Precision::Exact()); }, "Divide");
  // A refused operation changes neither operand.
  const Certified x(Make({{0.0, 1.0, 0.5}, {2.0, 1.0, 0.5}}), 0.0);
  ExpectThrowMessage<std::invalid_argument>([&] { Reduce(x, Precision::Exact()); }, "piece 1");
  EXPECT_EQ(x.value.pieces.size(), 2u);
}

// Operands of tiny probability: the reduction's search for a budget works on CDF
// values of that size, whose products fall below the doubles. It must end, with the
// bound it would give at probability 1 and the exact CDF within it.
TEST(Certified, TinyTotalsEndWithTheirBound) {
  const auto cube = [](double v) { return v * v * v; };
  // U(0, 7.5) + U(1, 4.0625): a trapezoid on [1, 11.5625].
  const auto trapezoid = [](double t) {
    const auto ramp = [](double s) { return s > 0.0 ? s * s : 0.0; };
    return Clamped((ramp(t - 1.0) - ramp(t - 8.5) - ramp(t - 4.0625) + ramp(t - 11.5625)) /
                   (2.0 * 7.5 * 3.0625));
  };
  const auto cube_of_uniform = [](double t) { return Clamped(std::cbrt(t) / 7.5); };
  struct Row {
    std::string name;
    std::function<Certified(double)> run;  // at the first operand's probability
    std::function<double(double)> exact;
    double lower, upper;
  };
  const auto x = [](double p) { return Make({{0.0, 7.5, p}}); };
  const Row rows[] = {
      {"sum",
       [&](double p) {
         return Add(Certified(x(p)), Make({{1.0, 4.0625, 128.0 / 255.0}}), Precision::Exact(3));
       },
       trapezoid, 1.0, 11.5625},
      {"cube", [&](double p) { return Map(Certified(x(p)), cube, Precision::Exact(3)); },
       cube_of_uniform, 0.0, 421.875},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Certified tiny = row.run(1e-200);
    const Certified whole = row.run(1.0);
    EXPECT_LE(tiny.value.pieces.size(), 3u);
    EXPECT_LE(tiny.error, 2.0 * whole.error);
    EXPECT_LE(dubrix_test::SampledDistance(tiny.value, row.exact, row.lower, row.upper),
              tiny.error);
    const Interval::RealInterval support = Numeric_PUD::Support(tiny.value);
    EXPECT_EQ(support.getlowerBound(), row.lower);
    EXPECT_EQ(support.getupperBound(), row.upper);
  }
}

// Totals of 1e-200 each make a product of 1e-400, empty in doubles: the result says it
// holds nothing of the exact distribution, which is not empty, rather than that it is
// exact.
TEST(Certified, AProductOfTotalsBelowTheDoublesStatesTheWholeDistance) {
  const Certified tiny = Make({{0.0, 1.0, 1e-200}});
  for (const Precision& p : {Precision::Exact(3), Precision::Target(1e-4)}) {
    const Certified sum = Add(tiny, tiny, p);
    EXPECT_FALSE(Numeric_PUD::internal::PiecesCdf::HasProbability(sum.value));
    EXPECT_EQ(sum.error, 1.0);
    EXPECT_EQ(Multiply(tiny, tiny, p).error, 1.0);
  }
}

// The cube of a uniform across 0 is straight from its ends to its middle, where the
// density is infinite: a bound that read the CDF's bend from there would call it
// straight, and a single piece within any target.
TEST(Certified, CubeAcrossZeroIsNotStraight) {
  const auto cube = [](double v) { return v * v * v; };
  const double p = 5.0 / 255.0;
  const RealPUD x = Make({{-6.5, 6.5, 1.0}, {7.25, 8.0, p}, {8.0, 8.75, p}});
  const auto exact = [p](double t) {
    const double c = std::cbrt(t);
    return (Clamped((c + 6.5) / 13.0) + p * Clamped((c - 7.25) / 0.75) +
            p * Clamped((c - 8.0) / 0.75)) /
           (1.0 + 2.0 * p);
  };
  for (const Precision& precision : {Precision::Target(0.01, 901), Precision::Exact(3)}) {
    SCOPED_TRACE(precision.pieces);
    const Certified r = Map(Certified(x), cube, precision);
    EXPECT_LE(dubrix_test::SampledDistance(r.value, exact, -274.625, 669.921875), r.error);
    if (precision.target > 0.0) {
      EXPECT_LE(r.error, precision.target);
    }
  }
}

// A target the budget cannot reach: the cube of a uniform across 0, whose density is
// infinite there, needs about 3500 pieces for 1e-7. At 901 the result is the budget's
// best, which may take a piece fewer than the budget, and its bound says how far it
// is: above the target, and honest.
TEST(Certified, TargetBeyondTheBudgetKeepsItsBoundHonest) {
  const auto cube = [](double v) { return v * v * v; };
  const RealPUD x = Make({{-6.5, 4.625, 64.0 / 255.0}, {4.625, 4.625, 0.0}, {4.625, 4.625, 0.0}});
  const Certified r = Map(Certified(x), cube, Precision::Target(1e-7, 901));
  EXPECT_LE(r.value.pieces.size(), 901u);
  EXPECT_GT(r.error, 1e-7);
  const auto exact = [](double t) { return Clamped((std::cbrt(t) + 6.5) / 11.125); };
  EXPECT_LE(dubrix_test::SampledDistance(r.value, exact, -274.625, 98.931640625, 200000), r.error);
}

}  // namespace
