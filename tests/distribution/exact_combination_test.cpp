// The exact combination against closed forms and against quadrature of mixtures, its
// support, atoms and bound, and its refusals.
#include "distribution/internal/exact_combination.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace Numeric_PUD::internal {
namespace {

using Op = ExactOperation;

RealPUD Pieces(std::vector<RealPUD::_PUD> pieces) { return RealPUD(std::move(pieces), false); }
RealPUD::_PUD Piece(double a, double b, double p) {
  return {Interval::RealInterval(a, b, false), p};
}
RealPUD U(double a, double b) { return Pieces({Piece(a, b, 1.0)}); }

double Triangle(double t) {  // the CDF of U(0, 1) + U(0, 1)
  if (t <= 0.0) return 0.0;
  if (t <= 1.0) return t * t / 2.0;
  if (t <= 2.0) return 1.0 - (2.0 - t) * (2.0 - t) / 2.0;
  return 1.0;
}
double UnitProduct(double z) {  // the CDF of U(0, 1)·U(0, 1)
  if (z <= 0.0) return 0.0;
  if (z >= 1.0) return 1.0;
  return z - z * std::log(z);
}
double UnitOverOneTwo(double z) {  // the CDF of U(0, 1) / U(1, 2)
  if (z <= 0.0) return 0.0;
  if (z <= 0.5) return 1.5 * z;
  if (z <= 1.0) return 2.0 - z / 2.0 - 1.0 / (2.0 * z);
  return 1.0;
}

struct ClosedFormCase {
  const char* name;
  Op op;
  RealPUD x;
  RealPUD y;
  double lower;
  double upper;
  std::function<double(double)> cdf;
};

std::vector<ClosedFormCase> ClosedFormCases() {
  return {
      {"U+U", Op::Add, U(0, 1), U(0, 1), 0.0, 2.0, Triangle},
      {"U-U", Op::Subtract, U(0, 1), U(0, 1), -1.0, 1.0,
       [](double t) { return Triangle(t + 1.0); }},
      {"far+U", Op::Add, U(1e9, 1e9 + 1), U(0, 1), 1e9, 1e9 + 2,
       [](double t) { return Triangle(t - 1e9); }},
      {"U(1,2)*U(1,2)", Op::Multiply, U(1, 2), U(1, 2), 1.0, 4.0,
       [](double z) {
         if (z <= 1.0) return 0.0;
         if (z <= 2.0) return z * std::log(z) - z + 1.0;
         if (z <= 4.0) return z - 3.0 + z * std::log(4.0 / z);
         return 1.0;
       }},
      {"U(-1,1)*U(0,1)", Op::Multiply, U(-1, 1), U(0, 1), -1.0, 1.0,
       [](double z) {
         return z >= 0.0 ? 0.5 + UnitProduct(z) / 2.0 : 0.5 - UnitProduct(-z) / 2.0;
       }},
      {"U(0,1)*U(0,1)", Op::Multiply, U(0, 1), U(0, 1), 0.0, 1.0, UnitProduct},
      {"U(1,2)/U(1,2)", Op::Divide, U(1, 2), U(1, 2), 0.5, 2.0,
       [](double z) {
         if (z <= 0.5) return 0.0;
         if (z <= 1.0) return 2.0 * z - 2.0 + 1.0 / (2.0 * z);
         if (z <= 2.0) return 3.0 - 2.0 / z - z / 2.0;
         return 1.0;
       }},
      {"U(0,1)/U(1,2)", Op::Divide, U(0, 1), U(1, 2), 0.0, 1.0, UnitOverOneTwo},
      {"U(-1,1)/U(-2,-1)", Op::Divide, U(-1, 1), U(-2, -1), -1.0, 1.0,
       [](double z) {
         return z >= 0.0 ? 0.5 + UnitOverOneTwo(z) / 2.0 : 0.5 - UnitOverOneTwo(-z) / 2.0;
       }},
      {"max(U,U)", Op::Max, U(0, 1), U(0, 1), 0.0, 1.0,
       [](double t) { return std::clamp(t, 0.0, 1.0) * std::clamp(t, 0.0, 1.0); }},
      {"min(U,U)", Op::Min, U(0, 1), U(0, 1), 0.0, 1.0,
       [](double t) {
         const double c = std::clamp(t, 0.0, 1.0);
         return 2.0 * c - c * c;
       }},
  };
}

// Every case at 400 points across its support and beyond: within the stated bound,
// the bound itself small, the support's ends exact.
TEST(ExactCombination, MatchesClosedFormsWithinItsBound) {
  for (const ClosedFormCase& c : ClosedFormCases()) {
    SCOPED_TRACE(c.name);
    const auto cdf = CombineExactly(c.op, c.x, c.y, "Test");
    EXPECT_EQ(cdf->Lower(), c.lower);
    EXPECT_EQ(cdf->Upper(), c.upper);
    EXPECT_EQ(cdf->Total(), 1.0);
    EXPECT_LT(cdf->RoundingError(), 1e-12);
    std::vector<double> ts;
    const double w = c.upper - c.lower;
    for (int i = 0; i <= 400; ++i) ts.push_back(c.lower - 0.1 * w + 1.2 * w * i / 400.0);
    std::vector<double> out;
    cdf->Evaluate(ts, out);
    double worst = 0.0;
    for (std::size_t i = 0; i < ts.size(); ++i)
      worst = std::max(worst, std::fabs(out[i] - c.cdf(ts[i])));
    // The closed forms themselves round by a few units of 1e-16.
    EXPECT_LE(worst, cdf->RoundingError() + 4e-15);
  }
}

// A numerical reference: the CDF of x op y as the sum over pairs of pieces of
// p·q·P(A op B ≤ z), integrated over A by Gauss–Legendre between the points where
// the integrand has a kink, so that it is exact to rounding.
double PairProbability(Op op, const RealPUD::_PUD& a, const RealPUD::_PUD& b, double z_in) {
  using Real = long double;  // 11 bits beyond the library's doubles
  const Real z = z_in;
  const Real a1 = a.ri.getlowerBound(), a2 = a.ri.getupperBound();
  const Real b1 = b.ri.getlowerBound(), b2 = b.ri.getupperBound();
  const auto cdf_b = [&](Real t) -> Real {  // P(B ≤ t)
    if (b1 == b2) return t >= b1 ? Real{1} : Real{0};
    return std::clamp((t - b1) / (b2 - b1), Real{0}, Real{1});
  };
  const auto cdf_b_left = [&](Real t) -> Real {  // P(B < t)
    if (b1 == b2) return t > b1 ? Real{1} : Real{0};
    return std::clamp((t - b1) / (b2 - b1), Real{0}, Real{1});
  };
  const auto given = [&](Real x) -> Real {  // P(x op B ≤ z)
    switch (op) {
      case Op::Add:
        return cdf_b(z - x);
      case Op::Subtract:
        return 1 - cdf_b_left(x - z);
      case Op::Multiply:
        if (x > 0.0) return cdf_b(z / x);
        if (x < 0.0) return 1 - cdf_b_left(z / x);
        return z >= 0.0 ? Real{1} : Real{0};
      case Op::Divide:  // B holds no 0; x/B ≤ z is x ≤ z·B, flipped for a negative B
        if (z == 0.0) return (b1 > 0.0 ? x <= 0.0 : x >= 0.0) ? Real{1} : Real{0};
        if ((b1 > 0.0) == (z > 0.0)) return 1 - cdf_b_left(x / z);
        return cdf_b(x / z);
      case Op::Max:
        return x <= z ? cdf_b(z) : Real{0};
      case Op::Min:
        return x <= z ? Real{1} : cdf_b(z);
    }
    return Real{0};
  };
  if (a1 == a2) return static_cast<double>(given(a1));
  std::vector<Real> cuts = {a1, a2, 0.0L, z - b1, z - b2, z + b1, z + b2, z};
  if (b1 != 0) cuts.push_back(z / b1);
  if (b2 != 0) cuts.push_back(z / b2);
  cuts.push_back(z * b1);
  cuts.push_back(z * b2);
  std::sort(cuts.begin(), cuts.end());
  static const Real kNodes[] = {-0.9739065285171717, -0.8650633666889845, -0.6794095682990244,
                                -0.4333953941292472, -0.1488743389816312, 0.1488743389816312,
                                0.4333953941292472,  0.6794095682990244,  0.8650633666889845,
                                0.9739065285171717};
  static const Real kWeights[] = {0.0666713443086881, 0.1494513491505806, 0.2190863625159820,
                                  0.2692667193099963, 0.2955242247147529, 0.2955242247147529,
                                  0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                                  0.0666713443086881};
  Real integral = 0.0;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const Real lo = std::max(cuts[k], a1), hi = std::min(cuts[k + 1], a2);
    if (!(hi > lo)) continue;
    // Panels of ratio at most 1.2 away from 0, where the integrands (1/x terms) are
    // smooth enough for ten nodes to be exact to rounding.
    const bool one_side = lo > 0 || hi < 0;
    const int panels =
        one_side
            ? std::max(1, static_cast<int>(std::ceil(std::fabs(std::log(hi / lo)) / std::log(1.2))))
            : 1;
    for (int panel = 0; panel < panels; ++panel) {
      const Real p0 = one_side ? lo * std::pow(hi / lo, static_cast<Real>(panel) / panels) : lo;
      const Real p1 = one_side ? lo * std::pow(hi / lo, static_cast<Real>(panel + 1) / panels) : hi;
      for (int n = 0; n < 10; ++n) {
        const Real x = (p0 + p1) / 2 + (p1 - p0) / 2 * kNodes[n];
        integral += kWeights[n] * (p1 - p0) / 2 * given(x);
      }
    }
  }
  return static_cast<double>(integral / (a2 - a1));
}

