// RealPUD arithmetic: negation, a number added or multiplied, and the sum and product
// of two distributions through segmentation, accumulation and reduction.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "detail/checks.hpp"
#include "distribution/internal/accumulation.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace Numeric_PUD {

namespace {

// Every segment of ip1 (outer) with every segment of ip2 (inner), the intervals
// combined by `combine` and the probabilities multiplied, accumulated and reduced.
template <class Combine>
RealPUD CombineSegments(const RealPUD& ip1, const RealPUD& ip2, std::string_view operation,
                        Combine combine) {
  const std::vector<RealPUD::_PUD> s1 = RealPUD::segment_by_prob(ip1, RealPUD::kSegmentProbability);
  const std::vector<RealPUD::_PUD> s2 = RealPUD::segment_by_prob(ip2, RealPUD::kSegmentProbability);
  if (!s2.empty() && s1.size() > std::numeric_limits<std::size_t>::max() / 2 / s2.size()) {
    Dubrix::detail::ThrowOverflow(operation, std::to_string(s1.size()) + " × " +
                                                 std::to_string(s2.size()) +
                                                 " segment pairs exceed the address space");
  }
  internal::Accumulator accumulator(operation, s1.size() * s2.size());
  for (const RealPUD::_PUD& a : s1) {
    for (const RealPUD::_PUD& b : s2) {
      const Interval::RealInterval ri = combine(a.ri, b.ri);
      accumulator.Add(ri.getlowerBound(), ri.getupperBound(), a.prob * b.prob);
    }
  }
  return accumulator.Reduce(RealPUD::kResultPieces);
}

}  // namespace

RealPUD operator-(RealPUD ip) {
  if (ip.unknown) return RealPUD();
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
  if (num == 0.0) return RealPUD(0.0);
  if (ip.unknown) return RealPUD();
  // Scaling by a positive factor keeps every interval and the piece order ascending.
  if (num < 0.0) {
    ip = -std::move(ip);
    num = -num;
  }
  for (RealPUD::_PUD& p : ip.pieces) p.ri = p.ri * num;
  return ip;
}

RealPUD operator+(const RealPUD& ip1, const RealPUD& ip2) {
  if (ip1.isSingularPUD()) return ip2 + ip1.pieces.front().ri.getlowerBound();
  if (ip2.isSingularPUD()) return ip1 + ip2.pieces.front().ri.getlowerBound();
  return CombineSegments(
      ip1, ip2, "RealPUD operator+",
      [](const Interval::RealInterval& a, const Interval::RealInterval& b) { return a + b; });
}

RealPUD operator*(const RealPUD& ip1, const RealPUD& ip2) {
  if (ip1.isSingularPUD()) return ip2 * ip1.pieces.front().ri.getlowerBound();
  if (ip2.isSingularPUD()) return ip1 * ip2.pieces.front().ri.getlowerBound();
  return CombineSegments(
      ip1, ip2, "RealPUD operator*",
      [](const Interval::RealInterval& a, const Interval::RealInterval& b) { return a * b; });
}

}  // namespace Numeric_PUD
