/*
 * Evaluates probability templates written as XML against input distributions, also XML, and checks
 * the resulting pieces or the exception raised. A template piece has a probability, constant low
 * and high bounds, and optional terms that add a coefficient times an input, chosen by index, to
 * each bound. The expected results show combinations with high below low being dropped and
 * overlapping pieces merging into a union cut down to fifteen. Most tests pass texts to
 * fromTemplateString; fromTemplate takes loaded documents and is compared with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/xml_document.hpp"
#include "support/expect.hpp"
#include "support/rows.hpp"

namespace {

using Dubrix::Xml::XmlDocument;
using Numeric_PUD::RealPUD;

using dubrix_test::ExpectThrowMessage;
using dubrix_test::HasPieces;
using dubrix_test::Piece;

// A single point with the whole probability, so a term on it adds just coefficient times 3 to a
// bound.
const std::string kThree = R"(<pud><piece prob="1" low="3" high="3"/></pud>)";

TEST(PudTemplate, EvaluatesEveryTemplatePieceAndAccumulatesTheUnion) {
  struct Case {
    const char* name;
    std::string tp;
    std::vector<std::string> puds;
    std::vector<Piece> want;
    int count = -1;  // -1: as many as puds
  };
  // With X = 3, the second case gives [-1 + 3, 1 + 3] = [2, 4], while the dropped one has low 3
  // and high -3. In the overlap case both pieces spread 0.5 over width 2, a density of 0.25, so
  // [1, 2] collects 0.25 + 0.25 = 0.5. The last case sets count to 0 because its input has no pud
  // element and would throw if it were read.
  const Case cases[] = {
      {"a fixed interval", R"(<tpud><p prob="1" low="1" high="2"/></tpud>)", {}, {{1, 2, 1}}},
      {"L = -1 + X, H = 1 + X for X = 3",
       R"(<tpud><p prob="0.5" low="-1" high="1">)"
       R"(<t index="0" low_coef="1" high_coef="1"/></p></tpud>)",
       {kThree},
       {{2, 4, 0.5}}},
      {"no template pieces", "<tpud/>", {}, {}},
      {"every combination dropped",
       R"(<tpud><p prob="0.5" low="0" high="0"><t index="0" low_coef="1" high_coef="-1"/>)"
       R"(</p></tpud>)",
       {kThree},
       {}},
      {"touching pieces stay apart",
       R"(<tpud><p prob="0.5" low="0" high="1"/><p prob="0.5" low="1" high="2"/></tpud>)",
       {},
       {{0, 1, 0.5}, {1, 2, 0.5}}},
      {"overlapping pieces are accumulated",
       R"(<tpud><p prob="0.5" low="0" high="2"/><p prob="0.5" low="1" high="3"/></tpud>)",
       {},
       {{0, 1, 0.25}, {1, 2, 0.5}, {2, 3, 0.25}}},
      {"the first tpud at any depth, names not read",
       R"(<doc><x><tpud><any prob="1" low="1" high="2"/></tpud></x>)"
       R"(<tpud><p prob="1" low="5" high="6"/></tpud></doc>)",
       {},
       {{1, 2, 1}}},
      {"extra input documents are not read",
       R"(<tpud><p prob="1" low="1" high="2"/></tpud>)",
       {"<not-a-pud/>"},
       {{1, 2, 1}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Zero is a real count here, so only a negative value falls back to the number of texts.
    const int count = c.count >= 0 ? c.count : static_cast<int>(c.puds.size());
    EXPECT_TRUE(HasPieces(RealPUD::fromTemplateString(c.tp, c.puds, count), c.want));
  }
}

// Two terms naming one input are two independent quantities: X + X' for X the points
// 0 and 2 takes the value 2 half the time, which X + X never does.
TEST(PudTemplate, EveryTermIsAnIndependentQuantity) {
  const std::string x = R"(<pud><piece prob="0.5" low="0" high="0"/>)"
                        R"(<piece prob="0.5" low="2" high="2"/></pud>)";
  const std::string tp = R"(<tpud><p prob="1" low="0" high="0">)"
                         R"(<t index="0" low_coef="1" high_coef="1"/>)"
                         R"(<t index="0" low_coef="1" high_coef="1"/></p></tpud>)";
  // The sums 0 and 4 each arise one way, 0.5 * 0.5 = 0.25; the sum 2 arises two ways, giving 0.5.
  // The tolerance leaves room for rounding in the added probabilities.
  EXPECT_TRUE(HasPieces(RealPUD::fromTemplateString(tp, {x}, 1),
                        {{0, 0, 0.25}, {2, 2, 0.5}, {4, 4, 0.25}}, 1e-12));
}

TEST(PudTemplate, UnionIsReducedToFifteenPieces) {
  std::string tp = "<tpud>";
  // Pieces [0, 1], [2, 3], … [38, 39] have gaps between them, so nothing overlaps and the drop
  // from 20 to 15 must come from the reduction.
  for (int k = 0; k < 20; ++k) {
    tp += R"(<p prob="0.05" low=")" + std::to_string(2 * k) + R"(" high=")" +
          std::to_string(2 * k + 1) + R"("/>)";
  }
  tp += "</tpud>";
  const RealPUD got = RealPUD::fromTemplateString(tp, {}, 0);
  EXPECT_EQ(got.pieces.size(), 15u);
  for (std::size_t i = 1; i < got.pieces.size(); ++i) {
    // Equality is allowed because neighbouring pieces may share an endpoint.
    EXPECT_LE(got.pieces[i - 1].ri.getupperBound(), got.pieces[i].ri.getlowerBound());
  }
}

TEST(PudTemplate, DocumentsAndTextsGiveTheSameResult) {
  // The terms name input 1 before input 0, so term order and input order differ.
  const std::string tp = R"(<tpud><p prob="0.7" low="-1" high="2">)"
                         R"(<t index="1" low_coef="2" high_coef="0.5"/>)"
                         R"(<t index="0" low_coef="-1" high_coef="1"/></p>)"
                         R"(<p prob="0.3" low="0" high="4"/></tpud>)";
  const std::vector<std::string> puds = {
      R"(<pud><piece prob="0.5" low="0" high="1"/><piece prob="0.5" low="1" high="3"/></pud>)",
      R"(<pud><piece prob="1" low="0.5" high="1.5"/></pud>)"};
  XmlDocument tp_doc;
  tp_doc.LoadXml(tp);
  std::vector<XmlDocument> docs(2);
  docs[0].LoadXml(puds[0]);
  docs[1].LoadXml(puds[1]);
  const RealPUD from_docs = RealPUD::fromTemplate(tp_doc, docs, 2);
  const RealPUD from_text = RealPUD::fromTemplateString(tp, puds, 2);
  // Without this check, two empty results would compare as equal.
  ASSERT_FALSE(from_docs.pieces.empty());
  EXPECT_LE(from_docs.pieces.size(), 15u);
  std::vector<Piece> want;
  for (const auto& p : from_docs.pieces) {
    want.push_back({p.ri.getlowerBound(), p.ri.getupperBound(), p.prob});
  }
  EXPECT_TRUE(HasPieces(from_text, want));
}

TEST(PudTemplate, ErrorsReachTheCaller) {
  // The index is taken as text so that malformed values such as 0.5 can be put in the template.
  auto one_term = [](const std::string& index) {
    return R"(<tpud><p prob="1" low="0" high="1"><t index=")" + index +
           R"(" low_coef="1" high_coef="1"/></p></tpud>)";
  };
  const std::string fixed = R"(<tpud><p prob="1" low="0" high="1"/></tpud>)";
  auto eval = [](std::string tp, std::vector<std::string> puds, int count) {
    // Captures by copy, since the returned callable runs after eval's own parameters are gone.
    return [=] { RealPUD::fromTemplateString(tp, puds, count); };
  };
  using Dubrix::Xml::XmlException;
  using Dubrix::Xml::XmlMissingNode;
  using std::invalid_argument;
  using std::out_of_range;

  // With count 1 the only valid index is 0; with count 0, as two lines below, even index 0 is out
  // of range.
  ExpectThrowMessage<out_of_range>(eval(one_term("1"), {kThree}, 1), "index 1 is outside 0 … 0");
  ExpectThrowMessage<out_of_range>(eval(one_term("-1"), {kThree}, 1), "index -1");
  ExpectThrowMessage<out_of_range>(eval(one_term("0"), {}, 0), "index 0");
  ExpectThrowMessage<invalid_argument>(eval(fixed, {}, -1), "count -1 is negative");
  ExpectThrowMessage<invalid_argument>(eval(fixed, {kThree}, 2), "count 2");
  ExpectThrowMessage<invalid_argument>(eval(one_term("0.5"), {kThree}, 1), "\"0.5\"");
  ExpectThrowMessage<out_of_range>(eval(one_term("40000"), {kThree}, 1), "\"40000\"");
  ExpectThrowMessage<XmlMissingNode>(eval("<other/>", {}, 0), "tpud");
  ExpectThrowMessage<XmlMissingNode>(eval(R"(<tpud><p low="0" high="1"/></tpud>)", {}, 0), "prob");
  ExpectThrowMessage<XmlMissingNode>(
      eval(R"(<tpud><p prob="1" low="0" high="1"><t index="0" low_coef="1"/></p></tpud>)", {kThree},
           1),
      "high_coef");
  ExpectThrowMessage<invalid_argument>(
      eval(R"(<tpud><p prob="x" low="0" high="1"/></tpud>)", {}, 0), "\"x\"");
  ExpectThrowMessage<XmlMissingNode>(eval(one_term("0"), {"<other/>"}, 1), "pud");
  EXPECT_THROW(eval("<tpud>", {}, 0)(), XmlException);
  // The template has no terms, yet the malformed input still throws: inputs within count are
  // parsed even when no term uses them.
  EXPECT_THROW(eval(fixed, {"<pud><piece></pud>"}, 1)(), XmlException);

  // The documents form reports the same limits.
  XmlDocument tp;
  tp.LoadXml(fixed);
  ExpectThrowMessage<invalid_argument>([&] { RealPUD::fromTemplate(tp, {}, 1); }, "count 1");
}

}  // namespace
