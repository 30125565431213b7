// What several benchmarks share: the pieces a reduction is timed on, and the timing
// of an operation beside std::sort of the bound positions it has to order.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace dubrix_bench {

// n touching pieces of random width and probability, with an occasional gap: the
// shape accumulation hands to the reduction.
inline Numeric_PUD::RealPUD AscendingPieces(std::int64_t n) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Numeric_PUD::RealPUD::_PUD> pieces;
  pieces.reserve(static_cast<std::size_t>(n));
  double x = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    if (unit(rng) < 0.05) x += unit(rng);
    const double w = 0.1 + unit(rng);
    pieces.push_back(
        {Interval::RealInterval(x, x + w, false), unit(rng) * 2.0 / static_cast<double>(n)});
    x += w;
  }
  return Numeric_PUD::RealPUD(std::move(pieces), false);
}

// Times `op` (which returns its result, a RealPUD or anything else) beside std::sort of a copy of
// `positions`, both in every iteration; the iteration time is op's. Counters: "bounds", "op_us",
// "sort_us" and "ratio", op's time over the sort's.
template <class Op>
void BesideSort(benchmark::State& state, const std::vector<double>& positions, Op&& op) {
  std::vector<double> work(positions.size());
  using Clock = std::chrono::steady_clock;
  double op_seconds = 0.0, sort_seconds = 0.0;
  for (auto _ : state) {
    std::copy(positions.begin(), positions.end(), work.begin());
    const auto t0 = Clock::now();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
    const auto t1 = Clock::now();
    auto r = op();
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

}  // namespace dubrix_bench
