// Queries: what a distribution answers, its CDF, tails, quantiles, density, support,
// normalised form, samples and distance to another distribution.
//
// Every query reads a RealPUD as the mixture of its pieces, in any order, overlaps
// allowed, a zero-width piece [c, c] a point mass at c, divided by the probability
// the pieces carry. A result that lost probability in a reduction is therefore
// answered as the distribution of what it kept: its CDF still rises from 0 to 1.
//
//   Numeric_PUD::RealPUD x({{Interval::RealInterval(0.0, 1.0, false), 0.5},
//                           {Interval::RealInterval(2.0, 4.0, false), 0.5}}, false);
//   double f = Numeric_PUD::Cdf(x, 3.0);         // 0.75
//   double m = Numeric_PUD::Quantile(x, 0.5);    // 1: the CDF is flat on [1, 2]
//   Numeric_PUD::CdfTable table(x);              // prepared once, for many queries
//   std::vector<double> fs = table.Cdf(std::vector<double>{0.5, 1.5, 3.0});
//
// Each free function prepares a CdfTable and asks it, which costs a sort of the
// piece bounds. For many queries on one distribution, keep a CdfTable: it answers
// each query in O(log n) (in O(1) for distributions whose bounds are spread evenly)
// and gives the same bits as the free functions.
//
// Errors. A distribution the queries cannot read throws std::domain_error naming the
// query and the reason: the unknown distribution, a piece with an unknown interval,
// a piece with a negative or non-finite probability, a NaN or infinite bound, lower
// > upper, a piece wider than the largest double, no positive probability at all, or
// probabilities whose sum overflows. A probability p outside [0, 1], or a NaN t, a or
// b, throws std::invalid_argument naming the query and the value ("Dubrix: Quantile:
// p 1.5 is outside [0, 1]"). A Sample count n beyond what a vector of doubles can
// hold throws std::length_error naming n; a count that merely exceeds the memory
// there is throws std::bad_alloc. TotalProbability alone never throws. Nothing prints.
//
// Rounding. The CDF is linear between the sorted piece bounds; the table holds its
// value at every bound, summed from the left, and the mass above every bound, summed
// from the right, so Cdf and Exceedance each keep full relative precision in their
// own tail: Cdf(t) + Exceedance(t) is 1 up to a few ulps, and a tail of 1e-12 is
// answered to about 1e-16 relative, not lost to 1 − Cdf. Overlapping pieces add
// their densities with a compensated sum. A piece of positive width narrower than the
// smallest normal double (about 2.2e-308) is read as a point mass at its lower bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/interval/real_interval.hpp"

namespace Numeric_PUD {

namespace detail {
struct CdfTableAccess;
}

// CdfTable: the prepared form of one distribution, built once in O(n log n) (O(n)
// when the pieces are already ascending) and kept by callers who ask many queries.
// It holds the sorted bounds of the pieces with positive probability, the CDF at each
// bound, the mass just above it summed from the right, and two lookup grids (over t
// and over p) that find a bound in O(1) for evenly spread bounds and O(log n) at
// worst. The table copies what it needs: the distribution may change or go away
// afterwards. Every member is const and safe to call from several threads at once.
//
//   Numeric_PUD::CdfTable table(x);
//   double p90 = table.Quantile(0.9);
//   double tail = table.Exceedance(35.0);
class CdfTable {
 public:
  // CdfTable(x): prepares x; throws std::domain_error "Dubrix: CdfTable: ..." for a
  // distribution the queries cannot read (see the header's opening).
  explicit CdfTable(const RealPUD& x);

  // Cdf: P(X ≤ t). 0 below the support, exactly 1 from its upper end on, and
  // right-continuous at a point mass. A NaN t throws std::invalid_argument; ±inf is
  // allowed.
  double Cdf(double t) const;
  // Exceedance: P(X > t), summed from the upper tail, so a small tail keeps its
  // relative precision. Exactly 1 below the support, 0 from its upper end on.
  double Exceedance(double t) const;
  // Probability: P(a < X ≤ b); 0 when a ≥ b. Taken from the nearer tail, so a small
  // interval far in a tail is not lost to cancellation.
  double Probability(double a, double b) const;
  // Quantile: the smallest t with Cdf(t) ≥ p, the left-continuous inverse of Cdf: a
  // point mass is a jump (every p inside it gives its position), a gap between pieces
  // a flat stretch of Cdf (its p gives the gap's lower end). Quantile(0) is the lower
  // end of the support, Quantile(1) its upper end. The result is the double nearest
  // the exact quantile up to a few ulps (at a large offset from zero the CDF between
  // two neighbouring doubles can step by more than p resolves), and Quantile(Cdf(t))
  // is t, up to rounding, for t inside a piece. p outside [0, 1] or NaN throws
  // std::invalid_argument.
  double Quantile(double p) const;
  // Pdf: the density at t of the pieces of positive width, each counting for
  // l ≤ t < u, divided by the total probability; point masses have no density.
  double Pdf(double t) const;
  // Support: [lowest lower bound, highest upper bound] of the pieces with prob > 0, a
  // known interval.
  Interval::RealInterval Support() const;
  // TotalProbability: the divisor of every answer, the probabilities added in piece
  // order, as the free TotalProbability(x) gives it.
  double TotalProbability() const noexcept;
  // Size: the number of distinct bounds in the table.
  std::size_t Size() const noexcept;

