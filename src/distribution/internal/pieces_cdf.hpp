// The exact CDF of a distribution's own pieces, read as the queries read them: the
// mixture of its pieces (any order, overlaps allowed, a zero-width piece a point mass).
// Reduce under Combining::Exact reduces against it, and a certificate of a caller's
// own distribution is read from it.
#pragma once

#include <string_view>
#include <vector>

#include "distribution/internal/exact_cdf.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD::internal {

// PiecesCdf: piecewise linear between the pieces' ends, with a jump at every point.
// Ascending pieces that do not overlap are read as they are; others are accumulated
// by the combining pipeline's Accumulator, so overlapping pieces add their densities
// as they do in every other operation (whose rounding, bounded by RoundingError(),
// grows with the densities times the span). Needs at least one piece of positive probability; a bad
// piece throws std::invalid_argument naming `operation` and the piece (CheckOperandPieces).
class PiecesCdf final : public ExactCdf {
 public:
  PiecesCdf(const RealPUD& x, std::string_view operation);

  double Lower() const override { return breakpoints_.front(); }
  double Upper() const override { return breakpoints_.back(); }
  double Total() const override { return at_.back(); }
  const std::vector<Atom>& Atoms() const override { return atoms_; }
  const std::vector<double>& Breakpoints() const override { return breakpoints_; }
  void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const override;
  double RoundingError() const override { return rounding_; }
  bool MonotoneDensityBetweenBreakpoints() const override { return true; }  // linear there

  // HasProbability: whether x has a piece of positive probability, which PiecesCdf needs.
  static bool HasProbability(const RealPUD& x);
  // UnderflowedWhole: a result of x and y with no probability although both have some
  // (totals of 1e-200 each make 1e-400): the exact distribution is not empty and none
  // of it is left, so a certified result states the whole distance, 1.
  static bool UnderflowedWhole(const RealPUD& result, const RealPUD& x, const RealPUD& y);

 private:
  // The vertices of ascending, non-overlapping pieces (points allowed).
  void Build(const std::vector<RealPUD::_PUD>& pieces);

  std::vector<double> breakpoints_;
  std::vector<double> before_;  // the CDF just below each breakpoint
  std::vector<double> at_;      // the CDF at each breakpoint, its atom included
  std::vector<Atom> atoms_;
  double rounding_ = 0.0;
};

}  // namespace Numeric_PUD::internal
