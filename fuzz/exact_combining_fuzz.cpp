// Exact combining: Add, Subtract, Multiply, Divide, Max, Min, Map and Reduce of
// operands read from raw bytes, under Combining::Exact at a piece budget or a target
// distance. Every result must be known and well formed, carry the product of the
// operands' totals, keep the exact support, give the same bits with its operands
// swapped where the operation is symmetric, and under a target come within the target
// of a reference CDF computed here from the operands alone. Bad pieces and bad
// precisions must be refused with std::invalid_argument, a divisor holding 0 with
// std::domain_error; nothing else may be thrown but an overflow at the largest scales.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

#include "fuzz_operands.hpp"

namespace {

using fuzz::Op;
using fuzz::Require;
using Numeric_PUD::RealPUD;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t what = in.Next();
  const auto [precision, bad_precision] = fuzz::ReadPrecision(in);
  const fuzz::Operand x = fuzz::ReadOperand(in);
  const fuzz::Operand y = fuzz::ReadOperand(in);
  const bool poisoned = x.poisoned || (what % 8 < 6 && y.poisoned);
  const bool ordinary = x.ordinary && y.ordinary;
  const bool known = !x.x.unknown && (what % 8 >= 6 || !y.x.unknown);
  const std::size_t budget = static_cast<std::size_t>(precision.pieces);
  fuzz::Show(precision);
  fuzz::Show("x", x.x);
  fuzz::Show("y", y.x);

  RealPUD r;
  try {
    if (what % 8 == 6) {
      const fuzz::Mapped& m = fuzz::kMaps[(what / 8) % std::size(fuzz::kMaps)];
      r = Numeric_PUD::Map(x.x, m.f, precision);
      fuzz::Show("Map", r);
      if (!known) return Require(r.unknown), 0;
      Require(!bad_precision && !poisoned);
      fuzz::Require(fuzz::WellFormed(r, budget));
      Require(fuzz::Near(fuzz::PositiveTotal(r), fuzz::PositiveTotal(x.x), 1e-12));
      // Fewer pieces than the budget do not say the target was reached: a budget too
      // small for it gives the budget's best, which may leave a piece unused. The
      // certified bound says how far the result is, and under a target that is what
      // it must honour.
      if (x.ordinary && precision.target > 0.0 && fuzz::PositiveTotal(r) > 0.0) {
        const Numeric_PUD::Certified certified =
            Numeric_PUD::Map(Numeric_PUD::Certified(x.x), m.f, precision);
        Require(fuzz::SameBits(certified.value, r));
        fuzz::CheckMap(x.x, r, m, certified.error);
      }
      return 0;
    }
    if (what % 8 == 7) {
      r = Numeric_PUD::Reduce(x.x, precision);
      fuzz::Show("Reduce", r);
      if (!known) return Require(r.unknown), 0;
      Require(!bad_precision && !poisoned);
      Require(fuzz::WellFormed(r, budget));
      Require(fuzz::Near(fuzz::PositiveTotal(r), fuzz::PositiveTotal(x.x), 1e-12));
      if (fuzz::PositiveTotal(r) > 0.0) {
        const auto s = fuzz::PositiveSupport(x.x), t = fuzz::PositiveSupport(r);
        Require(s == t);
        if (precision.target > 0.0 && r.pieces.size() < budget) {
          Require(Numeric_PUD::KolmogorovDistance(x.x, r) <= precision.target * (1 + 1e-9) + 1e-15);
        }
      }
      return 0;
    }
    const Op op = fuzz::kOps[what % 6];
    r = fuzz::Run(op, x.x, y.x, precision);
    fuzz::Show("result", r);
    if (!known) return 0;  // the unknown distribution, or the number 0 in +, − and ×
    Require(!bad_precision && !poisoned);
    Require(!(op == Op::Divide && fuzz::DividesByZero(y.x)));
    fuzz::CheckCombined(op, x.x, y.x, r, budget, true);
    if (op == Op::Add || op == Op::Multiply || op == Op::Max || op == Op::Min) {
      Require(fuzz::SameBits(r, fuzz::Run(op, y.x, x.x, precision)));
    }
    if (ordinary && precision.target > 0.0 && fuzz::PositiveTotal(r) > 0.0 &&
        r.pieces.size() < budget) {
      fuzz::CheckAgainstReference(op, x.x, y.x, r, precision.target, fuzz::Seed(data, size));
    }
  } catch (const std::invalid_argument& e) {
    Require(bad_precision || poisoned, e);
  } catch (const std::domain_error& e) {
    // A divisor holding 0, a mapped value that is not finite, or an operand without
    // positive probability, which the exact path refuses where segments give nothing.
    Require(!bad_precision && !poisoned, e);
    const bool empty =
        !(fuzz::PositiveTotal(x.x) > 0.0) || (what % 8 < 6 && !(fuzz::PositiveTotal(y.x) > 0.0));
    Require(empty || what % 8 == 6 ||
                (what % 8 < 6 && fuzz::kOps[what % 6] == Op::Divide && fuzz::DividesByZero(y.x)),
            e);
  } catch (const std::overflow_error& e) {
    Require(!ordinary, e);
  }
  return 0;
}
