#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/queries.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::BitPiece;
using dubrix_test::PiecesOf;
using Numeric_PUD::Certified;
using Numeric_PUD::RealPUD;
namespace bm = boost::math;

// The largest |Cdf − F| found on a grid far finer than the certificate's: 500 points
// in every piece, each end and the doubles next to it, and beyond the support.
double MeasuredDistance(const RealPUD& d, const std::function<double(double)>& F) {
  double worst = 0.0;
  auto at = [&](double x) { worst = std::max(worst, std::fabs(Numeric_PUD::Cdf(d, x) - F(x))); };
  for (const auto& p : d.pieces) {
    const double lo = p.ri.getlowerBound(), hi = p.ri.getupperBound();
    for (int i = 0; i <= 500; ++i) at(lo + (hi - lo) * (i / 500.0));
    at(std::nextafter(lo, -INFINITY));
    at(std::nextafter(hi, INFINITY));
  }
  return worst;
}

struct CertifiedCase {
  std::string name;
  std::function<Certified()> make_certified;
  std::function<RealPUD()> make_plain;
  std::function<double(double)> exact;
};

std::vector<CertifiedCase> Cases() {
  namespace c = Numeric_PUD::certified;
  namespace p = Numeric_PUD;
  auto beta_cdf = [](double a, double b, double lo, double hi) {
    return [=](double x) {
      return x <= lo   ? 0.0
             : x >= hi ? 1.0
                       : bm::cdf(bm::beta_distribution<double>(a, b), (x - lo) / (hi - lo));
    };
  };
  return {
      {"Normal(10, 2)", [] { return c::Normal(10, 2); }, [] { return p::Normal(10, 2); },
       [](double x) { return bm::cdf(bm::normal_distribution<double>(10, 2), x); }},
      {"Normal(0, 1), 20 pieces", [] { return c::Normal(0, 1, 20); },
       [] { return p::Normal(0, 1, 20); },
       [](double x) { return bm::cdf(bm::normal_distribution<double>(0, 1), x); }},
      {"LogNormal(1, 1)", [] { return c::LogNormal(1, 1); }, [] { return p::LogNormal(1, 1); },
       [](double x) {
         return x <= 0 ? 0.0 : bm::cdf(bm::lognormal_distribution<double>(1, 1), x);
       }},
      {"Exponential(0.5)", [] { return c::Exponential(0.5); }, [] { return p::Exponential(0.5); },
       [](double x) {
         return x <= 0 ? 0.0 : bm::cdf(bm::exponential_distribution<double>(0.5), x);
       }},
      {"Triangular(1, 2, 5)", [] { return c::Triangular(1, 2, 5); },
       [] { return p::Triangular(1, 2, 5); },
       [](double x) {
         return x <= 1   ? 0.0
                : x >= 5 ? 1.0
                         : bm::cdf(bm::triangular_distribution<double>(1, 2, 5), x);
       }},
      {"Pert(2, 4, 9)", [] { return c::Pert(2, 4, 9); }, [] { return p::Pert(2, 4, 9); },
       beta_cdf(1.0 + 8.0 / 7.0, 1.0 + 20.0 / 7.0, 2, 9)},
      {"Beta(0.5, 1.5) on [0, 1]", [] { return c::Beta(0.5, 1.5, 0, 1); },
       [] { return p::Beta(0.5, 1.5, 0, 1); }, beta_cdf(0.5, 1.5, 0, 1)},
      {"Beta(1e6, 1e6) on [0, 1]", [] { return c::Beta(1e6, 1e6, 0, 1); },
       [] { return p::Beta(1e6, 1e6, 0, 1); }, beta_cdf(1e6, 1e6, 0, 1)},
      // The density's shapes the chord-and-tangent bound has to get right: infinite
      // at both ends (U-shaped), finite and nonzero at one end, a mode at an end, a
      // turning point inside a few wide pieces.
      {"Beta(0.1, 0.1) on [0, 1]", [] { return c::Beta(0.1, 0.1, 0, 1); },
       [] { return p::Beta(0.1, 0.1, 0, 1); }, beta_cdf(0.1, 0.1, 0, 1)},
      {"Beta(5, 1) on [-1, 3]", [] { return c::Beta(5, 1, -1, 3); },
       [] { return p::Beta(5, 1, -1, 3); }, beta_cdf(5, 1, -1, 3)},
      {"Beta(1, 3) on [0, 1]", [] { return c::Beta(1, 3, 0, 1); },
       [] { return p::Beta(1, 3, 0, 1); }, beta_cdf(1, 3, 0, 1)},
      {"Pert(2, 4, 9), 5 pieces", [] { return c::Pert(2, 4, 9, 5); },
       [] { return p::Pert(2, 4, 9, 5); }, beta_cdf(1.0 + 8.0 / 7.0, 1.0 + 20.0 / 7.0, 2, 9)},
      {"Triangular(0, 0, 1), 7 pieces", [] { return c::Triangular(0, 0, 1, 7); },
       [] { return p::Triangular(0, 0, 1, 7); },
       [](double x) { return x <= 0   ? 0.0
                             : x >= 1 ? 1.0
                                      : 1.0 - (1.0 - x) * (1.0 - x); }},
      {"LogNormal(0, 2), 10 pieces", [] { return c::LogNormal(0, 2, 10); },
       [] { return p::LogNormal(0, 2, 10); },
       [](double x) {
         return x <= 0 ? 0.0 : bm::cdf(bm::lognormal_distribution<double>(0, 2), x);
       }},
      {"TruncatedNormal(5, 1, -1, 2)", [] { return c::TruncatedNormal(5, 1, -1, 2); },
       [] { return p::TruncatedNormal(5, 1, -1, 2); },
       [](double x) {
         const bm::normal_distribution<double> n(5, 1);
         return x <= -1 ? 0.0
                : x >= 2
                    ? 1.0
                    : (bm::cdf(n, x) - bm::cdf(n, -1.0)) / (bm::cdf(n, 2.0) - bm::cdf(n, -1.0));
       }},
      {"TruncatedNormal(0, 1, -1, 2)", [] { return c::TruncatedNormal(0, 1, -1, 2); },
       [] { return p::TruncatedNormal(0, 1, -1, 2); },
       [](double x) {
         const bm::normal_distribution<double> n(0, 1);
         return x <= -1 ? 0.0
                : x >= 2
                    ? 1.0
                    : (bm::cdf(n, x) - bm::cdf(n, -1.0)) / (bm::cdf(n, 2.0) - bm::cdf(n, -1.0));
       }},
  };
}

