// Inputs far larger than any test fixture: documents nested a million levels deep
// through every text constructor, and a distribution of a million pieces read,
// reduced and written. Nothing may recurse per level or per piece, so these run in
// the default stack and in a few seconds.
//
// Unoptimised builds (the sanitizer build among them) read and write a fifth of the
// pieces: the million take about 2 s optimised but some 13 s under AddressSanitizer
// at -O0, in string copies rather than in anything that grows faster than the input.
// Two hundred thousand pieces still overflow the default stack if anything recursed
// once per piece.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dubrix/facade/certain_pl_function_w.hpp"
#include "dubrix/facade/integer_pud_w.hpp"
#include "dubrix/facade/real_pud_w.hpp"
#include "dubrix/facade/y_uncertain_pl_function_w.hpp"
#include "dubrix/xml/number_text.hpp"
#include "dubrix/xml/xml_document.hpp"

namespace {

constexpr std::size_t kLevels = 1'000'000;

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `inner` at the bottom of kLevels nested elements.
std::string Nested(const std::string& inner) {
  return Repeat("<a>", kLevels) + inner + Repeat("</a>", kLevels);
}

const std::string kPointPud = R"(<pud><piece prob="1" low="3" high="3"/></pud>)";

TEST(LargeInput, EveryTextConstructorFindsItsElementAMillionLevelsDown) {
  struct Case {
    const char* name;
    std::string text;
    std::function<std::string(const std::string&)> read;  // text in, what it wrote out
    std::string want;
  };
  const Case cases[] = {
      {"RealPUDW", Nested(kPointPud),
       [](const std::string& s) { return Numeric_PUDW::RealPUDW(s).toXml().OuterXml(); },
       kPointPud},
      {"IntegerPUDW", Nested(kPointPud),
       [](const std::string& s) { return Numeric_PUDW::IntegerPUDW(s).toXml().OuterXml(); },
       kPointPud},
      {"CertainPLFunctionW", Nested("<plf><v1>0</v1><v2>3</v2></plf>"),
       [](const std::string& s) { return PLFunctionW::CertainPLFunctionW(s).toXml().OuterXml(); },
       "<plf><v1>0</v1><v2>3</v2></plf>"},
      {"yUncertainPLFunctionW", Nested("<plf><v1>0</v1><v2>3</v2></plf>"),
       [](const std::string& s) {
         return PLFunctionW::yUncertainPLFunctionW(s).toXml().OuterXml();
       },
       "<plf><v1>0</v1><v2>" + kPointPud + "</v2></plf>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.text), c.want) << c.name;
}

TEST(LargeInput, DeepContentBelowWhatAReaderNeeds) {
  // A number's text gathered from a million nested elements inside "v1".
  const std::string deep_x = "<plf><v1>" + Nested("2") + "</v1><v2>5</v2></plf>";
  EXPECT_EQ(PLFunctionW::CertainPLFunctionW(deep_x).toXml().OuterXml(),
            "<plf><v1>2</v1><v2>5</v2></plf>");

  // Children of a piece are not read, however deep they go.
  const std::string deep_piece =
      R"(<pud><piece prob="1" low="0" high="2">)" + Nested("") + "</piece></pud>";
  const Numeric_PUDW::RealPUDW pud(deep_piece);
  EXPECT_EQ(pud.Size(), 1);
  EXPECT_EQ(pud.Mean(), 1.0);

  // A deep document without the element: the reader's error, no crash.
  EXPECT_THROW(Numeric_PUDW::RealPUDW{Nested("<b/>")}, Dubrix::Xml::XmlMissingNode);
}

#ifdef NDEBUG
constexpr std::int32_t kPieces = 1'000'000;
#else
constexpr std::int32_t kPieces = 200'000;
#endif

TEST(LargeInput, AMillionPiecesAreReadReducedAndWritten) {
  // Appended piecewise: a string built from temporaries per piece would take longer
  // than the library's own work in an unoptimised build.
  const std::string prob = Dubrix::Xml::FormatDouble(1.0 / kPieces);  // 1e-06 or 5e-06
  std::string text = "<pud>";
  text.reserve(48 * static_cast<std::size_t>(kPieces));
  for (std::int32_t i = 0; i < kPieces; ++i) {
    text.append(R"(<piece prob=")")
        .append(prob)
        .append(R"(" low=")")
        .append(Dubrix::Xml::FormatDouble(i));
    text.append(R"(" high=")").append(Dubrix::Xml::FormatDouble(i + 1)).append(R"("/>)");
  }
  text += "</pud>";

  const Numeric_PUDW::RealPUDW wide(text);
  ASSERT_EQ(wide.Size(), kPieces);
  EXPECT_EQ(wide.GetLowerBound(kPieces - 1), kPieces - 1);
  EXPECT_EQ(wide.toXml().OuterXml(), text);

  // Equal neighbours merge at no cost, so the reduction keeps the whole range.
  const Numeric_PUDW::RealPUDW reduced = Numeric_PUDW::RealPUDW::puds_num_in_bound(wide);
  ASSERT_EQ(reduced.Size(), 15);
  EXPECT_EQ(reduced.GetLowerBound(0), 0.0);
  EXPECT_EQ(reduced.GetUpperBound(14), kPieces);
  double total = 0.0;
  for (std::int32_t i = 0; i < reduced.Size(); ++i) total += reduced.GetProb(i);
  EXPECT_NEAR(total, 1.0, 1e-9);
  EXPECT_EQ(Numeric_PUDW::RealPUDW(reduced.toXml().OuterXml()).Size(), 15);
}

}  // namespace
