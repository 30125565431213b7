// Every operation under Combining::Exact: its exact CDF, reduced by ReduceExactly.
#include "distribution/internal/exact_operations.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "distribution/internal/map_exactly.hpp"
#include "distribution/internal/monotone_stretches.hpp"
#include "distribution/internal/pieces_cdf.hpp"
#include "distribution/internal/position_scaling.hpp"
#include "distribution/internal/proven_integrated_error.hpp"
#include "distribution/internal/segmentation.hpp"

namespace Numeric_PUD::internal {

namespace {

// The exact CDF of two pieces combined has a density that never turns between its
// breakpoints (a sum, difference, maximum or minimum is quadratic there, a product
// α + βz + γ·z·ln|z| with 0 among the breakpoints, a quotient α + βz + γ/z likewise),
// and so has any sum of them over one interval. The combination says so here, where
// the operation is known, and is otherwise passed through.
class CombinedCdf final : public ExactCdf {
 public:
  explicit CombinedCdf(std::unique_ptr<ExactCdf> cdf) : cdf_(std::move(cdf)) {}
  double Lower() const override { return cdf_->Lower(); }
  double Upper() const override { return cdf_->Upper(); }
  double Total() const override { return cdf_->Total(); }
  const std::vector<Atom>& Atoms() const override { return cdf_->Atoms(); }
  const std::vector<double>& Breakpoints() const override { return cdf_->Breakpoints(); }
  void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const override {
    cdf_->Evaluate(ts, out);
  }
  double RoundingError() const override { return cdf_->RoundingError(); }
  bool MonotoneDensityBetweenBreakpoints() const override { return true; }

 private:
  std::unique_ptr<ExactCdf> cdf_;
};

// The reduction's integrated error against the exact CDF it was laid along.
ExactlyReduced WithIntegratedError(const ExactCdf& cdf, ExactlyReduced r,
                                   std::string_view operation) {
  if (!r.value.unknown && PiecesCdf::HasProbability(r.value)) {
    r.integrated = ProvenIntegratedError(cdf, PiecesCdf(r.value, operation));
  }
  return r;
}

// Where the operands can be moved by exact powers of two (both for a sum, difference,
// maximum or minimum, each its own for a product or quotient), the exponent that
// moves the result back; 0 leaves them as they are.
int MovedToScaleOne(ExactOperation op, RealPUD& x, RealPUD& y) {
  const double largest_x = LargestBound(x);
  const double largest_y = LargestBound(y);
  if (op == ExactOperation::Multiply || op == ExactOperation::Divide) {
    int kx = ScaleFor(largest_x);
    int ky = ScaleFor(largest_y);
    if (!ScaledPositions(x, kx)) kx = 0;
    if (!ScaledPositions(y, ky)) ky = 0;
    return op == ExactOperation::Multiply ? -(kx + ky) : ky - kx;
  }
  return -ScaledTogether(x, y);
}

}  // namespace

ExactlyReduced ReduceOwnPieces(const RealPUD& x, const Precision& precision,
                               std::string_view operation, Integration integration) {
  if (x.unknown) return {RealPUD(), 1.0};
  CheckOperandPieces(x, {operation, {}});
  if (!PiecesCdf::HasProbability(x)) return {RealPUD(std::vector<RealPUD::_PUD>{}, false), 0.0};
  int k = ScaleFor(LargestBound(x));
  RealPUD scaled = k == 0 ? RealPUD() : x;
  if (k != 0 && !ScaledPositions(scaled, k)) k = 0;
  // A moved operand's integrated error would move with its positions: none is stated.
  if (k != 0) integration = Integration::kNone;
  const PiecesCdf cdf(k == 0 ? x : scaled, operation);
  ExactlyReduced r = ReduceExactly(cdf, precision, operation, integration != Integration::kNone);
  if (integration == Integration::kProven) r = WithIntegratedError(cdf, std::move(r), operation);
  return ScaledBack(std::move(r), -k, operation);
}

ExactlyReduced CombineOperands(ExactOperation op, const RealPUD& x, const RealPUD& y,
                               const Precision& precision, std::string_view operation,
                               Integration integration) {
  // The unknown distribution is the number 0 where an operation reads it as one (its
  // one piece [0, 0]); the others give the unknown distribution, of which nothing is
  // proven.
  const bool as_zero =
      op == ExactOperation::Add || op == ExactOperation::Subtract || op == ExactOperation::Multiply;
  if ((x.unknown || y.unknown) && !as_zero) return {RealPUD(), 1.0};
  // Ordinary operands are not copied.
  const bool far = ScaleFor(LargestBound(x)) != 0 || ScaleFor(LargestBound(y)) != 0;
  RealPUD scaled_x = far ? x : RealPUD();
  RealPUD scaled_y = far ? y : RealPUD();
  if (far) {
    // Bad pieces are named with the caller's values, not the moved ones.
    CheckOperandPieces(x, {operation, "first operand"});
    CheckOperandPieces(y, {operation, "second operand"});
  }
  const int back = far ? MovedToScaleOne(op, scaled_x, scaled_y) : 0;
  const CombinedCdf cdf(CombineExactly(op, far ? scaled_x : x, far ? scaled_y : y, operation));
  const bool quadratic = op == ExactOperation::Add || op == ExactOperation::Subtract;
  // A moved result's integrated error would move with its positions: none is stated.
  if (!quadratic || back != 0) integration = Integration::kNone;
  ExactlyReduced r = ReduceExactly(cdf, precision, operation, integration != Integration::kNone);
  if (integration == Integration::kProven) r = WithIntegratedError(cdf, std::move(r), operation);
  if (PiecesCdf::UnderflowedWhole(r.value, x, y)) r.added = 1.0;
  return ScaledBack(std::move(r), back, operation);
}

ExactlyReduced MapOperand(const RealPUD& x, const std::function<double(double)>& f,
                          const Precision& precision, std::string_view operation) {
  if (x.unknown) return {RealPUD(), 1.0};
  return ReduceExactly(*MapExactly(x, f, operation), precision, operation);
}

int MonotoneRuns(const RealPUD& x, const std::function<double(double)>& f,
                 std::string_view operation) {
  std::vector<Stretch> stretches = MonotoneStretches(x, f, operation);
  std::sort(stretches.begin(), stretches.end(),
            [](const Stretch& a, const Stretch& b) { return a.lower < b.lower; });
  int runs = 1;
  int direction = 0;  // +1 rising, −1 falling, 0 none yet
  for (const Stretch& s : stretches) {
    const int d = s.f_upper > s.f_lower ? 1 : (s.f_upper < s.f_lower ? -1 : 0);
    if (d == 0) continue;
    if (direction != 0 && d != direction) ++runs;
    direction = d;
  }
  return runs;
}

}  // namespace Numeric_PUD::internal
