// Operations on dependent operands: the quantile couplings and the Gaussian copula,
// each falling back on the independent operations where the dependence is none.
#include "dubrix/distribution/dependence.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/dependent_operation.hpp"
#include "distribution/internal/exact_reduction.hpp"
#include "distribution/internal/gaussian_copula.hpp"
#include "distribution/internal/memory_limit.hpp"
#include "distribution/internal/pieces_cdf.hpp"
#include "distribution/internal/proven_distance.hpp"
#include "distribution/internal/quantile_coupling.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

using internal::CoupledOperation;

Dependence Dependence::Gaussian(double rho) {
  if (!(rho >= -1.0 && rho <= 1.0)) {
    Dubrix::detail::ThrowInvalidArgument(
        "Dependence::Gaussian", "rho " + Dubrix::Xml::FormatDouble(rho) + " is not in [-1, 1]");
  }
  return Dependence(Kind::Gaussian, rho);
}

namespace {

const char* Name(CoupledOperation op) {
  switch (op) {
    case CoupledOperation::Add:
      return "Add";
    case CoupledOperation::Subtract:
      return "Subtract";
    case CoupledOperation::Multiply:
      return "Multiply";
    case CoupledOperation::Divide:
      return "Divide";
    case CoupledOperation::Max:
      return "Max";
    case CoupledOperation::Min:
      return "Min";
  }
  return "";
}

double PositiveTotal(const RealPUD& x) {
  double total = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (p.prob > 0.0) total += p.prob;
  }
  return total;
}

// The lowest and highest bounds of x's pieces of positive probability.
std::pair<double, double> SupportOf(const RealPUD& x) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (!(p.prob > 0.0)) continue;
    lo = std::min(lo, p.ri.getlowerBound());
    hi = std::max(hi, p.ri.getupperBound());
  }
  return {lo, hi};
}

// Finite operands can still combine beyond the doubles (1e301 × 1e7, 1 / 1e-310): the
// range of op over the supports, from its corners (op is monotone in each operand
// over a divisor of one sign), must be finite, or the pieces made of it would be
// refused as if the operands' own pieces were bad.
void CheckRangeIsFinite(CoupledOperation op, const RealPUD& x, const RealPUD& y, const char* name) {
  const auto [x_lo, x_hi] = SupportOf(x);
  const auto [y_lo, y_hi] = SupportOf(y);
  if (!(x_lo <= x_hi && y_lo <= y_hi)) return;  // no probability: an empty result
  const auto corner = [op](double a, double b) {
    return internal::CoupledValue({0.0, 1.0, a, a, b, b}, op, 0.0);
  };
  const double corners[4] = {corner(x_lo, y_lo), corner(x_lo, y_hi), corner(x_hi, y_lo),
                             corner(x_hi, y_hi)};
  if (std::all_of(std::begin(corners), std::end(corners),
                  [](double c) { return std::isfinite(c); })) {
    return;
  }
  Dubrix::detail::ThrowOverflow(
      name, "the result's range from the supports [" + Dubrix::Xml::FormatDouble(x_lo) + ", " +
                Dubrix::Xml::FormatDouble(x_hi) + "] and [" + Dubrix::Xml::FormatDouble(y_lo) +
                ", " + Dubrix::Xml::FormatDouble(y_hi) + "] passes the largest double");
}

// Under Combining::Exact a product or quotient is cut into segments this fine, so that
// the exact reduction reads a CDF whose segmentation is below its own tolerances.
constexpr double kExactSegmentProbability = 1e-4;

// sup_t |F − G| for two distributions' own pieces, proven, rounding included.
double ProvenDistanceOf(const RealPUD& f, const RealPUD& g, std::string_view operation) {
  const internal::PiecesCdf cf(f, operation), cg(g, operation);
  return internal::ProvenDistance(cf, cg, {}, 1e-9, std::size_t{1} << 22);
}

