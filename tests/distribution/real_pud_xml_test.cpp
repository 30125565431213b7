/*
 * Checks how a distribution is written to XML and read back. Known builds the input, toXml turns
 * it into a document, fromXml fills a RealPUD from a document or from one element, and HasPieces
 * compares the outcome bit for bit. The text form is lossy in two ways the tests pin down: numbers
 * keep six significant digits, and the unknown flag is not stored. Reading is all or nothing, so a
 * fault in a later piece must leave the target as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace {

using Dubrix::Xml::XmlDocument;
using Interval::RealInterval;
using Numeric_PUD::RealPUD;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The fields run low, high, prob, whereas the writer puts prob first, so rows in the tables and
// attributes in the expected text are in different order.
struct Piece {
  double low;
  double high;
  double prob;
};

// Clears the flag on every interval as well as on the distribution; a default RealPUD() is used
// where an unknown one is wanted.
RealPUD Known(const std::vector<Piece>& pieces) {
  std::vector<RealPUD::_PUD> vec;
  for (const Piece& p : pieces) vec.push_back({RealInterval(p.low, p.high, false), p.prob});
  return RealPUD(vec, false);
}

// Bit-exact comparison of the pieces (so -0 and 0 differ) and of every flag.
testing::AssertionResult HasPieces(const RealPUD& got, const std::vector<Piece>& want,
                                   bool unknown = false) {
  // == alone takes -0 and 0 as equal, hence the sign check. A NaN never equals itself, so an
  // expected row holding one could not match.
  auto same = [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); };
  bool ok = got.unknown == unknown && got.pieces.size() == want.size();
  // A difference in size or flag has already made ok false, so the loop does not start and
  // got.pieces is not indexed past its end.
  for (std::size_t i = 0; ok && i < want.size(); ++i) {
    const RealPUD::_PUD& p = got.pieces[i];
    ok = same(p.ri.getlowerBound(), want[i].low) && same(p.ri.getupperBound(), want[i].high) &&
         same(p.prob, want[i].prob) && !p.ri.isIntervalUnknown();
  }
  if (ok) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure();
  failure << "got " << (got.unknown ? "unknown" : "known") << " {";
  for (const auto& p : got.pieces) {
    // A trailing ? marks a piece whose own interval is unknown, a mismatch the numbers alone would
    // not reveal.
    failure << " [" << p.ri.getlowerBound() << ", " << p.ri.getupperBound() << "] " << p.prob
            << (p.ri.isIntervalUnknown() ? "?" : "");
  }
  return failure << " }";
}

XmlDocument Parse(const std::string& text) {
  XmlDocument doc;
  doc.LoadXml(text);
  return doc;
}

// The target starts as a default, unknown distribution, so a match against known pieces also shows
// that reading replaced the initial piece and cleared the flag.
RealPUD Read(const std::string& text) {
  RealPUD rp;
  rp.fromXml(Parse(text));
  return rp;
}

TEST(RealPUDXml, WriterFormatsEveryNumberWithSixDigitsInProbLowHighOrder) {
  struct Case {
    RealPUD rp;
    std::string xml;
  };
  // Six significant digits, not six decimals: 1234567 becomes 1.23457e+06 and 1/3 becomes
  // 0.333333. The unknown distribution is written just like the known number 0, and an empty one
  // still yields its element.
  const Case cases[] = {
      {Known({{0, 1, 0.5}, {2, 4, 0.5}}),
       R"(<pud><piece prob="0.5" low="0" high="1"/><piece prob="0.5" low="2" high="4"/></pud>)"},
      {Known({{1e-7, 1234567, 1.0 / 3}}),
       R"(<pud><piece prob="0.333333" low="1e-07" high="1.23457e+06"/></pud>)"},
      {Known({{-1, -0.0, 1}}), R"(<pud><piece prob="1" low="-1" high="-0"/></pud>)"},
      {RealPUD(), R"(<pud><piece prob="1" low="0" high="0"/></pud>)"},
      {Known({}), "<pud/>"},
      {Known({{-kInf, kInf, std::nan("")}}),
       R"(<pud><piece prob="nan" low="-inf" high="inf"/></pud>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rp.toXml().OuterXml(), c.xml);
}

TEST(RealPUDXml, ReadingBackKeepsPiecesAndOrderAndClearsUnknown) {
  struct Case {
    RealPUD written;
    std::vector<Piece> read;
  };
  // Values that fit in six digits come back unchanged, the sign of -0 included. 1234567 does not
  // fit: it is written as 1.23457e+06 and read as 1234570.
  const Case cases[] = {
      {Known({{2, 4, 0.5}, {0, 1, 0.5}}), {{2, 4, 0.5}, {0, 1, 0.5}}},  // order is not sorted
      {RealPUD(), {{0, 0, 1}}},                                         // known number 0
      {Known({{-1, -0.0, 1}}), {{-1, -0.0, 1}}},
      {Known({{0.1, 1234567, 1e-7}}), {{0.1, 1234570, 1e-7}}},  // six digits survive
      {Known({}), {}},
  };
  for (const Case& c : cases) {
    RealPUD back;  // starts unknown
    back.fromXml(c.written.toXml());
    EXPECT_TRUE(HasPieces(back, c.read));
  }
}

TEST(RealPUDXml, ThreeThirdsAreValidButReadBackInvalid) {
  // In doubles 1/3 + 1/3 + 1/3 rounds to exactly 1, but three times 0.333333 is 0.999999. Validity
  // allows no tolerance, so the round trip loses it, and reading accepts the pieces without
  // checking their sum.
  const RealPUD thirds = Known({{0, 1, 1.0 / 3}, {1, 2, 1.0 / 3}, {2, 3, 1.0 / 3}});
  ASSERT_TRUE(thirds.isValidPUD());
  RealPUD back;
  back.fromXml(thirds.toXml());
  EXPECT_TRUE(HasPieces(back, {{0, 1, 0.333333}, {1, 2, 0.333333}, {2, 3, 0.333333}}));
  EXPECT_FALSE(back.isValidPUD());
}

TEST(RealPUDXml, ReadsTheFirstPudAtAnyDepthWhateverTheAttributeOrder) {
  struct Case {
    const char* name;
    std::string xml;
  };
  // First means first in document order, not nearest the root: in the third row the pud two levels
  // further in wins because it starts earlier. Attributes are looked up by name, and the name of
  // the child element is not.
  const Case cases[] = {
      {"document element", R"(<pud><piece prob="0.5" low="1" high="2"/></pud>)"},
      {"nested", R"(<a><b><pud><piece prob="0.5" low="1" high="2"/></pud></b></a>)"},
      {"first of several", R"(<a><b><pud><piece prob="0.5" low="1" high="2"/></pud></b>)"
                           R"(<pud><piece prob="1" low="7" high="8"/></pud></a>)"},
      {"other order, extra attributes, any child name",
       R"(<pud><item high="2" extra="x" low="1" prob="0.5"/></pud>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(HasPieces(Read(c.xml), {{1, 2, 0.5}}));
  }
}

TEST(RealPUDXml, ReadsTheGivenElement) {
  const XmlDocument doc =
      Parse(R"(<plf><v1 x="0"><pud><piece prob="1" low="3" high="4"/></pud></v1></plf>)");
  RealPUD rp;
  // This overload takes the pud element itself instead of searching a document for it.
  rp.fromXml(doc.GetElementsByTagName("pud").Item(0));
  EXPECT_TRUE(HasPieces(rp, {{3, 4, 1}}));
}

TEST(RealPUDXml, FailedReadReachesTheCallerAndLeavesTheDistributionUnchanged) {
  struct Case {
    std::string xml;
    std::string what;  // part of the message naming the fault
    // Tells which of the three exception types the row must raise, checked in the matching
    // handler.
    enum { kMissing, kNotANumber, kOutOfRange } kind;
  };
  // The first piece is always good, so a reader that replaced pieces as it went
  // would be caught.
  const std::string good = R"(<piece prob="0.5" low="0" high="1"/>)";
  // Except in the row without a pud, the fault sits in the second child, after a good piece has
  // been read. The text child has no attributes at all, so it fails on low, the first one looked
  // up.
  const Case cases[] = {
      {"<pud>" + good + R"(<piece prob="0.5" high="2"/></pud>)", "low", Case::kMissing},
      {"<pud>" + good + R"(<piece prob="0.5" low="1"/></pud>)", "high", Case::kMissing},
      {"<pud>" + good + R"(<piece low="1" high="2"/></pud>)", "prob", Case::kMissing},
      {"<pud>" + good + "text</pud>", "low", Case::kMissing},  // a child that is no element
      {"<other>" + good + "</other>", "pud", Case::kMissing},
      {"<pud>" + good + R"(<piece prob="0.5" low="abc" high="2"/></pud>)", "abc",
       Case::kNotANumber},
      {"<pud>" + good + R"(<piece prob="0,5" low="1" high="2"/></pud>)", "0,5", Case::kNotANumber},
      {"<pud>" + good + R"(<piece prob="0.5" low="1" high="1e999"/></pud>)", "1e999",
       Case::kOutOfRange},
      // low, high, prob is the order: the first of them at fault is the one reported
      {"<pud>" + good + R"(<piece prob="bad" high="2"/></pud>)", "low", Case::kMissing},
      {"<pud>" + good + R"(<piece low="bad"/></pud>)", "bad", Case::kNotANumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // The starting piece [5, 6] occurs in none of the inputs, so anything taken over from a failed
    // read would be noticed.
    RealPUD rp = Known({{5, 6, 1}});
    rp.unknown = true;  // the flag must survive too
    const XmlDocument doc = Parse(c.xml);
    try {
      rp.fromXml(doc);
      ADD_FAILURE() << "no exception";
    } catch (const Dubrix::Xml::XmlMissingNode& e) {
      EXPECT_EQ(c.kind, Case::kMissing);
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(c.kind, Case::kNotANumber);
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(c.kind, Case::kOutOfRange);
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
    EXPECT_TRUE(HasPieces(rp, {{5, 6, 1}}, /*unknown=*/true));
  }
}

}  // namespace
