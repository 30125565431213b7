// RealPUD model: construction, the piece order, validity, singularity and moments.
#include "dubrix/distribution/real_pud.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "distribution/internal/moments.hpp"

namespace Numeric_PUD {

RealPUD::RealPUD() : pieces{_PUD{Interval::RealInterval(), 1.0}}, unknown(true) {}

RealPUD::RealPUD(double num) : pieces{_PUD{Interval::RealInterval(num), 1.0}}, unknown(false) {}

RealPUD::RealPUD(Interval::RealInterval ii) : pieces{_PUD{ii, 1.0}}, unknown(false) {}

RealPUD::RealPUD(std::vector<_PUD> vec, bool isU) : pieces(std::move(vec)), unknown(isU) {}

bool RealPUD::lessPUD(const _PUD& p1, const _PUD& p2) noexcept {
  const double l1 = p1.ri.getlowerBound(), l2 = p2.ri.getlowerBound();
  if (l1 < l2) return true;
  return l1 == l2 && p1.ri.getupperBound() < p2.ri.getupperBound();
}

bool RealPUD::isValidPUD() const noexcept {
  double sum = 0.0;
  for (const _PUD& p : pieces) sum += p.prob;
  return sum == 1.0;
}

bool RealPUD::isSingularPUD() const noexcept {
  if (pieces.size() != 1) return false;
  const Interval::RealInterval& ri = pieces.front().ri;
  return std::abs(ri.getlowerBound() - ri.getupperBound()) < kSingularWidth;
}

namespace {

// The largest magnitude of any bound; NaN when a bound is NaN or infinite.
double LargestBound(const std::vector<RealPUD::_PUD>& pieces) {
  double largest = 0.0;
  for (const RealPUD::_PUD& p : pieces) {
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    if (!std::isfinite(l) || !std::isfinite(u)) return std::nan("");
    largest = std::max(largest, std::max(std::abs(l), std::abs(u)));
  }
  return largest;
}

// The smallest variance the plain sum gives to full precision: every square at least
// this large is a normal number with room for the rounding of the sum.
constexpr double kSmallestPlainVariance = 0x1p-960;

// The largest width of a piece and distance of a midpoint from mu: the scale of the
// squares the variance adds.
double LargestDeviation(const std::vector<RealPUD::_PUD>& pieces, double mu) {
  double largest = 0.0;
  for (const RealPUD::_PUD& p : pieces) {
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    largest = std::max({largest, std::abs(u - l), std::abs(0.5 * (l + u) - mu)});
  }
  return largest;
}

// A piece as the variance rule reads it, its bounds multiplied by `scale`.
internal::PieceShape Shape(const RealPUD::_PUD& p, double scale) {
  const double l = p.ri.getlowerBound() * scale, u = p.ri.getupperBound() * scale;
  const double width = u - l;
  return {p.prob, 0.5 * (l + u), (width * width) / 12.0};
}

}  // namespace

double RealPUD::Mean(const RealPUD& ip) {
  if (ip.unknown) return -99.0;
  double sum = 0.0;
  for (const _PUD& p : ip.pieces) sum += p.prob * (p.ri.getlowerBound() + p.ri.getupperBound());
  const double mean = 0.5 * sum;
  if (std::isfinite(mean)) [[likely]]
    return mean;
  // lower + upper overflowed: the midpoints halve each bound first. Only here, so that
  // every other mean keeps the bits of the plain sum.
  double halves = 0.0;
  for (const _PUD& p : ip.pieces) {
    halves += p.prob * (0.5 * p.ri.getlowerBound() + 0.5 * p.ri.getupperBound());
  }
  return halves;
}

double RealPUD::Std_Dev(const RealPUD& ip) {
  if (ip.unknown) return -99.0;
  const double mu = Mean(ip);
  const double variance =
      internal::MixtureVariance(ip.pieces, mu, [](const _PUD& p) { return Shape(p, 1.0); });
  // The sum for the distribution scaled by 2^-exponent (exact), its root scaled back.
  const auto scaled_root = [&](int exponent) {
    const double scale = std::ldexp(1.0, -exponent);
    const double scaled = internal::MixtureVariance(
        ip.pieces, mu * scale, [scale](const _PUD& p) { return Shape(p, scale); });
    return std::ldexp(std::sqrt(scaled), exponent);
  };
  if (!std::isfinite(variance)) {
    // A width, a midpoint or a square overflowed although the bounds are finite:
    // scaled so that the bounds are below 2 in magnitude.
    const double largest = LargestBound(ip.pieces);
    if (!(largest > 0.0) || !std::isfinite(mu)) return std::sqrt(variance);
    return scaled_root(std::ilogb(largest));
  }
  // Below 2^-960 the squares may have lost digits to subnormals or vanished (U(0,
  // 1e-200) would give 0): scaled so that the largest width or distance from the mean
  // is near 1. Only here, so that every other deviation keeps the bits of the plain sum.
  if (variance >= kSmallestPlainVariance) [[likely]]
    return std::sqrt(variance);
  const double largest = LargestDeviation(ip.pieces, mu);
  if (!(largest > 0.0)) return std::sqrt(variance);
  // A subnormal deviation would ask for a scale beyond the largest double; 2^1020
  // already lifts its square far above the subnormals.
  return scaled_root(std::max(std::ilogb(largest), -1020));
}

}  // namespace Numeric_PUD