// The distance of `result` from any distribution that puts each range's probability
// somewhere within the range: such a CDF lies between the CDF of the masses at the
// ranges' lowest values (above) and at their highest (below), so the larger of the two
// distances bounds it.
double EnclosureDistance(const RealPUD& result, const std::vector<RealPUD::_PUD>& ranges,
                         std::string_view operation) {
  std::vector<RealPUD::_PUD> lowest, highest;
  lowest.reserve(ranges.size());
  highest.reserve(ranges.size());
  for (const RealPUD::_PUD& r : ranges) {
    if (!(r.prob > 0.0)) continue;
    const double lo = r.ri.getlowerBound(), hi = r.ri.getupperBound();
    lowest.push_back({Interval::RealInterval(lo, lo, false), r.prob});
    highest.push_back({Interval::RealInterval(hi, hi, false), r.prob});
  }
  return std::max(ProvenDistanceOf(result, RealPUD(std::move(lowest), false), operation),
                  ProvenDistanceOf(result, RealPUD(std::move(highest), false), operation));
}

// The largest sum of `weights` over the pieces whose ranges hold one position, by a
// sweep over the range ends (a piece's weight counted from its lower end through its
// upper end).
double WorstOverlap(const std::vector<RealPUD::_PUD>& pieces, const std::vector<double>& weights) {
  std::vector<std::pair<double, double>> ends;
  ends.reserve(2 * pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    ends.emplace_back(pieces[i].ri.getlowerBound(), weights[i]);
    ends.emplace_back(pieces[i].ri.getupperBound(), -weights[i]);
  }
  // At one position the starts come first, so a touching pair counts as overlapping.
  std::sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) {
    return a.first < b.first || (a.first == b.first && a.second > b.second);
  });
  double sum = 0.0, worst = 0.0;
  for (const auto& [position, weight] : ends) {
    sum += weight;
    worst = std::max(worst, sum);
  }
  return worst;
}

internal::DependentResult Coupled(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                                  const Precision& precision, internal::Coupling coupling,
                                  bool bounded) {
  const double scale = PositiveTotal(x) * PositiveTotal(y);
  if (!(scale > 0.0)) return {RealPUD(std::vector<RealPUD::_PUD>{}, false), 0.0};
  const char* name = Name(op);
  const bool exact = precision.combining == Combining::Exact;
  const bool segmented = op == CoupledOperation::Multiply || op == CoupledOperation::Divide;
  const double segment_probability =
      exact ? kExactSegmentProbability : precision.segment_probability;
  const std::vector<internal::CoupledCell> cells = internal::CoupledCells(x, y, coupling, name);
  // The pieces counted before any is made: two per cell, and for a product or a
  // quotient one per segment besides (at most 1/segment_probability in all).
  const double most = 2.0 * static_cast<double>(cells.size()) +
                      (segmented ? std::ceil(1.0 / segment_probability) + 1.0 : 0.0);
  internal::CheckWorkingSetOf(name,
                              most < 1e18 ? static_cast<std::uint64_t>(most) : ~std::uint64_t{0},
                              "coupled pieces", 4 * sizeof(RealPUD::_PUD));
  std::vector<double> deviations;
  const std::vector<RealPUD::_PUD> pieces = internal::CoupledPieces(
      cells, op, scale, segment_probability, bounded && segmented ? &deviations : nullptr);
  internal::DependentResult result;
  if (exact) {
    const RealPUD accumulated(pieces, false);
    internal::ExactlyReduced reduced =
        internal::ReduceExactly(internal::PiecesCdf(accumulated, name), precision, name);
    result = {std::move(reduced.value), reduced.added};
  } else {
    result.value = internal::ReducePieces(pieces, name, precision);
    if (bounded) result.added = ProvenDistanceOf(RealPUD(pieces, false), result.value, name);
  }
  // The segments of a product or quotient stand in for a monotone pushforward: at any
  // t the exact CDF is off from theirs by at most the deviations of the segments
  // whose ranges hold t.
  if (bounded && segmented) result.added += WorstOverlap(pieces, deviations) / scale;
  return result;
}

