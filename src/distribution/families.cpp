// The standard families: parameter checks, the exact CDF of each family as a table,
// and the shared minimax fit of that table.
#include "dubrix/distribution/families.hpp"

#include <algorithm>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/checks.hpp"
#include "distribution/internal/cdf_fit.hpp"
#include "distribution/internal/unit_total.hpp"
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

// Ranks FromSamples tabulates: at least this many evenly spaced, and at least 32 per
// piece asked for; kMaxTablePoints also bounds the other families' tables.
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
                                                     FormatDouble(min) + ", " + FormatDouble(max) +
                                                     "]");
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

// Which part of a family's CDF a table covers: all of it, or the lower half of a CDF
// symmetric about the table's upper end u_hi, where it is exactly 1/2.
enum class Cover { kWhole, kLowerHalf };

// A family's table, built in rounds on its standard variable u over [u_lo, u_hi]:
// every point carries the exact CDF, and each round adds points only where the fit of
// the round before needs them. The points are kept ascending in u.
template <class Dist>
class AdaptiveTable {
 public:
  AdaptiveTable(const Dist& d, double u_lo, double u_hi, const Placement& place,
                Cover cover = Cover::kWhole)
      : d_(d), u_lo_(u_lo), u_hi_(u_hi), place_(place), cover_(cover) {}

  std::size_t size() const { return u_.size(); }
  double u(std::size_t j) const { return u_[j]; }

  // `count` intervals of equal width, and points closing in geometrically on both ends
  // (where a density may be unbounded) until the CDF there no longer differs from its
  // value at the end. The centre of a lower half is inside the support: no approach.
  void Start(std::size_t count) {
    const double width = u_hi_ - u_lo_;
    std::vector<double> u;
    u.reserve(count + 1);
    for (std::size_t j = 0; j <= count; ++j) {
      u.push_back(u_lo_ + width * (static_cast<double>(j) / static_cast<double>(count)));
    }
    u.front() = u_lo_;
    u.back() = u_hi_;
    Add(std::move(u));
    const double at_lo = Exact(u_lo_);
    const double at_hi = Exact(u_hi_);
    std::vector<double> lower, lower_F, upper, upper_F;
    for (double f = 0.5; f > 1e-30; f *= 0.5) {
      const double v = u_lo_ + width * f;
      if (!(v > u_lo_)) break;
      lower.push_back(v);
      lower_F.push_back(Exact(v));
      if (lower_F.back() - at_lo <= kFlat) break;
    }
    for (double f = 0.5; cover_ == Cover::kWhole && f > 1e-30; f *= 0.5) {
      const double v = u_hi_ - width * f;
      if (!(v < u_hi_)) break;
      upper.push_back(v);
      upper_F.push_back(Exact(v));
      if (at_hi - upper_F.back() <= kFlat) break;
    }
    // The lower end's points came closing in from above: ascending, they run backwards.
    std::reverse(lower.begin(), lower.end());
    std::reverse(lower_F.begin(), lower_F.end());
    Add(std::move(lower), std::move(lower_F));
    Add(std::move(upper), std::move(upper_F));
  }

  // A density to fill split intervals with instead of the CDF, where the CDF is slow:
  // from the exact CDF at the interval's left end, the density is integrated over each
  // part (three-point Gauss-Legendre), and the sum over all parts must meet the exact
  // CDF at the right end within kQuadrature, or the interval's points take the exact
  // CDF after all (near an end where the density is unbounded, for instance).
  void UseDensity(std::function<double(double)> density) { density_ = std::move(density); }

  // Splits the interval between table points i and i + 1, for each (i, parts) given
  // (i ascending, no repeats), into `parts` of equal width.
  void Split(const std::vector<std::pair<std::size_t, std::size_t>>& intervals) {
    std::vector<double> u, F;
    for (const auto& [i, parts] : intervals) {
      const double a = u_[i], b = u_[i + 1];
      const std::size_t first = u.size();
      for (std::size_t q = 1; q < parts; ++q) {
        const double v = a + (b - a) * (static_cast<double>(q) / static_cast<double>(parts));
        if (v > a && v < b) u.push_back(v);
      }
      if (!Integrate(a, F_[i], b, F_[i + 1], u, first, F)) {
        F.resize(first);
        for (std::size_t j = first; j < u.size(); ++j) F.push_back(Exact(u[j]));
      }
    }
    Add(std::move(u), std::move(F));
  }

