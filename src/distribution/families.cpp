// The standard families: parameter checks, the exact CDF of each family as a table,
// and the shared minimax fit of that table.
#include "dubrix/distribution/families.hpp"

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "detail/checks.hpp"
#include "distribution/internal/cdf_fit.hpp"
#include "dubrix/xml/number_text.hpp"

namespace Numeric_PUD {

namespace {

using Dubrix::Xml::FormatDouble;
using internal::TabulatedCdf;

// Double arithmetic throughout (no promotion to long double), so the tables are the
// same wherever long double differs.
using Policy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

// Where an unbounded tail is cut: the quantiles kTail and 1 − kTail.
constexpr double kTail = 1e-6;

// Points of a family's table: at least this many evenly spaced in x and as many at
// evenly spaced probabilities, and at least 32 of each per piece asked for.
constexpr std::size_t kMinTablePoints = 8192;
constexpr std::size_t kTablePointsPerPiece = 32;
constexpr std::size_t kMaxTablePoints = std::size_t{1} << 21;

std::size_t TablePoints(std::int32_t pieces) {
  return std::clamp(static_cast<std::size_t>(pieces) * kTablePointsPerPiece, kMinTablePoints,
                    kMaxTablePoints);
}

void CheckFinite(std::string_view family, std::string_view name, double value) {
  if (!std::isfinite(value)) {
    Dubrix::detail::ThrowInvalidArgument(
        family, std::string(name) + " " + FormatDouble(value) + " is not a finite number");
  }
}

void CheckPositive(std::string_view family, std::string_view name, double value) {
  CheckFinite(family, name, value);
  if (!(value > 0.0)) {
    Dubrix::detail::ThrowInvalidArgument(
        family, std::string(name) + " " + FormatDouble(value) + " is not positive");
  }
}

void CheckPieces(std::string_view family, std::int32_t pieces) {
  if (pieces < 1) {
    Dubrix::detail::ThrowInvalidArgument(
        family, "pieces " + Dubrix::Xml::FormatInteger(pieces) + " is below 1");
  }
}

void CheckRange(std::string_view family, double min, double max) {
  CheckFinite(family, "min", min);
  CheckFinite(family, "max", max);
  if (!(min < max)) {
    Dubrix::detail::ThrowInvalidArgument(
        family, "min " + FormatDouble(min) + " is not below max " + FormatDouble(max));
  }
  if (!std::isfinite(max - min)) {
    Dubrix::detail::ThrowInvalidArgument(family, "the range [" + FormatDouble(min) + ", " +
                                                     FormatDouble(max) +
                                                     "] is wider than the largest double");
  }
}

void CheckMode(std::string_view family, double min, double mode, double max) {
  CheckRange(family, min, max);
  CheckFinite(family, "mode", mode);
  if (mode < min || mode > max) {
    Dubrix::detail::ThrowInvalidArgument(family, "mode " + FormatDouble(mode) + " is outside [" +
                                                     FormatDouble(min) + ", " +
                                                     FormatDouble(max) + "]");
  }
}

// Where a family's standard variable u lies in the result: x = offset + scale·u, or
// its exp when `exponential` is set, the table's ends placed at exactly `lo` and `hi`.
struct Placement {
  double offset;
  double scale;
  double lo;
  double hi;
  bool exponential = false;
};

// The exact CDF of `d` at the points `u`, ascending, with the end points forced to 0
// and 1 and every value kept from falling below the one before.
template <class Dist>
std::vector<double> CdfAt(const Dist& d, const std::vector<double>& u) {
  std::vector<double> F(u.size());
  double running = 0.0;
  for (std::size_t j = 1; j + 1 < u.size(); ++j) {
    running = std::clamp(cdf(d, u[j]), running, 1.0);
    F[j] = running;
  }
  F.front() = 0.0;
  F.back() = 1.0;
  return F;
}

void SortUnique(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The table of the standard distribution `d` over [u_lo, u_hi], in two passes. First
// points evenly spaced in u and closing in geometrically on both ends (where a
// density may be unbounded); then as many again at evenly spaced probabilities,
// found by inverting the first pass linearly between its points (they need to be
// dense in probability, not exact quantiles). Every point carries its exact CDF. The
// first point gets F = 0 and the last F = 1: the probability beyond a cut end is
// carried by the piece next to it.
template <class Dist>
TabulatedCdf StandardTable(const Dist& d, double u_lo, double u_hi, std::int32_t pieces) {
  const std::size_t n = TablePoints(pieces);
  const double width = u_hi - u_lo;
  std::vector<double> coarse;
  coarse.reserve(n + 256);
  for (std::size_t j = 0; j <= n; ++j) {
    coarse.push_back(u_lo + width * (static_cast<double>(j) / n));
  }
  for (double f = 0.5; f > 1e-30; f *= 0.5) {
    coarse.push_back(u_lo + width * f);
    coarse.push_back(u_hi - width * f);
  }
  std::erase_if(coarse, [&](double v) { return !(v >= u_lo && v <= u_hi); });
  coarse.push_back(u_lo);
  coarse.push_back(u_hi);
  SortUnique(coarse);
  const std::vector<double> coarse_F = CdfAt(d, coarse);

  std::vector<double> u = coarse;
  u.reserve(coarse.size() + n);
  std::size_t k = 1;
  for (std::size_t j = 1; j < n; ++j) {
    const double p = static_cast<double>(j) / n;
    while (k + 1 < coarse.size() && coarse_F[k] < p) ++k;
    const double rise = coarse_F[k] - coarse_F[k - 1];
    if (rise > 0.0) {
      const double s = std::clamp((p - coarse_F[k - 1]) / rise, 0.0, 1.0);
      u.push_back(coarse[k - 1] + s * (coarse[k] - coarse[k - 1]));
    }
  }
  std::erase_if(u, [&](double v) { return !(v >= u_lo && v <= u_hi); });
  SortUnique(u);

  TabulatedCdf table;
  table.F = CdfAt(d, u);
  table.x = std::move(u);
  return table;
}

template <class Dist>
RealPUD FitStandard(std::string_view family, const Dist& d, double u_lo, double u_hi,
                    const Placement& place, std::int32_t pieces) {
  if (!std::isfinite(place.lo) || !std::isfinite(place.hi)) {
    Dubrix::detail::ThrowInvalidArgument(
        family, "the cut at [" + FormatDouble(place.lo) + ", " + FormatDouble(place.hi) +
                    "] is beyond the largest double");
  }
  TabulatedCdf table = StandardTable(d, u_lo, u_hi, pieces);
  for (double& v : table.x) {
    const double x = place.offset + place.scale * v;
    v = std::clamp(place.exponential ? std::exp(x) : x, place.lo, place.hi);
  }
  table.x.front() = place.lo;
  table.x.back() = place.hi;
  return internal::FitCdfTable(table, pieces);
}

// A family on [min, max] through its standard form on [0, 1].
template <class Dist>
RealPUD FitUnitInterval(std::string_view family, const Dist& d, double min, double max,
                        std::int32_t pieces) {
  return FitStandard(family, d, 0.0, 1.0, Placement{min, max - min, min, max}, pieces);
}

}  // namespace

RealPUD Uniform(double min, double max) {
  CheckRange("Uniform", min, max);
  return RealPUD({RealPUD::_PUD{Interval::RealInterval(min, max, false), 1.0}}, false);
}

RealPUD Normal(double mean, double sd, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Normal";
  CheckFinite(kFamily, "mean", mean);
  CheckPositive(kFamily, "sd", sd);
  CheckPieces(kFamily, pieces);
  const boost::math::normal_distribution<double, Policy> standard(0.0, 1.0);
  const double u_lo = quantile(standard, kTail);
  const double u_hi = quantile(complement(standard, kTail));
  return FitStandard(kFamily, standard, u_lo, u_hi,
                     Placement{mean, sd, mean + sd * u_lo, mean + sd * u_hi}, pieces);
}

RealPUD LogNormal(double mu, double sigma, std::int32_t pieces) {
  constexpr std::string_view kFamily = "LogNormal";
  CheckFinite(kFamily, "mu", mu);
  CheckPositive(kFamily, "sigma", sigma);
  CheckPieces(kFamily, pieces);
  // The table is that of the standard normal of log X, mapped by exp: evenly spaced
  // in log x, which covers the long upper tail.
  const boost::math::normal_distribution<double, Policy> standard(0.0, 1.0);
  const double u_lo = quantile(standard, kTail);
  const double u_hi = quantile(complement(standard, kTail));
  return FitStandard(
      kFamily, standard, u_lo, u_hi,
      Placement{mu, sigma, std::exp(mu + sigma * u_lo), std::exp(mu + sigma * u_hi), true},
      pieces);
}

RealPUD Exponential(double rate, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Exponential";
  CheckPositive(kFamily, "rate", rate);
  CheckPieces(kFamily, pieces);
  const boost::math::exponential_distribution<double, Policy> standard(1.0);
  const double u_hi = quantile(complement(standard, kTail));
  return FitStandard(kFamily, standard, 0.0, u_hi, Placement{0.0, 1.0 / rate, 0.0, u_hi / rate},
                     pieces);
}

RealPUD Triangular(double min, double mode, double max, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Triangular";
  CheckMode(kFamily, min, mode, max);
  CheckPieces(kFamily, pieces);
  const double peak = std::clamp((mode - min) / (max - min), 0.0, 1.0);
  const boost::math::triangular_distribution<double, Policy> standard(0.0, peak, 1.0);
  return FitUnitInterval(kFamily, standard, min, max, pieces);
}

RealPUD Pert(double min, double mode, double max, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Pert";
  CheckMode(kFamily, min, mode, max);
  CheckPieces(kFamily, pieces);
  const double width = max - min;
  const double alpha = 1.0 + 4.0 * (mode - min) / width;
  const double beta = 1.0 + 4.0 * (max - mode) / width;
  const boost::math::beta_distribution<double, Policy> standard(alpha, beta);
  return FitUnitInterval(kFamily, standard, min, max, pieces);
}

RealPUD Beta(double alpha, double beta, double min, double max, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Beta";
  CheckPositive(kFamily, "alpha", alpha);
  CheckPositive(kFamily, "beta", beta);
  CheckRange(kFamily, min, max);
  CheckPieces(kFamily, pieces);
  const boost::math::beta_distribution<double, Policy> standard(alpha, beta);
  return FitUnitInterval(kFamily, standard, min, max, pieces);
}

RealPUD FromSamples(const std::vector<double>& samples, std::int32_t pieces) {
  constexpr std::string_view kFamily = "FromSamples";
  if (samples.size() < 2) {
    Dubrix::detail::ThrowInvalidArgument(
        kFamily, "at least 2 samples are needed, got " + std::to_string(samples.size()));
  }
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (!std::isfinite(samples[i])) {
      Dubrix::detail::ThrowInvalidArgument(kFamily, "sample " + std::to_string(i) + " is " +
                                                        FormatDouble(samples[i]) +
                                                        ", not a finite number");
    }
  }
  CheckPieces(kFamily, pieces);

  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  // Sample i of n (from 0) lies at F = i / (n − 1). The table takes evenly spaced
  // ranks, and with each the first and last rank of its value, so that a run of
  // equal samples stays a jump.
  const std::size_t n = sorted.size();
  const std::size_t last = n - 1;
  const std::size_t grid = std::min(n, TablePoints(pieces));
  std::vector<std::size_t> ranks;
  ranks.reserve(3 * grid);
  for (std::size_t j = 0; j < grid; ++j) {
    const std::size_t r = grid == 1 ? 0 : (j * last + (grid - 1) / 2) / (grid - 1);
    const auto run = std::equal_range(sorted.begin(), sorted.end(), sorted[r]);
    ranks.push_back(static_cast<std::size_t>(run.first - sorted.begin()));
    ranks.push_back(r);
    ranks.push_back(static_cast<std::size_t>(run.second - sorted.begin()) - 1);
  }
  ranks.push_back(0);
  ranks.push_back(last);
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());

