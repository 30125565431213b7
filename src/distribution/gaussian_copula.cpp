// The Gaussian copula: the bivariate normal CDF and the pair masses of two segmentations.
#include "distribution/internal/gaussian_copula.hpp"

#include <algorithm>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/owens_t.hpp>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

namespace Numeric_PUD::internal {

namespace {

double NormalCdf(double h) { return 0.5 * std::erfc(-h / std::numbers::sqrt2); }

// The normal scores of the cumulative levels of ascending segments: −∞ below the
// first, +∞ above the last.
std::vector<double> Scores(const std::vector<RealPUD::_PUD>& segments, double& total) {
  total = 0.0;
  for (const RealPUD::_PUD& s : segments) total += s.prob;
  std::vector<double> scores;
  scores.reserve(segments.size() + 1);
  scores.push_back(-std::numeric_limits<double>::infinity());
  double below = 0.0;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    below += segments[i].prob;
    const double level = below / total;
    scores.push_back(level >= 1.0 ? std::numeric_limits<double>::infinity()
                                  : -std::numbers::sqrt2 * boost::math::erfc_inv(2.0 * level));
  }
  scores.push_back(std::numeric_limits<double>::infinity());
  return scores;
}

// T(h, a) for a = c / (h·s), s > 0: at h = 0 the limit ±1/4 with the sign of c.
double OwensTOfRatio(double h, double c, double s) {
  if (h == 0.0) return c > 0.0 ? 0.25 : (c < 0.0 ? -0.25 : 0.0);
  return boost::math::owens_t(h, c / (h * s));
}

}  // namespace

double BivariateNormalCdf(double h, double k, double rho) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (h == -kInf || k == -kInf) return 0.0;
  if (h == kInf) return k == kInf ? 1.0 : NormalCdf(k);
  if (k == kInf) return NormalCdf(h);
  if (h == 0.0 && k == 0.0) return 0.25 + std::asin(rho) / (2.0 * std::numbers::pi);
  const double s = std::sqrt((1.0 - rho) * (1.0 + rho));
  const bool same_sign = (h > 0.0 && k > 0.0) || (h < 0.0 && k < 0.0);
  const double beta = (same_sign || ((h == 0.0 || k == 0.0) && h + k >= 0.0)) ? 0.0 : 0.5;
  const double value = 0.5 * NormalCdf(h) + 0.5 * NormalCdf(k) - OwensTOfRatio(h, k - rho * h, s) -
                       OwensTOfRatio(k, h - rho * k, s) - beta;
  return std::min(std::max(value, 0.0), std::min(NormalCdf(h), NormalCdf(k)));
}

std::vector<double> GaussianPairs::operator()(const std::vector<RealPUD::_PUD>& s1,
                                              const std::vector<RealPUD::_PUD>& s2) const {
  if (s1.empty() || s2.empty()) return {};
  double t1 = 0.0, t2 = 0.0;
  const std::vector<double> h = Scores(s1, t1);
  const std::vector<double> k = Scores(s2, t2);
  const double scale = t1 * t2;
  // The CDF on the grid of scores, one row at a time: a rectangle is the difference
  // of the differences of two neighbouring rows.
  std::vector<double> below(k.size()), above(k.size());
  for (std::size_t j = 0; j < k.size(); ++j) below[j] = BivariateNormalCdf(h[0], k[j], rho);
  std::vector<double> masses;
  masses.reserve(s1.size() * s2.size());
  for (std::size_t i = 0; i + 1 < h.size(); ++i) {
    for (std::size_t j = 0; j < k.size(); ++j) above[j] = BivariateNormalCdf(h[i + 1], k[j], rho);
    for (std::size_t j = 0; j + 1 < k.size(); ++j) {
      const double rectangle = (above[j + 1] - below[j + 1]) - (above[j] - below[j]);
      masses.push_back(rectangle > 0.0 ? rectangle * scale : 0.0);
    }
    below.swap(above);
  }
  return masses;
}

}  // namespace Numeric_PUD::internal
