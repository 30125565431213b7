// Bounds under unknown dependence: a p-box, the band of every distribution whose CDF
// lies between two CDFs.
#pragma once

#include <utility>

#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

// PBox: every distribution F with Cdf(right, t) ≤ F(t) ≤ Cdf(left, t) for all t.
struct PBox {
  RealPUD left;   // Cdf(left, t) ≥ F(t) for all t
  RealPUD right;  // Cdf(right, t) ≤ F(t) for all t
};

// Bounds: the p-box of one known distribution, left = right = x.
PBox Bounds(const RealPUD& x);

namespace unknown_dependence {
// The bounds over every joint distribution with these marginals.
PBox Add(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Subtract(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Multiply(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Divide(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Max(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
PBox Min(const PBox& x, const PBox& y, const Precision& precision = Precision::Exact());
}  // namespace unknown_dependence

std::pair<double, double> CdfBounds(const PBox& b, double t);       // {Cdf(right), Cdf(left)}
std::pair<double, double> QuantileBounds(const PBox& b, double p);  // {Quantile(left), Quantile(right)}
std::pair<double, double> MeanBounds(const PBox& b);

}  // namespace Numeric_PUD