// The Gaussian copula as the pipeline combines it: which operands, at which rho, and
// whether the result is negated (Subtract joins X and −Y at −rho; Min is −Max(−X, −Y),
// the copula being the same for both negated).
struct CopulaForm {
  RealPUD first, second;
  double rho;
  bool negated;
};

CopulaForm FormOf(CoupledOperation op, const RealPUD& ax, const RealPUD& ay, double rho) {
  switch (op) {
    case CoupledOperation::Subtract:
      return {ax, -ay, -rho, false};
    case CoupledOperation::Min:
      return {-ax, -ay, rho, true};
    default:
      return {ax, ay, rho, false};
  }
}

// The range of op over a pair of segments, as the pair combinations give it.
Interval::RealInterval PairRange(CoupledOperation op, const RealPUD::_PUD& a,
                                 const RealPUD::_PUD& b) {
  const double a1 = a.ri.getlowerBound(), a2 = a.ri.getupperBound();
  const double b1 = b.ri.getlowerBound(), b2 = b.ri.getupperBound();
  switch (op) {
    case CoupledOperation::Add:
    case CoupledOperation::Subtract:
      return a.ri + b.ri;
    case CoupledOperation::Multiply:
      return a.ri * b.ri;
    case CoupledOperation::Divide: {
      const double q[4] = {a1 / b1, a1 / b2, a2 / b1, a2 / b2};
      return Interval::RealInterval(*std::min_element(q, q + 4), *std::max_element(q, q + 4),
                                    false);
    }
    case CoupledOperation::Max:
    case CoupledOperation::Min:
      break;
  }
  return Interval::RealInterval(std::max(a1, b1), std::max(a2, b2), false);
}

// Every pair's range and joint mass, for the enclosure of the copula's result.
std::vector<RealPUD::_PUD> PairRanges(CoupledOperation op, const CopulaForm& form,
                                      const Precision& precision, const char* name) {
  const std::vector<RealPUD::_PUD> s1 =
      internal::SegmentOperand(form.first, name, "first operand", precision);
  const std::vector<RealPUD::_PUD> s2 =
      internal::SegmentOperand(form.second, name, "second operand", precision);
  const std::vector<double> masses = internal::GaussianPairs{form.rho}(s1, s2);
  std::vector<RealPUD::_PUD> ranges;
  ranges.reserve(masses.size());
  std::size_t k = 0;
  for (const RealPUD::_PUD& a : s1) {
    for (const RealPUD::_PUD& b : s2) {
      const Interval::RealInterval r = PairRange(op, a, b);
      ranges.push_back({form.negated ? -r : r, masses[k++]});
    }
  }
  return ranges;
}

internal::DependentResult Copula(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                                 const Precision& precision, double rho, bool bounded) {
  const char* name = Name(op);
  // The pair masses read each segment's levels from its position in the sequence,
  // which needs ascending pieces that do not overlap.
  const CopulaForm form = FormOf(op, RealPUD(internal::AscendingPieces(x, name), false),
                                 RealPUD(internal::AscendingPieces(y, name), false), rho);
  const internal::GaussianPairs pairs{form.rho};
  internal::DependentResult result;
  switch (op) {
    case CoupledOperation::Add:
    case CoupledOperation::Subtract:
      result.value = internal::CombineSum(form.first, form.second, name, precision, pairs);
      break;
    case CoupledOperation::Multiply:
      result.value = internal::CombineProduct(form.first, form.second, name, precision, pairs);
      break;
    case CoupledOperation::Divide:
      result.value = internal::CombineQuotient(form.first, form.second, name, precision, pairs);
      break;
    case CoupledOperation::Max:
    case CoupledOperation::Min:
      result.value = internal::CombineMax(form.first, form.second, name, precision, pairs);
      break;
  }
  if (form.negated) result.value = -result.value;
  // Operands without probability give an empty result, exact as it is.
  if (bounded && internal::PiecesCdf::HasProbability(result.value)) {
    result.added = EnclosureDistance(result.value, PairRanges(op, form, precision, name), name);
  }
  return result;
}

