// RealPUD model: construction, the piece order, validity, singularity and moments.
#include "dubrix/distribution/real_pud.hpp"

#include <cmath>
#include <utility>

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

double RealPUD::Mean(const RealPUD& ip) {
  if (ip.unknown) return -99.0;
  double sum = 0.0;
  for (const _PUD& p : ip.pieces) sum += p.prob * (p.ri.getlowerBound() + p.ri.getupperBound());
  return 0.5 * sum;
}

// Each piece contributes its probability times the mean square distance from mu over
// its range: for a uniform piece that is ((u − mu)³ − (l − mu)³) / (3 (u − l)), for a
// point piece (l − mu)².
double RealPUD::Std_Dev(const RealPUD& ip) {
  if (ip.unknown) return -99.0;
  const double mu = Mean(ip);
  double variance = 0.0;
  for (const _PUD& p : ip.pieces) {
    const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
    const double dl = l - mu;
    if (u == l) {
      variance += p.prob * (dl * dl);
    } else {
      const double du = u - mu;
      variance += p.prob * (du * du * du - dl * dl * dl) / (3.0 * (u - l));
    }
  }
  return std::sqrt(variance);
}

}  // namespace Numeric_PUD