double MixtureReference(Op op, const RealPUD& x, const RealPUD& y, double z) {
  double total = 0.0;
  for (const auto& a : x.pieces) {
    for (const auto& b : y.pieces) total += a.prob * b.prob * PairProbability(op, a, b, z);
  }
  return total;
}

// Mixtures with gaps, overlaps, points and pieces across 0, for every operation.
TEST(ExactCombination, MatchesQuadratureOfMixtures) {
  const RealPUD mixed =
      Pieces({Piece(-1.5, -0.5, 0.2), Piece(-0.25, 0.75, 0.3), Piece(0.5, 0.5, 0.1),
              Piece(0.0, 2.0, 0.25), Piece(3.0, 3.0, 0.15)});
  const RealPUD other = Pieces(
      {Piece(0.0, 0.0, 0.1), Piece(-0.5, 1.0, 0.4), Piece(1.0, 1.0, 0.2), Piece(2.0, 2.5, 0.3)});
  const RealPUD divisor =
      Pieces({Piece(-2.0, -1.0, 0.3), Piece(0.5, 0.5, 0.2), Piece(1.0, 3.0, 0.5)});
  struct Case {
    Op op;
    const RealPUD& x;
    const RealPUD& y;
  };
  const Case cases[] = {{Op::Add, mixed, other},      {Op::Subtract, mixed, other},
                        {Op::Multiply, mixed, other}, {Op::Divide, mixed, divisor},
                        {Op::Max, mixed, other},      {Op::Min, mixed, other}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    const auto cdf = CombineExactly(c.op, c.x, c.y, "Test");
    std::vector<double> ts;
    const double lo = cdf->Lower(), hi = cdf->Upper();
    for (int i = 0; i <= 300; ++i) ts.push_back(lo - 0.5 + (hi - lo + 1.0) * i / 300.0);
    std::vector<double> out;
    cdf->Evaluate(ts, out);
    double worst = 0.0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      worst = std::max(worst, std::fabs(out[i] - MixtureReference(c.op, c.x, c.y, ts[i])));
      if (i > 0) {
        EXPECT_LE(out[i - 1], out[i]);
      }
    }
    EXPECT_LT(worst, 1e-12);
    EXPECT_LT(cdf->RoundingError(), 1e-12);
    EXPECT_DOUBLE_EQ(cdf->Total(), 1.0);
  }
}

