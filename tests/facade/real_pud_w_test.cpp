/*
 * Checks RealPUDW, a move-only facade over a distribution made of intervals with probabilities,
 * which can also be flagged as unknown. Input arrives as a number, an interval, a list of std::any
 * pieces, XML or a template, and the tests read it back through Size and the index getters.
 * Operations return new facades, so operands are compared before and after and then released. An
 * unknown distribution still has a piece, so only Mean or Std_Dev with their −99 gives it away.
 * After Dispose or a move, operations throw until a new distribution is assigned.
 */
#include "dubrix/facade/real_pud_w.hpp"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dubrix/facade/real_interval_w.hpp"
#include "dubrix/xml/xml_document.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using dubrix_test::ExpectThrowMessage;
using dubrix_test::Piece;
using IntervalW::RealIntervalW;
using Numeric_PUDW::ArrayList;
using Numeric_PUDW::RealPUDW;

static_assert(!std::is_copy_constructible_v<RealPUDW>);
static_assert(!std::is_copy_assignable_v<RealPUDW>);
static_assert(std::is_nothrow_move_constructible_v<RealPUDW>);
static_assert(std::is_nothrow_move_assignable_v<RealPUDW>);
// A _PUD can be copied, but it holds its interval by shared pointer, so copies refer to the same
// interval facade.
static_assert(std::is_copy_constructible_v<RealPUDW::_PUD>);
static_assert(!std::is_copy_constructible_v<RealPUDW::semi_PUDW>);
static_assert(std::is_nothrow_move_constructible_v<RealPUDW::semi_PUDW>);

// Wraps a shared pointer to the piece, the type the list constructor casts to; a _PUD stored by
// value would count as a foreign element.
std::any MakePiece(double low, double high, double prob) {
  auto piece = std::make_shared<RealPUDW::_PUD>();
  piece->ri = std::make_shared<RealIntervalW>(low, high, false);
  piece->prob = prob;
  return piece;
}

ArrayList MakeList(const std::vector<Piece>& pieces) {
  ArrayList list;
  for (const Piece& p : pieces) list.push_back(MakePiece(p.lower, p.upper, p.prob));
  return list;
}

// Keeps the order in which the distribution stores its pieces, so the comparisons below also check
// that order.
std::vector<Piece> PiecesOf(const RealPUDW& d) {
  std::vector<Piece> out;
  for (std::int32_t i = 0; i < d.Size(); ++i) {
    out.push_back({d.GetLowerBound(i), d.GetUpperBound(i), d.GetProb(i)});
  }
  return out;
}

// Compares with the small rounding tolerance of EXPECT_DOUBLE_EQ. A wrong count ends only this
// helper, which protects the indexing below; the calling test goes on.
void ExpectPieces(const RealPUDW& d, const std::vector<Piece>& expected) {
  const std::vector<Piece> actual = PiecesOf(d);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_DOUBLE_EQ(actual[i].lower, expected[i].lower);
    EXPECT_DOUBLE_EQ(actual[i].upper, expected[i].upper);
    EXPECT_DOUBLE_EQ(actual[i].prob, expected[i].prob);
  }
}

// Demands exactly equal values, for cases where the same calculation ran twice or nothing may have
// changed.
void ExpectSamePieces(const std::vector<Piece>& actual, const std::vector<Piece>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].lower, expected[i].lower);
    EXPECT_EQ(actual[i].upper, expected[i].upper);
    EXPECT_EQ(actual[i].prob, expected[i].prob);
  }
}

TEST(RealPUDW, ValueConstructors) {
  const RealPUDW unknown;
  ExpectPieces(unknown, {{0.0, 0.0, 1.0}});
  // The pieces alone look like the number 0 with certainty; the −99 is what tells the unknown
  // distribution apart.
  EXPECT_EQ(unknown.Mean(), -99.0);
  EXPECT_EQ(unknown.Std_Dev(), -99.0);
  EXPECT_TRUE(unknown.isValidPUD());

  const RealPUDW point(2.5);
  ExpectPieces(point, {{2.5, 2.5, 1.0}});
  EXPECT_EQ(point.Mean(), 2.5);
  EXPECT_EQ(point.Std_Dev(), 0.0);

  // The interval is copied: releasing its facade afterwards changes nothing.
  RealIntervalW interval(1.0, 3.0, false);
  const RealPUDW from_interval(interval);
  interval.Dispose();
  ExpectPieces(from_interval, {{1.0, 3.0, 1.0}});
  EXPECT_EQ(from_interval.Mean(), 2.0);
  ExpectThrowMessage<std::logic_error>([&] { RealPUDW{interval}; }, "the facade was released");
}

