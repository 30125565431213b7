// Dependent operands: the six operations of operands read from raw bytes, joined
// comonotone, countermonotone or by a Gaussian copula, plain and certified. Every
// result must be known and well formed within its budget, carry the product of the
// operands' totals where the reduction conserves, lie inside the range of the
// operation over the supports, and the certified one must lie, within its error,
// inside the p-box of the same operands under unknown dependence. Gaussian(0), (1)
// and (−1) must give the bits of independence, comonotonicity and
// countermonotonicity. Bad pieces, precisions and correlations must be refused with
// std::invalid_argument, a divisor holding 0 with std::domain_error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "fuzz_operands.hpp"

namespace {

using fuzz::Op;
using fuzz::Require;
using Numeric_PUD::Certified;
using Numeric_PUD::Dependence;
using Numeric_PUD::PBox;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;

// The value with each piece of subnormal width moved to its upper end: a table reads
// such a piece as a point at its lower end, left of the truth, so the truth lies
// between the two readings, and each side of the box is checked against its own.
RealPUD NarrowPiecesRightmost(RealPUD value) {
  for (auto& piece : value.pieces) {
    const double upper = piece.ri.getupperBound();
    const bool subnormal_width =
        upper - piece.ri.getlowerBound() < std::numeric_limits<double>::min();
    if (subnormal_width) piece.ri = Interval::RealInterval(upper, upper, false);
  }
  return value;
}

// The certified result inside the p-box of unknown dependence, within its error.
void CheckInsideBox(Op op, const RealPUD& x, const RealPUD& y, const Certified& c) {
  PBox box_of_unknown;
  try {
    box_of_unknown =
        fuzz::Run(op, Numeric_PUD::Bounds(x), Numeric_PUD::Bounds(y), Precision::Exact(64));
  } catch (const std::domain_error&) {
    return;  // a product or quotient of operands of both signs: no box
  }
  const PBox& box = box_of_unknown;
  std::vector<double> t;
  for (const RealPUD* bound : {&box.left, &box.right, &c.value}) {
    for (const auto& piece : bound->pieces) {
      t.push_back(piece.ri.getlowerBound());
      t.push_back(piece.ri.getupperBound());
    }
  }
  if (t.size() > 96) t.resize(96);
  const Numeric_PUD::CdfTable left(box.left), right(box.right), value(c.value),
      value_rightmost(NarrowPiecesRightmost(c.value));
  for (double v : t) {
    Require(value.Cdf(v) >= right.Cdf(v) - c.error - 1e-9 &&
            value_rightmost.Cdf(v) <= left.Cdf(v) + c.error + 1e-9);
  }
}

// A divisor whose pieces holding 0 all have probability 0: Divide should leave them
// out, as it leaves out every such piece, but reads them as the number 0 and names
// the infinite or NaN bound it made of them (reported; tolerated here so that the
// rest is fuzzed).
bool HoldsZeroWithoutProbability(const RealPUD& y) {
  for (const auto& piece : y.pieces) {
    if (!(piece.prob > 0.0) && piece.ri.getlowerBound() <= 0.0 && piece.ri.getupperBound() >= 0.0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t what = in.Next();
  const Op op = fuzz::kOps[what % 6];
  const int kind = (what / 6) % 3;
  const bool certified = (what / 18) % 2 == 0;
  const std::uint8_t rho_byte = in.Next();
  const std::uint8_t precision_byte = in.Next();
  auto [precision, bad_precision] = fuzz::ReadPrecision(in);
  // Besides exact combining: the default segments and Fine.
  if (precision_byte % 4 == 1) precision = Precision{}, bad_precision = false;
  if (precision_byte % 4 == 2) precision = Precision::Fine(), bad_precision = false;
  const bool exact = precision.combining == Numeric_PUD::Combining::Exact;
  const fuzz::Operand x = fuzz::ReadOperand(in);
  const fuzz::Operand y = fuzz::ReadOperand(in);
  fuzz::Show(precision);
  fuzz::Show("x", x.x);
  fuzz::Show("y", y.x);

  std::optional<Dependence> dependence;
  if (kind == 0) dependence = Dependence::Comonotone();
  if (kind == 1) dependence = Dependence::Countermonotone();
  if (kind == 2) {
    const double rho = rho_byte == 255   ? std::numeric_limits<double>::quiet_NaN()
                       : rho_byte == 254 ? 1.5
                       : rho_byte == 253 ? 0.0
                       : rho_byte == 252 ? 1.0
                       : rho_byte == 251 ? -1.0
                                         : (rho_byte - 125) / 125.0;
    try {
      dependence = Dependence::Gaussian(rho);
    } catch (const std::invalid_argument&) {
      Require(!(rho >= -1.0 && rho <= 1.0));
      return 0;
    }
    Require(rho >= -1.0 && rho <= 1.0 && dependence->rho() == rho);
  }
  const bool poisoned = x.poisoned || y.poisoned;
  const bool known = !x.x.unknown && !y.x.unknown;
  const bool empty = !(fuzz::PositiveTotal(x.x) > 0.0) || !(fuzz::PositiveTotal(y.x) > 0.0);
  const std::size_t budget = static_cast<std::size_t>(precision.pieces);
  try {
    if (certified && exact) {
      const Certified c = fuzz::Run<Certified>(op, x.x, y.x, precision, *dependence);
      fuzz::Show("certified", c.value);
      if (!known) return 0;
      Require(!bad_precision && !poisoned);
      Require(!(op == Op::Divide && fuzz::DividesByZero(y.x)));
      fuzz::CheckCombined(op, x.x, y.x, c.value, budget, false);
      Require(c.error >= 0.0 && c.error <= 1.0 + 1e-9);
      // Totals that multiply below the doubles leave an empty value, with error 1.
      if (!empty && fuzz::PositiveTotal(c.value) > 0.0) CheckInsideBox(op, x.x, y.x, c);
      return 0;
    }
    const RealPUD r = fuzz::Run<RealPUD>(op, x.x, y.x, precision, *dependence);
    fuzz::Show("result", r);
    if (!known) return 0;
    Require(!bad_precision && !poisoned);
    Require(!(op == Op::Divide && fuzz::DividesByZero(y.x)));
    fuzz::CheckCombined(op, x.x, y.x, r, budget, false,
                        precision.reduction == Numeric_PUD::Reduction::Conserve);
    if (kind == 2 && dependence->rho() == 0.0) {
      Require(fuzz::SameBits(r, fuzz::Run(op, x.x, y.x, precision)));
    }
    if (kind == 2 && std::abs(dependence->rho()) == 1.0) {
      const Dependence coupling =
          dependence->rho() > 0.0 ? Dependence::Comonotone() : Dependence::Countermonotone();
      Require(fuzz::SameBits(r, fuzz::Run<RealPUD>(op, x.x, y.x, precision, coupling)));
    }
  } catch (const std::invalid_argument& e) {
    // The certified Gaussian copula refuses an operand without probability, where
    // the plain operations give an empty result.
    Require(bad_precision || poisoned || (empty && certified && exact && kind == 2) ||
                (op == Op::Divide && HoldsZeroWithoutProbability(y.x)),
            e);
  } catch (const std::domain_error& e) {
    Require(!bad_precision && !poisoned, e);
    Require(empty || (op == Op::Divide && fuzz::DividesByZero(y.x)), e);
  } catch (const std::overflow_error& e) {
    Require(!(x.ordinary && y.ordinary), e);
  }
  return 0;
}
