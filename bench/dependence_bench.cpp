// Dependent operations on 100-piece inputs: the comonotone sum beside sorting its
// breakpoints, the Gaussian-copula sum, and the bounds under unknown dependence at
// 1000 levels.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.hpp"
#include "distribution/internal/combining.hpp"
#include "distribution/internal/quantile_coupling.hpp"
#include "dubrix/distribution/dependence.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/pbox.hpp"

namespace {

using Numeric_PUD::Dependence;
using Numeric_PUD::Precision;
using Numeric_PUD::RealPUD;
using Numeric_PUD::Reduction;

const RealPUD& X() {
  static const RealPUD x = Numeric_PUD::Normal(10.0, 2.0, 100);
  return x;
}
const RealPUD& Y() {
  static const RealPUD y = Numeric_PUD::Pert(2.0, 4.0, 9.0, 100);
  return y;
}

// The bounds of both operands: what a quantile coupling has to bring into one order.
std::vector<double> Breakpoints() {
  std::vector<double> positions;
  for (const RealPUD* x : {&X(), &Y()}) {
    for (const RealPUD::_PUD& p : x->pieces) {
      positions.push_back(p.ri.getlowerBound());
      positions.push_back(p.ri.getupperBound());
    }
  }
  return positions;
}

void CoupledSumBesideSort(benchmark::State& state, const Dependence& dependence) {
  const Precision precision{static_cast<std::int32_t>(state.range(0)), 0.01, Reduction::Conserve};
  dubrix_bench::BesideSort(state, Breakpoints(),
                           [&] { return Numeric_PUD::Add(X(), Y(), precision, dependence); });
}
void BM_ComonotoneSumBesideSort(benchmark::State& state) {
  CoupledSumBesideSort(state, Dependence::Comonotone());
}
BENCHMARK(BM_ComonotoneSumBesideSort)
    ->Arg(15)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Q_X(u) + Q_Y(1 − u) falls and rises: its pieces overlap, and the accumulation sorts them.
void BM_CountermonotoneSumBesideSort(benchmark::State& state) {
  CoupledSumBesideSort(state, Dependence::Countermonotone());
}
BENCHMARK(BM_CountermonotoneSumBesideSort)
    ->Arg(15)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The quantile walk alone, before the reduction: the exact pieces of the sum.
void BM_ComonotonePiecesBesideSort(benchmark::State& state) {
  dubrix_bench::BesideSort(state, Breakpoints(), [] {
    using namespace Numeric_PUD::internal;
    return RealPUD(CoupledPieces(CoupledCells(X(), Y(), Coupling::Comonotone, "Add"),
                                 CoupledOperation::Add, 1.0, 0.01),
                   false);
  });
}
BENCHMARK(BM_ComonotonePiecesBesideSort)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reduction alone, of those exact pieces to the precision's budget: the rest of the
// sum's time. Its budget search sweeps the 199-vertex CDF about thirty times.
void BM_ComonotoneReductionBesideSort(benchmark::State& state) {
  using namespace Numeric_PUD::internal;
  const std::vector<RealPUD::_PUD> pieces = CoupledPieces(
      CoupledCells(X(), Y(), Coupling::Comonotone, "Add"), CoupledOperation::Add, 1.0, 0.01);
  const Precision precision{static_cast<std::int32_t>(state.range(0)), 0.01, Reduction::Conserve};
  dubrix_bench::BesideSort(state, Breakpoints(),
                           [&] { return ReducePieces(pieces, "Add", precision); });
}
BENCHMARK(BM_ComonotoneReductionBesideSort)
    ->Arg(15)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ComonotoneSumExact(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        Numeric_PUD::Add(X(), Y(), Precision::Exact(100), Dependence::Comonotone()));
  }
}
BENCHMARK(BM_ComonotoneSumExact)->Unit(benchmark::kMicrosecond);

void BM_GaussianCopulaSum(benchmark::State& state) {
  const Precision precision{static_cast<std::int32_t>(state.range(0)), 0.01, Reduction::Conserve};
  for (auto _ : state) {
    benchmark::DoNotOptimize(Numeric_PUD::Add(X(), Y(), precision, Dependence::Gaussian(0.6)));
  }
}
BENCHMARK(BM_GaussianCopulaSum)->Arg(15)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_UnknownDependenceSum(benchmark::State& state) {
  const Numeric_PUD::PBox x = Numeric_PUD::Bounds(X()), y = Numeric_PUD::Bounds(Y());
  const Precision precision = Precision::Exact(static_cast<std::int32_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Numeric_PUD::unknown_dependence::Add(x, y, precision));
  }
}
BENCHMARK(BM_UnknownDependenceSum)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
