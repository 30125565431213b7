// RealPUD arithmetic: negation, a number added or multiplied, and the sum and product
// of two distributions through segmentation, accumulation and reduction.
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "detail/checks.hpp"
#include "distribution/internal/combining.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

namespace {

// The pair combinations of the sum and the product: interval arithmetic on the two
// segments, the probabilities multiplied.
template <class IntervalOp>
auto ByIntervals(IntervalOp op) {
  // The callable holds op by copy, since op is a parameter of ByIntervals and a reference to it
  // would dangle once the callable is handed back.
  return [op](const RealPUD::_PUD& a, const RealPUD::_PUD& b, auto add) {
    // For a = [0, 1] with prob 0.5 and b = [2, 4] with prob 0.2, a sum adds [2, 5] with prob 0.1,
    // and a product adds [0, 4] with the same prob.
    const Interval::RealInterval ri = op(a.ri, b.ri);
    add(ri.getlowerBound(), ri.getupperBound(), a.prob * b.prob);
  };
}

}  // namespace

namespace internal {

RealPUD CombineSum(const RealPUD& ip1, const RealPUD& ip2, std::string_view operation,
                   const Precision& precision) {
  return CombineSegments(ip1, ip2, operation, precision, true,
                         ByIntervals([](const Interval::RealInterval& a,
                                        const Interval::RealInterval& b) { return a + b; }));
}

RealPUD CombineProduct(const RealPUD& ip1, const RealPUD& ip2, std::string_view operation,
                       const Precision& precision) {
  return CombineSegments(ip1, ip2, operation, precision, true,
                         ByIntervals([](const Interval::RealInterval& a,
                                        const Interval::RealInterval& b) { return a * b; }));
}

RealPUD CombineSum(const RealPUD& ip1, const RealPUD& ip2, std::string_view operation,
                   const Precision& precision, const JointMassRule& joint) {
  // The intervals combine as in the overload without a rule; the difference is that joint is
  // handed on to CombineSegments.
  return CombineSegments(ip1, ip2, operation, precision, true,
                         ByIntervals([](const Interval::RealInterval& a,
                                        const Interval::RealInterval& b) { return a + b; }),
                         false, joint);
}

RealPUD CombineProduct(const RealPUD& ip1, const RealPUD& ip2, std::string_view operation,
                       const Precision& precision, const JointMassRule& joint) {
  return CombineSegments(ip1, ip2, operation, precision, true,
                         ByIntervals([](const Interval::RealInterval& a,
                                        const Interval::RealInterval& b) { return a * b; }),
                         false, joint);
}

}  // namespace internal

RealPUD operator-(RealPUD ip) {
  if (ip.unknown) return RealPUD();
  // Negation mirrors the axis, so ascending pieces come out descending unless they are reversed as
  // well: [1, 2], [3, 5] becomes [-5, -3], [-2, -1].
  std::reverse(ip.pieces.begin(), ip.pieces.end());
  for (RealPUD::_PUD& p : ip.pieces) p.ri = -p.ri;
  return ip;
}

RealPUD operator+(RealPUD ip, double num) {
  if (ip.unknown) return RealPUD();
  for (RealPUD::_PUD& p : ip.pieces) p.ri = p.ri + num;
  return ip;
}

RealPUD operator*(RealPUD ip, double num) {
  // Tested before unknown, so an unknown distribution times zero is the certain value 0, not
  // unknown.
  if (num == 0.0) return RealPUD(0.0);
  if (ip.unknown) return RealPUD();
  // Scaling by a positive factor keeps every interval and the piece order ascending.
  if (num < 0.0) {
    // The sign is taken out first because negation also restores the piece order. With num = -2,
    // the piece [1, 3] becomes [-3, -1] here and [-6, -2] in the loop below.
    ip = -std::move(ip);
    num = -num;
  }
  for (RealPUD::_PUD& p : ip.pieces) p.ri = p.ri * num;
  return ip;
}

RealPUD operator+(const RealPUD& ip1, const RealPUD& ip2) {
  // A singular operand is reduced to its lower bound and added as a plain number, so the other
  // operand keeps its pieces and is only shifted. An unknown other operand is dealt with by that
  // overload.
  if (ip1.isSingularPUD()) return ip2 + ip1.pieces.front().ri.getlowerBound();
  if (ip2.isSingularPUD()) return ip1 + ip2.pieces.front().ri.getlowerBound();
  return internal::CombineSum(ip1, ip2, "RealPUD operator+", Precision{});
}

RealPUD operator*(const RealPUD& ip1, const RealPUD& ip2) {
  // As in the sum, the singular operand becomes a number. If its lower bound is 0, the result is
  // the certain 0 even when the other operand is unknown.
  if (ip1.isSingularPUD()) return ip2 * ip1.pieces.front().ri.getlowerBound();
  if (ip2.isSingularPUD()) return ip1 * ip2.pieces.front().ri.getlowerBound();
  return internal::CombineProduct(ip1, ip2, "RealPUD operator*", Precision{});
}

}  // namespace Numeric_PUD
