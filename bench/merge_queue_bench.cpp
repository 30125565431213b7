// puds_num_in_bound: reducing N ascending pieces to 15 through the merge queue, N − 15
// pops of O(log N) each. The "per_NlogN" counter is the time divided by N·log2 N; it
// should stay flat (within a factor 2) from N = 10³ to 10⁶; "ratio_to_sort" is the
// time over std::sort of N doubles in the same iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace {

using dubrix_bench::AscendingPieces;
using Numeric_PUD::RealPUD;

// Each iteration also sorts N random doubles with std::sort, the reference the
// "ratio_to_sort" counter divides by (the reduction's goal: within 4× at 10⁶).
void BM_PudsNumInBound(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const RealPUD rp = AscendingPieces(n);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> values(static_cast<std::size_t>(n)), work(values.size());
  for (double& v : values) v = unit(rng);
  using Clock = std::chrono::steady_clock;
  double reduce_seconds = 0.0, sort_seconds = 0.0;
  for (auto _ : state) {
    std::copy(values.begin(), values.end(), work.begin());
    const auto t0 = Clock::now();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
    const auto t1 = Clock::now();
    RealPUD r = RealPUD::puds_num_in_bound(rp);
    benchmark::DoNotOptimize(r);
    const auto t2 = Clock::now();
    sort_seconds += std::chrono::duration<double>(t1 - t0).count();
    reduce_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double nlogn = static_cast<double>(n) * std::log2(static_cast<double>(n));
  state.counters["per_NlogN"] = benchmark::Counter(
      nlogn, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["sort_ms"] = sort_seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ratio_to_sort"] = reduce_seconds / sort_seconds;
  state.SetComplexityN(n);
}
BENCHMARK(BM_PudsNumInBound)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