int SignOfSupport(const RealPUD& x) {
  bool below = false, above = false;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (!(p.prob > 0.0)) continue;
    below = below || p.ri.getlowerBound() < 0.0;
    above = above || p.ri.getupperBound() > 0.0;
  }
  return below && above ? 0 : (below ? -1 : 1);
}

RealPUD Dependent(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                  const Precision& precision, const Dependence& dependence) {
  if (dependence.kind() == Dependence::Kind::Independent ||
      (dependence.kind() == Dependence::Kind::Gaussian && dependence.rho() == 0.0)) {
    (void)internal::CheckedOperands(op, x, y, precision);
    return internal::Independently(op, x, y, precision);
  }
  return internal::DependentOperation(op, x, y, precision, dependence, false).value;
}

}  // namespace

namespace internal {

bool CheckedOperands(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                     const Precision& precision) {
  const char* name = Name(op);
  internal::CheckPrecision(name, precision);
  if (x.unknown || y.unknown) return false;
  internal::CheckOperandPieces(x, {name, "first operand"});
  internal::CheckOperandPieces(y, {name, "second operand"});
  if (op == CoupledOperation::Divide) internal::CheckDivisor(y, name);
  CheckRangeIsFinite(op, x, y, name);
  return true;
}

DependentResult DependentOperation(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                                   const Precision& precision, const Dependence& dependence,
                                   bool bounded) {
  if (!CheckedOperands(op, x, y, precision)) return {RealPUD(), 0.0};
  const double rho = dependence.rho();
  DependentResult result;
  if (dependence.kind() == Dependence::Kind::Comonotone || rho == 1.0) {
    result = Coupled(op, x, y, precision, Coupling::Comonotone, bounded);
  } else if (dependence.kind() == Dependence::Kind::Countermonotone || rho == -1.0) {
    result = Coupled(op, x, y, precision, Coupling::Countermonotone, bounded);
  } else {
    result = Copula(op, x, y, precision, rho, bounded);
  }
  if (bounded && PiecesCdf::UnderflowedWhole(result.value, x, y)) result.added = 1.0;
  return result;
}

bool Concordant(CoupledOperation op, const RealPUD& x, const RealPUD& y, int direction) {
  int in_x = 1, in_y = 1;  // the signs of op's slopes in x and in y
  switch (op) {
    case CoupledOperation::Add:
    case CoupledOperation::Max:
    case CoupledOperation::Min:
      break;
    case CoupledOperation::Subtract:
      in_y = -1;
      break;
    case CoupledOperation::Multiply:
      in_x = SignOfSupport(y);
      in_y = SignOfSupport(x);
      break;
    case CoupledOperation::Divide:
      in_x = SignOfSupport(y);
      in_y = -SignOfSupport(x);
      break;
  }
  return in_x != 0 && in_y != 0 && in_x == in_y * direction;
}

}  // namespace internal

RealPUD Add(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence) {
  return Dependent(CoupledOperation::Add, x, y, precision, dependence);
}
RealPUD Subtract(const RealPUD& x, const RealPUD& y, const Precision& precision,
                 const Dependence& dependence) {
  return Dependent(CoupledOperation::Subtract, x, y, precision, dependence);
}
RealPUD Multiply(const RealPUD& x, const RealPUD& y, const Precision& precision,
                 const Dependence& dependence) {
  return Dependent(CoupledOperation::Multiply, x, y, precision, dependence);
}
RealPUD Divide(const RealPUD& x, const RealPUD& y, const Precision& precision,
               const Dependence& dependence) {
  return Dependent(CoupledOperation::Divide, x, y, precision, dependence);
}
RealPUD Max(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence) {
  return Dependent(CoupledOperation::Max, x, y, precision, dependence);
}
RealPUD Min(const RealPUD& x, const RealPUD& y, const Precision& precision,
            const Dependence& dependence) {
  return Dependent(CoupledOperation::Min, x, y, precision, dependence);
}

}  // namespace Numeric_PUD
