// The standard families' exact CDFs and densities in x, from Boost.Math in double
// precision.
#include "distribution/internal/family_cdf.hpp"

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <cmath>
#include <limits>

#include "distribution/internal/truncated_normal.hpp"

namespace Numeric_PUD::internal {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The standard beta density's limit at an end whose shape is `shape`, the other
// shape being `other`: 0 above 1, +inf below, and the other shape at exactly 1 (the
// density of Beta(1, b) at 0 is b).
double BetaEndDensity(double shape, double other) {
  if (shape > 1.0) return 0.0;
  if (shape < 1.0) return kInfinity;
  return other;
}

}  // namespace

ExactFamily NormalFamily(double mean, double sd) {
  const StandardNormal n(mean, sd);
  return {[=](double x) { return cdf(n, x); }, [=](double x) { return pdf(n, x); }, mean};
}

ExactFamily LogNormalFamily(double mu, double sigma) {
  const boost::math::lognormal_distribution<double, DoublePolicy> d(mu, sigma);
  return {[=](double x) { return x <= 0.0 ? 0.0 : cdf(d, x); },
          [=](double x) { return x <= 0.0 ? 0.0 : pdf(d, x); }, std::exp(mu - sigma * sigma)};
}

ExactFamily ExponentialFamily(double rate) {
  const boost::math::exponential_distribution<double, DoublePolicy> d(rate);
  // At 0 the density is the rate, its limit from above: the CDF's kink there is
  // convex, and no tangent of slope rate passes above it.
  return {[=](double x) { return x <= 0.0 ? 0.0 : cdf(d, x); },
          [=](double x) { return x < 0.0 ? 0.0 : pdf(d, x); }, 0.0};
}

ExactFamily TriangularFamily(double min, double mode, double max) {
  const boost::math::triangular_distribution<double, DoublePolicy> d(min, mode, max);
  const double width = max - min;
  return {[=](double x) {
            if (x <= min) return 0.0;
            if (x >= max) return 1.0;
            return cdf(d, x);
          },
          [=](double x) {
            if (x < min || x > max) return 0.0;
            if (x < mode) return 2.0 * (x - min) / (width * (mode - min));
            if (x > mode) return 2.0 * (max - x) / (width * (max - mode));
            return 2.0 / width;
          },
          mode};
}

ExactFamily BetaFamily(double alpha, double beta, double min, double max) {
  const boost::math::beta_distribution<double, DoublePolicy> standard(alpha, beta);
  const double width = max - min;
  // The log-density's derivative (α − 1)/u − (β − 1)/(1 − u) changes sign once, at
  // the mode (or antimode) (α − 1)/(α + β − 2), when that lies inside (0, 1).
  const double u_turn = (alpha - 1.0) / (alpha + beta - 2.0);
  const double turning = u_turn > 0.0 && u_turn < 1.0 ? min + u_turn * width : std::nan("");
  const double at_min = BetaEndDensity(alpha, beta) / width;
  const double at_max = BetaEndDensity(beta, alpha) / width;
  return {[=](double x) {
            if (x <= min) return 0.0;
            if (x >= max) return 1.0;
            return cdf(standard, std::clamp((x - min) / width, 0.0, 1.0));
          },
          [=](double x) {
            if (x <= min) return at_min;
            if (x >= max) return at_max;
            const double u = (x - min) / width;
            if (!(u > 0.0)) return at_min;
            if (!(u < 1.0)) return at_max;
            return pdf(standard, u) / width;
          },
          turning};
}

ExactFamily TruncatedNormalFamily(double mean, double sd, double lo, double hi) {
  const TruncatedStandardNormal standard =
      MakeTruncated(TruncatedLimit((lo - mean) / sd), TruncatedLimit((hi - mean) / sd));
  const StandardNormal n(0.0, 1.0);
  // Inside [lo, hi] the normal's density over the mass kept; at the ends its limit
  // from inside.
  return {[=](double x) {
            if (x <= lo) return 0.0;
            if (x >= hi) return 1.0;
            return cdf(standard, (x - mean) / sd);
          },
          [=](double x) {
            const double u = TruncatedLimit((std::clamp(x, lo, hi) - mean) / sd);
            return pdf(n, u) / (standard.mass * sd);
          },
          std::clamp(mean, lo, hi)};
}

PertShapes PertShapesOf(double min, double mode, double max) {
  const double width = max - min;
  return {1.0 + 4.0 * (mode - min) / width, 1.0 + 4.0 * (max - mode) / width};
}

}  // namespace Numeric_PUD::internal