TEST(RealPUDW, ListConstructorSkipsNullAndForeignElements) {
  // Besides two real pieces the list holds an empty std::any, a string, a null piece pointer and a
  // plain nullptr.
  ArrayList list = {MakePiece(0.0, 1.0, 0.5),          std::any(), std::string("not a piece"),
                    std::shared_ptr<RealPUDW::_PUD>(), nullptr,    MakePiece(1.0, 2.0, 0.5)};
  for (const bool isU : {false, true}) {
    SCOPED_TRACE(isU ? "unknown" : "known");
    testing::internal::CaptureStdout();
    const RealPUDW d(list, isU);
    // Just one line is printed for the whole list: a foreign value is reported, while null
    // elements are passed over silently.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(std::bad_any_cast().what()) + "\n");
    ExpectPieces(d, {{0.0, 1.0, 0.5}, {1.0, 2.0, 0.5}});
    // The isU flag changes no piece, only the answer: known, the mean is 0.5 · 0.5 + 0.5 · 1.5 =
    // 1.
    EXPECT_EQ(d.Mean(), isU ? -99.0 : 1.0);
  }
}

TEST(RealPUDW, ListConversionKeepsTheIntervalFlag) {
  auto flagged = std::make_shared<RealPUDW::_PUD>();
  flagged->ri = std::make_shared<RealIntervalW>(5.0, 6.0, true);
  flagged->prob = 0.25;
  const RealPUDW d(ArrayList{MakePiece(3.0, 4.0, 0.75), flagged}, false);
  // The getters still give 5 and 6 for the flagged interval, so this check alone would not notice
  // a lost flag.
  ExpectPieces(d, {{3.0, 4.0, 0.75}, {5.0, 6.0, 0.25}});
  // Shifting shows the flag: a piece whose interval is unknown becomes [0, 0].
  ExpectPieces(d + 1.0, {{4.0, 5.0, 0.75}, {0.0, 0.0, 0.25}});
}

TEST(RealPUDW, ListConversionRejectsPieceWithoutInterval) {
  ArrayList list = {MakePiece(0.0, 1.0, 0.5), std::make_shared<RealPUDW::_PUD>()};
  // A piece without an interval is an error, not something to skip like a null element. The
  // message names the operation and the zero-based position.
  ExpectThrowMessage<std::invalid_argument>([&] { RealPUDW(list, false); },
                                            "RealPUDW list constructor: element 1");
  ExpectThrowMessage<std::invalid_argument>([&] { RealPUDW::accum_no_overlap(list); },
                                            "RealPUDW::accum_no_overlap: element 1");

  // Here the interval facade exists but has been released, so the error comes from its own getRef
  // and passes through unchanged.
  auto released = std::make_shared<RealPUDW::_PUD>();
  released->ri = std::make_shared<RealIntervalW>(0.0, 1.0, false);
  released->ri->Dispose();
  ExpectThrowMessage<std::logic_error>([&] { RealPUDW(ArrayList{released}, false); },
                                       "RealIntervalW::getRef: the facade was released");
}

TEST(RealPUDW, AccumNoOverlap) {
  testing::internal::CaptureStdout();
  const RealPUDW d =
      RealPUDW::accum_no_overlap({MakePiece(0.0, 2.0, 0.5), 7, MakePiece(1.0, 3.0, 0.5)});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(std::bad_any_cast().what()) + "\n");
  // Overlapping pieces are cut at each bound. Both have 0.25 per unit of length, so [1, 2], which
  // they share, gets 0.25 + 0.25 = 0.5.
  ExpectPieces(d, {{0.0, 1.0, 0.25}, {1.0, 2.0, 0.5}, {2.0, 3.0, 0.25}});
}

