// The standard normal truncated to [a, b], as the truncated-normal family fits it and
// as its certificate checks it.
#pragma once

#include <algorithm>
#include <boost/math/distributions/complement.hpp>
#include <boost/math/distributions/normal.hpp>

namespace Numeric_PUD::internal {

// Double arithmetic throughout (no promotion to long double), so the values are the
// same wherever long double differs.
using DoublePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
using StandardNormal = boost::math::normal_distribution<double, DoublePolicy>;

// Its CDF is taken from the side of the normal on which [a, b] lies (the upper tail's
// complement where a > 0), so that an interval far out in a tail keeps its digits
// instead of a difference of two numbers next to 1.
struct TruncatedStandardNormal {
  double a;
  double b;
  bool upper;   // a > 0: from the upper tail
  double mass;  // the normal's probability in [a, b]
};

// Beyond ±40 standard deviations the normal's CDF is 0 or 1 in double precision (its
// tail there is below 1e-300): a standard variable is clamped there, so an sd far
// below the range does not overflow it.
inline double TruncatedLimit(double u) { return std::clamp(u, -40.0, 40.0); }

inline TruncatedStandardNormal MakeTruncated(double a, double b) {
  const StandardNormal n(0.0, 1.0);
  const bool upper = a > 0.0;
  const double mass = upper ? cdf(complement(n, a)) - cdf(complement(n, b)) : cdf(n, b) - cdf(n, a);
  return {a, b, upper, mass};
}

inline double cdf(const TruncatedStandardNormal& t, double u) {
  const StandardNormal n(0.0, 1.0);
  if (u <= t.a) return 0.0;
  if (u >= t.b) return 1.0;
  const double rise =
      t.upper ? cdf(complement(n, t.a)) - cdf(complement(n, u)) : cdf(n, u) - cdf(n, t.a);
  return std::clamp(rise / t.mass, 0.0, 1.0);
}

inline double quantile(const TruncatedStandardNormal& t, double p) {
  const StandardNormal n(0.0, 1.0);
  const double level = t.upper ? cdf(complement(n, t.a)) - p * t.mass : cdf(n, t.a) + p * t.mass;
  if (!(level > 0.0 && level < 1.0)) return p < 0.5 ? t.a : t.b;
  return std::clamp(t.upper ? quantile(complement(n, level)) : quantile(n, level), t.a, t.b);
}

// The upper quantiles a fit asks for where an end is a cut; a truncated normal has no
// cut, so this only completes the interface.
inline double quantile(const boost::math::complemented2_type<TruncatedStandardNormal, double>& c) {
  return quantile(c.dist, 1.0 - c.param);
}

}  // namespace Numeric_PUD::internal
