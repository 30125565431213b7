// The exact CDF of each standard family in the result's x, for the families'
// certificates: the function a fitted family's distance is proven against.
#pragma once

#include <cstdint>
#include <functional>

namespace Numeric_PUD::internal {

using FamilyCdf = std::function<double(double)>;

// Parameters as in families.hpp, checked there (these assume valid ones).
FamilyCdf NormalCdf(double mean, double sd);
FamilyCdf LogNormalCdf(double mu, double sigma);
FamilyCdf ExponentialCdf(double rate);
FamilyCdf TriangularCdf(double min, double mode, double max);
FamilyCdf BetaCdf(double alpha, double beta, double min, double max);
FamilyCdf TruncatedNormalCdf(double mean, double sd, double lo, double hi);

// The shapes of Pert(min, mode, max): 1 + 4·(mode − min)/(max − min) and
// 1 + 4·(max − mode)/(max − min).
struct PertShapes {
  double alpha;
  double beta;
};
PertShapes PertShapesOf(double min, double mode, double max);

}  // namespace Numeric_PUD::internal
