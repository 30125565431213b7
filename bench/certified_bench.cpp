// Certified operations at Precision::Target: the time of one operation (the exact
// combination, the reduction to the fewest pieces within the target and the proof of
// its bound), with the bound, the pieces kept and a 40,000-point CDF of the result
// as counters. The chain of ten sums reports its time per operation and its bound
// over the whole chain. The goal: each case under 10 ms at Target(1e-6), bound at
// most 1e-6 per operation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/queries.hpp"

namespace {

using Numeric_PUD::Certified;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;

RealPUD Uniform(double lo, double hi) { return RealPUD(Interval::RealInterval(lo, hi, false)); }

// A CDF on 40,000 evenly spaced points across the support, as a plot or a table reads it.
double CdfOnGrid(const RealPUD& x) {
  const Interval::RealInterval s = Numeric_PUD::Support(x);
  std::vector<double> ts(40'000);
  for (std::size_t i = 0; i < ts.size(); ++i) {
    ts[i] = s.getlowerBound() + (s.getupperBound() - s.getlowerBound()) * static_cast<double>(i) /
                                    static_cast<double>(ts.size() - 1);
  }
  return Numeric_PUD::Cdf(x, ts).back();
}

void Report(benchmark::State& state, const Certified& r, int operations) {
  state.counters["bound"] = r.error;
  state.counters["bound_per_op"] = r.error / operations;
  state.counters["pieces"] = static_cast<double>(r.value.pieces.size());
}

void Operation(benchmark::State& state, const std::function<Certified(const Precision&)>& run) {
  const Precision precision = Precision::Target(state.range(0) == 4 ? 1e-4 : 1e-6);
  Certified r;
  for (auto _ : state) {
    r = run(precision);
    benchmark::DoNotOptimize(r.value.pieces.data());
  }
  Report(state, r, 1);
}

void BM_CertifiedSumOfUniforms(benchmark::State& state) {
  const Certified u = Uniform(0.0, 1.0);
  Operation(state, [&](const Precision& p) { return Add(u, u, p); });
}
void BM_CertifiedProductOfUniforms12(benchmark::State& state) {
  const Certified u = Uniform(1.0, 2.0);
  Operation(state, [&](const Precision& p) { return Multiply(u, u, p); });
}
void BM_CertifiedQuotientOfUniforms(benchmark::State& state) {
  const Certified x = Uniform(0.0, 1.0), y = Uniform(1.0, 2.0);
  Operation(state, [&](const Precision& p) { return Divide(x, y, p); });
}
void BM_CertifiedSumOfNormals(benchmark::State& state) {
  const Certified n = Numeric_PUD::Normal(0.0, 1.0);
  Operation(state, [&](const Precision& p) { return Add(n, n, p); });
}

// Maps, whose exact CDF is F_X(f⁻¹(t)) stretch by stretch: the square of a narrow piece
// (its density nearly flat, the proof's tangents decide) and sin over U(0, 6), which
// turns twice and whose density is infinite at its turning points.
void BM_CertifiedSquareOfNarrowPiece(benchmark::State& state) {
  const Certified x = Uniform(1.0, 1.001);
  Operation(state, [&](const Precision& p) {
    return Map(
        x, [](double v) { return v * v; }, p);
  });
}
void BM_CertifiedSinOfUniform(benchmark::State& state) {
  const Certified x = Uniform(0.0, 6.0);
  Operation(state, [&](const Precision& p) {
    return Map(
        x, [](double v) { return std::sin(v); }, p);
  });
}

// A straight map of a narrow piece far from 0 at Exact(3): f as it computes steps at
// every double near 1, and the proof must stop at those steps rather than chase them.
void BM_CertifiedLinearMapOfNarrowPiece(benchmark::State& state) {
  const Certified x = Uniform(0.0005, 0.00325);
  Certified r;
  for (auto _ : state) {
    r = Map(
        x, [](double v) { return 2.0 * v + 1.0; }, Precision::Exact(3));
    benchmark::DoNotOptimize(r.value.pieces.data());
  }
  Report(state, r, 1);
}

// Nine sums: the time per operation, the bound of the whole chain.
void BM_CertifiedChainOfTenSums(benchmark::State& state) {
  const Precision precision = Precision::Target(state.range(0) == 4 ? 1e-4 : 1e-6);
  const Certified u = Uniform(0.0, 1.0);
  Certified sum;
  for (auto _ : state) {
    sum = u;
    for (int k = 1; k < 10; ++k) sum = Add(sum, u, precision);
    benchmark::DoNotOptimize(sum.value.pieces.data());
  }
  Report(state, sum, 9);
  state.counters["ms_per_op"] =
      benchmark::Counter(9.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A hundred sums at Target(1e-6), and the 40,000-point CDF of the last.
void BM_CertifiedChainOfHundredSumsAndCdf(benchmark::State& state) {
  const Certified u = Uniform(0.0, 1.0);
  Certified sum;
  for (auto _ : state) {
    sum = u;
    for (int k = 1; k < 100; ++k) sum = Add(sum, u, Precision::Target(1e-6));
    benchmark::DoNotOptimize(CdfOnGrid(sum.value));
  }
  Report(state, sum, 99);
}

// One operation at Target(1e-6) and the 40,000-point CDF of its result.
void BM_CertifiedSumAndCdf(benchmark::State& state) {
  const Certified u = Uniform(0.0, 1.0);
  for (auto _ : state) {
    const Certified r = Add(u, u, Precision::Target(1e-6));
    benchmark::DoNotOptimize(CdfOnGrid(r.value));
  }
}

}  // namespace

BENCHMARK(BM_CertifiedSumOfUniforms)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedProductOfUniforms12)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedQuotientOfUniforms)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedSumOfNormals)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedSquareOfNarrowPiece)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedSinOfUniform)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedLinearMapOfNarrowPiece)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedChainOfTenSums)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedSumAndCdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CertifiedChainOfHundredSumsAndCdf)->Unit(benchmark::kMillisecond)->Iterations(1);