TEST(RealPUDW, ArithmeticResultsOutliveReleasedOperands) {
  RealPUDW a(MakeList({{0.0, 1.0, 0.5}, {2.0, 4.0, 0.5}}), false);
  RealPUDW b(MakeList({{1.0, 2.0, 1.0}}), false);
  const std::vector<Piece> a_pieces = PiecesOf(a);
  const std::vector<Piece> b_pieces = PiecesOf(b);

  RealPUDW shifted = RealPUDW::op_Addition(a, 3.0);
  RealPUDW scaled = RealPUDW::op_Multiply(a, -2.0);
  RealPUDW negated = RealPUDW::op_UnaryNegation(a);
  RealPUDW sum = RealPUDW::op_Addition(a, b);
  RealPUDW product = RealPUDW::op_Multiply(a, b);
  // Recorded while the operands are still alive, so that the comparison after their release shows
  // whether the results depended on them.
  const std::vector<Piece> sum_pieces = PiecesOf(sum);
  const std::vector<Piece> product_pieces = PiecesOf(product);

  ExpectSamePieces(PiecesOf(a), a_pieces);
  ExpectSamePieces(PiecesOf(b), b_pieces);
  a.Dispose();
  b.Dispose();

  ExpectPieces(shifted, {{3.0, 4.0, 0.5}, {5.0, 7.0, 0.5}});
  // A negative factor reverses the bounds and the order of pieces: [2, 4] becomes [−8, −4] and now
  // comes first.
  ExpectPieces(scaled, {{-8.0, -4.0, 0.5}, {-2.0, 0.0, 0.5}});
  ExpectPieces(negated, {{-4.0, -2.0, 0.5}, {-1.0, 0.0, 0.5}});
  ExpectSamePieces(PiecesOf(sum), sum_pieces);
  ExpectSamePieces(PiecesOf(product), product_pieces);
  EXPECT_GT(sum.Size(), 1);
  // Combining two distributions is held to at most 15 pieces, the same limit puds_num_in_bound
  // uses by default.
  EXPECT_LE(sum.Size(), 15);
}

TEST(RealPUDW, OperatorsMatchNamedOperations) {
  const RealPUDW a(MakeList({{0.0, 1.0, 0.5}, {2.0, 4.0, 0.5}}), false);
  const RealPUDW b(MakeList({{1.0, 2.0, 1.0}}), false);
  ExpectSamePieces(PiecesOf(a + 3.0), PiecesOf(RealPUDW::op_Addition(a, 3.0)));
  ExpectSamePieces(PiecesOf(a * 2.0), PiecesOf(RealPUDW::op_Multiply(a, 2.0)));
  ExpectSamePieces(PiecesOf(a + b), PiecesOf(RealPUDW::op_Addition(a, b)));
  ExpectSamePieces(PiecesOf(a * b), PiecesOf(RealPUDW::op_Multiply(a, b)));
  ExpectSamePieces(PiecesOf(-a), PiecesOf(RealPUDW::op_UnaryNegation(a)));
}

TEST(RealPUDW, ZeroTimesUnknownIsTheNumberZero) {
  const RealPUDW unknown;
  const RealPUDW zero = RealPUDW::op_Multiply(unknown, 0.0);
  ExpectPieces(zero, {{0.0, 0.0, 1.0}});
  // Zero times anything is zero, so the result loses the unknown flag. The pieces look the same
  // before and after, which is why the mean is checked; the factor 2 keeps the flag.
  EXPECT_EQ(zero.Mean(), 0.0);  // known now
  EXPECT_EQ(unknown.Mean(), -99.0);
  EXPECT_EQ(RealPUDW::op_Multiply(unknown, 2.0).Mean(), -99.0);
}

TEST(RealPUDW, PudsNumInBound) {
  std::vector<Piece> forty;
  // Forty neighbouring pieces of length 1 with 0.025 each, which add up to 1.
  for (int i = 0; i < 40; ++i) forty.push_back({1.0 * i, i + 1.0, 0.025});
  const RealPUDW d(MakeList(forty), false);

  EXPECT_EQ(RealPUDW::puds_num_in_bound(d).Size(), 15);
  EXPECT_EQ(RealPUDW::puds_num_in_bound(d, 7).Size(), 7);
  // A limit of 0 is allowed and gives a distribution without pieces; only a negative one is
  // refused.
  EXPECT_EQ(RealPUDW::puds_num_in_bound(d, 0).Size(), 0);
  for (const std::int32_t granularity : {40, 41}) {
    SCOPED_TRACE(granularity);
    // A limit that the count already meets returns the pieces exactly as they were, without
    // merging or rounding.
    ExpectSamePieces(PiecesOf(RealPUDW::puds_num_in_bound(d, granularity)), forty);
  }
  EXPECT_EQ(d.Size(), 40);
  EXPECT_THROW(RealPUDW::puds_num_in_bound(d, -1), std::invalid_argument);
}

