// The sum and product of two 15-piece distributions, each timed beside std::sort of
// the 2·|s1|·|s2| bound positions that accumulation has to order: sorting them is the
// floor of the pipeline, and the "ratio" counter says how far above it the whole
// operation (segmenting, combining, accumulating, reducing) lies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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
  std::vector<double> work(positions.size());

  using Clock = std::chrono::steady_clock;
  double op_seconds = 0.0, sort_seconds = 0.0;
  for (auto _ : state) {
    std::copy(positions.begin(), positions.end(), work.begin());
    const auto t0 = Clock::now();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
    const auto t1 = Clock::now();
    RealPUD r = op(a, b);
    benchmark::DoNotOptimize(r);
    const auto t2 = Clock::now();
    sort_seconds += std::chrono::duration<double>(t1 - t0).count();
    op_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bounds"] = static_cast<double>(positions.size());
  state.counters["op_us"] = op_seconds / n * 1e6;
  state.counters["sort_us"] = sort_seconds / n * 1e6;
  state.counters["ratio"] = op_seconds / sort_seconds;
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
