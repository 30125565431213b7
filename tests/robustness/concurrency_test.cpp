// The library keeps no state between calls but each thread's own scratch buffers:
// threads that each compute their own values, while all of them read the same const
// distributions, certified values, p-boxes, documents and functions, get exactly what
// one thread alone gets. Built and run under
// ThreadSanitizer by `./run.sh test`, which then also reports any data race.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dubrix/diagnostics.hpp"
#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/dependence.hpp"
#include "dubrix/distribution/families.hpp"
#include "dubrix/distribution/integer_pud.hpp"
#include "dubrix/distribution/pbox.hpp"
#include "dubrix/distribution/precision.hpp"
#include "dubrix/distribution/queries.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/interval/real_interval.hpp"
#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace {

using Dubrix::Xml::XmlDocument;
using Interval::RealInterval;
using Numeric_PUD::RealPUD;

constexpr int kThreads = 8;
constexpr int kIterations = 3;

const std::string kX =
    "<pud><piece prob=\"0.25\" low=\"0\" high=\"1\"/><piece prob=\"0.75\" low=\"1\" "
    "high=\"3\"/></pud>";
const std::string kY =
    "<pud><piece prob=\"0.5\" low=\"-1\" high=\"0.5\"/><piece prob=\"0.5\" low=\"2\" "
    "high=\"2\"/></pud>";
const std::string kTemplate =
    "<tpud><piece prob=\"0.7\" low=\"0\" high=\"1\">"
    "<term index=\"0\" low_coef=\"1\" high_coef=\"1\"/><term index=\"1\" low_coef=\"1\" "
    "high_coef=\"2\"/>"
    "</piece><piece prob=\"0.3\" low=\"1\" high=\"2\"/></tpud>";

