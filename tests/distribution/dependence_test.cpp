#include "dubrix/distribution/dependence.hpp"

#include <gtest/gtest.h>

#include <boost/math/special_functions/erf.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "distribution/internal/dependent_operation.hpp"
#include "distribution/internal/gaussian_copula.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/queries.hpp"
#include "support/cdf_distance.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::BitPiece;
using dubrix_test::CdfDistance;
using dubrix_test::ExpectThrowMessage;
using dubrix_test::Make;
using dubrix_test::PiecesOf;
using Numeric_PUD::Dependence;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::Reduction;

using Operation = RealPUD (*)(const RealPUD&, const RealPUD&, const Precision&, const Dependence&);
using Independent = RealPUD (*)(const RealPUD&, const RealPUD&, const Precision&);

constexpr Precision kConserve{15, 0.01, Reduction::Conserve};
constexpr Precision kFine{400, 0.001, Reduction::Conserve};

RealPUD U(double lo, double hi) { return Numeric_PUD::Uniform(lo, hi); }

double UniformCdf(double lo, double hi, double t) {
  return t <= lo ? 0.0 : (t >= hi ? 1.0 : (t - lo) / (hi - lo));
}
double PointCdf(double c, double t) { return t >= c ? 1.0 : 0.0; }

TEST(DependenceTest, GaussianRhoOutsideMinusOneToOneOrNaNIsRejected) {
  for (const double rho : {1.5, -1.0000001, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
    ExpectThrowMessage<std::invalid_argument>([&] { (void)Dependence::Gaussian(rho); },
                                              "Dependence::Gaussian: rho");
  }
  EXPECT_EQ(Dependence::Gaussian(-1.0).rho(), -1.0);
  EXPECT_EQ(Dependence::Gaussian(0.25).kind(), Dependence::Kind::Gaussian);
}

// Independent, and the Gaussian copula at 0, are the independent operations to the bit.
TEST(DependenceTest, IndependentAndGaussianZeroGiveTheIndependentBits) {
  struct Case {
    Operation dependent;
    Independent independent;
  };
  const Case cases[] = {{Numeric_PUD::Add, Numeric_PUD::Add},
                        {Numeric_PUD::Subtract, Numeric_PUD::Subtract},
                        {Numeric_PUD::Multiply, Numeric_PUD::Multiply},
                        {Numeric_PUD::Divide, Numeric_PUD::Divide},
                        {Numeric_PUD::Max, Numeric_PUD::Max},
                        {Numeric_PUD::Min, Numeric_PUD::Min}};
  const RealPUD x = Numeric_PUD::Triangular(1.0, 2.0, 4.0, 7);
  const RealPUD y = Make({{1.0, 2.0, 0.25}, {3.0, 3.0, 0.25}, {3.0, 5.0, 0.5}});
  for (const Case& c : cases) {
    for (const Precision& precision : {Precision{}, kConserve}) {
      const auto want = PiecesOf<BitPiece>(c.independent(x, y, precision));
      EXPECT_EQ(PiecesOf<BitPiece>(c.dependent(x, y, precision, Dependence::Independent())), want);
      EXPECT_EQ(PiecesOf<BitPiece>(c.dependent(x, y, precision, Dependence::Gaussian(0.0))), want);
    }
  }
}

// The quantile couplings of uniforms, where Z is a linear function of u or two.
TEST(DependenceTest, CouplingsOfUniformsAreExact) {
  struct Case {
    const char* name;
    Operation op;
    Dependence dependence;
    RealPUD x, y;
    std::function<double(double)> exact;
  };
  const Dependence co = Dependence::Comonotone(), counter = Dependence::Countermonotone();
  const Case cases[] = {
      {"co U+U", Numeric_PUD::Add, co, U(0, 1), U(0, 1),
       [](double t) { return UniformCdf(0, 2, t); }},
      {"counter U+U", Numeric_PUD::Add, counter, U(0, 1), U(0, 1),
       [](double t) { return PointCdf(1, t); }},
      {"co U-U", Numeric_PUD::Subtract, co, U(0, 1), U(0, 1),
       [](double t) { return PointCdf(0, t); }},
      {"counter U-U", Numeric_PUD::Subtract, counter, U(0, 1), U(0, 1),
       [](double t) { return UniformCdf(-1, 1, t); }},
      {"co max", Numeric_PUD::Max, co, U(0, 1), U(0, 2),
       [](double t) { return UniformCdf(0, 2, t); }},
      {"co min", Numeric_PUD::Min, co, U(0, 1), U(0, 2),
       [](double t) { return UniformCdf(0, 1, t); }},
      {"counter max", Numeric_PUD::Max, counter, U(0, 1), U(0, 1),
       [](double t) { return UniformCdf(0.5, 1, t); }},
      {"counter min", Numeric_PUD::Min, counter, U(0, 1), U(0, 1),
       [](double t) { return UniformCdf(0, 0.5, t); }},
      {"co U/U", Numeric_PUD::Divide, co, U(1, 2), U(1, 2),
       [](double t) { return PointCdf(1, t); }},
      {"gaussian 1 U+U", Numeric_PUD::Add, Dependence::Gaussian(1.0), U(0, 1), U(0, 1),
       [](double t) { return UniformCdf(0, 2, t); }},
      {"gaussian -1 U+U", Numeric_PUD::Add, Dependence::Gaussian(-1.0), U(0, 1), U(0, 1),
       [](double t) { return PointCdf(1, t); }},
  };
  for (const Case& c : cases) {
    for (const Precision& precision : {kConserve, Precision{}}) {
      const RealPUD z = c.op(c.x, c.y, precision, c.dependence);
      EXPECT_LT(CdfDistance(z, c.exact, -2.0, 3.0), 1e-12) << c.name;
      EXPECT_NEAR(Numeric_PUD::TotalProbability(z), 1.0, 1e-12) << c.name;
    }
  }
}

// Comonotone U(1, 2)·U(1, 2) is (1 + u)², whose CDF is √z − 1 on [1, 4]; its
// countermonotone quotient (1 + u)/(2 − u) has CDF (2z − 1)/(1 + z) on [1/2, 2].
TEST(DependenceTest, CoupledProductAndQuotientComeWithinTheirSegments) {
  const RealPUD x = U(1, 2);
  const RealPUD product = Numeric_PUD::Multiply(x, x, kFine, Dependence::Comonotone());
  EXPECT_LT(
      CdfDistance(
          product, [](double z) { return z <= 1 ? 0 : (z >= 4 ? 1 : std::sqrt(z) - 1); }, 0.0, 5.0),
      1e-4);
  const RealPUD quotient = Numeric_PUD::Divide(x, x, kFine, Dependence::Countermonotone());
  EXPECT_LT(
      CdfDistance(
          quotient, [](double z) { return z <= 0.5 ? 0 : (z >= 2 ? 1 : (2 * z - 1) / (1 + z)); },
          0.0, 3.0),
      1e-4);
  // Across 0 the product turns: −1 + 2u squared, comonotone with itself, is u' ↦ u'²
  // folded: P(Z ≤ z) = √z on [0, 1].
  const RealPUD square = Numeric_PUD::Multiply(U(-1, 1), U(-1, 1), kFine, Dependence::Comonotone());
  EXPECT_LT(
      CdfDistance(
          square, [](double z) { return z <= 0 ? 0 : (z >= 1 ? 1 : std::sqrt(z)); }, -0.5, 1.5),
      2e-3);
}

// Normal marginals joined by the Gaussian copula of rho: X + Y is N(0, 2 + 2·rho), and
// X − Y is N(0, 2 − 2·rho).
TEST(DependenceTest, GaussianCopulaOfNormalsIsTheBivariateNormal) {
  const RealPUD x = Numeric_PUD::Normal(0.0, 1.0, 100);
  const Precision precision{100, 0.01, Reduction::Conserve};
  for (const double rho : {-0.9, -0.6, 0.3, 0.8, 0.95}) {
    const RealPUD sum = Numeric_PUD::Add(x, x, precision, Dependence::Gaussian(rho));
    const double sd = std::sqrt(2.0 + 2.0 * rho);
    EXPECT_LT(CdfDistance(
                  sum, [&](double t) { return dubrix_test::Phi(t / sd); }, -8, 8),
              3e-3)
        << rho;
    const RealPUD difference = Numeric_PUD::Subtract(x, x, precision, Dependence::Gaussian(rho));
    const double sd_d = std::sqrt(2.0 - 2.0 * rho);
    EXPECT_LT(CdfDistance(
                  difference, [&](double t) { return dubrix_test::Phi(t / sd_d); }, -8, 8),
              3e-3)
        << rho;
    EXPECT_NEAR(Numeric_PUD::TotalProbability(sum), 1.0, 1e-12);
  }
}

// Near ±1 and 0 the copula runs into the couplings and independence it delegates to,
// up to what its segments resolve (operands with the same levels, so that the
// rectangles along a diagonal are whole pairs).
TEST(DependenceTest, GaussianCopulaIsContinuousAtItsEnds) {
  const RealPUD x = Numeric_PUD::Normal(0.0, 1.0, 50);
  const RealPUD y = Numeric_PUD::Normal(2.0, 0.5, 50);
  const Precision precision{100, 0.01, Reduction::Conserve};
  struct Case {
    double rho;
    Dependence limit;
  };
  for (const Case& c :
       {Case{0.99999, Dependence::Comonotone()}, Case{-0.99999, Dependence::Countermonotone()},
        Case{1e-9, Dependence::Independent()}}) {
    for (const Operation op : {Operation{Numeric_PUD::Add}, Operation{Numeric_PUD::Max},
                               Operation{Numeric_PUD::Multiply}}) {
      const RealPUD near = op(x, y, precision, Dependence::Gaussian(c.rho));
      const RealPUD at = op(x, y, precision, c.limit);
      EXPECT_LT(Numeric_PUD::KolmogorovDistance(near, at), 0.02) << c.rho;
    }
  }
}

TEST(DependenceTest, BadInputIsNamed) {
  const Dependence co = Dependence::Comonotone();
  ExpectThrowMessage<std::domain_error>(
      [&] { (void)Numeric_PUD::Divide(U(1, 2), U(-1, 1), kConserve, co); },
      "Divide: second operand piece 0");
  ExpectThrowMessage<std::domain_error>(
      [&] { (void)Numeric_PUD::Divide(U(1, 2), U(-1, 1), kConserve, Dependence::Gaussian(0.5)); },
      "Divide: second operand piece 0");
  const RealPUD bad = Make({{0.0, 1.0, 0.5}, {3.0, 2.0, 0.5}});
  ExpectThrowMessage<std::invalid_argument>(
      [&] { (void)Numeric_PUD::Add(U(0, 1), bad, kConserve, co); }, "Add: second operand piece 1");
  ExpectThrowMessage<std::invalid_argument>(
      [&] { (void)Numeric_PUD::Max(bad, U(0, 1), kConserve, Dependence::Gaussian(0.5)); },
      "Max: first operand piece 1");
  ExpectThrowMessage<std::invalid_argument>(
      [&] { (void)Numeric_PUD::Add(U(0, 1), U(0, 1), Precision{0}, co); },
      "Add: precision pieces 0");
  ExpectThrowMessage<std::length_error>(
      [&] {
        (void)Numeric_PUD::Multiply(U(1, 2), U(1, 2), Precision{15, 1e-300, Reduction::Conserve},
                                    co);
      },
      "Multiply: ");
  // An operand without probability gives a known result without pieces.
  const RealPUD none = Make({{0.0, 1.0, 0.0}});
  for (const Dependence& d : {co, Dependence::Countermonotone(), Dependence::Gaussian(0.5)}) {
    EXPECT_TRUE(Numeric_PUD::Add(none, U(0, 1), kConserve, d).pieces.empty());
    const Numeric_PUD::Certified c = Numeric_PUD::Add(
        Numeric_PUD::Certified(U(0, 1)), Numeric_PUD::Certified(none), Precision::Exact(), d);
    EXPECT_TRUE(c.value.pieces.empty());
    EXPECT_FALSE(c.value.unknown);
    EXPECT_EQ(c.error, 0.0);  // the exact result is empty too
  }
  // Totals of 1e-200 each make one of 1e-400: empty, as the plain result is, but the
  // exact one is not, and its error says that nothing of it is left.
  const RealPUD faint_x = Make({{4.25, 4.25, 1e-200}}), faint_y = Make({{0.0, 0.0, 1e-200}});
  for (const Dependence& d : {co, Dependence::Countermonotone(), Dependence::Gaussian(0.5)}) {
    EXPECT_TRUE(Numeric_PUD::Add(faint_x, faint_y, Precision::Target(1e-4, 601), d).pieces.empty());
    const Numeric_PUD::Certified c =
        Numeric_PUD::Add(Numeric_PUD::Certified(faint_x), Numeric_PUD::Certified(faint_y),
                         Precision::Target(1e-4, 601), d);
    EXPECT_TRUE(c.value.pieces.empty());
    EXPECT_FALSE(c.value.unknown);
    EXPECT_EQ(c.error, 1.0);
  }
  for (const Dependence& d : {co, Dependence::Gaussian(0.5)}) {
    EXPECT_TRUE(Numeric_PUD::Max(RealPUD(), U(0, 1), kConserve, d).unknown);
    EXPECT_TRUE(Numeric_PUD::Add(U(0, 1), RealPUD(), kConserve, d).unknown);
  }
}

// Finite operands whose product passes the largest double overflow, named as such
// rather than as a bad piece of the operands, under every dependence.
TEST(DependenceTest, CombinationsBeyondTheDoublesOverflow) {
  const RealPUD x = Make({{1.45e+301, 1.9125e+301, 0.4392156862745098}});
  const RealPUD y = Make({{13750000.0, 17187500.0, 0.43529411764705883}});
  for (const Dependence& d :
       {Dependence::Comonotone(), Dependence::Countermonotone(), Dependence::Gaussian(-0.336)}) {
    ExpectThrowMessage<std::overflow_error>(
        [&] { (void)Numeric_PUD::Multiply(x, y, Precision::Target(1e-6, 901), d); },
        "Multiply: the result's range from the supports [1.45e+301, 1.9125e+301] and "
        "[1.375e+07, 1.71875e+07] passes the largest double");
    ExpectThrowMessage<std::overflow_error>(
        [&] {
          (void)Numeric_PUD::Multiply(Numeric_PUD::Certified(x), Numeric_PUD::Certified(y),
                                      Precision::Target(1e-6, 901), d);
        },
        "Multiply: the result's range");
  }
  ExpectThrowMessage<std::overflow_error>(
      [&] {
        (void)Numeric_PUD::Divide(U(1, 2), RealPUD(1e-310), kConserve, Dependence::Comonotone());
      },
      "Divide: the result's range");
  // Independence too, which the operations of independent operands would refuse as a
  // piece with an infinite bound.
  const RealPUD wide = Make({{-0.125, 12.875, 0.13725490196078433},
                             {13.625, 13.625, 0.96862745098039216},
                             {14.375, 27.375, 0.18431372549019609}});
  const RealPUD subnormal = Make({{7.8749999999999945e-310, 1.2562500000000002e-309, 0.68}});
  for (const Dependence& d : {Dependence::Independent(), Dependence::Gaussian(0.0)}) {
    ExpectThrowMessage<std::overflow_error>(
        [&] { (void)Numeric_PUD::Divide(wide, subnormal, kConserve, d); },
        "Divide: the result's range from the supports [-0.125, 27.375]");
    ExpectThrowMessage<std::overflow_error>(
        [&] {
          (void)Numeric_PUD::Divide(Numeric_PUD::Certified(wide), Numeric_PUD::Certified(subnormal),
                                    kConserve, d);
        },
        "Divide: the result's range");
  }
}

}  // namespace