// Narrow pieces beside wide ones, where the closed forms' coefficients are large and
// cancel: every value within the stated bound of the reference.
TEST(ExactCombination, NarrowBesideWideWithinItsBound) {
  const RealPUD x = Pieces({Piece(0.0, 1e-4, 0.5), Piece(-10.0, 10.0, 0.3), Piece(3.0, 3.0, 0.2)});
  const RealPUD y = Pieces({Piece(5.0, 5.0 + 1e-3, 0.5), Piece(1.0, 3.0, 0.5)});
  for (Op op : {Op::Add, Op::Subtract, Op::Multiply, Op::Divide, Op::Max, Op::Min}) {
    SCOPED_TRACE(static_cast<int>(op));
    const auto cdf = CombineExactly(op, x, y, "Test");
    std::vector<double> ts;
    const std::vector<double>& b = cdf->Breakpoints();
    for (std::size_t k = 0; k + 1 < b.size(); ++k) {
      for (int i = 0; i < 8; ++i) ts.push_back(b[k] + (b[k + 1] - b[k]) * i / 8.0);
    }
    ts.push_back(b.back());
    std::vector<double> out;
    cdf->Evaluate(ts, out);
    for (std::size_t i = 0; i < ts.size(); ++i) {
      ASSERT_NEAR(out[i], MixtureReference(op, x, y, ts[i]), cdf->RoundingError() + 1e-14) << ts[i];
    }
  }
}

