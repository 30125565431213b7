// Map of functions monotone on stretches: the exact CDF against closed forms, the
// segments' answer where f turns, points and flat stretches, and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "distribution/internal/map_exactly.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/queries.hpp"

namespace Numeric_PUD {
namespace {

using std::numbers::pi;

double SinOfUniform06(double t) {  // P(sin X ≤ t), X ~ U(0, 6)
  if (t < -1.0) return 0.0;
  if (t >= 1.0) return 1.0;
  if (t >= 0.0) return (6.0 - pi + 2.0 * std::asin(t)) / 6.0;
  const double a = std::asin(-t);
  return std::max(0.0, std::min(6.0, 2.0 * pi - a) - (pi + a)) / 6.0;
}
double SquareOfUniform(double t) {  // P(X² ≤ t), X ~ U(−1, 2)
  if (t <= 0.0) return 0.0;
  const double r = std::sqrt(t);
  return std::max(0.0, std::min(r, 2.0) - std::max(-r, -1.0)) / 3.0;
}
double AbsOfUniform(double t) {  // P(|X| ≤ t), X ~ U(−1, 2)
  if (t <= 0.0) return 0.0;
  return std::max(0.0, std::min(t, 2.0) - std::max(-t, -1.0)) / 3.0;
}

struct Case {
  const char* name;
  RealPUD x;
  std::function<double(double)> f;
  std::function<double(double)> cdf;
  double lower;
  double upper;
};

std::vector<Case> Cases() {
  return {
      {"sin over U(0, 6)", Uniform(0, 6), [](double t) { return std::sin(t); }, SinOfUniform06,
       -1.0, 1.0},
      {"x² over U(-1, 2)", Uniform(-1, 2), [](double t) { return t * t; }, SquareOfUniform, 0.0,
       4.0},
      {"|x| over U(-1, 2)", Uniform(-1, 2), [](double t) { return std::fabs(t); }, AbsOfUniform,
       0.0, 2.0},
      {"exp over U(-1, 2)", Uniform(-1, 2), [](double t) { return std::exp(t); },
       [](double t) { return t <= 0.0 ? 0.0 : std::clamp((std::log(t) + 1.0) / 3.0, 0.0, 1.0); },
       std::exp(-1.0), std::exp(2.0)},
  };
}

// The exact CDF at 500 points: within its bound and 1e-12, its support the images of
// the ends and of the turning values (to the precision a turning point is found).
TEST(Map, ExactCdfMatchesClosedForms) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto cdf = internal::MapExactly(c.x, c.f, "Map");
    EXPECT_NEAR(cdf->Lower(), c.lower, 1e-15);
    EXPECT_NEAR(cdf->Upper(), c.upper, 1e-15);
    EXPECT_DOUBLE_EQ(cdf->Total(), 1.0);
    EXPECT_LT(cdf->RoundingError(), 1e-14);
    std::vector<double> ts, out;
    for (int i = 0; i <= 500; ++i)
      ts.push_back(c.lower - 0.5 + (c.upper - c.lower + 1.0) * i / 500);
    cdf->Evaluate(ts, out);
    for (std::size_t i = 0; i < ts.size(); ++i) {
      EXPECT_NEAR(out[i], c.cdf(ts[i]), 1e-12) << ts[i];
      if (i > 0) {
        EXPECT_LE(out[i - 1], out[i]);
      }
    }
  }
  std::vector<double> at0;
  internal::MapExactly(
      Uniform(0, 6), [](double t) { return std::sin(t); }, "Map")
      ->Evaluate({0.0}, at0);
  EXPECT_NEAR(at0[0], 0.4765, 1e-4);
}

// Where f turns, the segments answer instead of refusing: each segment lies in one
// monotone stretch, so the result is as close as the segments allow.
TEST(Map, SegmentsSplitAtTurningPoints) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const RealPUD m = Map(c.x, c.f, Precision::Fine());
    EXPECT_NEAR(TotalProbability(m), 1.0, 1e-12);
    double worst = 0.0;
    for (int i = 0; i <= 400; ++i) {
      const double t = c.lower + (c.upper - c.lower) * i / 400.0;
      worst = std::max(worst, std::fabs(Cdf(m, t) - c.cdf(t)));
    }
    EXPECT_LT(worst, 2e-3);
  }
}

// A monotone f keeps the answer it always had: the segments' images, nothing split.
TEST(Map, MonotoneFunctionsKeepTheirPieces) {
  const RealPUD x = Uniform(1, 2);
  const RealPUD m = Map(x, [](double t) { return -3.0 * t; });
  ASSERT_EQ(m.pieces.size(), 15u);
  EXPECT_EQ(m.pieces.front().ri.getlowerBound(), -6.0);
  EXPECT_EQ(m.pieces.back().ri.getupperBound(), -3.0);
}

// Point pieces map to point masses, a stretch where f is flat to one.
TEST(Map, PointsAndFlatStretches) {
  const RealPUD x({{Interval::RealInterval(0.5, 0.5, false), 0.25},
                   {Interval::RealInterval(1.0, 2.0, false), 0.5},
                   {Interval::RealInterval(3.0, 4.0, false), 0.25}},
                  false);
  const auto cdf = internal::MapExactly(
      x, [](double t) { return t < 3.0 ? t * t : 7.0; }, "Map");
  ASSERT_EQ(cdf->Atoms().size(), 2u);
  EXPECT_EQ(cdf->Atoms()[0].position, 0.25);
  EXPECT_EQ(cdf->Atoms()[0].prob, 0.25);
  EXPECT_EQ(cdf->Atoms()[1].position, 7.0);
  EXPECT_EQ(cdf->Atoms()[1].prob, 0.25);
  std::vector<double> out;
  cdf->Evaluate({0.25, 2.25, 4.0, 6.9, 7.0}, out);
  EXPECT_DOUBLE_EQ(out[0], 0.25);
  EXPECT_DOUBLE_EQ(out[1], 0.25 + 0.5 * 0.5);
  EXPECT_DOUBLE_EQ(out[2], 0.75);
  EXPECT_DOUBLE_EQ(out[3], 0.75);
  EXPECT_DOUBLE_EQ(out[4], 1.0);
}

TEST(Map, ErrorsNameFunctionAndPosition) {
  const auto message = [](auto&& call) {
    try {
      call();
    } catch (const std::domain_error& e) {
      return std::string(e.what());
    }
    return std::string("no domain_error");
  };
  const auto log = [](double t) { return t < 0.0 ? NAN : std::log(t); };
  EXPECT_EQ(message([&] { internal::MapExactly(Uniform(-1, 1), log, "Map"); }),
            "Dubrix: Map: f(-1) = nan is not finite");
  EXPECT_EQ(message([&] { Map(Uniform(0, 1), [](double t) { return 1.0 / (t - 0.5); }); }),
            "Dubrix: Map: f(0.5) = inf is not finite");
  EXPECT_NE(message([&] {
              internal::MapExactly(RealPUD({}, false), log, "Map");
            }).find("no piece of positive probability"),
            std::string::npos);
}

}  // namespace
}  // namespace Numeric_PUD