  TabulatedCdf table;
  table.x.reserve(ranks.size());
  table.F.reserve(ranks.size());
  for (std::size_t r : ranks) {
    table.x.push_back(sorted[r]);
    table.F.push_back(static_cast<double>(r) / static_cast<double>(last));
  }
  table.F.back() = 1.0;
  return internal::FitCdfTable(table, pieces);
}

RealPUD FromPercentiles(const std::vector<std::pair<double, double>>& p_and_x) {
  constexpr std::string_view kFamily = "FromPercentiles";
  if (p_and_x.size() < 2) {
    Dubrix::detail::ThrowInvalidArgument(
        kFamily, "at least 2 pairs are needed, got " + std::to_string(p_and_x.size()));
  }
  std::vector<double> x, F;
  x.reserve(p_and_x.size());
  F.reserve(p_and_x.size());
  for (std::size_t i = 0; i < p_and_x.size(); ++i) {
    const auto [p, v] = p_and_x[i];
    const std::string pair = " of pair " + std::to_string(i);
    if (!std::isfinite(p) || !std::isfinite(v)) {
      Dubrix::detail::ThrowInvalidArgument(kFamily, "(p, x) (" + FormatDouble(p) + ", " +
                                                        FormatDouble(v) + ")" + pair +
                                                        " is not a pair of finite numbers");
    }
    if (i == 0 && p != 0.0) {
      Dubrix::detail::ThrowInvalidArgument(kFamily, "the first p " + FormatDouble(p) + " is not 0");
    }
    if (i > 0 && !(p > F.back())) {
      Dubrix::detail::ThrowInvalidArgument(kFamily, "p " + FormatDouble(p) + pair +
                                                        " does not rise above " +
                                                        FormatDouble(F.back()));
    }
    if (i > 0 && v < x.back()) {
      Dubrix::detail::ThrowInvalidArgument(
          kFamily, "x " + FormatDouble(v) + pair + " falls below " + FormatDouble(x.back()));
    }
    x.push_back(v);
    F.push_back(p);
  }
  if (F.back() != 1.0) {
    Dubrix::detail::ThrowInvalidArgument(kFamily,
                                         "the last p " + FormatDouble(F.back()) + " is not 1");
  }
  return internal::PiecesThroughKnots(x, F);
}

}  // namespace Numeric_PUD
