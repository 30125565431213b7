/*
 * Checks IntegerPUDW, a move-only owner of a distribution over whole numbers, from XML input
 * through Normalize and the moments to release. The tests build a facade from text or a document
 * and compare its XML output as text, so the order of pieces and the number format count too.
 * After Dispose or a move the facade holds nothing, and ExpectReleased checks the error that an
 * operation then gives.
 */
#include "dubrix/facade/integer_pud_w.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "dubrix/xml/xml_document.hpp"

namespace {

using Numeric_PUDW::IntegerPUDW;

static_assert(!std::is_copy_constructible_v<IntegerPUDW>);
static_assert(!std::is_copy_assignable_v<IntegerPUDW>);
static_assert(std::is_nothrow_move_constructible_v<IntegerPUDW>);
static_assert(std::is_nothrow_move_assignable_v<IntegerPUDW>);
static_assert(!std::is_default_constructible_v<IntegerPUDW>);

const char kOverlapping[] =
    "<pud><piece prob=\"0.4\" low=\"0\" high=\"3\"/><piece prob=\"0.6\" low=\"2\" "
    "high=\"5\"/></pud>";

// Passes only when the call throws std::logic_error with exactly this text. The full comparison
// matters because std::invalid_argument and std::out_of_range derive from std::logic_error and
// would be caught here too.
void ExpectReleased(const std::string& operation, const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << operation << ": no exception";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Dubrix: IntegerPUDW::" + operation + ": the facade was released");
  }
}

TEST(IntegerPUDW, TextConstructorWritesAndNormalizes) {
  IntegerPUDW d{std::string(kOverlapping)};
  EXPECT_EQ(d.toXml().OuterXml(), kOverlapping);  // toXml changes nothing
  EXPECT_EQ(d.toXml().OuterXml(), kOverlapping);
  d.Normalize();
  // Each piece spreads its probability evenly over its whole numbers: 0.4 over 0 … 3 is 0.1 each,
  // 0.6 over 2 … 5 is 0.15 each. The shared 2 and 3 get 0.25 each, which gives the totals 0.2, 0.5
  // and 0.3.
  EXPECT_EQ(d.toXml().OuterXml(),
            "<pud><piece prob=\"0.2\" low=\"0\" high=\"1\"/><piece prob=\"0.5\" low=\"2\" "
            "high=\"3\"/><piece prob=\"0.3\" low=\"4\" high=\"5\"/></pud>");
}

TEST(IntegerPUDW, DocumentWithoutPiecesStaysEmpty) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml("<data><pud/></data>");
  IntegerPUDW d(doc);
  EXPECT_EQ(d.toXml().OuterXml(), "<pud/>");
  d.Normalize();
  EXPECT_EQ(d.toXml().OuterXml(), "<pud/>");
}

TEST(IntegerPUDW, FailedConstructionCreatesNoFacade) {
  EXPECT_THROW(IntegerPUDW{std::string("<pud><piece")}, Dubrix::Xml::XmlException);
  EXPECT_THROW(IntegerPUDW{std::string("")}, Dubrix::Xml::XmlException);
  EXPECT_THROW(IntegerPUDW{std::string("<none/>")}, Dubrix::Xml::XmlMissingNode);
  try {
    IntegerPUDW d{std::string("<pud><piece prob=\"1\" low=\"0.5\" high=\"1\"/></pud>")};
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    // The message has to quote the bound that is not a whole number, so a caller can find it in
    // the input.
    EXPECT_NE(std::string(e.what()).find("0.5"), std::string::npos) << e.what();
  }
}

// An inverted piece, which Normalize could not spread, is refused when read.
TEST(IntegerPUDW, InvertedPieceIsRefusedByTheReader) {
  const std::string text = "<pud><piece prob=\"1\" low=\"3\" high=\"1\"/></pud>";
  EXPECT_THROW(IntegerPUDW{text}, std::invalid_argument);
}

TEST(IntegerPUDW, ReleaseIsIdempotentAndMovesHandOver) {
  IntegerPUDW d{std::string(kOverlapping)};
  IntegerPUDW moved(std::move(d));
  EXPECT_EQ(moved.toXml().OuterXml(), kOverlapping);
  ExpectReleased("toXml", [&] { d.toXml(); });

  IntegerPUDW other{std::string("<pud/>")};
  other = std::move(moved);
  EXPECT_EQ(other.toXml().OuterXml(), kOverlapping);

  other.Dispose();
  other.Dispose();  // the second release finds nothing to destroy
  ExpectReleased("toXml", [&] { other.toXml(); });
  ExpectReleased("Normalize", [&] { other.Normalize(); });
}  // the destructors of d, moved and other do nothing more

TEST(IntegerPUDW, MomentsAreTheCores) {
  const IntegerPUDW one{std::string("<pud><piece prob=\"1\" low=\"0\" high=\"10\"/></pud>")};
  EXPECT_EQ(one.Mean(), 5.0);
  // The variance counts eleven separate values, (11² − 1) / 12 = 10; a continuous [0, 10] would
  // give 100 / 12.
  EXPECT_DOUBLE_EQ(one.Std_Dev(), std::sqrt(10.0));
  const IntegerPUDW two{
      std::string("<pud><piece prob=\"0.5\" low=\"0\" high=\"1\"/><piece prob=\"0.5\" low=\"2\" "
                  "high=\"3\"/></pud>")};
  EXPECT_EQ(two.Mean(), 1.5);
  // The values 0, 1, 2 and 3 weigh 0.25 each, so the variance is (4² − 1) / 12 = 1.25.
  EXPECT_DOUBLE_EQ(two.Std_Dev(), std::sqrt(1.25));

  IntegerPUDW gone{std::string(kOverlapping)};
  gone.Dispose();
  ExpectReleased("Mean", [&] { gone.Mean(); });
  ExpectReleased("Std_Dev", [&] { gone.Std_Dev(); });
}

}  // namespace
