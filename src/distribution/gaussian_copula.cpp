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

// Double precision throughout: promoting to long double costs several times the time
// for digits the rectangles' differences do not keep.
using DoublePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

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
                                  : -std::numbers::sqrt2 *
                                        boost::math::erfc_inv(2.0 * level, DoublePolicy()));
  }
  scores.push_back(std::numeric_limits<double>::infinity());
  return scores;
}

// T(h, a) for a = c / (h·s), s > 0: at h = 0 the limit ±1/4 with the sign of c.
double OwensTOfRatio(double h, double c, double s) {
  if (h == 0.0) return c > 0.0 ? 0.25 : (c < 0.0 ? -0.25 : 0.0);
  return boost::math::owens_t(h, c / (h * s), DoublePolicy());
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

namespace {

// The rectangle masses from the CDF on the grid of scores, one row at a time: a
// rectangle is the difference of the differences of two neighbouring rows.
std::vector<double> MassesFromCdf(const std::vector<double>& h, const std::vector<double>& k,
                                  double rho) {
  std::vector<double> below(k.size()), above(k.size());
  for (std::size_t j = 0; j < k.size(); ++j) below[j] = BivariateNormalCdf(h[0], k[j], rho);
  std::vector<double> masses;
  masses.reserve((h.size() - 1) * (k.size() - 1));
  for (std::size_t i = 0; i + 1 < h.size(); ++i) {
    for (std::size_t j = 0; j < k.size(); ++j) above[j] = BivariateNormalCdf(h[i + 1], k[j], rho);
    for (std::size_t j = 0; j + 1 < k.size(); ++j) {
      masses.push_back((above[j + 1] - below[j + 1]) - (above[j] - below[j]));
    }
    below.swap(above);
  }
  return masses;
}

// Below this |rho| the masses come from Mehler's expansion, above it from the CDF.
constexpr double kMehlerLimit = 0.8;

// The terms Mehler's expansion needs for the truncation to stay below 1e-16 per
// rectangle: with Cramér's bound |f_n| ≤ 0.4335 on the Hermite functions below, a
// term's factors are at most 0.867/√n each, so the terms after N add up to at most
// 0.752·|rho|^(N+1) / ((N + 1)(1 − |rho|)).
std::size_t MehlerTerms(double rho) {
  const double r = std::fabs(rho);
  std::size_t n = 1;
  double power = r;
  while (0.752 * power * r / (static_cast<double>(n + 1) * (1.0 - r)) > 1e-16) {
    power *= r;
    ++n;
  }
  return n;
}

// The integrals over each stretch between neighbouring scores of φ(a)·He_n(a)/√(n!),
// for n = 0 … terms − 1, row by row in n: Φ's differences for n = 0, and for n ≥ 1
// −(f_{n−1}(upper) − f_{n−1}(lower))/√n, with f_n = φ·He_n/√(n!) the normalised
// Hermite functions (forward recurrence, stable; 0 at ±∞).
std::vector<double> HermiteIntegrals(const std::vector<double>& scores, std::size_t terms) {
  const std::size_t m = scores.size() - 1;
  std::vector<double> integrals(terms * m);
  std::vector<double> f_prev(scores.size(), 0.0), f(scores.size());
  for (std::size_t i = 0; i < scores.size(); ++i) {
    const double x = scores[i];
    f[i] = std::isinf(x) ? 0.0 : std::exp(-0.5 * x * x) / std::sqrt(2.0 * std::numbers::pi);
  }
  for (std::size_t i = 0; i < m; ++i)
    integrals[i] = NormalCdf(scores[i + 1]) - NormalCdf(scores[i]);
  for (std::size_t n = 1; n < terms; ++n) {
    const double root = std::sqrt(static_cast<double>(n));
    for (std::size_t i = 0; i < m; ++i) integrals[n * m + i] = -(f[i + 1] - f[i]) / root;
    // f_n from f_{n−1} and f_{n−2}: f_n = (x·f_{n−1} − √(n − 1)·f_{n−2}) / √n.
    const double back = std::sqrt(static_cast<double>(n - 1));
    for (std::size_t i = 0; i < scores.size(); ++i) {
      const double x = std::isinf(scores[i]) ? 0.0 : scores[i];
      const double next = (x * f[i] - back * f_prev[i]) / root;
      f_prev[i] = f[i];
      f[i] = next;
    }
  }
  return integrals;
}

// Mehler's expansion of the bivariate normal density, φ(a)φ(b)·Σ rho^n He_n(a)He_n(b)/n!,
// integrated over each rectangle: Σ rho^n I_n(row)·I_n(column).
std::vector<double> MassesFromMehler(const std::vector<double>& h, const std::vector<double>& k,
                                     double rho) {
  const std::size_t terms = MehlerTerms(rho);
  const std::vector<double> rows = HermiteIntegrals(h, terms);
  const std::vector<double> columns = HermiteIntegrals(k, terms);
  const std::size_t m1 = h.size() - 1, m2 = k.size() - 1;
  std::vector<double> masses(m1 * m2, 0.0);
  for (std::size_t i = 0; i < m1; ++i) {
    double* row = masses.data() + i * m2;
    double power = 1.0;
    for (std::size_t n = 0; n < terms; ++n) {
      const double c = power * rows[n * m1 + i];
      const double* column = columns.data() + n * m2;
      for (std::size_t j = 0; j < m2; ++j) row[j] += c * column[j];
      power *= rho;
    }
  }
  return masses;
}

}  // namespace

std::vector<double> GaussianPairs::operator()(const std::vector<RealPUD::_PUD>& s1,
                                              const std::vector<RealPUD::_PUD>& s2) const {
  if (s1.empty() || s2.empty()) return {};
  double t1 = 0.0, t2 = 0.0;
  const std::vector<double> h = Scores(s1, t1);
  const std::vector<double> k = Scores(s2, t2);
  std::vector<double> masses =
      std::fabs(rho) <= kMehlerLimit ? MassesFromMehler(h, k, rho) : MassesFromCdf(h, k, rho);
  const double scale = t1 * t2;
  for (double& m : masses) m = m > 0.0 ? m * scale : 0.0;
  return masses;
}

}  // namespace Numeric_PUD::internal
