// The exact CDF of each standard family in the result's x, for the families'
// certificates: the function a fitted family's distance is proven against, with its
// density and the point where that density turns.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

namespace Numeric_PUD::internal {

using FamilyCdf = std::function<double(double)>;

// A family's CDF and density in x. The density is monotone on each side of
// `turning` (NaN: monotone throughout), so the CDF is convex or concave on any
// interval that does not hold `turning` inside it, which is what lets a certificate
// bound the CDF between two points by its chord and its tangents there. At a support
// end the density is its limit from inside (+inf where it grows without bound), so a
// tangent there is still one of a convex or concave function.
struct ExactFamily {
  FamilyCdf cdf;
  FamilyCdf density;
  double turning = std::nan("");
};

// Parameters as in families.hpp, checked there (these assume valid ones).
ExactFamily NormalFamily(double mean, double sd);
ExactFamily LogNormalFamily(double mu, double sigma);
ExactFamily ExponentialFamily(double rate);
ExactFamily TriangularFamily(double min, double mode, double max);
ExactFamily BetaFamily(double alpha, double beta, double min, double max);
ExactFamily TruncatedNormalFamily(double mean, double sd, double lo, double hi);

// The shapes of Pert(min, mode, max): 1 + 4·(mode − min)/(max − min) and
// 1 + 4·(max − mode)/(max − min).
struct PertShapes {
  double alpha;
  double beta;
};
PertShapes PertShapesOf(double min, double mode, double max);

}  // namespace Numeric_PUD::internal
