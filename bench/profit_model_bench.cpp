// The profit model units·price − units·cost with 100-piece inputs, units one quantity
// used twice, at Python's default precision (certified, Target(1e-4)). In C++ the
// model is written with units once, units·(price − cost): the library's own work for
// it, which the Python package's timing script compares its operators and
// dubrix.evaluate against (bench/python_timing.py). The products units·price and
// units·cost beside it are what the Python operators compute before they see that the
// difference shares units.
#include <benchmark/benchmark.h>

#include "dubrix/distribution/certified.hpp"

namespace {

using Numeric_PUD::Certified;
using Numeric_PUD::Precision;

struct Inputs {
  Certified units = Numeric_PUD::certified::Pert(800.0, 1000.0, 1500.0);
  Certified price = Numeric_PUD::certified::Normal(10.0, 1.0);
  Certified cost = Numeric_PUD::certified::Triangular(4.0, 6.0, 9.0);
};

const Inputs& Model() {
  static const Inputs inputs;
  return inputs;
}

void BM_ProfitModel(benchmark::State& state) {
  const Precision precision = Precision::Target(1e-4);
  const Inputs& m = Model();
  Certified profit;
  for (auto _ : state) {
    profit = Multiply(m.units, Subtract(m.price, m.cost, precision), precision);
    benchmark::DoNotOptimize(profit.value.pieces.data());
  }
  state.counters["bound"] = profit.error;
  state.counters["pieces"] = static_cast<double>(profit.value.pieces.size());
}
BENCHMARK(BM_ProfitModel)->Unit(benchmark::kMillisecond);

void BM_ProfitModelProducts(benchmark::State& state) {
  const Precision precision = Precision::Target(1e-4);
  const Inputs& m = Model();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Multiply(m.units, m.price, precision).value.pieces.data());
    benchmark::DoNotOptimize(Multiply(m.units, m.cost, precision).value.pieces.data());
  }
}
BENCHMARK(BM_ProfitModelProducts)->Unit(benchmark::kMillisecond);

}  // namespace
