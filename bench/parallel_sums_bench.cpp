// Many threads, each summing its own two 15-piece distributions: the library keeps no
// state between calls, takes no lock and, once a thread's allocator has warmed up,
// makes no system call, so the threads should not wait on each other. For each N the
// benchmark times one thread alone and N threads together, each doing the same
// number of sums; "speedup" is the throughput of the N threads over the one thread's
// and "per_thread" that speedup divided by N (1 is perfect scaling). The same is
// measured, in the same run, for threads that each sort their own doubles, which
// share nothing: "sort_per_thread" is what the machine itself allows at that moment.
// The curve goes up to every core. The certified variant does the same with the
// certified sum at Target(1e-4).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

constexpr int kSumsPerThread = 40;

// 15 pieces of unequal widths, shifted by `offset`: no two threads share an operand.
RealPUD Operand(double offset) {
  std::vector<RealPUD::_PUD> pieces;
  double x = offset;
  for (int i = 0; i < 15; ++i) {
    const double w = 0.3 + 0.05 * ((i * 7) % 5) + 0.01 * offset;
    pieces.push_back({RealInterval(x, x + w, false), 1.0 / 15});
    x += w;
  }
  return RealPUD(std::move(pieces), false);
}

// A sum's own work: the sum of two distributions of its thread.
struct Sums {
  RealPUD a, b;
  explicit Sums(int t) : a(Operand(0.1 * t)), b(Operand(1.7 + 0.1 * t)) {}
  void Once() {
    RealPUD r = a + b;
    benchmark::DoNotOptimize(r);
  }
};

// The same sums certified at the Python package's default precision: the exact
// combination, its reduction and the proof of its bound, all on the thread's own data.
struct CertifiedSums {
  Numeric_PUD::Certified a, b;
  explicit CertifiedSums(int t) : a(Operand(0.1 * t), 0.0), b(Operand(1.7 + 0.1 * t), 0.0) {}
  void Once() {
    Numeric_PUD::Certified r = Add(a, b, Numeric_PUD::Precision::Target(1e-4));
    benchmark::DoNotOptimize(r);
  }
};

// The reference: work that shares nothing between threads by construction, sorting
// the thread's own 23,544 doubles (as many bounds as a sum orders). Its curve is
// what the machine gives N threads at the moment, other work and clock speeds
// included.
struct Sorts {
  std::vector<double> values, work;
  explicit Sorts(int t) : values(23'544), work(values.size()) {
    std::mt19937_64 random(static_cast<std::uint64_t>(t) + 1);
    std::uniform_real_distribution<double> position(-2.0, 8.0);
    for (double& v : values) v = position(random);
  }
  void Once() {
    std::copy(values.begin(), values.end(), work.begin());
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
};

// Seconds for `threads` threads, each doing `times` units of its own Work. The clock
// starts once every thread has made its data and done one unit, so that what is
// timed is the steady state of a thread that keeps working (a thread's first
// allocations set up its memory, once).
template <class Work>
double SecondsFor(int threads, int times) {
  std::barrier ready(threads + 1);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, times, &ready] {
      Work work(t);
      work.Once();
      ready.arrive_and_wait();
      for (int k = 0; k < times; ++k) work.Once();
    });
  }
  ready.arrive_and_wait();
  const auto start = std::chrono::steady_clock::now();
  for (std::thread& w : workers) w.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The speedup of `threads` threads over one, the best run of each: on a shared
// machine the other work only ever slows a run down.
template <class Work>
double Speedup(int threads, int times, int runs) {
  double one = 1e300, many = 1e300;
  for (int run = 0; run < runs; ++run) {
    one = std::min(one, SecondsFor<Work>(1, times));
    many = std::min(many, SecondsFor<Work>(threads, times));
  }
  return threads * one / many;
}

template <class Work>
void BM_ParallelSums(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(0));
  double speedup = 0.0, reference = 0.0;
  for (auto _ : state) {
    speedup = Speedup<Work>(threads, kSumsPerThread, 3);
    reference = Speedup<Sorts>(threads, kSumsPerThread, 3);
  }
  state.counters["threads"] = threads;
  state.counters["speedup"] = speedup;
  state.counters["per_thread"] = speedup / threads;
  state.counters["sort_per_thread"] = reference / threads;
}

void ThreadCounts(benchmark::internal::Benchmark* b) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> counts{1, 2, 3, 4, cores / 2, cores / 2 + 1, 3 * cores / 4, cores};
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  for (const int n : counts) {
    if (n >= 1) b->Arg(n);
  }
}
BENCHMARK(BM_ParallelSums<Sums>)->Apply(ThreadCounts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParallelSums<CertifiedSums>)
    ->Apply(ThreadCounts)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
