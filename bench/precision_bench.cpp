// The operations at a chosen precision, each timed beside std::sort of the bound
// positions that its accumulation has to order (two per piece its segment pairs
// give): sorting them is the floor of the pipeline, and the "ratio" counter says how
// far above it the whole operation lies. Then the two reductions of the same
// accumulated pieces side by side, from 10³ to 10⁶ pieces: "conserve_over_drop" is
// the time of Reduction::Conserve over that of Reduction::Drop in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "bench_support.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/real_pud.hpp"

namespace {

using dubrix_bench::AscendingPieces;
using dubrix_bench::BesideSort;
using Interval::RealInterval;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::Reduction;

constexpr Precision kConserve{15, 0.01, Reduction::Conserve};

// Results of earlier combinations, as operands usually are: 15 ascending pieces with
// unrelated bounds, both positive (so that either can divide).
RealPUD OperandA() {
  return RealPUD(RealInterval(0.0, 1.0, false)) + RealPUD(RealInterval(0.0, 2.0, false));
}

RealPUD OperandB() {
  return RealPUD(RealInterval(1.0, 2.0, false)) * RealPUD(RealInterval(0.3, 3.1, false));
}

// A histogram of 10⁴ bins, as a caller's own data would be.
RealPUD Histogram() {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<RealPUD::_PUD> pieces;
  double total = 0.0;
  for (int i = 0; i < 10'000; ++i) {
    const double p = unit(rng);
    total += p;
    pieces.push_back({RealInterval(1.0 + i * 1e-4, 1.0 + (i + 1) * 1e-4, false), p});
  }
  for (auto& p : pieces) p.prob /= total;
  return RealPUD(std::move(pieces), false);
}

using Pair = std::function<void(const RealPUD::_PUD&, const RealPUD::_PUD&, std::vector<double>&)>;

// The positions the pairs of segments give, as the operations combine them.
std::vector<double> PairPositions(const RealPUD& x, const RealPUD& y, const Pair& pair) {
  const auto s1 = RealPUD::segment_by_prob(x, RealPUD::kSegmentProbability);
  const auto s2 = RealPUD::segment_by_prob(y, RealPUD::kSegmentProbability);
  std::vector<double> positions;
  for (const auto& a : s1) {
    for (const auto& b : s2) pair(a, b, positions);
  }
  return positions;
}

void SumPair(const RealPUD::_PUD& a, const RealPUD::_PUD& b, std::vector<double>& out) {
  out.push_back(a.ri.getlowerBound() + b.ri.getlowerBound());
  out.push_back(a.ri.getupperBound() + b.ri.getupperBound());
}

void ProductPair(const RealPUD::_PUD& a, const RealPUD::_PUD& b, std::vector<double>& out) {
  const RealInterval r = a.ri * b.ri;
  out.push_back(r.getlowerBound());
  out.push_back(r.getupperBound());
}

void QuotientPair(const RealPUD::_PUD& a, const RealPUD::_PUD& b, std::vector<double>& out) {
  out.push_back(a.ri.getlowerBound() / b.ri.getupperBound());
  out.push_back(a.ri.getupperBound() / b.ri.getlowerBound());
}

// Disjoint ranges give one piece; overlapping ones three (two on the overlap).
void MaxPair(const RealPUD::_PUD& a, const RealPUD::_PUD& b, std::vector<double>& out) {
  const double a1 = a.ri.getlowerBound(), a2 = a.ri.getupperBound();
  const double b1 = b.ri.getlowerBound(), b2 = b.ri.getupperBound();
  if (a2 <= b1 || b2 <= a1) {
    out.push_back(std::max(a1, b1));
    out.push_back(std::max(a2, b2));
    return;
  }
  const double lo = std::max(a1, b1), m = std::min(a2, b2), hi = std::max(a2, b2);
  const double mid = lo + (m - lo) / 2.0;
  for (const double v : {lo, mid, mid, m, m, hi}) out.push_back(v);
}

void BM_Subtract(benchmark::State& state) {
  const RealPUD a = OperandA(), b = OperandB();
  BesideSort(state, PairPositions(a, -b, SumPair), [&] { return a - b; });
}
BENCHMARK(BM_Subtract)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Divide(benchmark::State& state) {
  const RealPUD a = OperandA(), b = OperandB();
  BesideSort(state, PairPositions(a, b, QuotientPair), [&] { return a / b; });
}
BENCHMARK(BM_Divide)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Max(benchmark::State& state) {
  const RealPUD a = OperandA(), b = OperandB();
  BesideSort(state, PairPositions(a, b, MaxPair), [&] { return Max(a, b); });
}
BENCHMARK(BM_Max)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Min(benchmark::State& state) {
  const RealPUD a = OperandA(), b = OperandB();
  BesideSort(state, PairPositions(-a, -b, MaxPair), [&] { return Min(a, b); });
}
BENCHMARK(BM_Min)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MapOfAHistogram(benchmark::State& state) {
  const RealPUD x = Histogram();
  std::vector<double> positions;
  for (const auto& s : RealPUD::segment_by_prob(x, RealPUD::kSegmentProbability)) {
    positions.push_back(std::log(s.ri.getlowerBound()));
    positions.push_back(std::log(s.ri.getupperBound()));
  }
  BesideSort(state, positions, [&] { return Map(x, [](double t) { return std::log(t); }); });
}
BENCHMARK(BM_MapOfAHistogram)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AddConserve(benchmark::State& state) {
  const RealPUD a = OperandA(), b = OperandB();
  BesideSort(state, PairPositions(a, b, SumPair), [&] { return Add(a, b, kConserve); });
}
BENCHMARK(BM_AddConserve)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MultiplyConserve(benchmark::State& state) {
  const RealPUD a = OperandA(), b = OperandB();
  BesideSort(state, PairPositions(a, b, ProductPair), [&] { return Multiply(a, b, kConserve); });
}
BENCHMARK(BM_MultiplyConserve)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MaxConserve(benchmark::State& state) {
  const RealPUD a = OperandA(), b = OperandB();
  BesideSort(state, PairPositions(a, b, MaxPair), [&] { return Max(a, b, kConserve); });
}
BENCHMARK(BM_MaxConserve)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AddFine(benchmark::State& state) {
  const RealPUD a = Add(OperandA(), OperandA(), Precision::Fine());
  const RealPUD b = Add(OperandB(), OperandB(), Precision::Fine());
  const auto s1 = RealPUD::segment_by_prob(a, Precision::Fine().segment_probability);
  const auto s2 = RealPUD::segment_by_prob(b, Precision::Fine().segment_probability);
  std::vector<double> positions;
  for (const auto& x : s1) {
    for (const auto& y : s2) SumPair(x, y, positions);
  }
  BesideSort(state, positions, [&] { return Add(a, b, Precision::Fine()); });
}
BENCHMARK(BM_AddFine)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Reduce(x) both ways on the same ascending pieces, to 15 pieces.
void BM_ReduceConserveBesideDrop(benchmark::State& state) {
  const RealPUD x = AscendingPieces(state.range(0));
  using Clock = std::chrono::steady_clock;
  double drop_seconds = 0.0, conserve_seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    RealPUD d = Reduce(x, Precision{});
    benchmark::DoNotOptimize(d);
    const auto t1 = Clock::now();
    RealPUD c = Reduce(x, kConserve);
    benchmark::DoNotOptimize(c);
    const auto t2 = Clock::now();
    drop_seconds += std::chrono::duration<double>(t1 - t0).count();
    conserve_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["drop_ms"] = drop_seconds / n * 1e3;
  state.counters["conserve_ms"] = conserve_seconds / n * 1e3;
  state.counters["conserve_over_drop"] = conserve_seconds / drop_seconds;
}
BENCHMARK(BM_ReduceConserveBesideDrop)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
