// Exact references for the tests of the exact path: CDFs in closed form behind the
// ExactCdf interface, and the distance of a result from them read on a dense grid.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "distribution/internal/exact_cdf.hpp"
#include "dubrix/distribution/queries.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace dubrix_test {

// A continuous CDF in closed form on [lower, upper], total 1, with a stated rounding,
// and whether its density is monotone between its breakpoints.
class ClosedFormCdf final : public Numeric_PUD::internal::ExactCdf {
 public:
  ClosedFormCdf(std::function<double(double)> cdf, std::vector<double> breakpoints, double rounding,
                bool monotone_density = false)
      : cdf_(std::move(cdf)),
        breakpoints_(std::move(breakpoints)),
        rounding_(rounding),
        monotone_density_(monotone_density) {}

  double Lower() const override { return breakpoints_.front(); }
  double Upper() const override { return breakpoints_.back(); }
  double Total() const override { return 1.0; }
  const std::vector<Numeric_PUD::internal::Atom>& Atoms() const override { return atoms_; }
  const std::vector<double>& Breakpoints() const override { return breakpoints_; }
  void Evaluate(const std::vector<double>& ts, std::vector<double>& out) const override {
    out.resize(ts.size());
    double previous = 0.0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
      const double t = ts[i];
      const double v = t <= Lower() ? 0.0 : (t >= Upper() ? 1.0 : cdf_(t));
      out[i] = std::clamp(v, previous, 1.0);  // monotone whatever the rounding
      previous = out[i];
    }
  }
  double RoundingError() const override { return rounding_; }
  bool MonotoneDensityBetweenBreakpoints() const override { return monotone_density_; }

 private:
  std::function<double(double)> cdf_;
  std::vector<double> breakpoints_;
  std::vector<Numeric_PUD::internal::Atom> atoms_;
  double rounding_;
  bool monotone_density_;
};

// The CDF of the sum of n independent U(0, 1), the upper half by symmetry so that
// both tails keep their relative precision; long double keeps the alternating sum's
// cancellation far below 1e-12.
inline double IrwinHallCdf(int n, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= n) return 1.0;
  const bool upper = x > n / 2.0;
  const long double t = upper ? n - x : x;
  long double sum = 0.0L, binomial = 1.0L, factorial = 1.0L;
  for (int k = 1; k <= n; ++k) factorial *= k;
  for (int k = 0; k <= n && k < t; ++k) {
    sum += (k % 2 == 0 ? 1.0L : -1.0L) * binomial * std::pow(t - k, static_cast<long double>(n));
    binomial = binomial * (n - k) / (k + 1);
  }
  const long double f = sum / factorial;
  return static_cast<double>(upper ? 1.0L - f : f);
}

inline ClosedFormCdf IrwinHall(int n) {
  std::vector<double> breakpoints;
  for (int k = 0; k <= n; ++k) breakpoints.push_back(k);
  return ClosedFormCdf([n](double x) { return IrwinHallCdf(n, x); }, breakpoints, 1e-12);
}

// The exact tail P(X > x) of the Irwin–Hall sum, to full relative precision.
inline double IrwinHallExceedance(int n, double x) { return IrwinHallCdf(n, n - x); }

// The largest |Cdf(result, t) − F(t)| over `count` evenly spaced t in the support and
// both sides of every piece end of the result: a lower estimate of the true distance,
// close to it on a dense grid.
inline double SampledDistance(const Numeric_PUD::RealPUD& result,
                              const std::function<double(double)>& exact, double lower,
                              double upper, std::size_t count = 20000) {
  std::vector<double> ts;
  for (std::size_t i = 0; i <= count; ++i) {
    ts.push_back(lower + (upper - lower) * static_cast<double>(i) / static_cast<double>(count));
  }
  for (const Numeric_PUD::RealPUD::_PUD& p : result.pieces) {
    for (const double b : {p.ri.getlowerBound(), p.ri.getupperBound()}) {
      ts.push_back(b);
      ts.push_back(std::nextafter(b, -INFINITY));
    }
  }
  std::sort(ts.begin(), ts.end());
  const Numeric_PUD::CdfTable table(result);
  const std::vector<double> values = table.Cdf(ts);
  double distance = 0.0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    distance = std::max(distance, std::fabs(values[i] - exact(ts[i])));
  }
  return distance;
}

}  // namespace dubrix_test