// Between neighbouring breakpoints each CDF is convex or concave, as it promises: the
// second differences of 17 values across every interval keep one sign.
TEST(ExactCombination, ConvexOrConcaveBetweenBreakpoints) {
  const RealPUD x = Pieces({Piece(-1.5, -0.5, 0.2), Piece(-0.25, 0.75, 0.3), Piece(0.5, 0.5, 0.1),
                            Piece(1.0, 2.0, 0.4)});
  const RealPUD y = Pieces({Piece(-0.5, 1.0, 0.4), Piece(1.0, 1.0, 0.2), Piece(2.0, 2.5, 0.4)});
  const RealPUD divisor = Pieces({Piece(-2.0, -1.0, 0.3), Piece(1.0, 3.0, 0.7)});
  for (Op op : {Op::Add, Op::Subtract, Op::Multiply, Op::Divide, Op::Max, Op::Min}) {
    SCOPED_TRACE(static_cast<int>(op));
    const auto cdf = CombineExactly(op, x, op == Op::Divide ? divisor : y, "Test");
    EXPECT_TRUE(cdf->MonotoneDensityBetweenBreakpoints());
    const std::vector<double>& b = cdf->Breakpoints();
    for (std::size_t k = 0; k + 1 < b.size(); ++k) {
      std::vector<double> ts, out;
      // Just inside the interval, where no atom is.
      for (int i = 0; i <= 16; ++i)
        ts.push_back(b[k] + (b[k + 1] - b[k]) * (0.001 + 0.998 * i / 16.0));
      cdf->Evaluate(ts, out);
      int up = 0, down = 0;
      for (int i = 1; i + 1 <= 16; ++i) {
        const double second = out[i + 1] - 2.0 * out[i] + out[i - 1];
        if (second > 1e-14) ++up;
        if (second < -1e-14) ++down;
      }
      EXPECT_TRUE(up == 0 || down == 0) << "[" << b[k] << ", " << b[k + 1] << "]";
    }
  }
}

// Positions in any order give the values they give in ascending order.
TEST(ExactCombination, EvaluatesPositionsInAnyOrder) {
  for (Op op : {Op::Add, Op::Multiply, Op::Max}) {
    const auto cdf = CombineExactly(op, U(-1, 1), U(0.5, 2), "Test");
    std::vector<double> up, down;
    cdf->Evaluate({-0.5, 0.25, 1.5}, up);
    cdf->Evaluate({1.5, 0.25, -0.5}, down);
    EXPECT_EQ(down, std::vector<double>(up.rbegin(), up.rend()));
  }
}

