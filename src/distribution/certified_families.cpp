// The certified families: each plain family's pieces with the proven distance of
// their CDF from the family's exact CDF.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "distribution/internal/family_cdf.hpp"
#include "distribution/internal/kolmogorov_bound.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/families.hpp"

namespace Numeric_PUD::certified {

namespace {

// No two CDFs are further apart than 1: the rounding allowance the proof adds must not
// take a bound past it (a one-piece fit of Beta(0.1, 1e6) stated 1 + 4e-11).
Certified Proven(RealPUD value, const internal::ExactFamily& exact) {
  const double error = std::min(1.0, internal::ProvenDistance(value, exact));
  return Certified(std::move(value), error);
}

}  // namespace

Certified Uniform(double min, double max) { return Certified(Numeric_PUD::Uniform(min, max), 0.0); }

Certified Normal(double mean, double sd, std::int32_t pieces) {
  RealPUD value = Numeric_PUD::Normal(mean, sd, pieces);  // checks the parameters
  return Proven(std::move(value), internal::NormalFamily(mean, sd));
}

Certified LogNormal(double mu, double sigma, std::int32_t pieces) {
  RealPUD value = Numeric_PUD::LogNormal(mu, sigma, pieces);  // checks the parameters
  return Proven(std::move(value), internal::LogNormalFamily(mu, sigma));
}

Certified Exponential(double rate, std::int32_t pieces) {
  RealPUD value = Numeric_PUD::Exponential(rate, pieces);  // checks the parameters
  return Proven(std::move(value), internal::ExponentialFamily(rate));
}

Certified Triangular(double min, double mode, double max, std::int32_t pieces) {
  RealPUD value = Numeric_PUD::Triangular(min, mode, max, pieces);  // checks the parameters
  return Proven(std::move(value), internal::TriangularFamily(min, mode, max));
}

Certified Pert(double min, double mode, double max, std::int32_t pieces) {
  RealPUD value = Numeric_PUD::Pert(min, mode, max, pieces);  // checks the parameters
  const internal::PertShapes shapes = internal::PertShapesOf(min, mode, max);
  return Proven(std::move(value), internal::BetaFamily(shapes.alpha, shapes.beta, min, max));
}

Certified Beta(double alpha, double beta, double min, double max, std::int32_t pieces) {
  RealPUD value = Numeric_PUD::Beta(alpha, beta, min, max, pieces);  // checks the parameters
  return Proven(std::move(value), internal::BetaFamily(alpha, beta, min, max));
}

Certified TruncatedNormal(double mean, double sd, double lo, double hi, std::int32_t pieces) {
  RealPUD value = Numeric_PUD::TruncatedNormal(mean, sd, lo, hi, pieces);  // checks the parameters
  return Proven(std::move(value), internal::TruncatedNormalFamily(mean, sd, lo, hi));
}

}  // namespace Numeric_PUD::certified
