// The sum and product of two 15-piece distributions, each timed beside std::sort of
// the 2·|s1|·|s2| bound positions that accumulation has to order: sorting them is the
// floor of the pipeline, and the "ratio" counter says how far above it the whole
// operation (segmenting, combining, accumulating, reducing) lies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_support.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

// Results of earlier combinations, as operands usually are: 15 ascending pieces with
// unrelated bounds.
RealPUD OperandA() {
  const RealPUD u(RealInterval(0.0, 1.0, false));
  const RealPUD v(RealInterval(0.0, 2.0, false));
  return u + v;
}

RealPUD OperandB() {
  const RealPUD u(RealInterval(1.0, 2.0, false));
  const RealPUD v(RealInterval(0.3, 3.1, false));
  return u * v;
}

template <class Op>
void CombineBesideSort(benchmark::State& state, Op op) {
  const RealPUD a = OperandA();
  const RealPUD b = OperandB();
  const auto s1 = RealPUD::segment_by_prob(a, RealPUD::kSegmentProbability);
  const auto s2 = RealPUD::segment_by_prob(b, RealPUD::kSegmentProbability);
  std::vector<double> positions;
  positions.reserve(2 * s1.size() * s2.size());
  for (const auto& x : s1) {
    for (const auto& y : s2) {
      const RealInterval ri = op(x.ri, y.ri);
      positions.push_back(ri.getlowerBound());
      positions.push_back(ri.getupperBound());
    }
  }
  dubrix_bench::BesideSort(state, positions, [&] { return op(a, b); });
}

void BM_SumOfTwo15PieceDistributions(benchmark::State& state) {
  CombineBesideSort(state, [](const auto& x, const auto& y) { return x + y; });
}
BENCHMARK(BM_SumOfTwo15PieceDistributions)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ProductOfTwo15PieceDistributions(benchmark::State& state) {
  CombineBesideSort(state, [](const auto& x, const auto& y) { return x * y; });
}
BENCHMARK(BM_ProductOfTwo15PieceDistributions)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
