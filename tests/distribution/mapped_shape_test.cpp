// Where a mapped CDF promises a monotone density, and that the certified Map's bound,
// which relies on it, holds against closed forms.
#include "distribution/internal/mapped_shape.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "distribution/internal/map_exactly.hpp"
#include "distribution/internal/pieces_cdf.hpp"
#include "distribution/internal/proven_distance.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/precision.hpp"
#include "support/exact_reference.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::Make;
using Numeric_PUD::Certified;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::internal::ExactCdf;

constexpr double kPi = 3.14159265358979323846;

RealPUD Uniform(double lo, double hi) { return Make({{lo, hi, 1.0}}); }

double Clamped(double v) { return std::min(1.0, std::max(0.0, v)); }

// The allowance of the interval between cuts that holds t (t not a cut).
double AllowanceAt(const ExactCdf::DensityShape& shape, double t) {
  const auto above = std::upper_bound(shape.cuts.begin(), shape.cuts.end(), t);
  if (above == shape.cuts.begin() || above == shape.cuts.end()) return -1.0;
  return shape.allowance[static_cast<std::size_t>(above - shape.cuts.begin()) - 1];
}

// The promise is kept where f bends one way over every stretch that covers t, and
// withheld at an inflection point and at a turning point, where |f'| vanishes.
TEST(MappedShape, PromisesWhereTheBendKeepsItsSign) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    std::string name;
    RealPUD x;
    std::function<double(double)> f;
    std::vector<double> promised, withheld;
  };
  const std::vector<Row> rows = {
      {"square of a narrow piece",
       Uniform(1.0, 1.001),
       [](double v) { return v * v; },
       {1.0000001, 1.001, 1.002},
       {}},
      {"cube across 0: an inflection at 0",
       Uniform(-1.0, 1.0),
       [](double v) { return v * v * v; },
       {-0.9, -1e-9, 1e-9, 0.5},
       {1e-30, -1e-30}},
      {"square across 0: two convex branches over [0, 1]",
       Uniform(-1.0, 2.0),
       [](double v) { return v * v; },
       {0.01, 0.5, 1.5, 3.9},
       {1e-30}},
      // Over (-1, sin 6) a falling convex branch and a rising convex one; over (sin 6, 0)
      // the falling one alone; over (0, 1) two concave branches, sin turning at 1.
      {"sin over U(0, 6)",
       Uniform(0.0, 6.0),
       [](double v) { return std::sin(v); },
       {-0.99, -0.2, 0.3, 0.99},
       {1.0 - 2.2e-16}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto cdf = Numeric_PUD::internal::MapExactly(r.x, r.f, "Map");
    const ExactCdf::DensityShape shape = cdf->Shape();
    ASSERT_EQ(shape.allowance.size() + 1, shape.cuts.size());
    for (double b : cdf->Breakpoints()) {
      EXPECT_TRUE(std::binary_search(shape.cuts.begin(), shape.cuts.end(), b));
    }
    for (double t : r.promised) {
      const double a = AllowanceAt(shape, t);
      EXPECT_GE(a, 0.0) << t;
      // Far below any target: the proof's tangents decide there.
      EXPECT_LT(a, 1e-9) << t;
    }
    for (double t : r.withheld) EXPECT_EQ(AllowanceAt(shape, t), inf) << t;
  }
}

// Where f bends both ways over one interval of t the promise is withheld: over
// [-1, 0] f = 1 − (v + 1)² is concave and falls from 1 to 0, over [0, 1] f = v² is
// convex and rises from 0 to 1, so both cover (0, 1), their densities running
// opposite ways.
TEST(MappedShape, WithholdsWhereConvexAndConcaveOverlap) {
  const auto f = [](double v) { return v >= 0.0 ? v * v : 1.0 - (v + 1.0) * (v + 1.0); };
  const auto cdf =
      Numeric_PUD::internal::MapExactly(Make({{-1.0, 0.0, 0.5}, {0.0, 1.0, 0.5}}), f, "Map");
  const ExactCdf::DensityShape shape = cdf->Shape();
  for (double t : {0.1, 0.5, 0.9}) {
    EXPECT_EQ(AllowanceAt(shape, t), std::numeric_limits<double>::infinity()) << t;
  }
}

