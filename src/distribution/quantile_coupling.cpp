// Quantile couplings: the stretches of the common uniform and the pieces of Z.
#include "distribution/internal/quantile_coupling.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "distribution/internal/accumulation.hpp"

namespace Numeric_PUD::internal {

namespace {

// One operand's quantile function on [u0, u1]: linear from q0 to q1.
struct QuantileStretch {
  double u0, u1;
  double q0, q1;
};

// a + (b − a)·s, exactly a at s = 0 and b at s = 1.
double Along(double a, double b, double s) { return s >= 1.0 ? b : a + (b - a) * s; }

double QuantileAt(const QuantileStretch& s, double u) {
  if (u <= s.u0) return s.q0;
  if (u >= s.u1) return s.q1;
  return Along(s.q0, s.q1, (u - s.u0) / (s.u1 - s.u0));
}

// The quantile function of ascending pieces, u divided by their total so that it
// ends at exactly 1.
std::vector<QuantileStretch> Stretches(const std::vector<RealPUD::_PUD>& pieces) {
  double total = 0.0;
  for (const RealPUD::_PUD& p : pieces) total += p.prob;
  std::vector<QuantileStretch> stretches;
  stretches.reserve(pieces.size());
  double below = 0.0;
  for (const RealPUD::_PUD& p : pieces) {
    const double u0 = below / total;
    below += p.prob;
    const double u1 = &p == &pieces.back() ? 1.0 : std::min(below / total, 1.0);
    stretches.push_back({u0, u1, p.ri.getlowerBound(), p.ri.getupperBound()});
  }
  return stretches;
}

// Q(1 − u): the stretches in reverse, each falling.
std::vector<QuantileStretch> Reversed(const std::vector<QuantileStretch>& stretches) {
  std::vector<QuantileStretch> reversed;
  reversed.reserve(stretches.size());
  for (auto s = stretches.rbegin(); s != stretches.rend(); ++s) {
    reversed.push_back({1.0 - s->u1, 1.0 - s->u0, s->q1, s->q0});
  }
  reversed.front().u0 = 0.0;
  reversed.back().u1 = 1.0;
  return reversed;
}

double Combined(CoupledOperation op, double x, double y) {
  switch (op) {
    case CoupledOperation::Add:
      return x + y;
    case CoupledOperation::Subtract:
      return x - y;
    case CoupledOperation::Multiply:
      return x * y;
    case CoupledOperation::Divide:
      return x / y;
    case CoupledOperation::Max:
      return std::max(x, y);
    case CoupledOperation::Min:
      return std::min(x, y);
  }
  return x;
}

// The uniform piece of Z over the fractions [s0, s1] of a cell on which Z is linear
// or monotone: its range between the values at both ends.
void AddStretch(std::vector<RealPUD::_PUD>& out, const CoupledCell& cell, CoupledOperation op,
                double s0, double s1, double prob) {
  const double z0 = CoupledValue(cell, op, s0);
  const double z1 = CoupledValue(cell, op, s1);
  out.push_back({Interval::RealInterval(std::min(z0, z1), std::max(z0, z1), false), prob});
}

// |dZ/ds| at the fraction s of a cell, for × and ÷.
double Slope(const CoupledCell& c, CoupledOperation op, double s) {
  const double bx = c.x1 - c.x0, by = c.y1 - c.y0;
  const double x = Along(c.x0, c.x1, s), y = Along(c.y0, c.y1, s);
  if (op == CoupledOperation::Multiply) return std::fabs(bx * y + by * x);
  return std::fabs((bx * y - by * x) / (y * y));
}

// How far the uniform piece on [z(s0), z(s1)] lies from the exact pushforward of the
// stretch, in probability: with φ the stretch's Z rescaled to rise from 0 to 1 over
// σ ∈ [0, 1], its slope lies in [a, b] around 1 (|dZ/ds| is monotone on a stretch,
// so a and b are its values at the ends), so |φ(σ) − σ| ≤ c·min(σ, 1 − σ) ≤ c/2 with
// c = max(b − 1, 1 − a), and the inverse of φ, the exact CDF, is as far from the
// diagonal. 1e-12 covers the rounding of the slopes.
double StretchDeviation(const CoupledCell& cell, CoupledOperation op, double s0, double s1,
                        double prob) {
  const double z0 = CoupledValue(cell, op, s0), z1 = CoupledValue(cell, op, s1);
  if (z0 == z1) return 0.0;
  const double scale = (s1 - s0) / std::fabs(z1 - z0);
  const double d0 = Slope(cell, op, s0) * scale, d1 = Slope(cell, op, s1) * scale;
  const double c = std::max({std::max(d0, d1) - 1.0, 1.0 - std::min(d0, d1), 0.0});
  return prob * (0.5 * std::min(c, 2.0) + 1e-12);
}

// Where, strictly inside (0, 1), Z stops being linear (max, min: where the operands
// cross) or monotone (×: the vertex of the quadratic); −1 where it does not.
double Turn(const CoupledCell& c, CoupledOperation op) {
  if (op == CoupledOperation::Max || op == CoupledOperation::Min) {
    const double d0 = c.x0 - c.y0, d1 = c.x1 - c.y1;
    if ((d0 < 0.0 && d1 > 0.0) || (d0 > 0.0 && d1 < 0.0)) return d0 / (d0 - d1);
    return -1.0;
  }
  if (op == CoupledOperation::Multiply) {
    const double b = c.x1 - c.x0, d = c.y1 - c.y0;
    if (b == 0.0 || d == 0.0) return -1.0;
    const double vertex = -(c.x0 * d + b * c.y0) / (2.0 * b * d);
    return vertex > 0.0 && vertex < 1.0 ? vertex : -1.0;
  }
  return -1.0;
}

}  // namespace

std::vector<RealPUD::_PUD> AscendingPieces(const RealPUD& x, std::string_view operation) {
  // Most operands (families, earlier results) are already in that form: kept as they are.
  const auto out_of_order = [](const RealPUD::_PUD& p, const RealPUD::_PUD& next) {
    return !(p.ri.getupperBound() <= next.ri.getlowerBound() && next.prob > 0.0);
  };
  if (!x.pieces.empty() && x.pieces.front().prob > 0.0 &&
      std::adjacent_find(x.pieces.begin(), x.pieces.end(), out_of_order) == x.pieces.end()) {
    return x.pieces;
  }
  Accumulator accumulator(operation, x.pieces.size());
  for (const RealPUD::_PUD& p : x.pieces) {
    if (p.prob > 0.0) accumulator.Add(p.ri.getlowerBound(), p.ri.getupperBound(), p.prob);
  }
  std::vector<RealPUD::_PUD> pieces = accumulator.Finish().pieces;
  std::erase_if(pieces, [](const RealPUD::_PUD& p) { return !(p.prob > 0.0); });
  return pieces;
}

std::vector<CoupledCell> CoupledCells(const RealPUD& x, const RealPUD& y, Coupling coupling,
                                      std::string_view operation) {
  const std::vector<QuantileStretch> sx = Stretches(AscendingPieces(x, operation));
  std::vector<QuantileStretch> sy = Stretches(AscendingPieces(y, operation));
  if (coupling == Coupling::Countermonotone) sy = Reversed(sy);
  std::vector<CoupledCell> cells;
  cells.reserve(sx.size() + sy.size());
  std::size_t i = 0, j = 0;
  double u = 0.0;
  while (i < sx.size() && j < sy.size()) {
    const double end = std::min(sx[i].u1, sy[j].u1);
    if (end > u) {
      cells.push_back({u, end, QuantileAt(sx[i], u), QuantileAt(sx[i], end), QuantileAt(sy[j], u),
                       QuantileAt(sy[j], end)});
      u = end;
    }
    if (sx[i].u1 <= end) ++i;
    if (sy[j].u1 <= end) ++j;
  }
  return cells;
}

double CoupledValue(const CoupledCell& cell, CoupledOperation op, double s) {
  if (s <= 0.0) return Combined(op, cell.x0, cell.y0);
  if (s >= 1.0) return Combined(op, cell.x1, cell.y1);
  return Combined(op, Along(cell.x0, cell.x1, s), Along(cell.y0, cell.y1, s));
}

std::vector<RealPUD::_PUD> CoupledPieces(const std::vector<CoupledCell>& cells, CoupledOperation op,
                                         double scale, double segment_probability,
                                         std::vector<double>* deviations) {
  const bool segmented = op == CoupledOperation::Multiply || op == CoupledOperation::Divide;
  std::vector<RealPUD::_PUD> pieces;
  // The caller has checked that the count fits: two per cell, one per segment besides.
  pieces.reserve(2 * cells.size() +
                 (segmented ? static_cast<std::size_t>(std::ceil(1.0 / segment_probability)) : 0));
  for (const CoupledCell& cell : cells) {
    const double mass = (cell.u1 - cell.u0) * scale;
    const double turn = Turn(cell, op);
    const double parts[3] = {0.0, turn > 0.0 ? turn : 1.0, 1.0};
    for (int k = 0; k < (turn > 0.0 ? 2 : 1); ++k) {
      const double s0 = parts[k], s1 = parts[k + 1];
      const double part = mass * (s1 - s0);
      const double cuts = segmented ? std::ceil(part / segment_probability) : 1.0;
      const auto n = static_cast<std::size_t>(std::max(cuts, 1.0));
      for (std::size_t m = 0; m < n; ++m) {
        const double a =
            m == 0 ? s0 : s0 + (s1 - s0) * (static_cast<double>(m) / static_cast<double>(n));
        const double b =
            m + 1 == n ? s1
                       : s0 + (s1 - s0) * (static_cast<double>(m + 1) / static_cast<double>(n));
        AddStretch(pieces, cell, op, a, b, mass * (b - a));
        if (deviations != nullptr) {
          deviations->push_back(segmented ? StretchDeviation(cell, op, a, b, mass * (b - a)) : 0.0);
        }
      }
    }
  }
  return pieces;
}

}  // namespace Numeric_PUD::internal
