// The standard families: one call of each at 100 pieces (Normal and Pert also at 15
// and 1000), the beta at the ends of its range of shapes, every certified family, and
// FromSamples of 10⁶ samples beside std::sort of a copy of the same
// samples, which it has to do anyway: the "ratio" counter says how far above that
// floor the whole call lies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/families.hpp"

namespace {

using Numeric_PUD::RealPUD;

void Family(benchmark::State& state, const std::function<RealPUD(std::int32_t)>& make) {
  const auto pieces = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    RealPUD d = make(pieces);
    benchmark::DoNotOptimize(d);
  }
}

void Certified(benchmark::State& state,
               const std::function<Numeric_PUD::Certified(std::int32_t)>& make) {
  const auto pieces = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    Numeric_PUD::Certified c = make(pieces);
    benchmark::DoNotOptimize(c);
  }
}

void BM_FromSamplesBesideSort(benchmark::State& state) {
  std::mt19937_64 rng(20261230);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> samples(static_cast<std::size_t>(state.range(0)));
  for (double& s : samples) s = normal(rng);
  std::vector<double> work(samples.size());

  using Clock = std::chrono::steady_clock;
  double call_seconds = 0.0, sort_seconds = 0.0;
  for (auto _ : state) {
    std::copy(samples.begin(), samples.end(), work.begin());
    const auto t0 = Clock::now();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
    const auto t1 = Clock::now();
    RealPUD d = Numeric_PUD::FromSamples(samples);
    benchmark::DoNotOptimize(d);
    const auto t2 = Clock::now();
    sort_seconds += std::chrono::duration<double>(t1 - t0).count();
    call_seconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["sort_ms"] =
      benchmark::Counter(sort_seconds * 1e3 / static_cast<double>(state.iterations()));
  state.counters["ratio"] = benchmark::Counter(call_seconds / sort_seconds);
}

BENCHMARK_CAPTURE(Family, Normal, [](std::int32_t n) { return Numeric_PUD::Normal(0, 1, n); })
    ->Arg(15)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Family, LogNormal, [](std::int32_t n) { return Numeric_PUD::LogNormal(1, 1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Family, Exponential,
                  [](std::int32_t n) { return Numeric_PUD::Exponential(1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Family, Triangular,
                  [](std::int32_t n) { return Numeric_PUD::Triangular(0, 1, 3, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Family, Pert, [](std::int32_t n) { return Numeric_PUD::Pert(2, 4, 9, n); })
    ->Arg(15)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Family, Beta, [](std::int32_t n) { return Numeric_PUD::Beta(2, 5, 0, 1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
// Shapes that are not whole numbers and a density unbounded at both ends: the table is
// filled in from the density except near the ends, where that fails its check.
BENCHMARK_CAPTURE(Family, BetaUnbounded,
                  [](std::int32_t n) { return Numeric_PUD::Beta(0.3, 0.6, 0, 1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
// The shapes at the ends of the beta's range: a narrow peak and poles at both ends.
BENCHMARK_CAPTURE(Family, BetaNarrowPeak,
                  [](std::int32_t n) { return Numeric_PUD::Beta(1e6, 1e6, 0, 1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Family, BetaLeastShapes,
                  [](std::int32_t n) { return Numeric_PUD::Beta(0.1, 0.1, 0, 1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Family, TruncatedNormal,
                  [](std::int32_t n) { return Numeric_PUD::TruncatedNormal(0, 1, -1, 2, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
// The certified twins: the same fit and its proof, by chord and tangent bounds on a
// grid refined where they are loose.
BENCHMARK_CAPTURE(Certified, Normal,
                  [](std::int32_t n) { return Numeric_PUD::certified::Normal(0, 1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Certified, LogNormal,
                  [](std::int32_t n) { return Numeric_PUD::certified::LogNormal(1, 1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Certified, Exponential,
                  [](std::int32_t n) { return Numeric_PUD::certified::Exponential(0.5, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Certified, Triangular,
                  [](std::int32_t n) { return Numeric_PUD::certified::Triangular(1, 2, 5, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Certified, Pert,
                  [](std::int32_t n) { return Numeric_PUD::certified::Pert(2, 4, 9, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Certified, Beta,
                  [](std::int32_t n) { return Numeric_PUD::certified::Beta(0.5, 1.5, 0, 1, n); })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Certified, TruncatedNormal,
                  [](std::int32_t n) {
                    return Numeric_PUD::certified::TruncatedNormal(0, 1, -1, 2, n);
                  })
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromSamplesBesideSort)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