  // The table in the result's x, ends at exactly place.lo and place.hi with F = 0 and
  // 1 (the probability beyond a cut end is carried by the piece next to it), F kept
  // from falling. A lower half's F is doubled (exact), so that it too rises to 1.
  TabulatedCdf Mapped() const {
    TabulatedCdf table;
    table.x.resize(u_.size());
    table.F.resize(u_.size());
    const double f_scale = cover_ == Cover::kLowerHalf ? 2.0 : 1.0;
    double running = 0.0;
    for (std::size_t j = 0; j < u_.size(); ++j) {
      const double x = place_.offset + place_.scale * u_[j];
      table.x[j] = std::clamp(place_.exponential ? std::exp(x) : x, place_.lo, place_.hi);
      running = std::clamp(f_scale * F_[j], running, 1.0);
      table.F[j] = running;
    }
    table.x.front() = place_.lo;
    table.x.back() = place_.hi;
    table.F.front() = 0.0;
    table.F.back() = 1.0;
    return table;
  }

 private:
  // Where a geometric approach to an end stops: the CDF is flat to this.
  static constexpr double kFlat = 1e-13;

  static constexpr double kQuadrature = 1e-13;

  double Exact(double u) const { return cdf(d_, u); }

  // The CDF at u[first...] (inside [a, b]) appended to F by integrating the density
  // from a, if there is a density and the integral meets F(b); false otherwise.
  bool Integrate(double a, double Fa, double b, double Fb, const std::vector<double>& u,
                 std::size_t first, std::vector<double>& F) const {
    if (!density_) return false;
    constexpr double kNode = 0.7745966692414834;  // √(3/5)
    constexpr double kOuter = 5.0 / 9.0;
    constexpr double kInner = 8.0 / 9.0;
    double at = a;
    double sum = 0.0;
    auto part = [&](double to) {
      const double mid = 0.5 * (at + to), half = 0.5 * (to - at);
      sum += half * (kOuter * density_(mid - half * kNode) + kInner * density_(mid) +
                     kOuter * density_(mid + half * kNode));
      at = to;
    };
    for (std::size_t j = first; j < u.size(); ++j) {
      part(u[j]);
      F.push_back(std::min(std::max(Fa + sum, Fa), Fb));
    }
    part(b);
    return std::isfinite(sum) && std::fabs(Fa + sum - Fb) <= kQuadrature;
  }

  // Merges ascending points `u` into the table, each with its exact CDF.
  void Add(std::vector<double> u) {
    std::vector<double> F(u.size());
    for (std::size_t j = 0; j < u.size(); ++j) F[j] = Exact(u[j]);
    Add(std::move(u), std::move(F));
  }

  // Merges ascending points `u` with their CDF `F` into the table.
  void Add(std::vector<double> u, std::vector<double> F) {
    std::vector<double> mu, mF;
    mu.reserve(u_.size() + u.size());
    mF.reserve(u_.size() + u.size());
    std::size_t a = 0, b = 0;
    while (a < u_.size() || b < u.size()) {
      const bool take_new = a == u_.size() || (b < u.size() && u[b] < u_[a]);
      const double v = take_new ? u[b] : u_[a];
      const double f = take_new ? F[b] : F_[a];
      (take_new ? b : a) += 1;
      if (!mu.empty() && mu.back() == v) continue;
      mu.push_back(v);
      mF.push_back(f);
    }
    u_ = std::move(mu);
    F_ = std::move(mF);
  }

  const Dist& d_;
  double u_lo_, u_hi_;
  Placement place_;
  Cover cover_;
  std::function<double(double)> density_;
  std::vector<double> u_;
  std::vector<double> F_;
};

// The fit, in three rounds on one table. A coarse table (kCoarsePerPiece intervals per
// piece asked for, and the geometric ends) gives a first fit; every piece of it with
// fewer than kPointsPerPiece table intervals has its intervals split until it has
// them, and the fit is repeated from the tolerance found; then the intervals on both
// sides of each knot are split into kKnotParts, where a finer choice of knot lets a
// segment reach further, and the fit is repeated once more. The table stays far
// smaller than an evenly dense one would need to be, and each round's tolerance is a
// close first guess for the next.
constexpr std::size_t kCoarsePerPiece = 4;
constexpr std::size_t kPointsPerPiece = 16;
constexpr std::size_t kKnotParts = 8;
constexpr std::size_t kMinCoarse = 64;
constexpr int kMaxRepeats = 4;
constexpr double kCoarsePrecision = 1e-2;
constexpr double kFinePrecision = 1e-3;

void CheckCut(std::string_view family, const Placement& place, double hi) {
  if (!std::isfinite(place.lo) || !std::isfinite(hi)) {
    Dubrix::detail::ThrowInvalidArgument(family, "the cut at [" + FormatDouble(place.lo) + ", " +
                                                     FormatDouble(hi) +
                                                     "] is beyond the largest double");
  }
}

