// puds_num_in_bound: reducing N ascending pieces to 15 through the merge queue, N − 15
// pops of O(log N) each. The "per_NlogN" counter is the time divided by N·log2 N; it
// should stay flat (within a factor 2) from N = 10³ to 10⁶.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

// n touching pieces of random width and probability, with an occasional gap: the
// shape accumulation hands to the reduction.
RealPUD AscendingPieces(std::int64_t n) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(static_cast<std::size_t>(n));
  double x = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    if (unit(rng) < 0.05) x += unit(rng);
    const double w = 0.1 + unit(rng);
    pieces.push_back({RealInterval(x, x + w, false), unit(rng) * 2.0 / static_cast<double>(n)});
    x += w;
  }
  return RealPUD(std::move(pieces), false);
}

void BM_PudsNumInBound(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const RealPUD rp = AscendingPieces(n);
  for (auto _ : state) {
    RealPUD r = RealPUD::puds_num_in_bound(rp);
    benchmark::DoNotOptimize(r);
  }
  const double nlogn = static_cast<double>(n) * std::log2(static_cast<double>(n));
  state.counters["per_NlogN"] = benchmark::Counter(
      nlogn, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}
BENCHMARK(BM_PudsNumInBound)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
