// Many threads, each summing its own two 15-piece distributions: the library keeps no
// state between calls but each thread's scratch buffers (reused, never shared), takes
// no lock and, once a thread's buffers and allocator have warmed up, makes no system
// call, so the threads should not wait on each other. For each N the benchmark times
// one thread alone and then N threads together, each doing the same number of units
// of its own work, and repeats that pair kRepetitions times:
//   per_thread      the one thread's wall time over the N threads' (1 is perfect
//                   scaling), the median over the repetitions;
//   best_per_thread the same from the best wall time of each over the repetitions
//                   (other work only ever slows a run down);
//   cpu_per_thread  the same from the CPU time a unit takes on its thread: below 1
//                   when the threads slow each other down while they run (memory,
//                   caches, the kernel); other work moves it far less than the wall
//                   time, through the caches it leaves cold;
//   cpu_share       the N threads' CPU time over N times their wall time: below 1
//                   when they waited for a core (other work on the machine) or for
//                   the kernel;
//   load1           the machine's one-minute load average as the measurement began;
//   unit_us, cpu_us the median wall time a unit takes on one thread alone, and the
//                   median CPU time a unit takes on each of the N threads: the
//                   absolute figures, comparable between builds.
// The same pair is measured, in the same iteration, for three references that share
// nothing between threads by construction: a sort of 23,544 doubles (as many bounds
// as a sum orders: work bound by the core), a triad a[i] = b[i] + s·c[i] over about
// 0.5 MB (the certified sum's peak heap: bound by the core's own caches) and the same
// triad over 24 MB (beyond the shared cache: bound by the memory system). Their
// per_thread is what the machine itself gives N threads at that moment. The curve
// goes up to every core. The certified variant does the same with the certified sum
// at Target(1e-4), the Python package's default.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include <sys/mman.h>

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

constexpr int kRepetitions = 5;
// A timed run of one thread lasts about this long: long against the clock's and the
// threads' start-up, short enough for all thread counts to run in a minute.
constexpr double kRunSeconds = 0.05;

// 15 pieces of unequal widths, shifted by `offset`. Every thread makes its own copy
// of the same two operands: no two threads share memory, and every thread has the
// same work (operands shifted apart per thread took up to 8 % longer on some
// threads, which the slowest thread's wall time counted as lost scaling).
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
  explicit Sums(int /*thread*/) : a(Operand(0.0)), b(Operand(1.7)) {}
  void Once() {
    RealPUD r = a + b;
    benchmark::DoNotOptimize(r);
  }
};

// The same sums certified at the Python package's default precision: the exact
// combination, its reduction and the proof of its bound, all on the thread's own data.
struct CertifiedSums {
  Numeric_PUD::Certified a, b;
  explicit CertifiedSums(int /*thread*/) : a(Operand(0.0), 0.0), b(Operand(1.7), 0.0) {}
  void Once() {
    Numeric_PUD::Certified r = Add(a, b, Numeric_PUD::Precision::Target(1e-4));
    benchmark::DoNotOptimize(r);
  }
};