TEST(RealPUDW, SegmentByProb) {
  const RealPUDW d(MakeList({{0.0, 1.0, 0.05}}), false);
  const RealPUDW::semi_PUDW segments = RealPUDW::segment_by_prob(d, 0.01);
  // These two assertions stop the test before the loop could read through a null pointer or past
  // the end.
  ASSERT_NE(segments.m_ref, nullptr);
  ASSERT_EQ(segments.m_ref->size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Cutting 0.05 into portions of 0.01 gives five segments, each a fifth of the length of [0,
    // 1].
    EXPECT_DOUBLE_EQ((*segments.m_ref)[i].ri.getlowerBound(), 0.2 * i);
    EXPECT_DOUBLE_EQ((*segments.m_ref)[i].ri.getupperBound(), 0.2 * (i + 1));
    EXPECT_DOUBLE_EQ((*segments.m_ref)[i].prob, 0.01);
  }
  EXPECT_EQ(d.Size(), 1);
  // A portion of 0 would never use up the probability, so it is refused.
  EXPECT_THROW(RealPUDW::segment_by_prob(d, 0.0), std::invalid_argument);
}

TEST(RealPUDW, Discretize) {
  const RealPUDW d(MakeList({{0.0, 10.0, 1.0}}), false);
  // The halves [0, 5] and [5, 10] have the midpoints 2.5 and 7.5, but the resulting points are the
  // whole numbers 3 and 8. Asking for 0 points gives the single number 0.
  ExpectPieces(d.Discretize(2), {{3.0, 3.0, 0.5}, {8.0, 8.0, 0.5}});
  ExpectPieces(d.Discretize(0), {{0.0, 0.0, 1.0}});
  ExpectPieces(d, {{0.0, 10.0, 1.0}});
}

TEST(RealPUDW, XmlTextAndDocumentConstructors) {
  const std::string text = RealPUDW(2.5).toXml().OuterXml();
  EXPECT_EQ(text, "<pud><piece prob=\"1\" low=\"2.5\" high=\"2.5\"/></pud>");
  const RealPUDW from_text(text);
  ExpectPieces(from_text, {{2.5, 2.5, 1.0}});
  EXPECT_EQ(from_text.Mean(), 2.5);

  Dubrix::Xml::XmlDocument doc;
  // Attributes may come in another order and the pud element may sit below the root. A total of
  // 0.5 is accepted as well, so reading does not require the probabilities to add up to 1.
  doc.LoadXml("<a><pud><piece high=\"4\" low=\"2\" prob=\"0.5\"/></pud></a>");
  ExpectPieces(RealPUDW(doc), {{2.0, 4.0, 0.5}});
}

TEST(RealPUDW, FailedConstructionCreatesNoFacade) {
  // The three failures have different types: broken XML, well-formed XML without a pud element,
  // and a value that is not a number.
  EXPECT_THROW(RealPUDW(std::string("<pud><piece prob=")), Dubrix::Xml::XmlException);
  EXPECT_THROW(RealPUDW(std::string("<nothing/>")), Dubrix::Xml::XmlMissingNode);
  ExpectThrowMessage<std::invalid_argument>(
      [] { RealPUDW(std::string("<pud><piece prob=\"x1\" low=\"0\" high=\"1\"/></pud>")); }, "x1");
}

TEST(RealPUDW, Templates) {
  const std::string tp =
      "<tpud><t prob=\"0.5\" low=\"-1\" high=\"1\">"
      "<term index=\"0\" low_coef=\"1\" high_coef=\"1\"/></t></tpud>";
  const std::string input = RealPUDW(3.0).toXml().OuterXml();
  // The term adds 1 times input 0, the number 3, to the base range [−1, 1], which gives [2, 4];
  // the probability 0.5 comes from the template. The last argument matches the number of inputs.
  ExpectPieces(RealPUDW::fromTemplateString(tp, {input}, 1), {{2.0, 4.0, 0.5}});

  Dubrix::Xml::XmlDocument tp_doc;
  tp_doc.LoadXml("<tpud><t prob=\"1\" low=\"1\" high=\"2\"/></tpud>");
  // Without terms no input is needed, and the template's own range becomes the piece.
  ExpectPieces(RealPUDW::fromTemplate(tp_doc, {}, 0), {{1.0, 2.0, 1.0}});

  EXPECT_THROW(RealPUDW::fromTemplateString("<tpud>", {}, 0), Dubrix::Xml::XmlException);
}

TEST(RealPUDW, IndexAccessIsChecked) {
  const RealPUDW d(MakeList({{0.0, 1.0, 0.5}, {1.0, 2.0, 0.5}}), false);
  ExpectThrowMessage<std::out_of_range>([&] { d.GetLowerBound(-1); },
                                        "RealPUDW::GetLowerBound: index -1 is outside 0 … 1");
  ExpectThrowMessage<std::out_of_range>([&] { d.GetUpperBound(2); },
                                        "RealPUDW::GetUpperBound: index 2 is outside 0 … 1");
  // An empty list gives a distribution without pieces. It has no valid index range to quote, so
  // the message has a form of its own.
  ExpectThrowMessage<std::out_of_range>(
      [] { RealPUDW::accum_no_overlap({}).GetProb(0); },
      "RealPUDW::GetProb: index 0 is out of range: there are no elements");
}

TEST(RealPUDW, ReleaseIsIdempotentAndMovesHandOver) {
  RealPUDW a(1.5);
  RealPUDW b(std::move(a));
  ExpectPieces(b, {{1.5, 1.5, 1.0}});
  ExpectThrowMessage<std::logic_error>([&] { a.Size(); },
                                       "RealPUDW::Size: the facade was released");

  b.Dispose();
  b.Dispose();
  ExpectThrowMessage<std::logic_error>([&] { b.Mean(); },
                                       "RealPUDW::Mean: the facade was released");
  ExpectThrowMessage<std::logic_error>([&] { RealPUDW::op_Addition(b, 1.0); },
                                       "RealPUDW::op_Addition: the facade was released");
  // The live left operand does not help; the released right one is enough to make the call throw.
  ExpectThrowMessage<std::logic_error>([&] { RealPUDW::op_Multiply(RealPUDW(2.0), b); },
                                       "RealPUDW::op_Multiply: the facade was released");

  b = RealPUDW(4.0);  // a released facade can take a new distribution
  ExpectPieces(b, {{4.0, 4.0, 1.0}});
}

TEST(RealPUDW, QueriesAnswerAsTheCore) {
  // [0, 1] and [2, 4], 0.4 each: a reduced result whose total is 0.8.
  const RealPUDW d(MakeList({{2.0, 4.0, 0.4}, {0.0, 1.0, 0.4}}), false);
  // Queries divide by the total 0.8. Up to 3 lie all of [0, 1] and half of [2, 4], so (0.4 + 0.2)
  // / 0.8 = 0.75.
  EXPECT_DOUBLE_EQ(d.Cdf(3.0), 0.75);
  EXPECT_DOUBLE_EQ(d.Exceedance(3.0), 0.25);
  // Half of each piece lies between 0.5 and 3, so (0.2 + 0.2) / 0.8 = 0.5.
  EXPECT_EQ(d.Probability(0.5, 3.0), 0.5);
  // Half of the total is 0.4, reached at the end of [0, 1], although that piece is stored second.
  EXPECT_EQ(d.Quantile(0.5), 1.0);
  EXPECT_EQ(d.Pdf(0.5), 0.5);
  EXPECT_EQ(d.TotalProbability(), 0.8);
  RealPUDW n = d.Normalized();
  EXPECT_TRUE(n.isValidPUD());
  // Each probability is divided by 0.8, while the pieces keep their unsorted order.
  ExpectPieces(n, {{2.0, 4.0, 0.5}, {0.0, 1.0, 0.5}});
  ExpectPieces(d, {{2.0, 4.0, 0.4}, {0.0, 1.0, 0.4}});  // the operand is unchanged

  // Unlike Mean, which answers −99, Cdf throws for an unknown distribution.
  ExpectThrowMessage<std::domain_error>([] { RealPUDW().Cdf(0.0); },
                                        "Dubrix: Cdf: the distribution is unknown");
  ExpectThrowMessage<std::invalid_argument>([&] { d.Quantile(1.5); },
                                            "Dubrix: Quantile: p 1.5 is outside [0, 1]");
  n.Dispose();
  // Pairs each query with the name its error must carry, so a message copied from another query
  // would fail.
  for (const auto& [name, call] : std::vector<std::pair<std::string, std::function<void()>>>{
           {"Cdf", [&] { n.Cdf(0.0); }},
           {"Exceedance", [&] { n.Exceedance(0.0); }},
           {"Probability", [&] { n.Probability(0.0, 1.0); }},
           {"Quantile", [&] { n.Quantile(0.5); }},
           {"Pdf", [&] { n.Pdf(0.0); }},
           {"TotalProbability", [&] { n.TotalProbability(); }},
           {"Normalized", [&] { n.Normalized(); }}}) {
    ExpectThrowMessage<std::logic_error>(call, "RealPUDW::" + name + ": the facade was released");
  }
}

}  // namespace
