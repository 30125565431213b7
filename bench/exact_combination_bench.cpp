// The exact combination of two operands: building the exact CDF of a sum and
// evaluating it at every breakpoint, beside std::sort of the 4·n·m corner sums the
// pairs of pieces have, and the memory it takes above what the process held before.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "bench_support.hpp"
#include "distribution/internal/exact_combination.hpp"
#include "dubrix/distribution/precision.hpp"

namespace {

using dubrix_bench::AscendingPieces;
using dubrix_bench::BesideSort;
using Numeric_PUD::RealPUD;
using Numeric_PUD::internal::CombineExactly;
using Numeric_PUD::internal::ExactOperation;

// Two operands of n touching pieces (with the occasional gap), the second scaled so
// that no two corner sums coincide by symmetry; or, `apart`, pieces that touch
// nowhere, which gives every pair its own four breakpoints.
std::pair<RealPUD, RealPUD> Operands(std::int64_t n, bool apart) {
  RealPUD x = AscendingPieces(n);
  RealPUD y = 0.37 * AscendingPieces(n);
  if (apart) {
    for (RealPUD* r : {&x, &y}) {
      for (std::size_t i = 0; i < r->pieces.size(); ++i) {
        auto& p = r->pieces[i];
        const double l = p.ri.getlowerBound(), u = p.ri.getupperBound();
        p.ri = Interval::RealInterval(l + 0.05 * (u - l), u - 0.05 * (u - l), false);
      }
    }
  }
  return {x, y};
}

std::vector<double> CornerSums(const RealPUD& x, const RealPUD& y) {
  std::vector<double> sums;
  sums.reserve(4 * x.pieces.size() * y.pieces.size());
  for (const auto& a : x.pieces) {
    for (const auto& b : y.pieces) {
      for (double e : {a.ri.getlowerBound(), a.ri.getupperBound()}) {
        for (double f : {b.ri.getlowerBound(), b.ri.getupperBound()}) sums.push_back(e + f);
      }
    }
  }
  return sums;
}

// The resident set now, and the peak so far, in bytes (Linux).
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0;
}
double PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void BM_ExactSum(benchmark::State& state) {
  const auto [x, y] = Operands(state.range(0), state.range(1) != 0);
  const std::vector<double> corners = CornerSums(x, y);
  const double start = ResidentBytes();
  std::size_t breakpoints = 0;
  BesideSort(state, corners, [&] {
    const auto cdf = CombineExactly(ExactOperation::Add, x, y, "Add");
    std::vector<double> values;
    cdf->Evaluate(cdf->Breakpoints(), values);
    breakpoints = values.size();
    return values.back();
  });
  state.counters["breakpoints"] = static_cast<double>(breakpoints);
  // The peak is the process's: run one size alone (--benchmark_filter) to read it.
  state.counters["peak_mb_above_start"] = (PeakResidentBytes() - start) / 1e6;
}
BENCHMARK(BM_ExactSum)
    ->ArgsProduct({{15, 100, 1000}, {0, 1}})
    ->ArgNames({"n", "apart"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
