// Every operation under Combining::Exact: its exact CDF, reduced by ReduceExactly.
#include "distribution/internal/exact_operations.hpp"

#include <vector>

#include "distribution/internal/pieces_cdf.hpp"
#include "distribution/internal/segmentation.hpp"

namespace Numeric_PUD::internal {

ExactlyReduced ReduceOwnPieces(const RealPUD& x, const Precision& precision,
                               std::string_view operation) {
  if (x.unknown) return {RealPUD(), 1.0};
  CheckOperandPieces(x, {operation, {}});
  if (!PiecesCdf::HasProbability(x)) return {RealPUD(std::vector<RealPUD::_PUD>{}, false), 0.0};
  return ReduceExactly(PiecesCdf(x, operation), precision, operation);
}

}  // namespace Numeric_PUD::internal
