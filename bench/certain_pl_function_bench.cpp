// Evaluation is a bisection, so its per-call cost grows with the logarithm of the
// number of points; the sum collects slope changes in an ordered map (n log n).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dubrix/plfunction/certain_pl_function.hpp"

namespace {

// n ascending points on a zig-zag, with x starting at `offset`.
PLFunction::CertainPLFunction ZigZag(std::int64_t n, double offset) {
  PLFunction::CertainPLFunction f;
  for (std::int64_t i = 0; i < n; ++i) {
    f.addPoint(offset + static_cast<double>(i), (i % 2 == 0) ? 0.0 : 1.0);
  }
  return f;
}

// `count` (a power of two) pseudo-random arguments spread over [0, n − 1].
std::vector<double> Arguments(std::int64_t n, std::size_t count) {
  std::vector<double> xs(count);
  std::uint64_t seed = 12345;
  for (double& x : xs) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(seed >> 11) / 9007199254740992.0 * static_cast<double>(n - 1);
  }
  return xs;
}

// Arguments spread over the whole function, as a caller evaluating it at arbitrary x
// would: at 10⁶ points (16 MB) the deeper steps of the search miss the caches, which
// adds memory latency on top of the longer search.
void BM_GetYatX(benchmark::State& state) {
  constexpr std::size_t kArguments = 1 << 16;
  const std::int64_t n = state.range(0);
  const PLFunction::CertainPLFunction f = ZigZag(n, 0.0);
  const std::vector<double> xs = Arguments(n, kArguments);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.getYatX(xs[i]));
    i = (i + 1) & (kArguments - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetYatX)->Arg(1'000)->Arg(1'000'000);

void BM_Sum(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  // Half-offset x values, so the sum holds 2n points.
  const PLFunction::CertainPLFunction a = ZigZag(n, 0.0);
  const PLFunction::CertainPLFunction b = ZigZag(n, 0.5);
  for (auto _ : state) {
    PLFunction::CertainPLFunction s = a + b;
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_Sum)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