// Point masses: where two points meet, with the mass the two give; the breakpoints
// ascend and hold the support's ends and every atom.
TEST(ExactCombination, AtomsAndBreakpoints) {
  const RealPUD x = Pieces({Piece(1.0, 1.0, 0.25), Piece(2.0, 3.0, 0.5), Piece(4.0, 4.0, 0.25)});
  const RealPUD y = Pieces({Piece(-1.0, -1.0, 0.5), Piece(0.0, 1.0, 0.5)});
  struct Case {
    Op op;
    std::vector<Atom> atoms;
  };
  const Case cases[] = {
      {Op::Add, {{0.0, 0.125}, {3.0, 0.125}}},
      {Op::Subtract, {{2.0, 0.125}, {5.0, 0.125}}},
      {Op::Multiply, {{-4.0, 0.125}, {-1.0, 0.125}}},
      {Op::Max, {{1.0, 0.25}, {4.0, 0.25}}},
      {Op::Min, {{-1.0, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    const auto cdf = CombineExactly(c.op, x, y, "Test");
    std::vector<Atom> expected;
    for (const Atom& a : c.atoms) {
      if (a.prob > 0.0) expected.push_back(a);
    }
    ASSERT_EQ(cdf->Atoms().size(), expected.size());
    const std::vector<double>& b = cdf->Breakpoints();
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
    EXPECT_EQ(std::adjacent_find(b.begin(), b.end()), b.end());
    EXPECT_EQ(b.front(), cdf->Lower());
    EXPECT_EQ(b.back(), cdf->Upper());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(cdf->Atoms()[i].position, expected[i].position);
      EXPECT_NEAR(cdf->Atoms()[i].prob, expected[i].prob, 1e-15);
      EXPECT_TRUE(std::binary_search(b.begin(), b.end(), expected[i].position));
      // The CDF jumps there by the atom's mass.
      std::vector<double> out;
      const double c0 = expected[i].position;
      cdf->Evaluate({std::nextafter(c0, -INFINITY), c0}, out);
      EXPECT_NEAR(out[1] - out[0], expected[i].prob, 1e-12);
    }
  }
}

// A zero-width piece is a point however small the scale, and a narrow piece is not.
TEST(ExactCombination, NoSingularShortcut) {
  const auto cdf = CombineExactly(Op::Add, U(0, 1e-7), U(0, 1e-7), "Add");
  EXPECT_EQ(cdf->Lower(), 0.0);
  EXPECT_EQ(cdf->Upper(), 2e-7);
  EXPECT_TRUE(cdf->Atoms().empty());
  std::vector<double> out;
  cdf->Evaluate({0.5e-7, 1e-7, 1.5e-7}, out);
  EXPECT_NEAR(out[0], 0.125, 1e-12);
  EXPECT_NEAR(out[1], 0.5, 1e-12);
  EXPECT_NEAR(out[2], 0.875, 1e-12);
  const auto points = CombineExactly(Op::Multiply, U(1e-300, 1e-300), U(4, 4), "Multiply");
  ASSERT_EQ(points->Atoms().size(), 1u);
  EXPECT_EQ(points->Atoms()[0].position, 4.0 * 1e-300);
  EXPECT_EQ(points->Atoms()[0].prob, 1.0);
}

// A sum far from 0 is as accurate as the same sum near 0 (the reference is taken
// near 0, where quadrature is exact), and the total is the product of the operands'
// totals.
TEST(ExactCombination, SubProbabilityOperandsAndLargeOffsets) {
  const double far = 1e12;
  const RealPUD near_x = Pieces({Piece(0.0, 0.5, 0.3), Piece(0.5, 1.0, 0.4)});
  const RealPUD x = Pieces({Piece(far, far + 0.5, 0.3), Piece(far + 0.5, far + 1.0, 0.4)});
  const RealPUD y = Pieces({Piece(-1.0, 0.0, 0.5)});
  const auto cdf = CombineExactly(Op::Add, x, y, "Add");
  EXPECT_DOUBLE_EQ(cdf->Total(), 0.7 * 0.5);
  EXPECT_EQ(cdf->Lower(), far - 1.0);
  EXPECT_EQ(cdf->Upper(), far + 1.0);
  std::vector<double> ts, out;
  for (int i = 0; i <= 64; ++i) ts.push_back(far - 1.0 + i / 32.0);
  cdf->Evaluate(ts, out);
  for (std::size_t i = 0; i < ts.size(); ++i) {
    EXPECT_NEAR(out[i], MixtureReference(Op::Add, near_x, y, ts[i] - far),
                cdf->RoundingError() + 1e-15);
  }
  EXPECT_LT(cdf->RoundingError(), 1e-12);
}

// Densities whose product passes 2^996 (a piece of width 1e-300 times an ordinary
// one) keep their closed forms finite: the product near 1e-304 reads as the same
// product scaled up by 1e300.
TEST(ExactCombination, ProductOfLargeDensitiesNearTheSmallestNormals) {
  const RealPUD x = Pieces({Piece(1.4e-05, 1.4187499999999999e-05, 0.0078431372549019607)});
  const RealPUD tiny = Pieces({Piece(7.25e-300, 8.0625e-300, 0.23529411764705882)});
  const RealPUD scaled = Pieces({Piece(7.25, 8.0625, 0.23529411764705882)});
  const auto cdf = CombineExactly(Op::Multiply, x, tiny, "Multiply");
  const auto reference = CombineExactly(Op::Multiply, x, scaled, "Multiply");
  std::vector<double> ts, scaled_ts, out, want;
  for (int i = 0; i <= 16; ++i) {
    ts.push_back(cdf->Lower() + (cdf->Upper() - cdf->Lower()) * i / 16.0);
    scaled_ts.push_back(ts.back() * 1e300);
  }
  cdf->Evaluate(ts, out);
  reference->Evaluate(scaled_ts, want);
  for (std::size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(out[i], want[i], 1e-9) << ts[i];
  EXPECT_TRUE(std::isfinite(cdf->RoundingError()));
}

TEST(ExactCombination, RefusesBadOperands) {
  const auto message = [](auto&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  EXPECT_THROW(CombineExactly(Op::Divide, U(1, 2), U(-1, 1), "Divide"), std::domain_error);
  EXPECT_EQ(
      message([] {
        CombineExactly(Op::Divide, U(1, 2), Pieces({Piece(1, 2, 0.5), Piece(0, 0, 0.5)}), "Divide");
      }),
      "Dubrix: Divide: second operand piece 1 [0, 0] with prob 0.5 holds 0");
  // A divisor piece holding 0 without probability is no piece at all.
  EXPECT_NO_THROW(
      CombineExactly(Op::Divide, U(1, 2), Pieces({Piece(1, 2, 1), Piece(-1, 1, 0)}), "Divide"));
  EXPECT_THROW(
      CombineExactly(Op::Add, U(0, 1), Pieces({Piece(0, 1, 0.5), Piece(2, 1, 0.5)}), "Add"),
      std::invalid_argument);
  EXPECT_NE(
      message([] {
        CombineExactly(Op::Max, U(0, 1), Pieces({Piece(0, 1, 0.5), Piece(0, NAN, 0.5)}), "Max");
      }).find("second operand piece 1"),
      std::string::npos);
  EXPECT_THROW(CombineExactly(Op::Add, U(0, 1), Pieces({Piece(0, 1, 0.0)}), "Add"),
               std::domain_error);
  // A bad piece of the second operand is refused as such, even beside an empty first
  // operand, in every operation.
  for (const Op op : {Op::Add, Op::Subtract, Op::Multiply, Op::Divide, Op::Max, Op::Min}) {
    EXPECT_NE(message([op] {
                CombineExactly(op, Pieces({Piece(0, 0, 0.0)}),
                               Pieces({Piece(1.7875000000000002e-299, 8.125e-300, 0.5)}), "Min");
              }).find("Min: second operand piece 0"),
              std::string::npos);
  }
  // Finite operands whose combination passes the doubles.
  EXPECT_THROW(CombineExactly(Op::Add, U(1e308, 1.5e308), U(1e308, 1.5e308), "Add"),
               std::overflow_error);
  EXPECT_THROW(CombineExactly(Op::Divide, U(1, 2), U(1e-320, 1e-319), "Divide"),
               std::overflow_error);
  EXPECT_THROW(CombineExactly(Op::Add, U(0, 1e-310), U(0, 1e-310), "Add"), std::overflow_error);
}

// The working set is estimated from the pair count and refused before it is taken.
TEST(ExactCombination, RefusesCombinationsBeyondTheMemoryLimit) {
  std::vector<RealPUD::_PUD> gaps;
  for (int i = 0; i < 20000; ++i) gaps.push_back(Piece(2.0 * i, 2.0 * i + 1.0, 1.0 / 20000));
  const RealPUD wide = Pieces(gaps);
  for (Op op : {Op::Add, Op::Multiply}) {
    try {
      CombineExactly(op, wide, wide, "Add");
      ADD_FAILURE() << "no exception";
    } catch (const std::length_error& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("Dubrix: Add: ", 0), 0u) << what;
      EXPECT_NE(what.find(op == Op::Add ? "1600000000 breakpoints of piece pairs"
                                        : "400000000 piece pairs"),
                std::string::npos)
          << what;
    }
  }
}

}  // namespace
}  // namespace Numeric_PUD::internal
