/*
 * Pins down how a distribution over 32-bit integers, held as intervals with a probability each, is
 * built, measured, normalized, validated and carried through XML. Tables of pieces are turned into
 * distributions by Make, and ExpectPieces compares the resulting list bound by bound. The error
 * tests also check that a failed Normalize or fromXml leaves the object as it was.
 */
#include "dubrix/distribution/integer_pud.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "dubrix/xml/xml_document.hpp"
#include "support/expect.hpp"

namespace {

using dubrix_test::Parse;
using Interval::IntegerInterval;
using Numeric_PUD::IntegerPUD;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Both bounds belong to the piece, so {0, 10, 1.0} covers 11 integers and {7, 7, 1.0} just one.
struct Piece {
  std::int32_t low;
  std::int32_t high;
  double prob;
};

// Passes pieces on in the given order and unchecked, so inverted or overlapping ones reach the
// method under test. The flag applies to the whole distribution; each interval is marked known.
IntegerPUD Make(const std::vector<Piece>& pieces, bool unknown = false) {
  std::vector<IntegerPUD::_PUD> list;
  for (const Piece& p : pieces) list.push_back({IntegerInterval(p.low, p.high, false), p.prob});
  return IntegerPUD(list, unknown);
}

// Exact comparison: the pieces of these cases come out bit for bit.
void ExpectPieces(const IntegerPUD& ip, const std::vector<Piece>& expected) {
  // Stops this helper when the sizes differ, so the loop cannot index past the end of the shorter
  // list.
  ASSERT_EQ(ip.pieces.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    EXPECT_EQ(ip.pieces[i].ii.getlowerBound(), expected[i].low);
    EXPECT_EQ(ip.pieces[i].ii.getupperBound(), expected[i].high);
    EXPECT_FALSE(ip.pieces[i].ii.isIntervalUnknown());
    EXPECT_EQ(ip.pieces[i].prob, expected[i].prob);
  }
}

TEST(IntegerPUD, Constructors) {
  const IntegerPUD unknown;
  ASSERT_EQ(unknown.pieces.size(), 1u);
  EXPECT_TRUE(unknown.unknown);
  EXPECT_TRUE(unknown.pieces[0].ii.isIntervalUnknown());
  EXPECT_EQ(unknown.pieces[0].ii.getlowerBound(), 0);
  EXPECT_EQ(unknown.pieces[0].prob, 1.0);
  EXPECT_TRUE(unknown.isValidPUD());
  // Both moments answer -99 here. As a deviation that is impossible, but a known distribution can
  // have the mean -99, so the mean alone does not tell the two apart.
  EXPECT_EQ(IntegerPUD::Mean(unknown), -99.0);
  EXPECT_EQ(IntegerPUD::Std_Dev(unknown), -99.0);

  const IntegerPUD seven(7);
  EXPECT_FALSE(seven.unknown);
  ExpectPieces(seven, {{7, 7, 1.0}});
  EXPECT_EQ(IntegerPUD::Mean(seven), 7.0);
  EXPECT_EQ(IntegerPUD::Std_Dev(seven), 0.0);

  // The interval's flag is kept as given.
  const IntegerPUD flagged(IntegerInterval(1, 4, true));
  EXPECT_FALSE(flagged.unknown);
  EXPECT_TRUE(flagged.pieces[0].ii.isIntervalUnknown());

  // Pieces keep their order, unchecked; the aggregate form of a piece works.
  const IntegerPUD list({{IntegerInterval(5, 6, false), 0.5}, {IntegerInterval(0, 9, false), 2.0}},
                        true);
  EXPECT_TRUE(list.unknown);
  ExpectPieces(list, {{5, 6, 0.5}, {0, 9, 2.0}});

  // The members carry the system's names: the interval is `ii`.
  const IntegerPUD::_PUD named{.ii = IntegerInterval(2, 3, false), .prob = 0.25};
  EXPECT_EQ(named.ii.getupperBound(), 3);
}

// A piece of n consecutive integers has variance (n * n - 1) / 12: for 0 to 10 that is 120 / 12 =
// 10. The pieces 0 to 1 and 2 to 3 at 0.5 each equal one piece of four integers, so 15 / 12 =
// 1.25. Over the full range n is 2^32, where the -1 vanishes in a double.
TEST(IntegerPUD, Moments) {
  struct Case {
    std::vector<Piece> pieces;
    double mean;
    double std_dev;
  };
  const Case cases[] = {
      // Each piece spreads its prob over its integers: 0 … 10 has variance 10.
      {{{0, 10, 1.0}}, 5.0, std::sqrt(10.0)},
      {{{0, 1, 0.5}, {2, 3, 0.5}}, 1.5, std::sqrt(1.25)},
      {{{4, 4, 0.5}, {6, 6, 0.5}}, 5.0, 1.0},
      {{}, 0.0, 0.0},
      // lower + upper and the count of integers do not overflow.
      {{{kMax, kMax, 1.0}}, static_cast<double>(kMax), 0.0},
      {{{kMin, kMin, 1.0}}, static_cast<double>(kMin), 0.0},
      {{{kMin, kMax, 1.0}}, -0.5, 4294967296.0 / std::sqrt(12.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first piece of " << c.pieces.size());
    const IntegerPUD ip = Make(c.pieces);
    EXPECT_DOUBLE_EQ(IntegerPUD::Mean(ip), c.mean);
    EXPECT_DOUBLE_EQ(IntegerPUD::Std_Dev(ip), c.std_dev);
  }
}

TEST(IntegerPUD, StdDevRejectsInvertedPiece) {
  const IntegerPUD ip = Make({{0, 1, 0.5}, {3, 2, 0.5}});
  try {
    IntegerPUD::Std_Dev(ip);
    // Reached only if nothing was thrown; without it a missing check would let the test pass.
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("IntegerPUD::Std_Dev: piece 1 has upper bound 2"),
              std::string::npos)
        << e.what();
  }
}

TEST(IntegerPUD, Normalize) {
  struct Case {
    const char* name;
    std::vector<Piece> input;
    std::vector<Piece> expected;
  };
  const Case cases[] = {
      {"overlap", {{0, 3, 0.4}, {2, 5, 0.6}}, {{0, 1, 0.2}, {2, 3, 0.5}, {4, 5, 0.3}}},
      {"adjacent", {{0, 1, 0.5}, {2, 3, 0.5}}, {{0, 1, 0.5}, {2, 3, 0.5}}},
      {"gap", {{0, 1, 0.5}, {5, 6, 0.5}}, {{0, 1, 0.5}, {5, 6, 0.5}}},
      {"zero-prob piece still cuts",
       {{0, 4, 1.0}, {2, 2, 0.0}},
       {{0, 1, 0.4}, {2, 2, 0.2}, {3, 4, 0.4}}},
      {"descending input", {{5, 6, 0.5}, {0, 1, 0.5}}, {{0, 1, 0.5}, {5, 6, 0.5}}},
      {"empty", {}, {}},
      // Densities at one position are added last-appended first: (1e-16 + 1e-16) + 1
      // rounds up, 1 + 1e-16 + 1e-16 in appending order would stay 1.
      {"tie order",
       {{0, 0, 1.0}, {0, 0, 1e-16}, {0, 0, 1e-16}},
       {{0, 0, std::nextafter(1.0, 2.0)}}},
      {"ends of the 32-bit range",
       {{kMax - 1, kMax, 1.0}, {kMin, kMin, 1.0}},
       {{kMin, kMin, 1.0}, {kMax - 1, kMax, 1.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntegerPUD ip = Make(c.input);
    ip.Normalize();
    EXPECT_FALSE(ip.unknown);
    ExpectPieces(ip, c.expected);
  }
}

// The two flags part ways here: the interval becomes known while the distribution stays unknown.
TEST(IntegerPUD, NormalizeKeepsUnknownFlag) {
  IntegerPUD ip;
  ip.Normalize();
  EXPECT_TRUE(ip.unknown);
  ExpectPieces(ip, {{0, 0, 1.0}});  // the piece's interval is now known
}

TEST(IntegerPUD, NormalizeRejectsInvertedPieceAndKeepsPieces) {
  // The good first piece shows that nothing is stored before all pieces pass. The bounds of the
  // second are extreme because kMin - kMax wraps to 1 in 32 bits, so a check on that difference
  // would miss the inversion.
  IntegerPUD ip = Make({{0, 3, 0.5}, {kMax, kMin, 0.5}});
  try {
    ip.Normalize();
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("IntegerPUD::Normalize: piece 1 has upper bound " +
                                         std::to_string(kMin) + " below lower bound " +
                                         std::to_string(kMax)),
              std::string::npos)
        << e.what();
  }
  ExpectPieces(ip, {{0, 3, 0.5}, {kMax, kMin, 0.5}});
}

TEST(IntegerPUD, IsValidPUD) {
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    bool valid;
  };
  const Case cases[] = {
      {"shared touching bound", {{0, 3, 0.5}, {3, 5, 0.5}}, false},
      {"disjoint", {{0, 3, 0.5}, {4, 5, 0.5}}, true},
      {"nested overlap passes", {{0, 5, 0.5}, {2, 3, 0.5}}, true},
      {"0.7 + 0.2 + 0.1 is not 1", {{0, 0, 0.7}, {2, 2, 0.2}, {4, 4, 0.1}}, false},
      {"0.1 + 0.2 + 0.7 is 1", {{0, 0, 0.1}, {2, 2, 0.2}, {4, 4, 0.7}}, true},
      {"no pieces", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Make(c.pieces).isValidPUD(), c.valid);
  }
}

TEST(IntegerPUD, XmlRoundTrip) {
  // The unknown flag is set here but does not appear in the XML, so the copy read back is known.
  // Probabilities lose digits on the way: 1/3 returns as 0.333333.
  const IntegerPUD source = Make({{-2, 3, 0.25}, {kMin, kMax, 1.0 / 3.0}}, true);
  const Dubrix::Xml::XmlDocument doc = source.toXml();
  EXPECT_EQ(doc.OuterXml(),
            "<pud><piece prob=\"0.25\" low=\"-2\" high=\"3\"/>"
            "<piece prob=\"0.333333\" low=\"-2147483648\" high=\"2147483647\"/></pud>");

  IntegerPUD read;
  read.fromXml(doc);
  EXPECT_FALSE(read.unknown);
  ExpectPieces(read, {{-2, 3, 0.25}, {kMin, kMax, 0.333333}});

  const IntegerPUD empty({}, false);
  EXPECT_EQ(empty.toXml().OuterXml(), "<pud/>");
}

// The first pud in document order wins, even though the second lies less deep. The child's element
// name, the order of its attributes and extra attributes do not matter.
TEST(IntegerPUD, FromXmlFindsFirstPudAndAttributesByName) {
  IntegerPUD ip;
  ip.fromXml(
      Parse("<outer><x><pud><item high=\"9\" extra=\"z\" prob=\"1\" low=\"4\"/></pud></x>"
            "<pud><piece prob=\"1\" low=\"0\" high=\"0\"/></pud></outer>"));
  EXPECT_FALSE(ip.unknown);
  ExpectPieces(ip, {{4, 9, 1.0}});
}

TEST(IntegerPUD, FromXmlErrorsLeaveDistributionUnchanged) {
  using Kind = dubrix_test::ReadError;
  struct Case {
    const char* name;
    const char* text;
    Kind kind;
    const char* message;  // part of what() naming the culprit
  };
  const Case cases[] = {
      {"no pud element", "<other/>", Kind::kMissingNode, "pud"},
      {"text child", "<pud>7</pud>", Kind::kMissingNode, "low"},
      {"missing attribute",
       "<pud><piece prob=\"1\" low=\"0\" high=\"1\"/><piece prob=\"1\" low=\"0\"/></pud>",
       Kind::kMissingNode, "high"},
      {"fraction in a bound", "<pud><piece prob=\"1\" low=\"1.5\" high=\"2\"/></pud>",
       Kind::kInvalid, "1.5"},
      {"exponent in a bound", "<pud><piece prob=\"1\" low=\"0\" high=\"1e3\"/></pud>",
       Kind::kInvalid, "1e3"},
      {"bound out of range", "<pud><piece prob=\"1\" low=\"2147483648\" high=\"0\"/></pud>",
       Kind::kRange, "2147483648"},
      {"non-numeric prob", "<pud><piece prob=\"half\" low=\"0\" high=\"1\"/></pud>", Kind::kInvalid,
       "half"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with the flag true because a successful read clears it, so a flag reset before the
    // error would show. The missing attribute case fails at its second piece, which also exposes a
    // partly replaced list.
    IntegerPUD ip = Make({{1, 2, 1.0}}, true);
    dubrix_test::ExpectReadError([&] { ip.fromXml(Parse(c.text)); }, c.kind, c.message);
    EXPECT_TRUE(ip.unknown);
    ExpectPieces(ip, {{1, 2, 1.0}});
  }
}

// Only the first value counts, and equal ones compare as less in both directions, whatever the
// second values are. That is not the strict ordering std::sort requires, so this function cannot
// serve as its comparator.
TEST(IntegerPUD, LessBound) {
  const IntegerPUD::_BOUND one{1.0, 0.5}, other_one{1.0, -0.5}, two{2.0, 0.0};
  const IntegerPUD::_BOUND nan{std::nan(""), 0.0};
  EXPECT_TRUE(IntegerPUD::lessBOUND(one, two));
  EXPECT_FALSE(IntegerPUD::lessBOUND(two, one));
  EXPECT_TRUE(IntegerPUD::lessBOUND(one, other_one));
  EXPECT_TRUE(IntegerPUD::lessBOUND(other_one, one));
  // NaN gives false on either side, as <= on doubles does; rewriting the comparison as a negated >
  // would turn both into true.
  EXPECT_FALSE(IntegerPUD::lessBOUND(nan, one));
  EXPECT_FALSE(IntegerPUD::lessBOUND(one, nan));
}

}  // namespace
