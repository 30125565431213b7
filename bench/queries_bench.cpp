// Queries on a large distribution through a prepared CdfTable: 10^6 Cdf and 10^6
// Quantile evaluations on a 10^6-piece distribution, and the table's construction,
// each timed beside std::sort of 10^6 random doubles in the same iteration. The
// "ratio" counter is the queries' (or the build's) time over the sort's.
//
// Two distributions: 10^6 ascending, non-overlapping pieces of random widths and
// probabilities, as accumulation leaves a result ("ascending"), and the same number of
// random, overlapping pieces in random order with some point masses ("scattered"),
// whose table needs a sort of its bounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "dubrix/distribution/queries.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::CdfTable;
using Numeric_PUD::RealPUD;

constexpr int kPieces = 1000000;
constexpr int kQueries = 1000000;

double Unit(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1p-53; }

RealPUD Ascending(std::mt19937_64& rng) {
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(kPieces);
  double at = 0.0;
  for (int i = 0; i < kPieces; ++i) {
    const double width = 0.5 + Unit(rng);
    pieces.push_back({RealInterval(at, at + width, false), Unit(rng) / kPieces});
    at += width;
  }
  return RealPUD(std::move(pieces), false);
}

RealPUD Scattered(std::mt19937_64& rng) {
  std::vector<RealPUD::_PUD> pieces;
  pieces.reserve(kPieces);
  for (int i = 0; i < kPieces; ++i) {
    const double l = 1e6 * Unit(rng);
    const double w = i % 10 == 0 ? 0.0 : 10.0 * Unit(rng);
    pieces.push_back({RealInterval(l, l + w, false), Unit(rng) / kPieces});
  }
  return RealPUD(std::move(pieces), false);
}

RealPUD Distribution(int which, std::mt19937_64& rng) {
  return which == 0 ? Ascending(rng) : Scattered(rng);
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The reference of every benchmark here: std::sort of 10^6 random doubles.
struct SortReference {
  std::vector<double> values, work;
  explicit SortReference(std::mt19937_64& rng) : values(kQueries), work(kQueries) {
    for (double& v : values) v = Unit(rng);
  }
  double Run() {
    std::copy(values.begin(), values.end(), work.begin());
    const auto t0 = Clock::now();
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
    return Seconds(t0, Clock::now());
  }
};

// kQueries random t over the table's support, then kQueries random p.
struct Arguments {
  std::vector<double> t, p;
};
Arguments RandomArguments(const CdfTable& table, std::mt19937_64& rng) {
  const RealInterval support = table.Support();
  Arguments arguments{std::vector<double>(kQueries), std::vector<double>(kQueries)};
  for (double& v : arguments.t) {
    v = support.getlowerBound() + (support.getupperBound() - support.getlowerBound()) * Unit(rng);
  }
  for (double& v : arguments.p) v = Unit(rng);
  return arguments;
}

// 10^6 Cdf at random t over the support, then 10^6 Quantile at random p, one at a
// time on a table built beforehand.
void BM_CdfTableQueries(benchmark::State& state) {
  std::mt19937_64 rng(42);
  const RealPUD x = Distribution(static_cast<int>(state.range(0)), rng);
  const CdfTable table(x);
  const auto [t, p] = RandomArguments(table, rng);
  SortReference sort(rng);

  double cdf_seconds = 0.0, quantile_seconds = 0.0, sort_seconds = 0.0;
  for (auto _ : state) {
    sort_seconds += sort.Run();
    const auto t0 = Clock::now();
    double sum = 0.0;
    for (double v : t) sum += table.Cdf(v);
    benchmark::DoNotOptimize(sum);
    const auto t1 = Clock::now();
    for (double v : p) sum += table.Quantile(v);
    benchmark::DoNotOptimize(sum);
    const auto t2 = Clock::now();
    cdf_seconds += Seconds(t0, t1);
    quantile_seconds += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t2));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["knots"] = static_cast<double>(table.Size());
  state.counters["cdf_ms"] = cdf_seconds / n * 1e3;
  state.counters["quantile_ms"] = quantile_seconds / n * 1e3;
  state.counters["sort_ms"] = sort_seconds / n * 1e3;
  state.counters["ratio"] = (cdf_seconds + quantile_seconds) / sort_seconds;
}
BENCHMARK(BM_CdfTableQueries)
    ->ArgName("scattered")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same queries through the overloads that take all arguments at once.
void BM_CdfTableQueriesAtOnce(benchmark::State& state) {
  std::mt19937_64 rng(42);
  const RealPUD x = Distribution(static_cast<int>(state.range(0)), rng);
  const CdfTable table(x);
  const auto [t, p] = RandomArguments(table, rng);
  SortReference sort(rng);

  double query_seconds = 0.0, sort_seconds = 0.0;
  for (auto _ : state) {
    sort_seconds += sort.Run();
    const auto t0 = Clock::now();
    std::vector<double> f = table.Cdf(t);
    std::vector<double> q = table.Quantile(p);
    benchmark::DoNotOptimize(f.data());
    benchmark::DoNotOptimize(q.data());
    const auto t1 = Clock::now();
    query_seconds += Seconds(t0, t1);
    state.SetIterationTime(Seconds(t0, t1));
  }
  state.counters["sort_ms"] = sort_seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ratio"] = query_seconds / sort_seconds;
}
BENCHMARK(BM_CdfTableQueriesAtOnce)
    ->ArgName("scattered")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Building the table of a 10^6-piece distribution.
void BM_CdfTableBuild(benchmark::State& state) {
  std::mt19937_64 rng(42);
  const RealPUD x = Distribution(static_cast<int>(state.range(0)), rng);
  SortReference sort(rng);
  double build_seconds = 0.0, sort_seconds = 0.0;
  for (auto _ : state) {
    sort_seconds += sort.Run();
    const auto t0 = Clock::now();
    CdfTable table(x);
    benchmark::DoNotOptimize(table);
    const auto t1 = Clock::now();
    build_seconds += Seconds(t0, t1);
    state.SetIterationTime(Seconds(t0, t1));
  }
  state.counters["sort_ms"] = sort_seconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ratio"] = build_seconds / sort_seconds;
}
BENCHMARK(BM_CdfTableBuild)
    ->ArgName("scattered")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