namespace {

using Numeric_PUD::internal::CoupledOperation;
using Numeric_PUD::internal::DependentOperation;

double InversePhi(double p) { return -std::sqrt(2.0) * boost::math::erfc_inv(2.0 * p); }

// The distance an operation adds, stated beside the result, holds against the exact
// distribution, and is not far above it.
TEST(DependenceTest, AddedDistanceHoldsAgainstExactReferences) {
  struct Case {
    const char* name;
    CoupledOperation op;
    Dependence dependence;
    RealPUD x, y;
    std::function<double(double)> exact;
    double lo, hi;
  };
  const Case cases[] = {
      {"co U+U", CoupledOperation::Add, Dependence::Comonotone(), U(0, 1), U(0, 1),
       [](double t) { return UniformCdf(0, 2, t); }, -1, 3},
      {"co U(1,2)^2", CoupledOperation::Multiply, Dependence::Comonotone(), U(1, 2), U(1, 2),
       [](double z) { return z <= 1 ? 0 : (z >= 4 ? 1 : std::sqrt(z) - 1); }, 0, 5},
      {"counter max", CoupledOperation::Max, Dependence::Countermonotone(), U(0, 1), U(0, 1),
       [](double t) { return UniformCdf(0.5, 1, t); }, -1, 2},
      {"gaussian 0.5 U+U", CoupledOperation::Add, Dependence::Gaussian(0.5), U(0, 1), U(0, 1),
       [](double z) { return dubrix_test::GaussianCopulaSumCdf(z, 0.5, InversePhi); }, -0.5, 2.5},
      {"gaussian -0.7 U+U", CoupledOperation::Add, Dependence::Gaussian(-0.7), U(0, 1), U(0, 1),
       [](double z) { return dubrix_test::GaussianCopulaSumCdf(z, -0.7, InversePhi); }, -0.5, 2.5},
  };
  for (const Case& c : cases) {
    for (const Precision& precision :
         {Precision{15, 0.01, Reduction::Conserve}, Precision::Exact(15), Precision::Exact(100),
          Precision::Target(1e-4)}) {
      const auto result = DependentOperation(c.op, c.x, c.y, precision, c.dependence, true);
      const double truth = CdfDistance(result.value, c.exact, c.lo, c.hi);
      EXPECT_LE(truth, result.added + 1e-7) << c.name << " " << precision.pieces;
      EXPECT_LT(result.added, 0.05) << c.name << " " << precision.pieces;
    }
  }
}

// Under exact combining a dependent result keeps its exact support and all
// probability (the copula's: its pairs' support), and a target is met.
TEST(DependenceTest, ExactCombiningReducesAgainstTheExactCdf) {
  const RealPUD x = Numeric_PUD::Pert(2.0, 4.0, 9.0, 40), y = Numeric_PUD::Normal(10.0, 2.0, 60);
  for (const Dependence& d :
       {Dependence::Comonotone(), Dependence::Countermonotone(), Dependence::Gaussian(0.6)}) {
    const auto result =
        DependentOperation(CoupledOperation::Add, x, y, Precision::Target(1e-4), d, true);
    // The copula's stated distance is its segments' enclosure, not the target's.
    if (d.kind() != Dependence::Kind::Gaussian) {
      EXPECT_LE(result.added, 1e-4);
    }
    EXPECT_NEAR(Numeric_PUD::TotalProbability(result.value), 1.0, 1e-12);
    const RealPUD exact = Numeric_PUD::Add(x, y, Precision{100000, 0.01, Reduction::Conserve}, d);
    EXPECT_EQ(Numeric_PUD::Support(result.value).getlowerBound(),
              Numeric_PUD::Support(exact).getlowerBound());
    EXPECT_EQ(Numeric_PUD::Support(result.value).getupperBound(),
              Numeric_PUD::Support(exact).getupperBound());
  }
}

}  // namespace