  // The same queries over many arguments, one result per argument in their order.
  // The first NaN argument (or p outside [0, 1]) throws std::invalid_argument naming
  // its position, and nothing is returned.
  std::vector<double> Cdf(std::span<const double> t) const;
  std::vector<double> Exceedance(std::span<const double> t) const;
  std::vector<double> Quantile(std::span<const double> p) const;
  std::vector<double> Pdf(std::span<const double> t) const;

  // Sample: n draws by inverse-CDF sampling, Quantile(u) for each u drawn from
  // SplitMix64 seeded with `seed`: the state advances by 0x9E3779B97F4A7C15, and each
  // 64-bit output z = s ^ (s >> 30) times 0xBF58476D1CE4E5B9, then ^ (>> 27) times
  // 0x94D049BB133111EB, then ^ (>> 31), of the new state s, becomes
  // u = (2·⌊z / 2¹²⌋ + 1) / 2⁵³, an odd multiple of 2⁻⁵³ strictly inside (0, 1). The
  // algorithm is fixed and uses no standard distribution, so a seed gives the same
  // numbers on every platform and compiler.
  std::vector<double> Sample(std::size_t n, std::uint64_t seed) const;

  // KolmogorovDistance: the exact sup over t of |Cdf_x(t) − Cdf_y(t)|. Both CDFs are
  // linear between bounds, so the sup is reached at a bound of one of them, from the
  // left or from the right (a point mass is a jump); every such limit is compared, in
  // one pass over both tables.
  friend double KolmogorovDistance(const CdfTable& x, const CdfTable& y);

 private:
  // One distinct bound of the table.
  struct Knot {
    double x;      // the bound
    double at;     // P(X ≤ x), summed from the left
    double mass;   // P(x < X < next bound): the stretch to the next knot
    double above;  // P(X > x), summed from the right
    double point;  // P(X = x): the point masses at x
  };

  CdfTable(const RealPUD& x, std::string_view operation);
  // The knot k with knots_[k].x <= t < knots_[k + 1].x; t within the support.
  std::size_t KnotAtOrBelow(double t) const;
  // The queries without their argument checks, for callers that made them.
  double CdfAt(double t) const;
  // The CDF at t inside the support, on the stretch from knot k (the last at or below t).
  double CdfFromKnot(std::size_t k, double t) const;
  double ExceedanceAt(double t) const;
  double ProbabilityOf(double a, double b) const;
  double QuantileAt(double p) const;
  double PdfAt(double t) const;

  std::vector<Knot> knots_;
  double total_ = 0.0;
  // Lookup grids: t_start_[b] is the number of knots whose x falls in a t-bucket
  // below b; p_start_[b] likewise for the knots' `at` in p-buckets.
  std::vector<std::uint32_t> t_start_;
  std::vector<std::uint32_t> p_start_;
  double t_origin_ = 0.0;
  double t_scale_ = 0.0;  // 0: no t-grid (one knot, or a span wider than a double)
  double p_scale_ = 0.0;

  friend struct detail::CdfTableAccess;
};

// TotalProbability: Σ prob over the pieces, added in piece order. Never throws, reads
// nothing else (an unknown distribution gives its pieces' sum too).
double TotalProbability(const RealPUD& x);
// Cdf: P(X ≤ t), as CdfTable::Cdf.
double Cdf(const RealPUD& x, double t);
// Exceedance: P(X > t), from the upper tail, as CdfTable::Exceedance.
double Exceedance(const RealPUD& x, double t);
// Probability: P(a < X ≤ b); 0 when a ≥ b.
double Probability(const RealPUD& x, double a, double b);
// Quantile: the smallest t with Cdf(x, t) ≥ p; Quantile(x, 0) and Quantile(x, 1) are
// the ends of the support.
double Quantile(const RealPUD& x, double p);
// Pdf: the density of the pieces of positive width at t (l ≤ t < u counts).
double Pdf(const RealPUD& x, double t);
// Support: the pieces with prob > 0, from the lowest lower bound to the highest upper
// bound, as a known interval (gaps included).
Interval::RealInterval Support(const RealPUD& x);
// Normalized: the same pieces in the same order, each prob divided by the total, then
// one of the largest moved by a few ulps (or, where rounding ties rule that out, the
// last positive one by a few ulps of 1) so that the probabilities, added in piece
// order, are exactly 1.0: the result is valid (isValidPUD), so a computed sum can be
// stored in a y-uncertain function. Pieces with prob 0 stay, with prob 0.
RealPUD Normalized(const RealPUD& x);
// Sample: n draws, as CdfTable::Sample (SplitMix64, the same numbers for a seed on
// every platform).
std::vector<double> Sample(const RealPUD& x, std::size_t n, std::uint64_t seed);
// KolmogorovDistance: the exact sup |Cdf(x, t) − Cdf(y, t)|, symmetric, 0 for a
// distribution and itself.
double KolmogorovDistance(const RealPUD& x, const RealPUD& y);
double KolmogorovDistance(const CdfTable& x, const CdfTable& y);

// The queries over many arguments at once, one table for all of them: one result per
// argument, in their order.
std::vector<double> Cdf(const RealPUD& x, std::span<const double> t);
std::vector<double> Exceedance(const RealPUD& x, std::span<const double> t);
std::vector<double> Quantile(const RealPUD& x, std::span<const double> p);
std::vector<double> Pdf(const RealPUD& x, std::span<const double> t);

}  // namespace Numeric_PUD
