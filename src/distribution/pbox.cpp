// Bounds under unknown dependence: the quantile-level bounds of Williamson and Downs
// with outward discretisation, and the answers a p-box gives.
#include "dubrix/distribution/pbox.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/pbox_check.hpp"
#include "distribution/internal/segmentation.hpp"
#include "dubrix/distribution/queries.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

using Dubrix::Xml::FormatDouble;

// A p-box read at n levels: low[j] is at or below the left bound's quantile at j/n,
// high[j] at or above the right bound's quantile at (j + 1)/n. The n atoms of 1/n at
// low have a CDF at or above the left bound's, those at high one at or below the
// right bound's, so the p-box of the atoms holds the operand's.
struct Levels {
  std::vector<double> low;
  std::vector<double> high;
};

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Outward by more than the few ulps a quantile may be off, never past the support.
double Down(double q, double floor) {
  return std::max(q - 16.0 * kEpsilon * std::fabs(q) - std::numeric_limits<double>::min(), floor);
}
double Up(double q, double ceiling) {
  return std::min(q + 16.0 * kEpsilon * std::fabs(q) + std::numeric_limits<double>::min(), ceiling);
}

void CheckReadable(const RealPUD& x, std::string_view operation, const std::string& name) {
  internal::CheckOperandPieces(x, {operation, name});
  double total = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (p.prob > 0.0) total += p.prob;
  }
  if (!(total > 0.0) || !std::isfinite(total)) {
    throw std::domain_error(Dubrix::detail::Message(
        operation,
        name + " has no positive probability to read (total " + FormatDouble(total) + ")"));
  }
}

}  // namespace

namespace internal {

// A p-box's left must be left of its right: Cdf(left) ≥ Cdf(right) everywhere. Both
// CDFs are linear between their bounds, so the difference is least at a bound or
// just below one; 1e-12 is left for the rounding of two tables of one distribution.
void CheckPBox(const PBox& b, std::string_view operation, const std::string& name) {
  CheckReadable(b.left, operation, name + " left");
  CheckReadable(b.right, operation, name + " right");
  std::vector<double> ts;
  ts.reserve(4 * (b.left.pieces.size() + b.right.pieces.size()));
  for (const RealPUD* x : {&b.left, &b.right}) {
    for (const RealPUD::_PUD& p : x->pieces) {
      for (const double t : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
        ts.push_back(t);
        ts.push_back(std::nextafter(t, -std::numeric_limits<double>::infinity()));
      }
    }
  }
  std::sort(ts.begin(), ts.end());
  ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
  const std::vector<double> left = Cdf(b.left, ts);
  const std::vector<double> right = Cdf(b.right, ts);
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (left[i] < right[i] - 1e-12) {
      Dubrix::detail::ThrowInvalidArgument(
          operation, name + "'s left is not left of its right: Cdf(left, " + FormatDouble(ts[i]) +
                         ") = " + FormatDouble(left[i]) + " is below Cdf(right, " +
                         FormatDouble(ts[i]) + ") = " + FormatDouble(right[i]));
    }
  }
}

}  // namespace internal

