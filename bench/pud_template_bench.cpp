// The template reader on a realistic template (three template pieces over two
// inputs), and the "pud" form written and read back for a 15-piece distribution, the
// size every combined result is reduced to.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

RealPUD FifteenPieces() {
  std::vector<RealPUD::_PUD> pieces;
  for (int i = 0; i < 15; ++i) {
    pieces.push_back({RealInterval(0.37 * i, 0.37 * (i + 1), false), (i + 1) / 120.0});
  }
  return RealPUD(std::move(pieces), false);
}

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

void BM_ToXml15(benchmark::State& state) {
  const RealPUD rp = FifteenPieces();
  for (auto _ : state) {
    Dubrix::Xml::XmlDocument doc = rp.toXml();
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_ToXml15);

void BM_ReadText15(benchmark::State& state) {
  const std::string text = FifteenPieces().toXml().OuterXml();
  for (auto _ : state) {
    Dubrix::Xml::XmlDocument doc;
    doc.LoadXml(text);
    RealPUD rp;
    rp.fromXml(doc);
    benchmark::DoNotOptimize(rp);
  }
}
BENCHMARK(BM_ReadText15);

}  // namespace
