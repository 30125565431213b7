// The shape every template result must have, checked by both template fuzzers.
#pragma once

#include <dubrix/dubrix.hpp>

#include <cmath>
#include <cstddef>

// WellFormedTemplateResult: at most 15 pieces, ascending and non-overlapping, with
// finite bounds (every number read from text is finite).
inline bool WellFormedTemplateResult(const Numeric_PUD::RealPUD& result) {
  if (result.pieces.size() > static_cast<std::size_t>(Numeric_PUD::RealPUD::kResultPieces)) {
    return false;
  }
  for (std::size_t i = 0; i < result.pieces.size(); ++i) {
    const double lower = result.pieces[i].ri.getlowerBound();
    const double upper = result.pieces[i].ri.getupperBound();
    if (!(std::isfinite(lower) && std::isfinite(upper) && lower <= upper)) return false;
    if (i + 1 < result.pieces.size() && !(upper <= result.pieces[i + 1].ri.getlowerBound())) {
      return false;
    }
  }
  return true;
}