// The references' buffers come straight from the system, not from malloc: freeing a
// malloc'ed block above its mmap threshold (128 kB) raises the process's mmap and
// trim thresholds for good, and the library's own allocations would then meet an
// allocator tuned by the benchmark instead of the one every other process has.
template <class T>
struct SystemAllocator {
  using value_type = T;
  SystemAllocator() = default;
  template <class U>
  explicit SystemAllocator(const SystemAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p =
        mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { munmap(p, n * sizeof(T)); }
  friend bool operator==(const SystemAllocator&, const SystemAllocator&) { return true; }
};
using SystemDoubles = std::vector<double, SystemAllocator<double>>;

// Sorting the thread's own 23,544 doubles.
struct Sorts {
  SystemDoubles values, work;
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

// a = b + s·c over the thread's own three arrays of `Doubles` each, `Passes` times a unit.
template <std::size_t Doubles, int Passes>
struct Triad {
  SystemDoubles a, b, c;
  double s;
  explicit Triad(int t) : a(Doubles, 0.0), b(Doubles, 1.0), c(Doubles, 2.0), s(0.5 + t) {}
  void Once() {
    for (int pass = 0; pass < Passes; ++pass) {
      for (std::size_t i = 0; i < Doubles; ++i) a[i] = b[i] + s * c[i];
      benchmark::DoNotOptimize(a.data());
      benchmark::ClobberMemory();
    }
  }
};
using CacheTriad = Triad<21'845, 64>;     // 3 × 171 kB
using MemoryTriad = Triad<1'000'000, 2>;  // 3 × 7.6 MB

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct Run {
  double wall = 0.0;  // seconds until the last thread finished its units
  double cpu = 0.0;   // the threads' CPU seconds, summed
};

// `threads` threads, each doing `units` units of its own Work. The clock starts once
// every thread has made its data and done one unit, so that what is timed is the
// steady state of a thread that keeps working (a thread's first allocations set up
// its memory, once), and stops when the last thread has done its units, before any
// thread frees its data.
template <class Work>
Run RunOf(int threads, int units) {
  std::barrier ready(threads + 1);
  using Clock = std::chrono::steady_clock;
  std::vector<double> cpu(static_cast<std::size_t>(threads), 0.0);
  std::vector<Clock::time_point> done(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, units, &ready, &cpu, &done] {
      Work work(t);
      work.Once();
      ready.arrive_and_wait();
      const double start = ThreadCpuSeconds();
      for (int k = 0; k < units; ++k) work.Once();
      cpu[static_cast<std::size_t>(t)] = ThreadCpuSeconds() - start;
      done[static_cast<std::size_t>(t)] = Clock::now();
    });
  }
  ready.arrive_and_wait();
  const auto start = Clock::now();
  for (std::thread& w : workers) w.join();
  Run run;
  run.wall =
      std::chrono::duration<double>(*std::max_element(done.begin(), done.end()) - start).count();
  for (const double c : cpu) run.cpu += c;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Scaling {
  double per_thread = 0.0;
  double best_per_thread = 0.0;
  double cpu_per_thread = 0.0;
  double cpu_share = 0.0;
  double unit_seconds = 0.0;      // one thread alone, wall
  double cpu_unit_seconds = 0.0;  // each of the N threads, CPU
};

// The medians over kRepetitions pairs of runs, one thread then `threads`, each
// thread doing as many units as last about kRunSeconds on one thread.
template <class Work>
Scaling ScalingOf(int threads) {
  const Run probe = RunOf<Work>(1, 3);
  const int units = std::clamp(static_cast<int>(kRunSeconds / (probe.wall / 3.0)), 3, 100'000);
  std::vector<double> wall, cpu, share, unit, cpu_unit;
  double best_one = 1e300, best_many = 1e300;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    const Run one = RunOf<Work>(1, units);
    const Run many = RunOf<Work>(threads, units);
    best_one = std::min(best_one, one.wall);
    best_many = std::min(best_many, many.wall);
    wall.push_back(one.wall / many.wall);
    cpu.push_back(one.cpu / (many.cpu / threads));
    share.push_back(many.cpu / (threads * many.wall));
    unit.push_back(one.wall / units);
    cpu_unit.push_back(many.cpu / threads / units);
  }
  return {Median(wall),  best_one / best_many, Median(cpu),
          Median(share), Median(unit),         Median(cpu_unit)};
}

double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

template <class Work>
void BM_ParallelSums(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(0));
  double load = 0.0;
  Scaling work, sort, cache, memory;
  for (auto _ : state) {
    load = LoadAverage();
    work = ScalingOf<Work>(threads);
    sort = ScalingOf<Sorts>(threads);
    cache = ScalingOf<CacheTriad>(threads);
    memory = ScalingOf<MemoryTriad>(threads);
  }
  state.counters["threads"] = threads;
  state.counters["load1"] = load;
  state.counters["per_thread"] = work.per_thread;
  state.counters["best_per_thread"] = work.best_per_thread;
  state.counters["cpu_per_thread"] = work.cpu_per_thread;
  state.counters["cpu_share"] = work.cpu_share;
  state.counters["unit_us"] = work.unit_seconds * 1e6;
  state.counters["cpu_us"] = work.cpu_unit_seconds * 1e6;
  state.counters["sort_per_thread"] = sort.per_thread;
  state.counters["cache_triad_per_thread"] = cache.per_thread;
  state.counters["memory_triad_per_thread"] = memory.per_thread;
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