namespace {

using Numeric_PUD::internal::BivariateNormalCdf;
using Numeric_PUD::internal::GaussianPairs;

// The bivariate normal CDF against identities that hold exactly: independence at
// rho = 0, and Φ2(h, k; ρ) + Φ2(h, −k; −ρ) = Φ(h).
TEST(GaussianCopulaTest, BivariateNormalCdfKeepsItsIdentities) {
  for (const double h : {-3.0, -0.7, 0.0, 0.4, 2.5}) {
    for (const double k : {-2.0, 0.0, 0.3, 1.9}) {
      EXPECT_NEAR(BivariateNormalCdf(h, k, 0.0), dubrix_test::Phi(h) * dubrix_test::Phi(k), 1e-15);
      for (const double rho : {-0.99, -0.5, 0.2, 0.85, 0.999}) {
        EXPECT_NEAR(BivariateNormalCdf(h, k, rho) + BivariateNormalCdf(h, -k, -rho),
                    dubrix_test::Phi(h), 2e-15)
            << h << " " << k << " " << rho;
      }
    }
  }
  EXPECT_EQ(BivariateNormalCdf(-INFINITY, 0.5, 0.3), 0.0);
  EXPECT_NEAR(BivariateNormalCdf(INFINITY, 0.5, 0.3), dubrix_test::Phi(0.5), 1e-16);
}

// The pair masses, from Mehler's expansion below |rho| = 0.8 and from the CDF above,
// agree with the rectangles of the CDF and add up to the product of the totals.
TEST(GaussianCopulaTest, PairMassesAreTheRectanglesOfTheCdf) {
  const std::vector<RealPUD::_PUD> s1 = Numeric_PUD::Normal(0.0, 1.0, 30).pieces;
  const std::vector<RealPUD::_PUD> s2 =
      Make({{0, 1, 0.05}, {1, 2, 0.3}, {2, 2, 0.1}, {3, 5, 0.35}, {5, 9, 0.2}}).pieces;
  const auto scores = [](const std::vector<RealPUD::_PUD>& s) {
    std::vector<double> z{-INFINITY};
    double below = 0.0, total = 0.0;
    for (const auto& p : s) total += p.prob;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      below += s[i].prob;
      z.push_back(InversePhi(below / total));
    }
    z.push_back(INFINITY);
    return z;
  };
  const std::vector<double> h = scores(s1), k = scores(s2);
  for (const double rho : {-0.95, -0.7, 0.3, 0.5, 0.79, 0.81, 0.99}) {
    const std::vector<double> masses = GaussianPairs{rho}(s1, s2);
    ASSERT_EQ(masses.size(), s1.size() * s2.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < s1.size(); ++i) {
      for (std::size_t j = 0; j < s2.size(); ++j) {
        const double rectangle =
            BivariateNormalCdf(h[i + 1], k[j + 1], rho) - BivariateNormalCdf(h[i], k[j + 1], rho) -
            BivariateNormalCdf(h[i + 1], k[j], rho) + BivariateNormalCdf(h[i], k[j], rho);
        EXPECT_NEAR(masses[i * s2.size() + j], std::max(rectangle, 0.0), 1e-13)
            << rho << " " << i << " " << j;
        sum += masses[i * s2.size() + j];
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-12) << rho;
  }
}

}  // namespace

