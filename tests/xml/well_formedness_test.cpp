// What the parser lets through and the document refuses, as LoadXml reports it.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "dubrix/xml/xml_document.hpp"
#include "xml/internal/well_formedness.hpp"

namespace {

using Dubrix::Xml::XmlDocument;
using Dubrix::Xml::XmlException;

// Each text is refused as not well-formed, at the offset given.
TEST(WellFormednessTest, RefusesTextThatIsNotWellFormedAtItsOffset) {
  // Twenty attributes, a0 to a19, so that a repeat is also looked for in a long list. The text is
  // 132 characters at this point: 2 for "<p", ten attributes of 6 and ten of 7.
  std::string many = "<p";
  for (int i = 0; i < 20; ++i) many += " a" + std::to_string(i) + "=\"\"";
  // Taken before the repeats are added: offset 132 will hold the space and 133 the name a5. a7 is
  // repeated too, but the earlier repeat is the one to report.
  const std::size_t repeat = many.size() + 1;
  many += " a5=\"\" a7=\"\"/>";
  struct Case {
    // A std::string because one text holds a NUL in its middle, where a plain C string would end.
    std::string text;
    std::ptrdiff_t offset;
    const char* names;
  };
  // Offsets count from zero and point at the repeated name, the ampersand or the control
  // character. The huge decimal reference exceeds 32 bits and must not wrap round to an allowed
  // character. In the last row the entity is declared in the DOCTYPE and still counts as
  // undefined.
  const Case cases[] = {
      {R"(<p a="1" a="2"/>)", 9, "attribute \"a\" repeated in element \"p\""},
      {R"(<p><q b="" c="" b=""/></p>)", 16, "attribute \"b\" repeated in element \"q\""},
      {many, static_cast<std::ptrdiff_t>(repeat), "attribute \"a5\" repeated"},
      {"<p>&half;</p>", 3, "undefined entity \"&half;\""},
      {R"(<p a="x&half;"/>)", 7, "undefined entity \"&half;\""},
      {"<p>&amp</p>", 3, "starts no entity"},
      {"<p>a & b</p>", 5, "starts no entity"},
      {"<p>&#0;</p>", 3, "\"&#0;\" is to a character XML does not allow"},
      {"<p>&#x1;</p>", 3, "\"&#x1;\" is to a character XML does not allow"},
      {"<p>&#xD800;</p>", 3, "\"&#xD800;\" is to a character"},
      {"<p>&#99999999999999;</p>", 3, "is to a character"},
      {"<p>&#;</p>", 3, "malformed character reference \"&#;\""},
      {"<p>\x01</p>", 3, "control character U+0001"},
      {"<p a=\"\x1f\"/>", 6, "control character U+001F"},
      {"<p><!--\x02--></p>", 7, "control character U+0002"},
      {std::string("<p/>\0<q/>", 9), 4, "control character U+0000"},
      {"<!DOCTYPE p [<!ENTITY half \"x\">]><p>&half;</p>", 36, "undefined entity"},
  };
  // One document serves all the rows, so each refused load must leave it both unchanged and ready
  // for the next.
  XmlDocument doc;
  doc.LoadXml("<ok/>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      doc.LoadXml(c.text);
      ADD_FAILURE() << "no exception";
    } catch (const XmlException& e) {
      EXPECT_EQ(e.Offset(), c.offset) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
    EXPECT_EQ(doc.OuterXml(), "<ok/>");
  }
}

TEST(WellFormednessTest, AcceptsWellFormedReferencesAndTextWhereAmpersandIsText) {
  struct Case {
    const char* text;
    const char* written;
  };
  // The written form is normalised. Character references become UTF-8, "\r\n" becomes "\n", and
  // single quotes around a value become double ones. Comments, processing instructions and the
  // DOCTYPE are not written, while CDATA is. A bare ampersand is accepted inside CDATA, comments,
  // instructions and the DOCTYPE.
  const Case cases[] = {
      {R"(<p a="&lt;&gt;&amp;&apos;&quot;"/>)", R"(<p a="&lt;>&amp;'&quot;"/>)"},
      {"<p>&#65;&#x42;&#xe9;&#x1F600;</p>", "<p>AB\xc3\xa9\xf0\x9f\x98\x80</p>"},
      {"<p>\t\r\n x</p>", "<p>\t\n x</p>"},
      {"<p><![CDATA[& &half;]]><!-- & --><?pi & ?></p>", "<p><![CDATA[& &half;]]></p>"},
      {"<!DOCTYPE p [<!ENTITY half \"&\"> <!-- ' -->]><p a='>'>&amp;</p>", "<p a=\">\">&amp;</p>"},
      {"<p a='\"&amp;' b=\"'\"/>", "<p a=\"&quot;&amp;\" b=\"'\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new document for each row, so a failed load shows as empty text and not as the previous
    // row's.
    XmlDocument doc;
    EXPECT_NO_THROW(doc.LoadXml(c.text));
    EXPECT_EQ(doc.OuterXml(), c.written);
  }
}

// The name rule every writer checks, so that what is written parses again.
TEST(WellFormednessTest, NamesStartWithALetterUnderscoreColonOrNonAscii) {
  using Dubrix::Xml::internal::IsName;
  for (const char* name : {"a", "_x", ":y", "a-b.c9", "\xc3\xa9t\xc3\xa9"}) {
    EXPECT_TRUE(IsName(name)) << name;
  }
  // Digits, "-" and "." are fine inside a name, as in "a-b.c9" above, but not at its start. The
  // empty name has no first character and fails too.
  for (const char* name : {"", "9a", "-a", ".a", "a b", "a<", "a=\"\""}) {
    EXPECT_FALSE(IsName(name)) << name;
  }
}

}  // namespace