namespace {

using internal::CheckPBox;

// The support of a p-box: from its left's lowest value to its right's highest.
// From the pieces themselves, not the CDF tables: a table reads a piece of subnormal
// width as a point at its lower end, so a divisor [-5e-310, 8e-311] would seem to
// hold no 0 and a product's operand to have one sign.
Interval::RealInterval SupportOf(const PBox& b) {
  double lower = std::numeric_limits<double>::infinity();
  double upper = -lower;
  for (const RealPUD* bound : {&b.left, &b.right}) {
    for (const RealPUD::_PUD& p : bound->pieces) {
      if (!(p.prob > 0.0)) continue;
      lower = std::min(lower, p.ri.getlowerBound());
      upper = std::max(upper, p.ri.getupperBound());
    }
  }
  return Interval::RealInterval(lower, upper, false);
}

// A piece of subnormal width is read by the tables as a point at its lower end,
// which is left of the truth: for the right bound it is put at its upper end instead,
// so that both stay outward. The test is the tables' own, on the width alone: a share
// of 0.125 over 7.9e-310 has a finite density, yet the table still makes it a point.
RealPUD NarrowPiecesAtUpperEnds(RealPUD x) {
  for (RealPUD::_PUD& p : x.pieces) {
    const double lower = p.ri.getlowerBound(), upper = p.ri.getupperBound();
    if (lower < upper && upper - lower < std::numeric_limits<double>::min()) {
      p.ri = Interval::RealInterval(upper, upper, false);
    }
  }
  return x;
}

Levels Discretised(const PBox& b, std::size_t n) {
  const CdfTable left(b.left), right(NarrowPiecesAtUpperEnds(b.right));
  const double floor = left.Support().getlowerBound();
  const double ceiling = right.Support().getupperBound();
  std::vector<double> lows(n), highs(n);
  for (std::size_t j = 0; j < n; ++j) {
    // The levels rounded outward too, so that the quantile is read at or beyond j/n.
    const double dn = static_cast<double>(n);
    lows[j] = j == 0 ? 0.0 : std::nextafter(static_cast<double>(j) / dn, 0.0);
    highs[j] = j + 1 == n ? 1.0 : std::nextafter(static_cast<double>(j + 1) / dn, 1.0);
  }
  Levels levels{left.Quantile(lows), right.Quantile(highs)};
  for (double& q : levels.low) q = Down(q, floor);
  for (double& q : levels.high) q = Up(q, ceiling);
  return levels;
}

// −X: its low levels are X's high ones negated, in reverse.
Levels Negated(const Levels& x) {
  Levels negated{std::vector<double>(x.high.rbegin(), x.high.rend()),
                 std::vector<double>(x.low.rbegin(), x.low.rend())};
  for (double& q : negated.low) q = -q;
  for (double& q : negated.high) q = -q;
  return negated;
}

// The levels of X in the order of 1/X, for X of one sign: 1/X is decreasing, so low
// and high trade places. The values stay X's own, so that a quotient divides by them
// once rather than multiplying by a reciprocal, which a subnormal X would overflow.
Levels ReciprocalOrder(const Levels& x) {
  return {std::vector<double>(x.high.rbegin(), x.high.rend()),
          std::vector<double>(x.low.rbegin(), x.low.rend())};
}

// The bounds of Z = X op Y over every joint distribution, op non-decreasing in both:
// the left's atom k is the largest x_j op y_l with j + l = k, the right's the least
// x_j op y_l with j + l = k + n − 1 (Williamson and Downs), each rounded outward.
template <class Op>
Levels Combined(const Levels& x, const Levels& y, Op op) {
  const std::size_t n = x.low.size();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Levels z{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t k = 0; k < n; ++k) {
    double largest = -kInf;
    for (std::size_t j = 0; j <= k; ++j) largest = std::max(largest, op(x.low[j], y.low[k - j]));
    z.low[k] = std::nextafter(largest, -kInf);
    double least = kInf;
    for (std::size_t j = k; j < n; ++j)
      least = std::min(least, op(x.high[j], y.high[k + n - 1 - j]));
    z.high[k] = std::nextafter(least, kInf);
  }
  return z;
}

// The atoms of 1/n each, equal neighbours joined.
RealPUD Atoms(const std::vector<double>& positions) {
  const double share = 1.0 / static_cast<double>(positions.size());
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(positions.size());
  for (const double q : positions) {
    if (!pieces.empty() && pieces.back().ri.getlowerBound() == q) {
      pieces.back().prob += share;
    } else {
      pieces.push_back({Interval::RealInterval(q, q, false), share});
    }
  }
  return RealPUD(std::move(pieces), false);
}

// Finite operands can still combine beyond the doubles (1e308 + 1e308, 1 / 1e-310).
PBox BoxOf(const Levels& z, std::string_view operation) {
  const auto finite = [](double q) { return std::isfinite(q); };
  if (!std::all_of(z.low.begin(), z.low.end(), finite) ||
      !std::all_of(z.high.begin(), z.high.end(), finite)) {
    Dubrix::detail::ThrowOverflow(operation, "the bounds' support [" + FormatDouble(z.low.front()) +
                                                 ", " + FormatDouble(z.high.back()) +
                                                 "] passes the largest double");
  }
  return {Atoms(z.low), Atoms(z.high)};
}

enum class Sign { NonNegative, NonPositive, Both };

Sign SignOf(const Interval::RealInterval& support) {
  if (support.getlowerBound() >= 0.0) return Sign::NonNegative;
  if (support.getupperBound() <= 0.0) return Sign::NonPositive;
  return Sign::Both;
}

// X·Y (or X/Y, y in reciprocal order) through non-negative operands: a non-positive
// operand is negated and, if exactly one was, so is the result.
template <class Op>
Levels Product(const Levels& x, Sign sx, const Levels& y, Sign sy, Op op) {
  const Levels& px = sx == Sign::NonPositive ? Negated(x) : x;
  const Levels& py = sy == Sign::NonPositive ? Negated(y) : y;
  const Levels z = Combined(px, py, op);
  return (sx == Sign::NonPositive) != (sy == Sign::NonPositive) ? Negated(z) : z;
}

// The most levels an operation reads: its cost grows with their square (65536 levels
// take a few seconds).
constexpr std::int32_t kMostLevels = 65536;

struct Operands {
  Levels x, y;
  Interval::RealInterval x_support, y_support;
};

// Both operands checked and read at precision.pieces levels; false for an unknown one.
bool Read(const PBox& x, const PBox& y, const Precision& precision, std::string_view operation,
          Operands& out) {
  internal::CheckPrecision(operation, precision);
  if (precision.pieces > kMostLevels) {
    Dubrix::detail::ThrowInvalidArgument(
        operation, "precision pieces " + std::to_string(precision.pieces) + " levels exceed " +
                       std::to_string(kMostLevels) + ", whose bounds take n² steps");
  }
  if (x.left.unknown || x.right.unknown || y.left.unknown || y.right.unknown) return false;
  CheckPBox(x, operation, "first operand");
  CheckPBox(y, operation, "second operand");
  const auto n = static_cast<std::size_t>(precision.pieces);
  out = {Discretised(x, n), Discretised(y, n), SupportOf(x), SupportOf(y)};
  return true;
}

PBox Unknown() { return {RealPUD(), RealPUD()}; }

void CheckOneSign(Sign sign, const Interval::RealInterval& support, std::string_view operation,
                  const char* operand) {
  if (sign != Sign::Both) return;
  throw std::domain_error(Dubrix::detail::Message(
      operation, std::string(operand) + "'s support [" + FormatDouble(support.getlowerBound()) +
                     ", " + FormatDouble(support.getupperBound()) +
                     "] holds both signs, where a product is monotone in neither"));
}

}  // namespace