namespace {

using Numeric_PUD::Certified;

// A certified operation's error is the distance it added plus what its operands'
// errors carry over: their sum where the coupling keeps Kolmogorov distance, the
// bound 1 where a small error can move the result anywhere.
TEST(CertifiedDependenceTest, OperandErrorsCarryOverWhereTheCouplingKeepsDistance) {
  const Certified u(U(0, 1)), v(U(1, 2));
  const Certified rough(U(0, 1), 1e-3);
  const Precision precision = Precision::Exact(100);
  struct Case {
    const char* name;
    Certified (*op)(const Certified&, const Certified&, const Precision&, const Dependence&);
    Dependence dependence;
    Certified x, y;
    bool carried;
  };
  const Case cases[] = {
      {"co +", Numeric_PUD::Add, Dependence::Comonotone(), rough, v, true},
      {"co max", Numeric_PUD::Max, Dependence::Comonotone(), rough, v, true},
      {"co × of one sign", Numeric_PUD::Multiply, Dependence::Comonotone(), rough, v, true},
      {"co −", Numeric_PUD::Subtract, Dependence::Comonotone(), rough, v, false},
      {"counter −", Numeric_PUD::Subtract, Dependence::Countermonotone(), rough, v, true},
      {"counter +", Numeric_PUD::Add, Dependence::Countermonotone(), rough, v, false},
      {"counter ÷ of one sign", Numeric_PUD::Divide, Dependence::Countermonotone(), rough, v, true},
      {"gaussian 0.5 +", Numeric_PUD::Add, Dependence::Gaussian(0.5), rough, v, true},
      {"gaussian -0.5 +", Numeric_PUD::Add, Dependence::Gaussian(-0.5), rough, v, false},
  };
  for (const Case& c : cases) {
    const Certified exact_operands = c.op(Certified(c.x.value), c.y, precision, c.dependence);
    const Certified z = c.op(c.x, c.y, precision, c.dependence);
    EXPECT_EQ(PiecesOf<BitPiece>(z.value), PiecesOf<BitPiece>(exact_operands.value)) << c.name;
    if (c.carried) {
      EXPECT_DOUBLE_EQ(z.error, exact_operands.error + 1e-3) << c.name;
    } else {
      EXPECT_EQ(z.error, 1.0) << c.name;
    }
  }
  // Operands without error keep the added distance alone; Independent is the
  // certified operation of independent operands.
  const Certified s = Numeric_PUD::Add(u, u, precision, Dependence::Comonotone());
  EXPECT_LT(s.error, 1e-9);
  const Certified i = Numeric_PUD::Add(rough, v, precision, Dependence::Independent());
  const Certified want = Numeric_PUD::Add(rough, v, precision);
  EXPECT_EQ(PiecesOf<BitPiece>(i.value), PiecesOf<BitPiece>(want.value));
  EXPECT_EQ(i.error, want.error);
}

}  // namespace

