// The standard families' exact CDFs in x, from Boost.Math in double precision.
#include "distribution/internal/family_cdf.hpp"

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/triangular.hpp>

#include "distribution/internal/truncated_normal.hpp"

namespace Numeric_PUD::internal {

FamilyCdf NormalCdf(double mean, double sd) {
  return [=](double x) { return cdf(StandardNormal(mean, sd), x); };
}

FamilyCdf LogNormalCdf(double mu, double sigma) {
  return [=](double x) {
    return x <= 0.0 ? 0.0
                    : cdf(boost::math::lognormal_distribution<double, DoublePolicy>(mu, sigma), x);
  };
}

FamilyCdf ExponentialCdf(double rate) {
  return [=](double x) {
    return x <= 0.0 ? 0.0
                    : cdf(boost::math::exponential_distribution<double, DoublePolicy>(rate), x);
  };
}

FamilyCdf TriangularCdf(double min, double mode, double max) {
  return [=](double x) {
    if (x <= min) return 0.0;
    if (x >= max) return 1.0;
    return cdf(boost::math::triangular_distribution<double, DoublePolicy>(min, mode, max), x);
  };
}

FamilyCdf BetaCdf(double alpha, double beta, double min, double max) {
  const boost::math::beta_distribution<double, DoublePolicy> standard(alpha, beta);
  return [=](double x) {
    if (x <= min) return 0.0;
    if (x >= max) return 1.0;
    return cdf(standard, std::clamp((x - min) / (max - min), 0.0, 1.0));
  };
}

FamilyCdf TruncatedNormalCdf(double mean, double sd, double lo, double hi) {
  const TruncatedStandardNormal standard =
      MakeTruncated(TruncatedLimit((lo - mean) / sd), TruncatedLimit((hi - mean) / sd));
  return [=](double x) {
    if (x <= lo) return 0.0;
    if (x >= hi) return 1.0;
    return cdf(standard, (x - mean) / sd);
  };
}

PertShapes PertShapesOf(double min, double mode, double max) {
  const double width = max - min;
  return {1.0 + 4.0 * (mode - min) / width, 1.0 + 4.0 * (max - mode) / width};
}

}  // namespace Numeric_PUD::internal