// The proof on its own, from the cuts alone: f = v + 0.04·sin(20v) is nearly straight
// over wide stretches but bends both ways within each, so its CDF weaves about a
// uniform's by 0.013. A proof that took the bend of such a stretch from its
// neighbours would find it straight; the promise must be withheld there.
TEST(MappedShape, ProofHoldsWhereTheBendChangesSignOften) {
  const auto wavy = [](double v) { return v + 0.04 * std::sin(20.0 * v); };
  const auto cdf = Numeric_PUD::internal::MapExactly(Uniform(0.0, 3.0), wavy, "Map");
  const Numeric_PUD::internal::PiecesCdf straight(Uniform(wavy(0.0), wavy(3.0)), "Map");
  std::vector<double> ts, mapped, uniform;
  for (int i = 0; i <= 200000; ++i)
    ts.push_back(wavy(0.0) + (wavy(3.0) - wavy(0.0)) * i / 200000.0);
  cdf->Evaluate(ts, mapped);
  straight.Evaluate(ts, uniform);
  double sampled = 0.0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    sampled = std::max(sampled, std::fabs(mapped[i] - uniform[i]));
  }
  EXPECT_GT(sampled, 0.01);
  for (double threshold : {0.05, 1e-2, 1e-3}) {
    EXPECT_GE(Numeric_PUD::internal::ProvenDistance(*cdf, straight, {}, threshold, 1u << 20),
              sampled)
        << threshold;
  }
}

// The bound a certified Map states holds against the closed form, at targets where
// the proof leans on the promise: f straight within rounding, turning, with an
// inflection, and one whose bend changes sign nineteen times.
TEST(MappedShape, CertifiedMapBoundHoldsAgainstClosedForms) {
  const auto wavy = [](double v) { return v + 0.04 * std::sin(20.0 * v); };
  // The inverse of the monotone wavy f by bisection, in long double.
  const auto wavy_inverse = [](double t) {
    long double lo = -1.0L, hi = 4.0L;
    for (int i = 0; i < 80; ++i) {
      const long double mid = (lo + hi) / 2.0L;
      (mid + 0.04L * std::sin(20.0L * mid) <= t ? lo : hi) = mid;
    }
    return static_cast<double>(lo);
  };
  struct Row {
    std::string name;
    RealPUD x;
    std::function<double(double)> f;
    std::function<double(double)> exact;
    double lo, hi;
  };
  const std::vector<Row> rows = {
      {"square of a narrow piece", Uniform(1.0, 1.001), [](double v) { return v * v; },
       [](double t) { return Clamped((t - 1.0) / (std::sqrt(t) + 1.0) / 0.001); }, 1.0,
       1.001 * 1.001},
      {"sin over U(0, 6)", Uniform(0.0, 6.0), [](double v) { return std::sin(v); },
       [](double t) {
         if (t >= 1.0) return 1.0;
         if (t < -1.0) return 0.0;
         if (t >= 0.0) return (6.0 - kPi + 2.0 * std::asin(t)) / 6.0;
         const double a = std::asin(-t);
         return std::max(0.0, std::min(6.0, 2.0 * kPi - a) - (kPi + a)) / 6.0;
       },
       -1.0, 1.0},
      {"cube across 0", Uniform(-1.0, 1.0), [](double v) { return v * v * v; },
       [](double t) { return Clamped((std::cbrt(t) + 1.0) / 2.0); }, -1.0, 1.0},
      {"square across 0", Uniform(-1.0, 2.0), [](double v) { return v * v; },
       [](double t) {
         const double r = std::sqrt(std::max(t, 0.0));
         return Clamped((std::min(r, 2.0) - std::max(-r, -1.0)) / 3.0);
       },
       0.0, 4.0},
      {"a wavy f, its bend turning every pi/20", Uniform(0.0, 3.0), wavy,
       [&](double t) { return Clamped(wavy_inverse(t) / 3.0); }, wavy(0.0), wavy(3.0)},
  };
  for (const Row& r : rows) {
    for (const Precision& precision : {Precision::Target(1e-4), Precision::Target(1e-6)}) {
      SCOPED_TRACE(r.name + " at " + std::to_string(precision.target));
      const Certified c = Map(Certified(r.x), r.f, precision);
      EXPECT_LE(c.error, precision.target);
      EXPECT_LE(dubrix_test::SampledDistance(c.value, r.exact, r.lo, r.hi), c.error);
    }
  }
}

// 2v + 1 over a piece 0.00275 wide maps it near 1, where f as it computes steps at
// every double: its CDF is a staircase of steps 4e-14, above the rounding alone. The
// proof stops at a few shape allowances there, and its bound still holds.
TEST(MappedShape, StaircaseOfARoundedLinearMapIsBounded) {
  const RealPUD x = Make({{0.0005, 0.00325, 0.2}});
  const Certified r = Map(
      Certified(x), [](double v) { return 2.0 * v + 1.0; }, Precision::Exact(3));
  const auto exact = [](double t) { return Clamped(((t - 1.0) / 2.0 - 0.0005) / 0.00275); };
  EXPECT_LE(dubrix_test::SampledDistance(r.value, exact, 1.001, 1.0065), r.error);
  EXPECT_LE(r.error, 1e-10);
}

}  // namespace
