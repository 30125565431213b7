// Operations on dependent operands: the quantile couplings and the Gaussian copula,
// each falling back on the independent operations where the dependence is none.
#include "dubrix/distribution/dependence.hpp"

#include <string>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/gaussian_copula.hpp"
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

RealPUD Independently(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                      const Precision& precision) {
  switch (op) {
    case CoupledOperation::Add:
      return Add(x, y, precision);
    case CoupledOperation::Subtract:
      return Subtract(x, y, precision);
    case CoupledOperation::Multiply:
      return Multiply(x, y, precision);
    case CoupledOperation::Divide:
      return Divide(x, y, precision);
    case CoupledOperation::Max:
      return Max(x, y, precision);
    case CoupledOperation::Min:
      return Min(x, y, precision);
  }
  return RealPUD();
}

double PositiveTotal(const RealPUD& x) {
  double total = 0.0;
  for (const RealPUD::_PUD& p : x.pieces) {
    if (p.prob > 0.0) total += p.prob;
  }
  return total;
}

// The checks every dependent operation makes before it reads its operands; false
// for an unknown operand, whose result is the unknown distribution.
bool CheckedOperands(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                     const Precision& precision) {
  const char* name = Name(op);
  internal::CheckPrecision(name, precision);
  if (x.unknown || y.unknown) return false;
  internal::CheckOperandPieces(x, {name, "first operand"});
  internal::CheckOperandPieces(y, {name, "second operand"});
  if (op == CoupledOperation::Divide) internal::CheckDivisor(y, name);
  return true;
}

RealPUD Coupled(CoupledOperation op, const RealPUD& x, const RealPUD& y, const Precision& precision,
                internal::Coupling coupling) {
  if (!CheckedOperands(op, x, y, precision)) return RealPUD();
  const double scale = PositiveTotal(x) * PositiveTotal(y);
  if (!(scale > 0.0)) return RealPUD(std::vector<RealPUD::_PUD>{}, false);
  const char* name = Name(op);
  const std::vector<RealPUD::_PUD> pieces = internal::CoupledPieces(
      internal::CoupledCells(x, y, coupling, name), op, scale, precision.segment_probability);
  return internal::ReducePieces(pieces, name, precision);
}

RealPUD Copula(CoupledOperation op, const RealPUD& x, const RealPUD& y, const Precision& precision,
               double rho) {
  if (!CheckedOperands(op, x, y, precision)) return RealPUD();
  const char* name = Name(op);
  // The pair masses read each segment's levels from its position in the sequence,
  // which needs ascending pieces that do not overlap.
  const RealPUD ax(internal::AscendingPieces(x, name), false);
  const RealPUD ay(internal::AscendingPieces(y, name), false);
  const internal::GaussianPairs pairs{rho};
  switch (op) {
    case CoupledOperation::Add:
      return internal::CombineSum(ax, ay, name, precision, pairs);
    // The scores of −Y are those of Y negated: X and −Y are joined at −rho.
    case CoupledOperation::Subtract:
      return internal::CombineSum(ax, -ay, name, precision, internal::GaussianPairs{-rho});
    case CoupledOperation::Multiply:
      return internal::CombineProduct(ax, ay, name, precision, pairs);
    case CoupledOperation::Divide:
      return internal::CombineQuotient(ax, ay, name, precision, pairs);
    case CoupledOperation::Max:
      return internal::CombineMax(ax, ay, name, precision, pairs);
    // The Gaussian copula is the same for (−X, −Y) as for (X, Y).
    case CoupledOperation::Min:
      return -internal::CombineMax(-ax, -ay, name, precision, pairs);
  }
  return RealPUD();
}

RealPUD Dependent(CoupledOperation op, const RealPUD& x, const RealPUD& y,
                  const Precision& precision, const Dependence& dependence) {
  switch (dependence.kind()) {
    case Dependence::Kind::Independent:
      return Independently(op, x, y, precision);
    case Dependence::Kind::Comonotone:
      return Coupled(op, x, y, precision, internal::Coupling::Comonotone);
    case Dependence::Kind::Countermonotone:
      return Coupled(op, x, y, precision, internal::Coupling::Countermonotone);
    case Dependence::Kind::Gaussian:
      break;
  }
  const double rho = dependence.rho();
  if (rho == 1.0) return Coupled(op, x, y, precision, internal::Coupling::Comonotone);
  if (rho == -1.0) return Coupled(op, x, y, precision, internal::Coupling::Countermonotone);
  if (rho == 0.0) return Independently(op, x, y, precision);
  return Copula(op, x, y, precision, rho);
}

}  // namespace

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
