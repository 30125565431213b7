// Certified answers against sampling. Each case is computed as the Python package
// computes it by default, certified at Precision::Target(1e-4) per operation, and
// the result's proven bound b says how close it is to the exact distribution. Monte
// Carlo reaches the same distance, as the median of the DKW distribution has it, at
// n = (0.87 / b)² samples: the benchmark draws that many (std::mt19937_64, each input
// by inverse CDF from the same pieces the library combined), combines them and sorts
// the results, which is the least a sampled CDF costs. The "ahead" counter is the
// sampling time over the library's: the goal is at least 100 on every case.
//
//   ./run.sh bench --benchmark_filter=Race
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/queries.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace {

using Numeric_PUD::CdfTable;
using Numeric_PUD::Certified;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
namespace certified = Numeric_PUD::certified;

const Precision kDefault = Precision::Target(1e-4);

// One case: its inputs, the library's expression over them and the same expression
// over one draw of each input.
struct Race {
  std::vector<Certified> inputs;
  std::function<Certified(const std::vector<Certified>&)> library;
  std::function<double(const std::vector<double>&)> sample;
};

Certified Uniform01() { return certified::Uniform(0.0, 1.0); }

// A fair die of 100 faces 0 … 99, each a point of probability 1/100.
Certified Die() {
  std::vector<RealPUD::_PUD> faces;
  for (int i = 0; i < 100; ++i) {
    faces.push_back({Interval::RealInterval(i, i, false), 0.01});
  }
  return Certified(RealPUD(std::move(faces), false), 0.0);
}

Race Chain(int n) {
  Race race;
  race.inputs.assign(static_cast<std::size_t>(n), Uniform01());
  race.library = [](const std::vector<Certified>& in) {
    Certified sum = in[0];
    for (std::size_t i = 1; i < in.size(); ++i) sum = Add(sum, in[i], kDefault);
    return sum;
  };
  race.sample = [](const std::vector<double>& v) {
    double s = 0.0;
    for (const double x : v) s += x;
    return s;
  };
  return race;
}

Race MakeRace(int which) {
  const auto binary = [](Certified a, Certified b, auto op, auto sample_op) {
    Race race;
    race.inputs = {std::move(a), std::move(b)};
    race.library = [op](const std::vector<Certified>& in) { return op(in[0], in[1]); };
    race.sample = [sample_op](const std::vector<double>& v) { return sample_op(v[0], v[1]); };
    return race;
  };
  const auto add = [](const Certified& a, const Certified& b) { return Add(a, b, kDefault); };
  const auto multiply = [](const Certified& a, const Certified& b) {
    return Multiply(a, b, kDefault);
  };
  const auto plus = [](double a, double b) { return a + b; };
  const auto times = [](double a, double b) { return a * b; };
  switch (which) {
    case 0:
      return binary(Uniform01(), Uniform01(), add, plus);
    case 1:
      return binary(certified::Uniform(1.0, 2.0), certified::Uniform(1.0, 2.0), multiply, times);
    case 2:
      return binary(certified::Normal(0.0, 1.0), certified::Normal(0.0, 1.0), add, plus);
    case 3:
      return binary(certified::LogNormal(0.0, 0.5), certified::LogNormal(0.0, 0.5), multiply,
                    times);
    case 4:
      return binary(certified::Exponential(1.0), certified::Exponential(1.0), add, plus);
    case 5: {
      Race race;
      race.inputs = {certified::Pert(2.0, 4.0, 9.0), certified::Pert(3.0, 5.0, 8.0),
                     certified::Normal(6.0, 1.0)};
      race.library = [](const std::vector<Certified>& in) {
        return Add(Max(in[0], in[1], kDefault), in[2], kDefault);
      };
      race.sample = [](const std::vector<double>& v) { return std::max(v[0], v[1]) + v[2]; };
      return race;
    }
    case 6:
      return Chain(10);
    case 7:
      return Chain(20);
    default:
      return binary(Die(), Die(), add, plus);
  }
}

const char* const kNames[] = {"U+U",       "U(1,2)*U(1,2)", "N+N",
                              "LogN*LogN", "Exp+Exp",       "max(PERT,PERT)+N",
                              "ten sums",  "twenty sums",   "die+die"};

void BM_RaceAgainstSampling(benchmark::State& state) {
  const Race race = MakeRace(static_cast<int>(state.range(0)));
  state.SetLabel(kNames[state.range(0)]);
  using Clock = std::chrono::steady_clock;
  Certified result;
  double library_seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    result = race.library(race.inputs);
    benchmark::DoNotOptimize(result);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    library_seconds += seconds;
    state.SetIterationTime(seconds);
  }
  library_seconds /= static_cast<double>(state.iterations());

  // Sampling to the same distance, once: its time is seconds, not microseconds.
  // A bound near rounding asks for more samples than memory holds (or than a size_t
  // counts): then a capped number is drawn and the time scaled to the count wanted in
  // proportion, which undercounts sampling's cost (its sort grows faster than n).
  const double bound = result.error;
  const double wanted = 0.87 / bound;
  const double wanted_samples = std::ceil(wanted * wanted);
  constexpr double kMostDrawn = 1e8;
  const auto n = static_cast<std::size_t>(std::min(wanted_samples, kMostDrawn));
  std::vector<CdfTable> tables;
  for (const Certified& c : race.inputs) tables.emplace_back(c.value);
  std::mt19937_64 rng(20261230);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> draws(tables.size());
  std::vector<double> samples(n);
  const auto t0 = Clock::now();
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 0; i < tables.size(); ++i) draws[i] = tables[i].Quantile(unit(rng));
    samples[k] = race.sample(draws);
  }
  std::sort(samples.begin(), samples.end());
  benchmark::DoNotOptimize(samples.data());
  const double sampling_seconds = std::chrono::duration<double>(Clock::now() - t0).count() *
                                  (wanted_samples / static_cast<double>(n));

  state.counters["bound"] = bound;
  state.counters["pieces"] = static_cast<double>(result.value.pieces.size());
  state.counters["library_ms"] = library_seconds * 1e3;
  state.counters["mc_samples"] = wanted_samples;
  state.counters["mc_drawn"] = static_cast<double>(n);
  state.counters["mc_ms"] = sampling_seconds * 1e3;
  state.counters["ahead"] = sampling_seconds / library_seconds;
}
BENCHMARK(BM_RaceAgainstSampling)->DenseRange(0, 8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// At Precision::Target(1e-6) per operation: the certified result plus its CDF on
// 40,000 points, against the times a peer library that works to machine precision
// takes for the same case on this machine (before it evaluates a single point).
struct HighAccuracyCase {
  const char* name;
  double peer_ms;
  std::function<Certified()> compute;
};

Certified ChainOfSums(int n, const Precision& precision) {
  const Certified u = certified::Uniform(0.0, 1.0);
  Certified sum = u;
  for (int i = 1; i < n; ++i) sum = Add(sum, u, precision);
  return sum;
}

const Precision kHigh = Precision::Target(1e-6);

const HighAccuracyCase kHighAccuracy[] = {
    {"U+U", 0.79,
     [] { return Add(certified::Uniform(0.0, 1.0), certified::Uniform(0.0, 1.0), kHigh); }},
    {"U(1,2)*U(1,2)", 9.9,
     [] { return Multiply(certified::Uniform(1.0, 2.0), certified::Uniform(1.0, 2.0), kHigh); }},
    {"ten sums", 116.0, [] { return ChainOfSums(10, kHigh); }},
    {"N+N", 426.0,
     [] { return Add(certified::Normal(0.0, 1.0), certified::Normal(0.0, 1.0), kHigh); }},
    {"U(0,1)/U(1,2)", 11.0,
     [] { return Divide(certified::Uniform(0.0, 1.0), certified::Uniform(1.0, 2.0), kHigh); }},
    {"a hundred sums", 13500.0, [] { return ChainOfSums(100, kHigh); }},
};

void BM_HighAccuracyBesidePeers(benchmark::State& state) {
  const HighAccuracyCase& c = kHighAccuracy[state.range(0)];
  state.SetLabel(c.name);
  Certified result;
  std::vector<double> cdf;
  for (auto _ : state) {
    result = c.compute();
    const CdfTable table(result.value);
    const Interval::RealInterval support = table.Support();
    const double lo = support.getlowerBound(), hi = support.getupperBound();
    std::vector<double> points(40'000);
    for (std::size_t i = 0; i < points.size(); ++i) {
      points[i] = lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(points.size() - 1);
    }
    cdf = table.Cdf(points);
    benchmark::DoNotOptimize(cdf.data());
  }
  state.counters["bound"] = result.error;
  state.counters["pieces"] = static_cast<double>(result.value.pieces.size());
  state.counters["peer_ms"] = c.peer_ms;
}
BENCHMARK(BM_HighAccuracyBesidePeers)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
