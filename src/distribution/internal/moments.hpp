// The variance rule shared by the real and the integer distribution.
//
// Both read a distribution as a mixture of its pieces. A piece is described by its
// probability, its midpoint and the variance of its own mass about that midpoint (its
// spread: w²/12 for a real piece of width w, (n² − 1)/12 for a piece of n integers).
// About the mean mu the mixture's variance is Σ prob × (spread + (mid − mu)²). Every
// term is a sum of squares: nothing cancels, and nothing is raised past the second
// power, so the sum overflows only where the squares themselves do.
#pragma once

namespace Numeric_PUD::internal {

struct PieceShape {
  double prob;
  double mid;
  double spread;
};

// MixtureVariance: Σ prob × (spread + (mid − mu)²) over `pieces`, in piece order, each
// piece described by `shape(piece)`.
template <class Pieces, class Shape>
double MixtureVariance(const Pieces& pieces, double mu, Shape shape) {
  double variance = 0.0;
  for (const auto& piece : pieces) {
    const PieceShape s = shape(piece);
    const double offset = s.mid - mu;
    variance += s.prob * (s.spread + offset * offset);
  }
  return variance;
}

}  // namespace Numeric_PUD::internal
