#include "dubrix/distribution/pbox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/dependence.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/queries.hpp"
#include "support/cdf_distance.hpp"
#include "support/expect.hpp"

namespace {

using dubrix_test::ExpectThrowMessage;
using dubrix_test::ReadingPositions;
using Numeric_PUD::Bounds;
using Numeric_PUD::Dependence;
using Numeric_PUD::PBox;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
namespace unknown = Numeric_PUD::unknown_dependence;

using BoxOperation = PBox (*)(const PBox&, const PBox&, const Precision&);
using Operation = RealPUD (*)(const RealPUD&, const RealPUD&, const Precision&, const Dependence&);

RealPUD U(double lo, double hi) { return Numeric_PUD::Uniform(lo, hi); }

// How far the box lies outside [lower, upper] (at most the rounding of the levels'
// probabilities: a true enclosure) and the widest gap between the box and them, read
// at the positions of both bounds.
struct Fit {
  double outside = -1.0;
  double gap = 0.0;
};
Fit FitOf(const PBox& b, const std::function<double(double)>& lower,
          const std::function<double(double)>& upper, double lo, double hi) {
  Fit fit;
  std::vector<double> ts = ReadingPositions(b.left, lo, hi);
  const std::vector<double> more = ReadingPositions(b.right, lo, hi);
  ts.insert(ts.end(), more.begin(), more.end());
  const Numeric_PUD::CdfTable left(b.left), right(b.right);
  for (const double t : ts) {
    const double l = left.Cdf(t), r = right.Cdf(t);
    fit.outside = std::max({fit.outside, upper(t) - l, r - lower(t)});
    fit.gap = std::max({fit.gap, l - upper(t), lower(t) - r});
  }
  return fit;
}

constexpr Precision kHundred = Precision::Exact(100);

// The envelopes known in closed form for two U(0, 1) of unknown dependence.
TEST(PBoxTest, EnvelopesOfUniformsAreTrueAndClose) {
  struct Case {
    const char* name;
    BoxOperation op;
    std::function<double(double)> lower, upper;
    double rate;
  };
  const auto clamp = [](double v) { return std::min(std::max(v, 0.0), 1.0); };
  const Case cases[] = {
      {"sum", unknown::Add, [&](double t) { return clamp(t - 1); },
       [&](double t) { return clamp(t); }, 1.0},
      {"difference", unknown::Subtract, [&](double t) { return clamp(t); },
       [&](double t) { return clamp(t + 1); }, 1.0},
      {"max", unknown::Max, [&](double t) { return clamp(2 * t - 1); },
       [&](double t) { return clamp(t); }, 2.0},
      {"min", unknown::Min, [&](double t) { return clamp(t); },
       [&](double t) { return clamp(2 * t); }, 2.0},
  };
  const PBox u = Bounds(U(0, 1));
  for (const Case& c : cases) {
    for (const int levels : {3, 100, 1000}) {
      const Fit fit = FitOf(c.op(u, u, Precision::Exact(levels)), c.lower, c.upper, -2.0, 3.0);
      EXPECT_LE(fit.outside, 1e-15) << c.name << " at " << levels;
      // One level, two for max and min, whose envelopes rise at twice the rate.
      if (levels >= 100) {
        EXPECT_LE(fit.gap, c.rate / levels + 1e-12) << c.name << " at " << levels;
      }
    }
  }
}

TEST(PBoxTest, AnswersOfTheSumOfUniforms) {
  const PBox s = unknown::Add(Bounds(U(0, 1)), Bounds(U(0, 1)), kHundred);
  const auto [q_lo, q_hi] = Numeric_PUD::QuantileBounds(s, 0.5);
  EXPECT_LE(q_lo, 0.5);
  EXPECT_GT(q_lo, 0.48);
  EXPECT_GE(q_hi, 1.5);
  EXPECT_LT(q_hi, 1.52);
  const auto [c_lo, c_hi] = Numeric_PUD::CdfBounds(s, 1.25);
  EXPECT_LE(c_lo, 0.25);
  EXPECT_GE(c_hi, 1.0);
  const auto [m_lo, m_hi] = Numeric_PUD::MeanBounds(s);
  EXPECT_LE(m_lo, 0.5);
  EXPECT_GT(m_lo, 0.48);
  EXPECT_GE(m_hi, 1.5);
  EXPECT_LT(m_hi, 1.52);
}

// Every named dependence gives a distribution inside the bounds of unknown dependence.
TEST(PBoxTest, NamedDependenceLiesInsideTheBounds) {
  struct Case {
    Operation named;
    BoxOperation unknown;
    RealPUD x, y;
  };
  const RealPUD normal = Numeric_PUD::Normal(0.0, 1.0, 100);
  const RealPUD pert = Numeric_PUD::Pert(2.0, 4.0, 9.0, 40);
  const Case cases[] = {
      {Numeric_PUD::Add, unknown::Add, U(0, 1), U(0, 1)},
      {Numeric_PUD::Add, unknown::Add, normal, normal},
      {Numeric_PUD::Subtract, unknown::Subtract, normal, pert},
      {Numeric_PUD::Multiply, unknown::Multiply, U(1, 2), U(1, 2)},
      {Numeric_PUD::Multiply, unknown::Multiply, pert, -U(1, 2)},
      {Numeric_PUD::Divide, unknown::Divide, pert, U(1, 2)},
      {Numeric_PUD::Max, unknown::Max, normal, pert - 4.0},
      {Numeric_PUD::Min, unknown::Min, normal, pert - 4.0},
  };
  const Precision precision{100, 0.01, Numeric_PUD::Reduction::Conserve};
  for (const Case& c : cases) {
    const PBox box = c.unknown(Bounds(c.x), Bounds(c.y), Precision::Exact(200));
    for (const Dependence& d :
         {Dependence::Independent(), Dependence::Comonotone(), Dependence::Countermonotone(),
          Dependence::Gaussian(0.6), Dependence::Gaussian(-0.6)}) {
      const RealPUD z = c.named(c.x, c.y, precision, d);
      const Numeric_PUD::CdfTable left(box.left), right(box.right), named(z);
      for (const double t : ReadingPositions(z, -20.0, 20.0, 400)) {
        ASSERT_LE(right.Cdf(t), named.Cdf(t) + 1e-9) << t;
        ASSERT_GE(left.Cdf(t), named.Cdf(t) - 1e-9) << t;
      }
    }
  }
}

// A p-box operand composes: the bounds of a chain hold every distribution of it.
TEST(PBoxTest, ChainsStayTrue) {
  const PBox u = Bounds(U(0, 1));
  const PBox chain =
      unknown::Add(unknown::Add(u, u, Precision::Exact(50)), u, Precision::Exact(70));
  // Comonotone U + U + U is U(0, 3); three copies summing to 1.5 always is the point.
  const auto inside = [&](const std::function<double(double)>& cdf) {
    for (int i = 0; i <= 300; ++i) {
      const double t = i / 100.0;
      const auto [lo, hi] = Numeric_PUD::CdfBounds(chain, t);
      if (lo > cdf(t) || hi < cdf(t)) return false;
    }
    return true;
  };
  EXPECT_TRUE(inside([](double t) { return std::min(t / 3.0, 1.0); }));
  EXPECT_TRUE(inside([](double t) { return t >= 1.5 ? 1.0 : 0.0; }));
}

TEST(PBoxTest, BadInputIsNamed) {
  const PBox reversed{U(1, 2), U(0, 1)};
  const PBox u = Bounds(U(0, 1));
  ExpectThrowMessage<std::invalid_argument>(
      [&] { (void)unknown::Add(u, reversed); },
      "unknown_dependence::Add: second operand's left is not left of its right");
  ExpectThrowMessage<std::invalid_argument>([&] { (void)Numeric_PUD::CdfBounds(reversed, 0.5); },
                                            "CdfBounds: p-box's left is not left of its right");
  ExpectThrowMessage<std::domain_error>(
      [&] { (void)unknown::Divide(u, u); },
      "unknown_dependence::Divide: second operand's support [0, 1] holds 0");
  ExpectThrowMessage<std::domain_error>([&] { (void)unknown::Multiply(Bounds(U(-1, 1)), u); },
                                        "first operand's support [-1, 1] holds both signs");
  ExpectThrowMessage<std::invalid_argument>([&] { (void)unknown::Max(u, u, Precision{0}); },
                                            "unknown_dependence::Max: precision pieces 0");
  ExpectThrowMessage<std::invalid_argument>(
      [&] { (void)unknown::Add(u, u, Precision{65537}); },
      "unknown_dependence::Add: precision pieces 65537 levels exceed 65536");
  ExpectThrowMessage<std::invalid_argument>([&] { (void)Numeric_PUD::CdfBounds(u, NAN); },
                                            "CdfBounds: t is NaN");
  ExpectThrowMessage<std::invalid_argument>([&] { (void)Numeric_PUD::QuantileBounds(u, 1.5); },
                                            "QuantileBounds: p 1.5 is not in [0, 1]");
  EXPECT_TRUE(unknown::Min(u, Bounds(RealPUD())).left.unknown);
}

RealPUD Atom(double at, double prob = 1.0) {
  return RealPUD({{Interval::RealInterval(at, at, false), prob}}, false);
}

// A bound at infinity is refused, never handed back as an atom no CDF can place.
TEST(PBoxTest, BoundTakenToInfinityIsRefused) {
  constexpr double kMost = std::numeric_limits<double>::max();
  const PBox y_neg{
      RealPUD(
          {{Interval::RealInterval(-1.7296875e+301, -1.2609375000000001e+301, false),
            0.63137254901960782},
           {Interval::RealInterval(-1.2359375e+301, -7.734375e+300, false), 0.23137254901960785}},
          false),
      RealPUD({{Interval::RealInterval(-1.3453125000000002e+301, -8.7656249999999999e+300, false),
                0.63137254901960782},
               {Interval::RealInterval(-8.5156249999999998e+300, -3.8906249999999998e+300, false),
                0.23137254901960785}},
              false)};
  const PBox tiny{
      RealPUD({{Interval::RealInterval(7.1249999999999597e-310, 7.1249999999999597e-310, false),
                0.52156862745098043}},
              false),
      RealPUD({{Interval::RealInterval(1.1874999999999933e-309, 1.1874999999999933e-309, false),
                0.52156862745098043}},
              false)};
  struct Case {
    BoxOperation op;
    PBox x, y;
    std::int32_t levels;
    const char* message;
  };
  const Case cases[] = {
      {unknown::Multiply, Bounds(Atom(14000000.0, 0.011764705882352941)), y_neg, 1,
       "unknown_dependence::Multiply"},
      {unknown::Divide, Bounds(U(0.0, 12.875)), tiny, 100, "unknown_dependence::Divide"},
      {unknown::Divide, Bounds(Atom(1e300)), Bounds(Atom(1e-10)), 2, "unknown_dependence::Divide"},
      {unknown::Add, Bounds(Atom(kMost)), Bounds(Atom(kMost)), 3, "unknown_dependence::Add"},
      {unknown::Subtract, Bounds(Atom(-kMost)), Bounds(Atom(1.0)), 1,
       "unknown_dependence::Subtract"},
      // The bound itself is finite; rounding it outward is what leaves the doubles.
      {unknown::Max, Bounds(Atom(kMost)), Bounds(Atom(0.0)), 1, "unknown_dependence::Max"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ExpectThrowMessage<std::overflow_error>(
        [&] { (void)c.op(c.x, c.y, Precision::Exact(c.levels)); }, c.message);
  }
  // Short of infinity the atoms stay: the largest finite product keeps its bounds.
  const PBox near = unknown::Multiply(Bounds(Atom(1e154)), Bounds(Atom(1e154)));
  EXPECT_TRUE(std::isfinite(near.left.pieces.front().ri.getlowerBound()));
  EXPECT_TRUE(std::isfinite(near.right.pieces.back().ri.getupperBound()));
}

// A quotient by a subnormal divisor is finite where the reciprocal of the divisor is
// not; a combination beyond the doubles is refused rather than given infinite bounds.
TEST(PBoxTest, QuotientsAndSumsNearTheEndsOfTheDoubles) {
  const RealPUD x({{Interval::RealInterval(-1.15e-05, -1.14375e-05, false), 0.99215686274509807}},
                  false);
  const RealPUD y(-6.2500000000000427e-311);
  const PBox q = unknown::Divide(Bounds(x), Bounds(y), Precision::Exact(64));
  // x / y lies in [1.14375e-5, 1.15e-5] / 6.25e-311, about [1.83e305, 1.84e305].
  for (const RealPUD* bound : {&q.left, &q.right}) {
    for (const RealPUD::_PUD& p : bound->pieces) {
      EXPECT_GE(p.ri.getlowerBound(), 1.14375e-05 / 6.2500000000000427e-311 * (1 - 1e-12));
      EXPECT_LE(p.ri.getupperBound(), 1.15e-05 / 6.2500000000000427e-311 * (1 + 1e-12));
    }
  }
  // A piece of subnormal width keeps the bounds outward: the right reaches its upper
  // end, the left its lower one.
  const RealPUD narrow(
      {{Interval::RealInterval(1.5249999999999966e-309, 1.5687499999999974e-309, false),
        0.59607843137254901}},
      false);
  const PBox n = unknown::Divide(Bounds(narrow), Bounds(RealPUD(9.9999999999999995e-07)),
                                 Precision::Exact(64));
  EXPECT_GE(n.right.pieces.back().ri.getupperBound(), 1.5687499999999974e-303 * (1 - 1e-12));
  EXPECT_LE(n.left.pieces.front().ri.getlowerBound(), 1.5249999999999966e-303);
  // The tables make a piece a point once its width is subnormal, though its density
  // (0.125 over 7.9e-310) is finite: the right bound must reach its upper end still.
  const RealPUD subnormal_width(
      {{Interval::RealInterval(4.8750000000000036e-310, 1.2749999999999998e-309, false),
        0.12549019607843137}},
      false);
  const PBox p =
      unknown::Multiply(Bounds(subnormal_width), Bounds(U(3, 3.1875)), Precision::Exact(64));
  EXPECT_GE(p.right.pieces.back().ri.getupperBound(), 1.2749999999999998e-309 * 3.1875);
  EXPECT_LE(p.left.pieces.front().ri.getlowerBound(), 4.8750000000000036e-310 * 3);
  ExpectThrowMessage<std::overflow_error>(
      [&] { (void)unknown::Divide(Bounds(U(1, 2)), Bounds(RealPUD(1e-310))); },
      "unknown_dependence::Divide: the bounds' support");
  ExpectThrowMessage<std::overflow_error>(
      [&] { (void)unknown::Add(Bounds(U(1e308, 1.5e308)), Bounds(U(1e308, 1.5e308))); },
      "unknown_dependence::Add: the bounds' support");
}

// The signs of an operand are read from its pieces: a table reads a piece of subnormal
// width as a point at its lower end, and [-5.5e-310, 8.1e-311] seemed to hold no 0.
TEST(PBoxTest, SubnormalPiecesAcrossZeroAreReadWithBothSigns) {
  const RealPUD left({{Interval::RealInterval(-1.51875e-309, -2.5625e-310, false), 1.0}}, false);
  const RealPUD right({{Interval::RealInterval(-5.5e-310, 8.125e-311, false), 1.0}}, false);
  const PBox y{left, right};
  const PBox x = Bounds(RealPUD(-15.75));
  ExpectThrowMessage<std::domain_error>([&] { (void)unknown::Divide(x, y); },
                                        "unknown_dependence::Divide: second operand's support");
  ExpectThrowMessage<std::domain_error>([&] { (void)unknown::Multiply(x, y); },
                                        "unknown_dependence::Multiply: second operand's support");
  // Of one sign, the quotient passes the doubles and says so.
  ExpectThrowMessage<std::overflow_error>([&] { (void)unknown::Divide(x, Bounds(left)); },
                                          "unknown_dependence::Divide");
}

}  // namespace
