// P-boxes under unknown dependence: the six operations of p-boxes read from raw
// bytes (one distribution's, a distribution shifted both ways, or two distributions
// that may be in either order), at a few numbers of levels. Every result must keep
// its left bound left of its right, each a well-formed staircase within the levels
// and of total 1, and enclose the independent result of the distributions inside the
// operands, against a reference CDF computed here; the answers must be ordered and a
// result used again as an operand must stay a p-box. Bad pieces and precisions, and
// operands out of order, must be refused with std::invalid_argument; an operand
// without probability, a divisor holding 0 and a product or quotient of a support of
// both signs with std::domain_error.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fuzz_operands.hpp"

namespace {

using fuzz::Op;
using fuzz::Require;
using Numeric_PUD::PBox;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;

RealPUD Shifted(RealPUD x, double by) {
  for (auto& piece : x.pieces) {
    piece.ri =
        Interval::RealInterval(piece.ri.getlowerBound() + by, piece.ri.getupperBound() + by, false);
  }
  return x;
}

struct Operand {
  PBox box;
  fuzz::Operand center;  // a distribution inside box, unless `raw`
  bool raw = false;      // two distributions in an order nobody checked
  bool poisoned = false;
};

Operand ReadPBox(fuzz::Bytes& in) {
  Operand out;
  const std::uint8_t mode = in.Next();
  out.center = fuzz::ReadOperand(in);
  out.poisoned = out.center.poisoned;
  const RealPUD& x = out.center.x;
  if (mode % 4 == 0 || out.poisoned) {
    out.box = Numeric_PUD::Bounds(x);  // a bad piece as it is, not moved by a shift
  } else if (mode % 4 == 3) {
    const fuzz::Operand other = fuzz::ReadOperand(in);
    out.box = {x, other.x};
    out.raw = true;
    out.poisoned = out.poisoned || other.poisoned;
    out.center.ordinary = out.center.ordinary && other.ordinary;  // a bound at another scale
  } else {
    // Shifted both ways: F(t + s) >= F(t) >= F(t − s), so x lies inside.
    const auto [lo, hi] = fuzz::PositiveSupport(x);
    const double s = (mode / 4 % 4) * std::max({hi - lo, std::abs(lo), std::abs(hi)}) / 8.0;
    out.box = {Shifted(x, -s), Shifted(x, s)};
    out.center.ordinary = out.center.ordinary && std::isfinite(s);
  }
  return out;
}

// Left left of right at every knot of both, each a staircase of total 1.
void CheckPBox(const PBox& b, std::size_t levels) {
  Require(fuzz::WellFormed(b.left, levels) && fuzz::WellFormed(b.right, levels));
  Require(std::abs(fuzz::PositiveTotal(b.left) - 1.0) <= 1e-12);
  Require(std::abs(fuzz::PositiveTotal(b.right) - 1.0) <= 1e-12);
  const Numeric_PUD::CdfTable left(b.left), right(b.right);
  for (const RealPUD* bound : {&b.left, &b.right}) {
    for (std::size_t i = 0; i < bound->pieces.size(); ++i) {
      const double t = bound->pieces[i].ri.getlowerBound();
      Require(left.Cdf(t) >= right.Cdf(t) - 1e-12);
      if (i % 16 == 0) {
        const auto [lo, hi] = Numeric_PUD::CdfBounds(b, t);
        Require(lo <= hi);
      }
    }
  }
  for (double p : {0.0, 0.25, 0.5, 1.0}) {
    const auto [lo, hi] = Numeric_PUD::QuantileBounds(b, p);
    Require(lo <= hi);
  }
  const auto [mlo, mhi] = Numeric_PUD::MeanBounds(b);
  Require(mlo <= mhi + 1e-12 * std::max(std::abs(mlo), std::abs(mhi)));
}

// The independent result of the operands' centres, one distribution among all the
// joint ones, inside the result: the reference's bracket against the bounds.
void CheckEncloses(Op op, const RealPUD& x, const RealPUD& y, const PBox& r) {
  const Numeric_PUD::CdfTable left(r.left), right(r.right);
  std::vector<double> t;
  for (const RealPUD* bound : {&r.left, &r.right}) {
    for (const auto& piece : bound->pieces) t.push_back(piece.ri.getlowerBound());
  }
  if (t.size() > 24) t.resize(24);
  for (double v : t) {
    const double slack = 1e-12 * std::max(std::abs(v), 1.0);
    // Read just beside each step of the staircases, where the rounding of a level may
    // sit on either side.
    for (double u : {v - 4.0 * slack, v + 4.0 * slack}) {
      const auto [lo, hi] = fuzz::ReferenceCdf(op, x, y, u, slack, 256);
      Require(right.Cdf(u) <= hi + 1e-9 && left.Cdf(u) >= lo - 1e-9);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t what = in.Next();
  const Op op = fuzz::kOps[what % 6];
  const std::uint8_t level_byte = in.Next();
  constexpr std::int32_t kLevels[] = {1, 2, 3, 10, 40, 100};
  Precision precision = Precision::Exact(kLevels[level_byte % 6]);
  const bool bad_precision = level_byte >= 252;
  if (level_byte == 252) precision.pieces = 0;
  if (level_byte == 253) precision.segment_probability = 2.0;
  if (level_byte >= 254) precision.target = -1.0;
  const Operand x = ReadPBox(in);
  const Operand y = ReadPBox(in);
  const bool poisoned = x.poisoned || y.poisoned;
  const bool raw = x.raw || y.raw;
  const bool known =
      !x.box.left.unknown && !x.box.right.unknown && !y.box.left.unknown && !y.box.right.unknown;
  const bool ordinary = x.center.ordinary && y.center.ordinary;
  const std::size_t levels = static_cast<std::size_t>(precision.pieces);
  fuzz::Show(precision);
  fuzz::Show("x.left", x.box.left);
  fuzz::Show("x.right", x.box.right);
  fuzz::Show("y.left", y.box.left);
  fuzz::Show("y.right", y.box.right);
  try {
    const PBox r = fuzz::Run(op, x.box, y.box, precision);
    fuzz::Show("left", r.left);
    fuzz::Show("right", r.right);
    if (!known) return 0;
    Require(!bad_precision && !poisoned);
    CheckPBox(r, levels);
    if (!raw && ordinary) CheckEncloses(op, x.center.x, y.center.x, r);
    // A result is an operand like any other, and keeps a chain a p-box.
    const PBox again = fuzz::Run(Op::Add, r, y.box,
                                 Precision::Exact(std::min<std::int32_t>(precision.pieces, 50)));
    CheckPBox(again, std::min<std::size_t>(levels, 50));
  } catch (const std::invalid_argument& e) {
    Require(bad_precision || poisoned || raw, e);
  } catch (const std::domain_error& e) {
    const bool empty =
        !(fuzz::PositiveTotal(x.box.left) > 0.0) || !(fuzz::PositiveTotal(x.box.right) > 0.0) ||
        !(fuzz::PositiveTotal(y.box.left) > 0.0) || !(fuzz::PositiveTotal(y.box.right) > 0.0);
    // An empty bound may be named before a bad piece of the other bound.
    Require(!bad_precision && (!poisoned || empty), e);
    Require(empty || op == Op::Multiply || op == Op::Divide, e);
  } catch (const std::overflow_error& e) {
    Require(!ordinary, e);
  }
  return 0;
}