// The three rounds of the fit on `table`, started with its coarse points.
template <class Dist>
internal::Fit FitInRounds(AdaptiveTable<Dist>& table, std::int32_t pieces) {
  const std::size_t asked = static_cast<std::size_t>(pieces);
  table.Start(std::clamp(asked * kCoarsePerPiece, kMinCoarse, kMaxTablePoints / 8));
  internal::Fit fit = internal::SlopeMinimaxFit(table.Mapped(), pieces, 0.0, kCoarsePrecision);

  // Round two: enough points inside every piece. Where the coarse table was too coarse
  // for the pieces asked for (a narrow peak), the fit on the split table has far more
  // pieces than the first, and the round is repeated for those that are still sparse.
  for (int repeat = 0; repeat < kMaxRepeats; ++repeat) {
    if (table.size() + fit.knots.size() * kPointsPerPiece > kMaxTablePoints) break;
    const std::size_t wanted = repeat == 0 ? kPointsPerPiece : kPointsPerPiece / 2;
    std::vector<std::pair<std::size_t, std::size_t>> intervals;
    for (std::size_t k = 1; k < fit.knots.size(); ++k) {
      const std::size_t a = fit.knots[k - 1], b = fit.knots[k];
      if (b - a < wanted) {
        const std::size_t parts = (kPointsPerPiece + (b - a) - 1) / (b - a);
        for (std::size_t i = a; i < b; ++i) intervals.emplace_back(i, parts);
      }
    }
    if (intervals.empty()) break;
    table.Split(intervals);
    fit = internal::SlopeMinimaxFit(table.Mapped(), pieces, fit.tolerance, kCoarsePrecision);
  }
  // Round three: a finer choice of every knot.
  if (table.size() + 2 * fit.knots.size() * kKnotParts <= kMaxTablePoints) {
    std::vector<std::pair<std::size_t, std::size_t>> intervals;
    for (std::size_t k = 0; k < fit.knots.size(); ++k) {
      const std::size_t i = fit.knots[k];
      if (i > 0 && (intervals.empty() || intervals.back().first != i - 1)) {
        intervals.emplace_back(i - 1, kKnotParts);
      }
      if (i + 1 < table.size()) intervals.emplace_back(i, kKnotParts);
    }
    table.Split(intervals);
    fit = internal::SlopeMinimaxFit(table.Mapped(), pieces, fit.tolerance, kFinePrecision);
  }
  return fit;
}

template <class Dist>
RealPUD FitStandard(std::string_view family, const Dist& d, double u_lo, double u_hi,
                    const Placement& place, std::int32_t pieces,
                    std::function<double(double)> density = {}) {
  CheckCut(family, place, place.hi);
  AdaptiveTable<Dist> table(d, u_lo, u_hi, place);
  if (density) table.UseDensity(std::move(density));
  const internal::Fit fit = FitInRounds(table, pieces);
  const TabulatedCdf mapped = table.Mapped();
  std::vector<double> x;
  x.reserve(fit.knots.size());
  for (std::size_t k : fit.knots) x.push_back(mapped.x[k]);
  return internal::PiecesThroughKnots(x, fit.values);
}

// A family whose CDF is symmetric about u_centre (F(2·u_centre − u) = 1 − F(u)), fitted
// as a mirror image: the lower half [u_lo, u_centre] is fitted alone, and the upper
// half's knots are its knots reflected, x = mirror.offset + mirror.scale·u, with the
// probabilities of their reflections. A symmetric piecewise-uniform CDF has the same
// slope on both sides of the centre, so the half fit's last segment and its reflection
// are one piece straddling the centre: h segments in the half make 2h − 1 pieces, and
// an even number of pieces asked for gives one fewer. `lower` places the lower half
// (its hi is the centre), `mirror` the upper half (its hi the upper end).
template <class Dist>
RealPUD FitSymmetric(std::string_view family, const Dist& d, double u_lo, double u_centre,
                     const Placement& lower, const Placement& mirror, std::int32_t pieces,
                     std::function<double(double)> density = {}) {
  CheckCut(family, lower, mirror.hi);
  AdaptiveTable<Dist> table(d, u_lo, u_centre, lower, Cover::kLowerHalf);
  if (density) table.UseDensity(std::move(density));
  const internal::Fit fit = FitInRounds(table, pieces / 2 + pieces % 2);
  const TabulatedCdf mapped = table.Mapped();
  const std::size_t h = fit.knots.size() - 1;  // segments of the half, the last at the centre

  // Knot k of the lower half at xs[k], its reflection at ys[k]; prob[k] the rise of the
  // fitted CDF over segment k (values halved back: exact), the middle piece twice its
  // half's.
  std::vector<double> xs(h), ys(h), prob(h);
  for (std::size_t k = 0; k < h; ++k) {
    xs[k] = mapped.x[fit.knots[k]];
    ys[k] = std::max(mirror.offset + mirror.scale * table.u(fit.knots[k]), lower.hi);
    if (k > 0) prob[k] = 0.5 * (fit.values[k] - fit.values[k - 1]);
  }
  ys[0] = mirror.hi;
  const double middle = 1.0 - fit.values[h - 1];  // the middle piece: 2 · (1/2 − its half)

  std::vector<RealPUD::_PUD> out;
  out.reserve(2 * h - 1);
  auto add = [&](double a, double b, double p) {
    if (p > 0.0) out.push_back({Interval::RealInterval(a, b, false), p});
  };
  for (std::size_t k = 1; k < h; ++k) add(xs[k - 1], xs[k], prob[k]);
  add(xs[h - 1], ys[h - 1], middle);
  for (std::size_t k = h - 1; k >= 1; --k) add(ys[k], ys[k - 1], prob[k]);
  return internal::PiecesSummingToOne(std::move(out));
}

