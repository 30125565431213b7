// Writing and reading the "pud" form of a 15-piece distribution, the size every
// combined result is reduced to, each timed beside pugixml parsing the same text
// into a fresh document of its own: that parse is the least any read must do, and
// the "ratio" counter says how far above it the library's write or read lies.
//
// Both sides run in the same iteration, in batches so that the clock's own cost
// stays small beside a few microseconds of work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/facade/real_pud_w.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace {

using Interval::RealInterval;
using Numeric_PUD::RealPUD;

constexpr int kBatch = 16;

// Fifteen touching pieces whose bounds and probabilities need all six digits.
RealPUD FifteenPieces() {
  std::vector<RealPUD::_PUD> pieces;
  for (int i = 0; i < 15; ++i) {
    pieces.push_back({RealInterval(0.37 * i, 0.37 * (i + 1), false), (i + 1) / 120.0});
  }
  return RealPUD(std::move(pieces), false);
}

const std::string& FifteenPieceText() {
  static const std::string text = FifteenPieces().toXml().OuterXml();
  return text;
}

// Times kBatch runs of `reference` and of `op` in every iteration; the benchmark's
// own time is the op's, and "ratio" is op time over reference time.
template <class Reference, class Op>
void BesideReference(benchmark::State& state, Reference reference, Op op) {
  using Clock = std::chrono::steady_clock;
  double op_seconds = 0.0, reference_seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) reference();
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) op();
    const auto t2 = Clock::now();
    reference_seconds += std::chrono::duration<double>(t1 - t0).count();
    op_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count() / kBatch);
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  state.counters["bytes"] = static_cast<double>(FifteenPieceText().size());
  state.counters["op_ns"] = op_seconds / calls * 1e9;
  state.counters["pugixml_parse_ns"] = reference_seconds / calls * 1e9;
  state.counters["ratio"] = op_seconds / reference_seconds;
}

void PugixmlParse() {
  const std::string& text = FifteenPieceText();
  pugi::xml_document doc;
  benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
  benchmark::ClobberMemory();
}

void BM_ToXml15(benchmark::State& state) {
  const RealPUD rp = FifteenPieces();
  BesideReference(state, PugixmlParse, [&] {
    Dubrix::Xml::XmlDocument doc = rp.toXml();
    benchmark::DoNotOptimize(doc);
  });
}
BENCHMARK(BM_ToXml15)->UseManualTime();

// The facade's text constructor: parse, then read the first "pud" element.
void BM_TextConstructor15(benchmark::State& state) {
  const std::string& text = FifteenPieceText();
  BesideReference(state, PugixmlParse, [&] {
    Numeric_PUDW::RealPUDW rp(text);
    benchmark::DoNotOptimize(rp);
  });
}
BENCHMARK(BM_TextConstructor15)->UseManualTime();

}  // namespace
