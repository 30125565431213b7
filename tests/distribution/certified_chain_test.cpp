// Chains of certified sums: a smooth exact summand damps the running error through
// the integrated error, so a chain's bound stays near one operation's instead of
// adding up, and every integrated error stated holds against the exact integral.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "distribution/internal/exact_combination.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/queries.hpp"
#include "support/exact_reference.hpp"
#include "support/expect.hpp"

namespace {

using Numeric_PUD::Certified;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::internal::ExactOperation;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

RealPUD Uniform(double lo, double hi) { return RealPUD(Interval::RealInterval(lo, hi, false)); }

Certified Chain(int n, const Precision& p) {
  Certified s = Uniform(0.0, 1.0);
  for (int k = 1; k < n; ++k) s = Add(s, Uniform(0.0, 1.0), p);
  return s;
}

using ExactValues = std::function<std::vector<double>(const std::vector<double>&)>;

ExactValues Pointwise(const std::function<double(double)>& exact) {
  return [exact](const std::vector<double>& ts) {
    std::vector<double> out;
    for (const double t : ts) out.push_back(exact(t));
    return out;
  };
}

// The exact CDF of x op y's pieces, normalised.
ExactValues ExactOf(ExactOperation op, const RealPUD& x, const RealPUD& y) {
  std::shared_ptr<Numeric_PUD::internal::ExactCdf> cdf =
      Numeric_PUD::internal::CombineExactly(op, x, y, "test");
  return [cdf](const std::vector<double>& ts) {
    std::vector<double> out;
    cdf->Evaluate(ts, out);
    for (double& v : out) v /= cdf->Total();
    return out;
  };
}

// sup_{a<b} |∫_a^b (Cdf(value) − exact)| by the trapezoidal rule on a dense grid over
// [lower, upper], outside which both CDFs agree: the true integrated error, to far
// below the figures compared with it.
double IntegratedDistance(const RealPUD& value, const ExactValues& exact, double lower,
                          double upper, std::size_t count = 400000) {
  std::vector<double> ts(count + 1);
  for (std::size_t i = 0; i <= count; ++i) {
    ts[i] = lower + (upper - lower) * static_cast<double>(i) / static_cast<double>(count);
  }
  const std::vector<double> values = Numeric_PUD::CdfTable(value).Cdf(ts);
  const std::vector<double> exact_values = exact(ts);
  double running = 0.0, highest = 0.0, lowest = 0.0;
  for (std::size_t i = 1; i <= count; ++i) {
    const double before = values[i - 1] - exact_values[i - 1];
    const double after = values[i] - exact_values[i];
    running += (ts[i] - ts[i - 1]) * (before + after) / 2.0;
    highest = std::max(highest, running);
    lowest = std::min(lowest, running);
  }
  return highest - lowest;
}
double IntegratedDistance(const RealPUD& value, const std::function<double(double)>& exact,
                          double lower, double upper) {
  return IntegratedDistance(value, Pointwise(exact), lower, upper);
}

// Ten and twenty chained sums of U(0, 1), one target each: the bound holds against
// the exact Irwin–Hall CDF and stays near one operation's (it was 8.65e-4 and 1.84e-3
// when the operands' errors were added), and so does the integrated error.
TEST(CertifiedChain, SumsOfUniformsKeepTheirBoundNearOneOperations) {
  struct Row {
    int n;
    double most;  // what the bound may reach
  };
  for (const Row row : {Row{10, 1.5e-4}, Row{20, 2.5e-4}}) {
    SCOPED_TRACE(row.n);
    const Certified c = Chain(row.n, Precision::Target(1e-4));
    const auto exact = [n = row.n](double x) { return dubrix_test::IrwinHallCdf(n, x); };
    const double distance = dubrix_test::SampledDistance(c.value, exact, 0.0, row.n, 100000);
    EXPECT_LE(distance, c.error);
    EXPECT_LE(c.error, row.most);
    EXPECT_LE(IntegratedDistance(c.value, exact, 0.0, row.n), c.integrated_error);
    EXPECT_LT(c.integrated_error, c.error * row.n);
  }
}

// A single reduction's integrated error is proven, not estimated: it lies just above
// the true one (the proof is exact up to rounding), for sums and differences of
// pieces with gaps, points and many breakpoints.
TEST(CertifiedChain, ReductionsStateTheirIntegratedErrorTightly) {
  const RealPUD gapped({{Interval::RealInterval(0.0, 1.0, false), 0.3},
                        {Interval::RealInterval(2.0, 2.0, false), 0.2},
                        {Interval::RealInterval(2.5, 4.0, false), 0.5}},
                       false);
  const RealPUD normal = Numeric_PUD::certified::Normal(0.0, 1.0).value;
  struct Row {
    const char* name;
    ExactOperation op;
    RealPUD x, y;
    double lower, upper;
  };
  const std::vector<Row> rows = {
      {"U+U", ExactOperation::Add, Uniform(0.0, 1.0), Uniform(0.0, 1.0), 0.0, 2.0},
      {"U-U(0,2)", ExactOperation::Subtract, Uniform(0.0, 1.0), Uniform(0.0, 2.0), -2.0, 1.0},
      {"gapped+U", ExactOperation::Add, gapped, Uniform(0.0, 0.25), 0.0, 4.25},
      {"N100+U", ExactOperation::Add, normal, Uniform(0.0, 1.0), -9.0, 10.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Precision p = Precision::Target(1e-4);
    const Certified c = row.op == ExactOperation::Add ? Add(Certified(row.x), row.y, p)
                                                      : Subtract(Certified(row.x), row.y, p);
    const double truth =
        IntegratedDistance(c.value, ExactOf(row.op, row.x, row.y), row.lower, row.upper);
    // The trapezoids' own error: width · h² / 12 · |e''|, e'' (a density's slope) below 4
    // for these operands.
    const double h = (row.upper - row.lower) / 400000.0;
    const double quadrature = (row.upper - row.lower) * h * h / 3.0;
    EXPECT_LE(truth, c.integrated_error + quadrature);
    EXPECT_LE(c.integrated_error, 1.01 * truth + quadrature);
  }
}

// An operand whose error integrates to little (X' puts δ too much on [0, 1/2]: sup
// error δ, integrated error δ/2) is damped by a smooth summand, and only by one: a
// point or a steep density passes its error on whole, and the bound must say so.
TEST(CertifiedChain, OnlyASmoothSummandDampsTheError) {
  const double delta = 1e-3;
  const RealPUD tilted({{Interval::RealInterval(0.0, 0.5, false), 0.5 + delta},
                        {Interval::RealInterval(0.5, 1.0, false), 0.5 - delta}},
                       false);
  const Certified x(tilted, delta, delta / 2.0);
  const auto u01 = [](double t) { return std::clamp(t, 0.0, 1.0); };
  struct Row {
    const char* name;
    bool subtract;
    RealPUD y;
    std::function<double(double)> exact;  // of X op Y, X ~ U(0, 1)
    bool damped;
  };
  const RealPUD point({{Interval::RealInterval(0.0, 0.0, false), 1.0}}, false);
  const RealPUD two_points({{Interval::RealInterval(0.0, 0.0, false), 0.5},
                            {Interval::RealInterval(3.0, 3.0, false), 0.5}},
                           false);
  const std::vector<Row> rows = {
      {"U(0,1)", false, Uniform(0.0, 1.0), [](double t) { return dubrix_test::IrwinHallCdf(2, t); },
       true},
      {"-U(0,1)", true, Uniform(0.0, 1.0),
       [](double t) { return dubrix_test::IrwinHallCdf(2, t + 1.0); }, true},
      {"point", false, point, u01, false},
      {"two points", false, two_points, [&](double t) { return 0.5 * u01(t) + 0.5 * u01(t - 3.0); },
       false},
      {"steep", false, Uniform(0.0, 1e-3),
       [](double t) {
         // U(0, 1) + U(0, 1e-3): linear ramps of width 1e-3 at both ends.
         const double w = 1e-3;
         if (t <= 0.0) return 0.0;
         if (t < w) return t * t / (2.0 * w);
         if (t <= 1.0) return t - w / 2.0;
         if (t < 1.0 + w) return 1.0 - (1.0 + w - t) * (1.0 + w - t) / (2.0 * w);
         return 1.0;
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Precision p = Precision::Target(1e-5);
    const Certified z = row.subtract ? Subtract(x, row.y, p) : Add(x, row.y, p);
    const double lower = row.subtract ? -1.0 : 0.0;
    const double distance = dubrix_test::SampledDistance(z.value, row.exact, lower, lower + 4.5);
    EXPECT_LE(distance, z.error);
    if (row.damped) {
      EXPECT_LT(z.error, 0.6 * delta);
    } else {
      EXPECT_GE(z.error, delta);
    }
    EXPECT_LE(IntegratedDistance(z.value, row.exact, lower, lower + 4.5), z.integrated_error);
  }
}

// Every operation fills the integrated error: by the rule for sums, by error × width
// where the operands promise the support, and not at all (infinity) where they do not.
TEST(CertifiedChain, EveryOperationStatesItsIntegratedError) {
  const Precision p = Precision::Target(1e-4);
  const Certified u12 = Uniform(1.0, 2.0);
  const Certified family = Numeric_PUD::certified::Normal(0.0, 1.0);
  const Certified product = Multiply(u12, u12, p);
  EXPECT_DOUBLE_EQ(product.integrated_error,
                   product.error * 3.0 * (1.0 + 4.0 * std::numeric_limits<double>::epsilon()));
  const Certified mapped = Map(
      u12, [](double t) { return std::exp(t); }, p);
  EXPECT_LT(mapped.integrated_error, kInfinity);
  const Certified reduced = Reduce(Chain(3, p), Precision::Target(1e-3));
  EXPECT_LT(reduced.integrated_error, reduced.error * 3.0);
  EXPECT_LE(IntegratedDistance(
                reduced.value, [](double x) { return dubrix_test::IrwinHallCdf(3, x); }, 0.0, 3.0),
            reduced.integrated_error);
  // A family's tails were cut: nothing is known of where its error lies.
  EXPECT_EQ(Add(family, u12, p).integrated_error, kInfinity);
  EXPECT_EQ(Max(family, u12, p).integrated_error, kInfinity);
  EXPECT_EQ(Map(
                product, [](double t) { return t * t; }, p)
                .integrated_error,
            kInfinity);
}

TEST(CertifiedChain, BadIntegratedErrorIsRefused) {
  const Certified bad(Uniform(0.0, 1.0), 1e-3, -1.0);
  const Certified nan(Uniform(0.0, 1.0), 1e-3, std::nan(""));
  const Precision p = Precision::Target(1e-4);
  dubrix_test::ExpectThrowMessage<std::invalid_argument>(
      [&] { (void)Add(bad, Uniform(0.0, 1.0), p); },
      "Dubrix: Add: first operand integrated error -1 is negative or NaN");
  dubrix_test::ExpectThrowMessage<std::invalid_argument>(
      [&] { (void)Multiply(Uniform(0.0, 1.0), nan, p); },
      "Dubrix: Multiply: second operand integrated error nan is negative or NaN");
  dubrix_test::ExpectThrowMessage<std::invalid_argument>([&] { (void)Reduce(bad, p); },
                                                         "Dubrix: Reduce: the integrated error");
}

}  // namespace