// The bound is proven, so it is at least the distance any finer search finds; and it
// is close, within 20 % of it, so it tells a caller what the fit is worth.
TEST(CertifiedFamiliesTest, BoundHoldsTheTrueDistanceAndIsClose) {
  for (const CertifiedCase& k : Cases()) {
    SCOPED_TRACE(k.name);
    const Certified c = k.make_certified();
    EXPECT_EQ(PiecesOf<BitPiece>(c.value), PiecesOf<BitPiece>(k.make_plain()));
    const double measured = MeasuredDistance(c.value, k.exact);
    EXPECT_GE(c.error, measured);
    EXPECT_LE(c.error, 1.2 * measured);
  }
}

// A cut tail is part of the distance: at two pieces the normal's cut carries 1e-12
// beyond it, and the bound is never below what the cut alone leaves out.
TEST(CertifiedFamiliesTest, UniformIsExactAndCutTailsCount) {
  const Certified u = Numeric_PUD::certified::Uniform(0, 1);
  EXPECT_EQ(u.error, 0.0);
  EXPECT_GE(Numeric_PUD::certified::Normal(0, 1, 1).error, 1e-12);
}

// Found by the fuzzer: a single piece of Beta(0.1, 1e6) is as far from it as can be,
// and the proof's rounding allowance took the bound to 1 + 4e-11.
TEST(CertifiedFamiliesTest, ABoundNeverPassesOne) {
  for (const std::int32_t pieces : {1, 2}) {
    const double error = Numeric_PUD::certified::Beta(0.1, 1e6, -31.75, 26.25, pieces).error;
    EXPECT_GE(error, 0.0);
    EXPECT_LE(error, 1.0);
  }
}

TEST(CertifiedFamiliesTest, BadParametersAreTheFamilysErrors) {
  EXPECT_THROW(Numeric_PUD::certified::Beta(0, 1, 0, 1), std::invalid_argument);
  EXPECT_THROW(Numeric_PUD::certified::Pert(0, 5, 4), std::invalid_argument);
  EXPECT_THROW(Numeric_PUD::certified::TruncatedNormal(0, 1, 40, 41), std::invalid_argument);
  EXPECT_THROW(Numeric_PUD::certified::Normal(0, -1), std::invalid_argument);
}

}  // namespace