namespace {

double TotalOf(const RealPUD& r) {
  double total = 0.0;
  for (const auto& piece : r.pieces) total += piece.prob;
  return total;
}

// Couplings whose pieces are far narrower or wider than each other, or whose densities
// border on the doubles' range (each a fuzzer's input): every piece's probability is
// kept, none is infinite, and the result's CDF is the exact one. Each result is one of
// its operands, the other lying wholly beyond it (Max with x ≥ y from x > 1e-299, the
// rest Min with the result's operand below the other).
TEST(DependenceTest, ExtremeWidthsAndDensitiesKeepEveryPiecesProbability) {
  using Numeric_PUD::Certified;
  using Numeric_PUD::Max;
  using Numeric_PUD::Min;
  struct Case {
    std::string name;
    std::function<Certified()> run;
    double total;
    double lower, upper;  // the support
    double at, cdf;       // the CDF at `at`, where the pieces are wide enough to read
    double error;         // the most the certified error may be, where it is known
  };
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const RealPUD wide = Make({{-0.000125, 0.0054999999999999997, 0.24705882352941178}});
  const RealPUD narrow =
      Make({{8.0000000000000002e-300, 2.0624999999999999e-299, 0.23921568627450981}});
  const RealPUD faint = Make({{0.0, 1.24375e-299, 9.9999999999999998e-201}});
  const RealPUD huge =
      Make({{-1.5750000000000002e+301, -1.0687500000000002e+301, 0.50980392156862742},
            {-1.0687500000000002e+301, -1.0687500000000002e+301, 0.0},
            {-1.0687500000000002e+301, -1.0687500000000002e+301, 0.0}});
  const RealPUD subnormal =
      Make({{-1.3999999999999957e-309, -3.1874999999999872e-310, 0.86274509803921573}});
  const RealPUD at_4500 = Make({{4500.0, 4500.0, 0.97647058823529409}, {4500.0, 4500.0, 0.0}});
  const RealPUD tiny =
      Make({{-1.3999999999999957e-309, -1.3937499999999942e-309, 0.054901960784313725}});
  const RealPUD small = Make({{1.15e-05, 1.75625e-05, 0.054901960784313725},
                              {1.75625e-05, 1.75625e-05, 0.0},
                              {1.75625e-05, 1.75625e-05, 0.0}});
  const RealPUD normal = Numeric_PUD::Normal(0.0, 1.0, 100);
  const RealPUD at_125 = Make({{125.0, 125.0, 1.0}});
  const RealPUD three = Make({{-0.875, -0.6875, 0.39215686274509803},
                              {-0.6875, 7.8125, 0.71764705882352942},
                              {8.0625, 18.75, 0.76470588235294112}});
  const RealPUD near_0 = Make({{-1.2499999999999999e-07, 1.2875e-05, 1.0}});
  const RealPUD across_0 = Make(
      {{-125000.0, 12875000.0, 1.0}, {12875000.0, 12875000.0, 0.0}, {12875000.0, 12875000.0, 0.0}});
  const Case cases[] = {
      // Densities of 1e17 near the product's 0 beside ones of 1e-3 lost 1.2e-12 of the
      // total to the sweep's rounding.
      {"comonotone Multiply, densities 1e17 beside 1e-3",
       [&] {
         return Certified(Numeric_PUD::Multiply(near_0, across_0, Precision::Exact(1),
                                                Dependence::Comonotone()));
       },
       1.0, 0.0, 165.765625, kNaN, kNaN, kNaN},
      // Pieces of width 1e-16 about 0 with densities near 1e15 beside ones near 1 lost
      // 3e-9 of the total to the sweep's rounding.
      {"countermonotone Add of two normals",
       [&] {
         return Certified(Numeric_PUD::Add(normal, normal, kFine, Dependence::Countermonotone()));
       },
       1.0, -1e3, 1e3, kNaN, kNaN, kNaN},
      // The sweep's residue in the gap [7.8125, 8.0625] was a piece of probability
      // −1e-17.
      {"countermonotone Min at the default precision, a gap",
       [&] { return Certified(Min(at_125, three, Precision{}, Dependence::Countermonotone())); },
       0.39215686274509803 + 0.71764705882352942 + 0.76470588235294112, -0.875, 18.75, kNaN, kNaN,
       kNaN},
      // A piece of density 4.7e297 beside one of 10.5 once absorbed the wide one's
      // 0.0578 of probability.
      {"countermonotone Max, density 4.7e297 beside 10.5",
       [&] {
         return Max(Certified(wide), Certified(narrow), Precision::Target(1e-7, 601),
                    Dependence::Countermonotone());
       },
       0.24705882352941178 * 0.23921568627450981, 8.0000000000000002e-300, 0.0054999999999999997,
       0.001, 0.2, kNaN},
      // Every pair's density, 1e-200 over 5e300, underflowed: the result was empty.
      {"Gaussian Min, densities below the doubles",
       [&] {
         return Min(Certified(faint), Certified(huge), Precision::Exact(15),
                    Dependence::Gaussian(0.496));
       },
       9.9999999999999998e-201 * 0.50980392156862742, -1.5750000000000002e+301,
       -1.0687500000000002e+301, -1.3218750000000002e+301, 0.5, kNaN},
      // Densities near 1e308 summed to infinity: pieces of infinite probability.
      {"Min at the default precision, densities near 1e308",
       [&] { return Certified(Min(subnormal, at_4500, Precision{}, Dependence::Gaussian(0.0))); },
       0.86274509803921573 * 0.97647058823529409, -1.3999999999999957e-309,
       -3.1874999999999872e-310, kNaN, kNaN, kNaN},
      // The proof's slopes overflowed on subnormal cells: it halved them 2^23 times
      // and still stated 2.4e-4.
      {"countermonotone Min of a subnormal width, one piece",
       [&] {
         return Min(Certified(tiny), Certified(small), Precision::Exact(1),
                    Dependence::Countermonotone());
       },
       0.054901960784313725 * 0.054901960784313725, -1.3999999999999957e-309,
       -1.3937499999999942e-309, kNaN, kNaN, 1e-12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Certified r = c.run();
    EXPECT_FALSE(r.value.pieces.empty());
    for (const auto& piece : r.value.pieces) {
      EXPECT_TRUE(std::isfinite(piece.prob) && piece.prob >= 0.0) << piece.prob;
      EXPECT_GE(piece.ri.getlowerBound(), c.lower);
      EXPECT_LE(piece.ri.getupperBound(), c.upper);
    }
    // The accumulation keeps its total within 2^-40 of it; the reductions conserve.
    EXPECT_NEAR(TotalOf(r.value), c.total, 0x1p-40 * c.total);
    if (!std::isnan(c.error)) {
      EXPECT_LE(r.error, c.error);
    }
    if (!std::isnan(c.at) && TotalOf(r.value) > 0.0) {
      EXPECT_NEAR(Numeric_PUD::Cdf(r.value, c.at), c.cdf, r.error + 1e-12) << r.error;
    }
  }
}

}  // namespace
