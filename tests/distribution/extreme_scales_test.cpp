// The exact engine at the ends of the doubles: operands far from 1 (widths near
// 1e-299 or subnormal, positions near 1e301) give the results their copies moved near
// 1 by a power of two give, moved back bit for bit, with bounds that hold; pieces of
// probability far below a rounding of the total keep the support exact.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/queries.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::Make;
using dubrix_test::Piece;
using Numeric_PUD::Certified;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;

using Operation = std::function<Certified(const Certified&, const Certified&, const Precision&)>;

std::vector<Piece> Scaled(std::vector<Piece> rows, int exponent) {
  for (Piece& r : rows) {
    r.lower = std::ldexp(r.lower, exponent);
    r.upper = std::ldexp(r.upper, exponent);
  }
  return rows;
}

// Each from a fuzzer: the operands far from 1 threw "chord chain/sweep: vertex 1
// (x …, f -nan) is not finite", their densities or slopes past the doubles.
struct FarCase {
  std::string name;
  Operation op;
  std::vector<Piece> x, y;  // near 1
  int x_exponent, y_exponent, result_exponent;
  Precision precision;
};

std::vector<FarCase> FarCases() {
  const auto add = [](const Certified& a, const Certified& b, const Precision& p) {
    return Numeric_PUD::Add(a, b, p);
  };
  const auto divide = [](const Certified& a, const Certified& b, const Precision& p) {
    return Numeric_PUD::Divide(a, b, p);
  };
  Precision target = Precision::Exact(1);
  target.target = 0.01;
  return {
      {"tiny sum",
       add,
       {{0.84375, 0.8984375, 0.796}},
       {{1.875, 2.4453125, 0.471}},
       -993,
       -993,
       -993,
       Precision::Exact(3)},
      {"quotient by a tiny divisor",
       divide,
       {{0.0, 4.9375, 0.149}, {4.9375, 9.875, 1.0}},
       {{1.8125, 2.3515625, 0.455}, {2.4140625, 3.3671875, 0.0}},
       0,
       -992,
       992,
       target},
      {"quotient by a huge divisor",
       divide,
       {{-14750000.0, -9062500.0, 0.541}},
       {{1.3125, 1.65625, 0.388}},
       0,
       1000,
       -1000,
       Precision::Exact(100)},
  };
}

TEST(ExtremeScales, FarOperandsGiveTheirNearCopysResultMovedBack) {
  for (const FarCase& c : FarCases()) {
    SCOPED_TRACE(c.name);
    const Certified near_x{Make(c.x), 0.0}, near_y{Make(c.y), 0.0};
    const Certified far_x{Make(Scaled(c.x, c.x_exponent)), 0.0};
    const Certified far_y{Make(Scaled(c.y, c.y_exponent)), 0.0};
    const Certified near = c.op(near_x, near_y, c.precision);
    const Certified far = c.op(far_x, far_y, c.precision);
    ASSERT_EQ(far.value.pieces.size(), near.value.pieces.size());
    for (std::size_t i = 0; i < near.value.pieces.size(); ++i) {
      const auto& n = near.value.pieces[i];
      const auto& f = far.value.pieces[i];
      EXPECT_EQ(f.ri.getlowerBound(), std::ldexp(n.ri.getlowerBound(), c.result_exponent));
      EXPECT_EQ(f.ri.getupperBound(), std::ldexp(n.ri.getupperBound(), c.result_exponent));
      EXPECT_EQ(f.prob, n.prob);
    }
    EXPECT_EQ(far.error, near.error);
  }
}

// Pieces of subnormal width, whose densities pass the largest double: one piece at
// Exact(1) is [-3.5e-310, 8.75e-310], and the distance from it, at the second piece's
// start, is exact in the units of 1e-310.
TEST(ExtremeScales, SubnormalWidthsKeepAnHonestBound) {
  const std::vector<Piece> rows = {{-3.5e-310, 7.8125e-310, 0.89411764705882357},
                                   {7.8125e-310, 8.75e-310, 0.20392156862745098}};
  const Certified r = Numeric_PUD::Reduce(Certified{Make(rows), 0.0}, Precision::Exact(1));
  ASSERT_EQ(r.value.pieces.size(), 1u);
  EXPECT_EQ(r.value.pieces[0].ri.getlowerBound(), -3.5e-310);
  EXPECT_EQ(r.value.pieces[0].ri.getupperBound(), 8.75e-310);
  const double total = 0.89411764705882357 + 0.20392156862745098;
  const double exact = 11.3125 / 12.25 - 0.89411764705882357 / total;
  EXPECT_GE(r.error, exact - 1e-12);
  EXPECT_LE(r.error, exact + 1e-9);
  // The queries read a piece narrower than the smallest normal double as a point, so
  // the distances are measured on copies moved up by 2^1000 (exactly).
  const auto moved_up = [](const RealPUD& d) {
    RealPUD up = d;
    for (auto& p : up.pieces) {
      p.ri = Interval::RealInterval(std::ldexp(p.ri.getlowerBound(), 1000),
                                    std::ldexp(p.ri.getupperBound(), 1000), false);
    }
    return up;
  };
  EXPECT_NEAR(Numeric_PUD::KolmogorovDistance(moved_up(Make(rows)), moved_up(r.value)), exact,
              1e-12);
  // A finer reduction lays knots the subnormal doubles may not hold: a knot rounded
  // there moves its pieces, and the bound counts them.
  for (const int pieces : {2, 3, 7}) {
    SCOPED_TRACE(pieces);
    const Certified fine =
        Numeric_PUD::Reduce(Certified{Make(rows), 0.0}, Precision::Exact(pieces));
    EXPECT_GE(fine.error,
              Numeric_PUD::KolmogorovDistance(moved_up(Make(rows)), moved_up(fine.value)));
    EXPECT_NEAR(Numeric_PUD::TotalProbability(fine.value), total, 1e-15);
  }
}

