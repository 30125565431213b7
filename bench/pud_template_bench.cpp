// The template reader on a realistic template: three template pieces over two inputs,
// each piece run through the combining pipeline and the union reduced once more.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"

namespace {

using Numeric_PUD::RealPUD;

void BM_FromTemplateString(benchmark::State& state) {
  const std::string tp =
      R"(<tpud>)"
      R"(<piece prob="0.5" low="-1" high="1">)"
      R"(<term index="0" low_coef="1" high_coef="1"/>)"
      R"(<term index="1" low_coef="0.5" high_coef="0.8"/></piece>)"
      R"(<piece prob="0.3" low="0" high="2"><term index="0" low_coef="1" high_coef="1.5"/>)"
      R"(</piece>)"
      R"(<piece prob="0.2" low="2" high="5"/>)"
      R"(</tpud>)";
  const std::vector<std::string> puds = {
      R"(<pud><piece prob="0.2" low="0" high="1"/><piece prob="0.5" low="1" high="2"/>)"
      R"(<piece prob="0.3" low="2" high="4"/></pud>)",
      R"(<pud><piece prob="0.6" low="10" high="12"/><piece prob="0.4" low="12" high="15"/>)"
      R"(</pud>)"};
  for (auto _ : state) {
    RealPUD result = RealPUD::fromTemplateString(tp, puds, 2);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_FromTemplateString)->Unit(benchmark::kMicrosecond);

}  // namespace