// Every number as its bits, every text as it is, so that equal fingerprints mean
// results equal to the last bit.
class Fingerprint {
 public:
  void Add(double value) {
    char hex[20];
    std::snprintf(hex, sizeof(hex), "%016llx ",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    text_ += hex;
  }
  void Add(const RealPUD& x) {
    text_ += x.unknown ? "unknown " : "known ";
    for (const RealPUD::_PUD& piece : x.pieces) {
      Add(piece.ri.getlowerBound());
      Add(piece.ri.getupperBound());
      Add(piece.prob);
    }
    text_ += ";\n";
  }
  void Add(const std::string& text) { text_ += text + "\n"; }
  void Add(const RealInterval& i) {
    Add(i.getlowerBound());
    Add(i.getupperBound());
    text_ += i.isIntervalUnknown() ? "unknown\n" : "known\n";
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

RealPUD Read(const std::string& text) {
  XmlDocument doc;
  doc.LoadXml(text);
  RealPUD x;
  x.fromXml(doc);
  return x;
}

// What every thread reads and nobody changes.
struct Shared {
  RealPUD x = Read(kX);
  RealPUD y = Read(kY);
  XmlDocument x_doc;
  XmlDocument empty;
  XmlDocument moved_from;
  PLFunction::CertainPLFunction f;
  PLFunction::yUncertainPLFunction g;
  // Certified values and p-boxes, read by every thread as operands.
  Numeric_PUD::Certified normal = Numeric_PUD::certified::Normal(10.0, 2.0, 20);
  Numeric_PUD::Certified pert = Numeric_PUD::certified::Pert(1.0, 4.0, 9.0, 20);
  Numeric_PUD::Certified certified_sum =
      Numeric_PUD::Add(normal, pert, Numeric_PUD::Precision::Target(1e-4));
  Numeric_PUD::PBox x_box = Numeric_PUD::Bounds(x);
  Numeric_PUD::PBox y_box = Numeric_PUD::Bounds(y);
  Numeric_PUD::PBox unknown_sum =
      Numeric_PUD::unknown_dependence::Add(x_box, y_box, Numeric_PUD::Precision::Exact(50));

  Shared() {
    x_doc.LoadXml(kX);
    XmlDocument taken;
    taken.LoadXml(kY);
    moved_from.LoadXml(kY);
    taken = std::move(moved_from);
    for (int i = 0; i <= 10; ++i) f.addPoint(i, 0.5 * i * i);
    g.addPoint(0, x);
    g.addPoint(5, y);
    g.addPoint(10, x + y);
  }
};

// One thread's work: its own values from the shared ones, and its own documents.
std::string Work(const Shared& shared) {
  Fingerprint out;
  const RealPUD sum = shared.x + shared.y;
  out.Add(sum);
  out.Add(shared.x * shared.y);
  out.Add(RealPUD::fromTemplateString(kTemplate, {kX, kY}, 2));
  std::vector<XmlDocument> inputs(2);
  inputs[0].LoadXml(kX);
  inputs[1].LoadXml(sum.toXml().OuterXml());
  XmlDocument tp;
  tp.LoadXml(kTemplate);
  out.Add(RealPUD::fromTemplate(tp, inputs, 2));

  // Documents: written, read back, and the shared ones read as they are.
  out.Add(sum.toXml().OuterXml());
  out.Add(Read(sum.toXml().OuterXml()));
  RealPUD from_shared;
  from_shared.fromXml(shared.x_doc);
  out.Add(from_shared);
  out.Add(shared.x_doc.OuterXml());
  out.Add(std::to_string(shared.x_doc.GetElementsByTagName("piece").Count()));
  for (const XmlDocument* doc : {&shared.empty, &shared.moved_from}) {
    out.Add(doc->OuterXml() + (doc->DocumentElement().IsNull() ? " no root" : " a root"));
    out.Add(std::to_string(doc->ChildNodes().Count()));
  }
  Numeric_PUD::IntegerPUD integer(Interval::IntegerInterval(1, 4, false));
  out.Add(integer.toXml().OuterXml());
  out.Add(shared.g.toXml().OuterXml());
  PLFunction::yUncertainPLFunction g_again;
  g_again.fromXml(shared.g.toXml());
  out.Add(g_again.toXml().OuterXml());

  // Functions evaluated.
  for (double t : {-1.0, 0.0, 2.5, 7.25, 10.0, 12.0}) {
    out.Add(shared.f.getYatX(t));
    out.Add(shared.g.Apply(shared.g, t));
  }
  out.Add(shared.g.Apply(shared.g, RealInterval(1, 9, false)));
  const PLFunction::CertainPLFunction doubled = shared.f + shared.f;
  out.Add(doubled.getYatX(3.5));
  out.Add(shared.g.MeanPLF().getYatX(7.0));

  // Families, whose cuts come from Boost.Math's quantiles, and the queries.
  const RealPUD estimate =
      Numeric_PUD::Normal(10.0, 2.0, 20) + Numeric_PUD::Pert(1.0, 4.0, 9.0, 20);
  out.Add(estimate);
  const Numeric_PUD::CdfTable table(shared.x);
  for (double p : {0.0, 0.1, 0.5, 0.9, 1.0}) out.Add(table.Quantile(p));
  out.Add(Numeric_PUD::Cdf(shared.y, 0.25));
  out.Add(Numeric_PUD::Exceedance(estimate, 20.0));
  out.Add(Numeric_PUD::KolmogorovDistance(shared.x, shared.y));
  out.Add(Numeric_PUD::Normalized(sum));
  for (double v : Numeric_PUD::Sample(shared.x, 4, 7)) out.Add(v);

  // Certified results and p-boxes of the shared ones, and their answers.
  using Numeric_PUD::Precision;
  const Numeric_PUD::Certified certified_total =
      Numeric_PUD::Add(shared.normal, shared.pert, Precision::Target(1e-4));
  out.Add(certified_total.value);
  out.Add(certified_total.error);
  const Numeric_PUD::Certified again =
      Numeric_PUD::Max(shared.certified_sum, shared.normal, Precision::Exact(30));
  out.Add(again.value);
  out.Add(again.error);
  for (double t : {8.0, 15.0, 22.0}) {
    const auto [lo, hi] = Numeric_PUD::CdfBounds(shared.certified_sum, t);
    out.Add(lo);
    out.Add(hi);
    const auto [plo, phi] = Numeric_PUD::CdfBounds(shared.unknown_sum, t / 4.0);
    out.Add(plo);
    out.Add(phi);
  }
  const auto [qlo, qhi] = Numeric_PUD::QuantileBounds(shared.certified_sum, 0.9);
  out.Add(qlo);
  out.Add(qhi);
  const Numeric_PUD::PBox box =
      Numeric_PUD::unknown_dependence::Add(shared.x_box, shared.y_box, Precision::Exact(50));
  out.Add(box.left);
  out.Add(box.right);
  const Numeric_PUD::PBox chained =
      Numeric_PUD::unknown_dependence::Max(shared.unknown_sum, shared.x_box, Precision::Exact(20));
  out.Add(chained.left);
  out.Add(chained.right);
  const auto [mlo, mhi] = Numeric_PUD::MeanBounds(shared.unknown_sum);
  out.Add(mlo);
  out.Add(mhi);
  const Numeric_PUD::Dependence copula = Numeric_PUD::Dependence::Gaussian(0.6);
  out.Add(Numeric_PUD::Add(shared.x, shared.y, Precision::Fine(), copula));
  const Numeric_PUD::Certified coupled =
      Numeric_PUD::Add(shared.normal, shared.pert, Precision::Exact(30), copula);
  out.Add(coupled.value);
  out.Add(coupled.error);
  out.Add(Numeric_PUD::Subtract(shared.x, shared.y, Precision::Exact(20),
                                Numeric_PUD::Dependence::Comonotone()));
  return out.Text();
}

TEST(ConcurrencyTest, ThreadsSharingConstValuesGetTheSingleThreadedResults) {
  // The single-threaded results come from values of their own, so that the threads
  // are the first to read the shared ones (an empty document included).
  const std::string want = Work(Shared());
  const Shared shared;
  std::vector<std::string> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kIterations; ++i) {
        std::string result = Work(shared);
        if (i == 0 || result != want) got[t] = std::move(result);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(got[t] == want) << "thread " << t;
}

// Lines written by many threads while another one keeps changing the stream: every
// line arrives whole on one of the streams, or nowhere while the stream is null.
TEST(ConcurrencyTest, DiagnosticLinesNeverInterleave) {
  constexpr int kLinesPerThread = 200;
  const std::string line = "PUD to be added in PLF is invalid.";
  std::ostringstream first;
  std::ostringstream second;
  std::ostream* const previous = Dubrix::SetDiagnosticStream(&first);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      PLFunction::yUncertainPLFunction f;
      const RealPUD invalid(std::vector<RealPUD::_PUD>{}, false);
      for (int i = 0; i < kLinesPerThread; ++i) f.addPoint(i, invalid);
    });
  }
  std::ostream* const streams[] = {&second, nullptr, &first};
  for (int i = 0; i < 300; ++i) Dubrix::SetDiagnosticStream(streams[i % 3]);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Dubrix::SetDiagnosticStream(previous), &first);

  std::size_t lines = 0;
  for (const std::ostringstream* stream : {&first, &second}) {
    std::istringstream in(stream->str());
    for (std::string got; std::getline(in, got); ++lines) ASSERT_EQ(got, line);
    EXPECT_TRUE(stream->str().empty() || stream->str().back() == '\n');
  }
  EXPECT_LE(lines, static_cast<std::size_t>(kThreads) * kLinesPerThread);
}

}  // namespace