// A family on [min, max] through its standard form on [0, 1]; `symmetric` when that
// form is symmetric about 1/2.
template <class Dist>
RealPUD FitUnitInterval(std::string_view family, const Dist& d, double min, double max,
                        std::int32_t pieces, bool symmetric,
                        std::function<double(double)> density = {}) {
  const double width = max - min;
  if (symmetric) {
    return FitSymmetric(family, d, 0.0, 0.5, Placement{min, width, min, min + 0.5 * width},
                        Placement{max, -width, min, max}, pieces, std::move(density));
  }
  return FitStandard(family, d, 0.0, 1.0, Placement{min, width, min, max}, pieces,
                     std::move(density));
}

// The beta distribution on [0, 1]. Its CDF takes Boost.Math a few hundred ns where
// neither shape is a whole number (a continued fraction or series; whole numbers and
// the arcsine law have closed forms), ten times its density: then the table is filled
// in by integrating the density, each interval checked against the exact CDF.
RealPUD FitBeta(std::string_view family, double alpha, double beta, double min, double max,
                std::int32_t pieces) {
  const boost::math::beta_distribution<double, Policy> standard(alpha, beta);
  const bool closed_form =
      alpha == std::floor(alpha) || beta == std::floor(beta) || (alpha == 0.5 && beta == 0.5);
  const bool symmetric = alpha == beta;
  if (closed_form) return FitUnitInterval(family, standard, min, max, pieces, symmetric);
  const double log_norm = boost::math::lgamma(alpha + beta, Policy()) -
                          boost::math::lgamma(alpha, Policy()) -
                          boost::math::lgamma(beta, Policy());
  auto density = [=](double u) {
    return std::exp(log_norm + (alpha - 1.0) * std::log(u) + (beta - 1.0) * std::log1p(-u));
  };
  return FitUnitInterval(family, standard, min, max, pieces, symmetric, density);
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
  // Symmetric about the mean: the lower half is fitted and reflected, the upper cut
  // at −u_lo.
  const double u_lo = quantile(standard, kTail);
  const double cut_lo = mean + sd * u_lo;
  return FitSymmetric(kFamily, standard, u_lo, 0.0, Placement{mean, sd, cut_lo, mean},
                      Placement{mean, -sd, cut_lo, mean - sd * u_lo}, pieces);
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
      Placement{mu, sigma, std::exp(mu + sigma * u_lo), std::exp(mu + sigma * u_hi), true}, pieces);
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
  // The mode at the midpoint: a symmetric triangle, whatever the rounding of the ratio.
  const bool symmetric = mode - min == max - mode;
  const double peak = symmetric ? 0.5 : std::clamp((mode - min) / (max - min), 0.0, 1.0);
  const boost::math::triangular_distribution<double, Policy> standard(0.0, peak, 1.0);
  return FitUnitInterval(kFamily, standard, min, max, pieces, symmetric);
}

RealPUD Pert(double min, double mode, double max, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Pert";
  CheckMode(kFamily, min, mode, max);
  CheckPieces(kFamily, pieces);
  const double width = max - min;
  const double alpha = 1.0 + 4.0 * (mode - min) / width;
  const double beta = 1.0 + 4.0 * (max - mode) / width;
  return FitBeta(kFamily, alpha, beta, min, max, pieces);
}

RealPUD Beta(double alpha, double beta, double min, double max, std::int32_t pieces) {
  constexpr std::string_view kFamily = "Beta";
  CheckPositive(kFamily, "alpha", alpha);
  CheckPositive(kFamily, "beta", beta);
  CheckRange(kFamily, min, max);
  CheckPieces(kFamily, pieces);
  return FitBeta(kFamily, alpha, beta, min, max, pieces);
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
      Dubrix::detail::ThrowInvalidArgument(
          kFamily,
          "p " + FormatDouble(p) + pair + " does not rise above " + FormatDouble(F.back()));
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