PBox Bounds(const RealPUD& x) { return {x, x}; }

namespace unknown_dependence {

PBox Add(const PBox& x, const PBox& y, const Precision& precision) {
  Operands o;
  constexpr const char* kName = "unknown_dependence::Add";
  if (!Read(x, y, precision, kName, o)) return Unknown();
  return BoxOf(Combined(o.x, o.y, [](double a, double b) { return a + b; }), kName);
}

PBox Subtract(const PBox& x, const PBox& y, const Precision& precision) {
  Operands o;
  constexpr const char* kName = "unknown_dependence::Subtract";
  if (!Read(x, y, precision, kName, o)) return Unknown();
  return BoxOf(Combined(o.x, Negated(o.y), [](double a, double b) { return a + b; }), kName);
}

PBox Multiply(const PBox& x, const PBox& y, const Precision& precision) {
  constexpr const char* kName = "unknown_dependence::Multiply";
  Operands o;
  if (!Read(x, y, precision, kName, o)) return Unknown();
  const Sign sx = SignOf(o.x_support), sy = SignOf(o.y_support);
  CheckOneSign(sx, o.x_support, kName, "first operand");
  CheckOneSign(sy, o.y_support, kName, "second operand");
  return BoxOf(Product(o.x, sx, o.y, sy, [](double a, double b) { return a * b; }), kName);
}

PBox Divide(const PBox& x, const PBox& y, const Precision& precision) {
  constexpr const char* kName = "unknown_dependence::Divide";
  Operands o;
  if (!Read(x, y, precision, kName, o)) return Unknown();
  if (o.y_support.getlowerBound() <= 0.0 && o.y_support.getupperBound() >= 0.0) {
    throw std::domain_error(Dubrix::detail::Message(
        kName, "second operand's support [" + FormatDouble(o.y_support.getlowerBound()) + ", " +
                   FormatDouble(o.y_support.getupperBound()) + "] holds 0"));
  }
  const Sign sx = SignOf(o.x_support), sy = SignOf(o.y_support);
  CheckOneSign(sx, o.x_support, kName, "first operand");
  return BoxOf(Product(o.x, sx, ReciprocalOrder(o.y), sy, [](double a, double b) { return a / b; }),
               kName);
}

PBox Max(const PBox& x, const PBox& y, const Precision& precision) {
  Operands o;
  constexpr const char* kName = "unknown_dependence::Max";
  if (!Read(x, y, precision, kName, o)) return Unknown();
  return BoxOf(Combined(o.x, o.y, [](double a, double b) { return std::max(a, b); }), kName);
}

PBox Min(const PBox& x, const PBox& y, const Precision& precision) {
  Operands o;
  constexpr const char* kName = "unknown_dependence::Min";
  if (!Read(x, y, precision, kName, o)) return Unknown();
  return BoxOf(Combined(o.x, o.y, [](double a, double b) { return std::min(a, b); }), kName);
}

}  // namespace unknown_dependence

std::pair<double, double> CdfBounds(const PBox& b, double t) {
  if (std::isnan(t)) Dubrix::detail::ThrowInvalidArgument("CdfBounds", "t is NaN");
  CheckPBox(b, "CdfBounds", "p-box");
  return {Cdf(b.right, t), Cdf(b.left, t)};
}

std::pair<double, double> QuantileBounds(const PBox& b, double p) {
  if (!(p >= 0.0 && p <= 1.0)) {
    Dubrix::detail::ThrowInvalidArgument("QuantileBounds",
                                         "p " + FormatDouble(p) + " is not in [0, 1]");
  }
  CheckPBox(b, "QuantileBounds", "p-box");
  return {Quantile(b.left, p), Quantile(b.right, p)};
}

std::pair<double, double> MeanBounds(const PBox& b) {
  CheckPBox(b, "MeanBounds", "p-box");
  return {RealPUD::Mean(Normalized(b.left)), RealPUD::Mean(Normalized(b.right))};
}

}  // namespace Numeric_PUD