// A piece of probability 1e-200 is below a rounding of the total, but never dropped:
// the support stays exact at both ends (the neighbouring piece widens when the
// budget holds no piece for it), and the bound is proven against what is returned.
TEST(ExtremeScales, TinyProbabilityKeepsTheSupport) {
  struct TinyCase {
    std::string name;
    std::function<RealPUD(const Precision&)> run;
    std::int32_t pieces;
    double lower, upper;
  };
  const RealPUD leading =
      Make({{0.0, 5e-6, 1e-200}, {5e-6, 5e-6, 0.235}, {5e-6, 5.8125e-6, 0.235}});
  const RealPUD x = Make({{6.75, 7.4375, 0.8745}});
  const RealPUD y = Make({{0.0, 0.0, 0.1725}, {5e299, 9.3125e300, 1e-200}});
  const std::vector<TinyCase> cases = {
      {"Reduce of a leading 1e-200",
       [&](const Precision& p) { return Numeric_PUD::Reduce(leading, p); }, 2, 0.0, 5.8125e-6},
      {"Reduce with room for it",
       [&](const Precision& p) { return Numeric_PUD::Reduce(leading, p); }, 5, 0.0, 5.8125e-6},
      {"Min beside a 1e-200 at 1e300",
       [&](const Precision& p) { return Numeric_PUD::Min(x, y, p); }, 1, 0.0, 7.4375},
      {"Max beside a 1e-200 at 1e300",
       [&](const Precision& p) { return Numeric_PUD::Max(x, y, p); }, 3, 6.75, 9.3125e300},
  };
  for (const TinyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RealPUD r = c.run(Precision::Exact(c.pieces));
    EXPECT_LE(r.pieces.size(), static_cast<std::size_t>(c.pieces));
    const Interval::RealInterval support = Numeric_PUD::Support(r);
    EXPECT_EQ(support.getlowerBound(), c.lower);
    EXPECT_EQ(support.getupperBound(), c.upper);
    for (const auto& p : r.pieces) EXPECT_GT(p.prob, 0.0);
  }
  // With room in the budget the tiny stretch is a piece of its own, and the result
  // stays within its target (widening the piece beside it would move 0.78).
  const RealPUD trailing = Make({{1.525, 1.6625, 0.2078}, {1.6625, 2.15625, 1e-200}});
  const RealPUD reduced = Numeric_PUD::Reduce(trailing, Precision::Target(0.1, 901));
  EXPECT_EQ(Numeric_PUD::Support(reduced).getupperBound(), 2.15625);
  EXPECT_LE(Numeric_PUD::KolmogorovDistance(trailing, reduced), 0.1);
  const Certified certified = Numeric_PUD::Reduce(Certified{leading, 0.0}, Precision::Exact(2));
  EXPECT_GE(certified.error, Numeric_PUD::KolmogorovDistance(leading, certified.value));
}

TEST(ExtremeScales, AResultPastTheLargestDoubleIsRefused) {
  const Certified x{Make({{1e300, 2e300, 1.0}}), 0.0};
  const Certified y{Make({{1e10, 2e10, 1.0}}), 0.0};
  dubrix_test::ExpectThrowMessage<std::overflow_error>(
      [&] { (void)Numeric_PUD::Multiply(x, y, Precision::Exact(4)); }, "Dubrix: Multiply: ");
}

// Bad pieces of far operands are named with the caller's values, not the moved ones.
TEST(ExtremeScales, BadPiecesOfFarOperandsAreNamedAsGiven) {
  const RealPUD bad = Make({{1e-300, 2e-300, 0.5}, {3e-300, HUGE_VAL, 0.5}});
  const RealPUD tiny = Make({{1e-300, 2e-300, 1.0}});
  try {
    (void)Numeric_PUD::Add(bad, tiny, Precision::Exact(4));
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("3e-300"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Add"), std::string::npos) << e.what();
  }
}

}  // namespace
