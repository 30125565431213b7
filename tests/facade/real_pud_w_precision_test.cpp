// The facade's operations at a chosen precision answer what the core answers.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "dubrix/distribution/precision.hpp"
#include "dubrix/facade/real_pud_w.hpp"
#include "support/rows.hpp"

namespace {

using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::Reduction;
using Numeric_PUDW::RealPUDW;

// Both distributions lie above zero, which lets the tests divide by kY and take square roots over
// kX.
const std::string kX =
    R"(<pud><piece prob="0.5" low="1" high="2"/><piece prob="0.5" low="2" high="4"/></pud>)";
const std::string kY = R"(<pud><piece prob="1" low="0.5" high="3"/></pud>)";

// Reads a facade through its index getters into the same row type that the core results are turned
// into, so both can be compared whole, including the order of pieces.
std::vector<dubrix_test::BitPiece> Bits(const RealPUDW& w) {
  std::vector<dubrix_test::BitPiece> rows;
  for (std::int32_t i = 0; i < w.Size(); ++i) {
    rows.push_back({w.GetLowerBound(i), w.GetUpperBound(i), w.GetProb(i)});
  }
  return rows;
}

TEST(RealPudWPrecisionTest, OperationsAnswerAsTheCore) {
  const RealPUDW x(kX), y(kY);
  RealPUD cx, cy;
  // The core operands are read from the facades' own XML, so both sides start from the same
  // numbers.
  cx.fromXml(x.toXml());
  cy.fromXml(y.toXml());
  // The same settings go to the facade and to the core. No expected figures are written down; the
  // test asks only that both agree.
  const Precision p{10, 0.02, Reduction::Conserve};
  const auto core = [](const RealPUD& r) {
    return dubrix_test::PiecesOf<dubrix_test::BitPiece>(r);
  };
  EXPECT_EQ(Bits(RealPUDW::Add(x, y, p)), core(Numeric_PUD::Add(cx, cy, p)));
  EXPECT_EQ(Bits(RealPUDW::Subtract(x, y, p)), core(Numeric_PUD::Subtract(cx, cy, p)));
  EXPECT_EQ(Bits(RealPUDW::Multiply(x, y, p)), core(Numeric_PUD::Multiply(cx, cy, p)));
  EXPECT_EQ(Bits(RealPUDW::Divide(x, y, p)), core(Numeric_PUD::Divide(cx, cy, p)));
  EXPECT_EQ(Bits(RealPUDW::Max(x, y, p)), core(Numeric_PUD::Max(cx, cy, p)));
  EXPECT_EQ(Bits(RealPUDW::Min(x, y, p)), core(Numeric_PUD::Min(cx, cy, p)));
  const auto root = [](double t) { return std::sqrt(t); };
  EXPECT_EQ(Bits(RealPUDW::Map(x, root, p)), core(Numeric_PUD::Map(cx, root, p)));
  EXPECT_EQ(Bits(RealPUDW::Reduce(x + y, p)), core(Numeric_PUD::Reduce(cx + cy, p)));
  EXPECT_EQ(Bits(x - y), core(cx - cy));
  EXPECT_EQ(Bits(x / y), core(cx / cy));
  EXPECT_EQ(Bits(RealPUDW::Add(x, y)), Bits(x + y));
}

TEST(RealPudWPrecisionTest, ReleasedOperandsAndCoreErrorsReachTheCaller) {
  RealPUDW x(kX), y(kY);
  // These two checks need x alive, so they come before Dispose. The range of x − x includes 0,
  // which makes it an invalid divisor.
  EXPECT_THROW(RealPUDW::Divide(y, x - x), std::domain_error);
  EXPECT_THROW(RealPUDW::Add(x, y, {0, 0.01, Reduction::Drop}), std::invalid_argument);
  x.Dispose();
  EXPECT_THROW(RealPUDW::Max(x, y), std::logic_error);
  // Here the released facade is the right operand, and in the Max call it is the left one.
  EXPECT_THROW((void)(y - x), std::logic_error);
}

}  // namespace
