// prob_bound_interval visits every combination of one segment per input: about 100
// per non-singular input, so 10^2, 10^4 and 10^6 combinations for one to three
// inputs. Each kept combination adds two bounds to the accumulation, whose sort is
// the floor of the whole operation; the benchmark therefore times std::sort of the
// same number of random bounds in the same run and reports the ratio, and reports
// the peak resident memory of the call (the process's high-water mark, reset before
// each run where the kernel allows it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

RealPUD Known(std::vector<RealPUD::_PUD> pieces) { return RealPUD(std::move(pieces), false); }

// Three non-singular inputs of total probability 1, 100 segments each.
const std::vector<RealPUD>& Inputs() {
  static const std::vector<RealPUD> inputs = {
      Known({{RealInterval(0, 1, false), 1.0}}),
      Known({{RealInterval(0, 2, false), 0.4}, {RealInterval(2, 3, false), 0.6}}),
      Known({{RealInterval(1, 2, false), 0.2},
             {RealInterval(2, 4, false), 0.5},
             {RealInterval(4, 5, false), 0.3}}),
  };
  return inputs;
}

// A kB figure from /proc/self/status ("VmHWM", "VmRSS"), or 0 where there is none.
double StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  }
  return 0.0;
}

// Writing 5 to clear_refs resets the high-water mark to the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double SortSeconds(std::size_t bounds) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> position(-2.0, 8.0);
  std::vector<double> values(bounds);
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    for (double& v : values) v = position(random);
    const auto start = std::chrono::steady_clock::now();
    std::sort(values.begin(), values.end());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(values.data());
    best = std::min(best, took.count());
  }
  return best;
}

// Times prob_bound_interval(refs, a, b, 0.9) over the state's iterations beside a sort
// of as many doubles as its combinations have bounds, and reports its peak memory.
void MeasureProbBoundInterval(benchmark::State& state, const std::vector<const RealPUD*>& refs,
                              const std::vector<double>& a, const std::vector<double>& b) {
  const auto size = static_cast<std::int32_t>(refs.size());
  double combinations = 1.0;
  for (const RealPUD* rp : refs) {
    combinations *= static_cast<double>(RealPUD::segment_by_prob(*rp, 0.01).size());
  }
  const double sort_seconds = SortSeconds(static_cast<std::size_t>(2.0 * combinations));
  ResetPeak();
  const double resident_before = StatusKb("VmRSS");
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    RealPUD result = RealPUD::prob_bound_interval(refs, a, b, 0.9, size);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
    benchmark::DoNotOptimize(result);
  }
  const double peak = StatusKb("VmHWM");
  state.counters["combinations"] = combinations;
  state.counters["peak_MB"] = peak / 1024.0;
  state.counters["peak_over_start_MB"] = (peak - resident_before) / 1024.0;
  state.counters["sort_ms"] = sort_seconds * 1e3;
  state.counters["ratio_to_sort"] =
      seconds / static_cast<double>(state.iterations()) / sort_seconds;
}

void BM_ProbBoundInterval(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  std::vector<const RealPUD*> refs;
  for (std::int32_t i = 0; i < size; ++i) refs.push_back(&Inputs()[static_cast<std::size_t>(i)]);
  // L = −1 + X0 + 0.5·X1 − 0.25·X2 and U = 1 + 1.5·X0 + X1 + 0.5·X2: most combinations
  // are kept, a few are dropped.
  const std::vector<double> all_a{1.0, 0.5, -0.25}, all_b{1.5, 1.0, 0.5};
  std::vector<double> a(all_a.begin(), all_a.begin() + size);
  std::vector<double> b(all_b.begin(), all_b.begin() + size);
  a.push_back(-1.0);
  b.push_back(1.0);

  MeasureProbBoundInterval(state, refs, a, b);
}
BENCHMARK(BM_ProbBoundInterval)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// Inputs of 15 pieces of unequal widths (and, for each input, other widths): nearly
// every combination's bounds lie at positions of their own, so accumulation keeps
// about two pieces per combination and the reduction, not the sort, does most of the
// work.
const std::vector<RealPUD>& UnequalInputs() {
  static const std::vector<RealPUD> inputs = [] {
    std::vector<RealPUD> v;
    for (int k = 0; k < 4; ++k) {
      std::vector<RealPUD::_PUD> pieces;
      double x = 0.25 * k;
      for (int i = 0; i < 15; ++i) {
        const double w = 0.3 + 0.137 * ((i * (k + 3)) % 11) + 0.01 * k;
        pieces.push_back({RealInterval(x, x + w, false), 1.0 / 15});
        x += w;
      }
      v.push_back(Known(std::move(pieces)));
    }
    return v;
  }();
  return inputs;
}

void BM_ProbBoundIntervalUnequalWidths(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  std::vector<const RealPUD*> refs;
  std::vector<double> a, b;
  for (std::int32_t i = 0; i < size; ++i) {
    refs.push_back(&UnequalInputs()[static_cast<std::size_t>(i)]);
    a.push_back(1.0 - 0.1 * i);
    b.push_back(1.3 + 0.05 * i);
  }
  a.push_back(-0.5);
  b.push_back(0.7);
  MeasureProbBoundInterval(state, refs, a, b);
}
BENCHMARK(BM_ProbBoundIntervalUnequalWidths)->Arg(3)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
