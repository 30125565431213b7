/*
 * Exercises the XML document from parsing and searching to building, importing, writing and
 * running out of memory. Most tests load or build a small tree, use it through node handles and
 * compare OuterXml with the expected text. Absent nodes come back as null handles that throw
 * XmlMissingNode once they are used, and MissingMessage turns that error into a string for
 * comparison. The last tests replace pugixml's process-wide allocation functions through
 * FailingAllocations, so at most one such guard may be alive at a time.
 */
#include "dubrix/xml/xml_document.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dubrix/distribution/integer_pud.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "dubrix/facade/real_pud_w.hpp"
#include "dubrix/interval/real_interval.hpp"
#include "dubrix/plfunction/certain_pl_function.hpp"
#include "dubrix/plfunction/y_uncertain_pl_function.hpp"

namespace {

using Dubrix::Xml::XmlDocument;
using Dubrix::Xml::XmlException;
using Dubrix::Xml::XmlMissingNode;
using Dubrix::Xml::XmlNode;

TEST(XmlDocumentTest, LoadDropsWhitespaceBetweenElements) {
  XmlDocument doc;
  doc.LoadXml("<pud>\n  <piece lower=\"0\" upper=\"1\" prob=\"1\"/>\n  <piece/>\n</pud>");
  XmlNode pud = doc.GetElementsByTagName("pud").Item(0);
  // The line breaks and indents would make three more children if they were kept. Fatal on
  // failure, because the lines below use the children.
  ASSERT_EQ(pud.ChildNodes().Count(), 2u);
  EXPECT_EQ(pud.ChildNodes().Item(0).Name(), "piece");
  EXPECT_EQ(pud.FirstChild().Attributes().GetNamedItem("upper").Value(), "1");
  EXPECT_EQ(doc.OuterXml(), "<pud><piece lower=\"0\" upper=\"1\" prob=\"1\"/><piece/></pud>");
}

TEST(XmlDocumentTest, FindsFirstElementInDocumentOrderAtAnyDepth) {
  XmlDocument doc;
  doc.LoadXml("<a><b><pud id=\"1\"><pud id=\"2\"/></pud></b><pud id=\"3\"/></a>");
  // Document order is the order of the start tags: the nested 2 comes before 3, although 3 is
  // closer to the root.
  auto list = doc.GetElementsByTagName("pud");
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Item(0).Attributes().GetNamedItem("id").Value(), "1");
  EXPECT_EQ(list.Item(1).Attributes().GetNamedItem("id").Value(), "2");
  EXPECT_EQ(list.Item(2).Attributes().GetNamedItem("id").Value(), "3");
}

TEST(XmlDocumentTest, MalformedTextRaisesXmlExceptionWithOffsetAndKeepsDocument) {
  XmlDocument doc;
  doc.LoadXml("<ok/>");
  // In turn: no root element, an element left open, a mismatched end tag, two roots, text outside
  // the root and an unquoted attribute value.
  const char* cases[] = {"", "<a>", "<a></b>", "<a/><b/>", "text<a/>", "<a x=1/>"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    try {
      doc.LoadXml(text);
      FAIL() << "no exception";
    } catch (const XmlException& e) {
      // Only the sign is checked here, and below that the message mentions an offset; these rows
      // pin no exact position.
      EXPECT_GE(e.Offset(), 0);
      EXPECT_NE(std::string(e.what()).find("offset"), std::string::npos);
    }
    // A failed load must not clear what was loaded before.
    EXPECT_EQ(doc.OuterXml(), "<ok/>");
  }
}

TEST(XmlDocumentTest, AbsentNodesAreNullAndNameWhatIsMissingWhenUsed) {
  XmlDocument doc;
  doc.LoadXml("<interval><bound lower=\"1\"/></interval>");
  XmlNode bound = doc.GetElementsByTagName("interval").Item(0).FirstChild();
  // Looking up an absent attribute does not throw. The null handle carries the attribute's name
  // and its element's, which the message below needs once Value() is called.
  XmlNode upper = bound.Attributes().GetNamedItem("upper");
  EXPECT_TRUE(upper.IsNull());
  // A question that a null handle answers with false, where Value() and Name() throw.
  EXPECT_FALSE(upper.HasChildNodes());
  try {
    (void)upper.Value();
    FAIL() << "no exception";
  } catch (const XmlMissingNode& e) {
    EXPECT_NE(std::string(e.what()).find("attribute \"upper\" of element \"bound\""),
              std::string::npos)
        << e.what();
  }
  // Past the end and negative indexes both give a null handle. The document has one interval, so
  // index 1 is the first one past the end.
  EXPECT_TRUE(doc.GetElementsByTagName("interval").Item(1).IsNull());
  EXPECT_TRUE(doc.GetElementsByTagName("interval").Item(-1).IsNull());
  // No element is called pud, so the list is empty and its item 0 is null. The error appears only
  // when that item is used.
  EXPECT_THROW((void)doc.GetElementsByTagName("pud").Item(0).ChildNodes(), XmlMissingNode);
  EXPECT_THROW((void)bound.FirstChild().Name(), XmlMissingNode);
  // The missing-node error is not an XmlException: readers that catch the latter let
  // it through to their caller.
  static_assert(!std::is_base_of_v<XmlException, XmlMissingNode>);
}

TEST(XmlDocumentTest, BuildsDocumentsWithAttributesInOrderAndText) {
  XmlDocument doc;
  // The three-argument form is used here with an empty first argument. A non-empty one is refused,
  // as the next test shows.
  auto root = doc.CreateElement("", "plf", "");
  doc.AppendChild(root);
  auto v1 = doc.CreateElement("", "v1", "");
  // The text is added while v1 is still detached, and comes along when v1 is appended.
  v1.AppendChild(doc.CreateTextNode("1.5"));
  root.AppendChild(v1);
  auto piece = doc.CreateElement("piece");
  piece.SetAttribute("upper", "2");
  // Set unescaped. The writer escapes these characters, and reading the written text back must
  // give exactly these three again.
  piece.SetAttribute("lower", "<&\"");
  piece.SetAttribute("upper", "3");  // replaces, keeps its place
  root.AppendChild(piece);
  EXPECT_EQ(doc.OuterXml(),
            "<plf><v1>1.5</v1><piece upper=\"3\" lower=\"&lt;&amp;&quot;\"/></plf>");
  EXPECT_EQ(doc.DocumentElement().Name(), "plf");
  EXPECT_EQ(root.FirstChild().InnerText(), "1.5");
  // The text is a node of its own under v1, with the fixed name "#text".
  EXPECT_EQ(root.FirstChild().FirstChild().Name(), "#text");

  // The text reads back to the same tree.
  XmlDocument again;
  again.LoadXml(doc.OuterXml());
  EXPECT_EQ(again.OuterXml(), doc.OuterXml());
  EXPECT_EQ(again.GetElementsByTagName("piece").Item(0).Attributes().GetNamedItem("lower").Value(),
            "<&\"");
}

TEST(XmlDocumentTest, RejectsBadNamesASecondRootAndForeignNodes) {
  XmlDocument doc;
  EXPECT_THROW(doc.CreateElement("a b"), XmlException);
  // A plain argument error, unlike the malformed name above, which gives XmlException.
  EXPECT_THROW(doc.CreateElement("p", "a", ""), std::invalid_argument);
  doc.AppendChild(doc.CreateElement("a"));
  // A document holds one root element. The refused "b" stays out of the tree, as the last check
  // confirms.
  EXPECT_THROW(doc.AppendChild(doc.CreateElement("b")), std::logic_error);
  XmlDocument other;
  auto foreign = other.CreateElement("c");
  auto root = doc.DocumentElement();
  // A node can only be appended within the document that created it. ImportNode is the way to
  // bring in a copy from another one.
  EXPECT_THROW(root.AppendChild(foreign), std::invalid_argument);
  EXPECT_EQ(doc.OuterXml(), "<a/>");
}

TEST(XmlDocumentTest, MovingADocumentKeepsItsHandlesValid) {
  XmlDocument doc;
  doc.LoadXml("<a><b/></a>");
  // Taken before the move and used after it: the handle refers to the tree, which passes to
  // `moved`, and not to the XmlDocument object it came from.
  XmlNode b = doc.GetElementsByTagName("b").Item(0);
  XmlDocument moved = std::move(doc);
  EXPECT_EQ(b.Name(), "b");
  EXPECT_EQ(moved.OuterXml(), "<a><b/></a>");
}

TEST(XmlDocumentTest, MillionLevelsDeepParseSearchWriteAndDestroyInConstantStack) {
  constexpr int kDepth = 1'000'000;
  std::string text;
  // Each level adds 3 characters for "<n>" and 4 for "</n>". With the 6 of "<pud/>" the text is
  // 7,000,006 characters long, so it fits without growing.
  text.reserve(static_cast<std::size_t>(kDepth) * 7 + 16);
  for (int i = 0; i < kDepth; ++i) text += "<n>";
  text += "<pud/>";
  for (int i = 0; i < kDepth; ++i) text += "</n>";
  {
    // The inner block destroys the document before the test ends, so tearing the tree down is
    // tested too. A destructor that called itself for each level would need a million stack frames
    // here.
    XmlDocument doc;
    doc.LoadXml(text);
    XmlNode pud = doc.GetElementsByTagName("pud").Item(0);
    EXPECT_EQ(pud.Name(), "pud");
    // A name that does not occur forces the search through every level, down and back up.
    EXPECT_TRUE(doc.GetElementsByTagName("none").Item(0).IsNull());
    EXPECT_EQ(doc.DocumentElement().InnerText(), "");
    // Only the sizes are compared, so a failure does not print seven million characters. They
    // match because the input has nothing that the writer would change.
    EXPECT_EQ(doc.OuterXml().size(), text.size());
  }
}

}  // namespace

namespace {

TEST(XmlDocumentTest, ImportNodeCopiesFromAnotherDocument) {
  Dubrix::Xml::XmlDocument source;
  source.LoadXml("<pud a=\"1\"><piece prob=\"1\"/>text</pud>");
  Dubrix::Xml::XmlDocument target;
  auto root = target.CreateElement("v2");
  target.AppendChild(root);
  // With true the whole subtree is copied; with false, on the next line, only the element and its
  // attributes. The copy is detached until it is appended.
  root.AppendChild(target.ImportNode(source.DocumentElement(), true));
  root.AppendChild(target.ImportNode(source.DocumentElement(), false));
  EXPECT_EQ(target.OuterXml(), "<v2><pud a=\"1\"><piece prob=\"1\"/>text</pud><pud a=\"1\"/></v2>");
  source.LoadXml("<other/>");  // the copies do not depend on the source
  EXPECT_EQ(target.GetElementsByTagName("piece").Count(), 1u);
  // The item is a null handle, so importing it fails as any other use of an absent node does.
  EXPECT_THROW(target.ImportNode(source.GetElementsByTagName("none").Item(0), true),
               Dubrix::Xml::XmlMissingNode);
}

// The message a use of `node` gives, or "no error".
template <class Use>
std::string MissingMessage(Use use) {
  // Only XmlMissingNode is turned into text. Any other exception passes through and fails the
  // calling test.
  try {
    use();
  } catch (const XmlMissingNode& e) {
    return e.what();
  }
  return "no error";
}

TEST(XmlDocumentTest, AttributeTextsFindsEachNameInOneWalk) {
  XmlDocument doc;
  doc.LoadXml(R"(<p b="2" a="1" e="">text</p>)");
  const XmlNode p = doc.DocumentElement();
  // Chosen to differ from the document: another order, an absent "c", an empty "e", and "a" twice,
  // which must fill both slots.
  constexpr std::string_view kNames[] = {"a", "b", "c", "e", "a"};
  // Filled beforehand so that a slot that is skipped shows up. The one for "c" must be overwritten
  // with null, not left alone.
  const char* texts[5] = {"stale", "stale", "stale", "stale", "stale"};
  p.AttributeTexts(kNames, texts);
  EXPECT_STREQ(texts[0], "1");
  EXPECT_STREQ(texts[1], "2");
  // Null means absent, while the empty string below means present without text.
  EXPECT_EQ(texts[2], nullptr);
  EXPECT_STREQ(texts[3], "");
  EXPECT_STREQ(texts[4], "1");
  EXPECT_EQ(p.AttributeValue("b"), "2");

  // Nodes without attributes give none; a null handle fails as Attributes() does.
  const char* text = "stale";
  p.FirstChild().AttributeTexts(std::span(kNames, 1), std::span(&text, 1));
  EXPECT_EQ(text, nullptr);
  const XmlNode null = p.Attributes().GetNamedItem("zz");
  EXPECT_EQ(MissingMessage([&] { null.AttributeTexts(std::span(kNames, 1), std::span(&text, 1)); }),
            MissingMessage([&] { (void)null.Attributes(); }));
  // Five names but room for two results: the sizes are refused instead of writing past the end.
  EXPECT_THROW(p.AttributeTexts(kNames, std::span(texts, 2)), std::invalid_argument);
}

TEST(XmlDocumentTest, AttributeValueFailsExactlyAsGetNamedItemValue) {
  XmlDocument doc;
  doc.LoadXml(R"(<p a="1">text</p>)");
  const XmlNode p = doc.DocumentElement();
  // One node of each kind: an element, its text, an attribute and a null handle. Each is asked for
  // a name that the element has and one that it lacks.
  const XmlNode nodes[] = {p, p.FirstChild(), p.Attributes().GetNamedItem("a"),
                           p.Attributes().GetNamedItem("zz")};
  for (const XmlNode& node : nodes) {
    for (const char* name : {"a", "zz"}) {
      if (node == p && std::string_view(name) == "a") continue;  // the one that is there
      // The long way round supplies the expected message, so the shortcut is held to it word for
      // word.
      const std::string want =
          MissingMessage([&] { (void)node.Attributes().GetNamedItem(name).Value(); });
      // Without this, the comparison below would also pass if neither call failed.
      EXPECT_NE(want, "no error");
      EXPECT_EQ(MissingMessage([&] { (void)node.AttributeValue(name); }), want);
    }
  }
}

TEST(XmlDocumentTest, MissingListItemsNameTheList) {
  XmlDocument doc;
  doc.LoadXml(R"(<pud a="1"><piece/>text</pud>)");
  const XmlNode pud = doc.DocumentElement();
  struct Case {
    Dubrix::Xml::XmlNodeList list;
    std::ptrdiff_t index;
    const char* what;
  };
  // Most indexes are the first one past the end: pud has two children, so index 2. The description
  // follows the kind of parent, and for an attribute's children no parent is named.
  const Case cases[] = {
      {pud.ChildNodes(), 2, "child of element \"pud\" at index 2"},
      {pud.ChildNodes(), -1, "child of element \"pud\" at index -1"},
      {doc.GetElementsByTagName("piece"), 1, "element \"piece\" at index 1"},
      {doc.DocumentElement().GetElementsByTagName("x"), 0, "element \"x\" at index 0"},
      {doc.ChildNodes(), 1, "child of the document at index 1"},
      {pud.ChildNodes().Item(1).ChildNodes(), 0, "child of a text node at index 0"},
      {pud.Attributes().GetNamedItem("a").ChildNodes(), 0, "child at index 0"},
  };
  for (const Case& c : cases) {
    // Item itself does not throw. The null handle keeps a description of its list and the index,
    // and Name() puts its own name in front when it fails.
    const XmlNode item = c.list.Item(c.index);
    EXPECT_TRUE(item.IsNull());
    EXPECT_EQ(MissingMessage([&] { (void)item.Name(); }),
              std::string("Dubrix: XmlNode::Name: ") + c.what + " is missing");
  }
}

TEST(XmlDocumentTest, WrittenTextStopsAtANul) {
  XmlDocument doc;
  auto root = doc.CreateElement("p");
  doc.AppendChild(root);
  // The explicit length 3 keeps the NUL inside the view. The literal is split because "\02" in one
  // piece would be read as a single octal escape.
  root.SetAttribute("a", std::string_view("1\0"
                                          "2",
                                          3));
  root.AppendChild(
      doc.CreateTextNode(std::string_view("x\0"
                                          "y",
                                          3)));
  EXPECT_EQ(doc.OuterXml(), R"(<p a="1">x</p>)");
  // The name looked up is two characters long, "a" and a NUL. It must not match "a", so the lookup
  // may not stop at the NUL.
  EXPECT_TRUE(root.Attributes().GetNamedItem(std::string_view("a\0", 2)).IsNull());
}

}  // namespace

namespace {

TEST(XmlDocumentTest, FirstElementByTagNameIsTheFirstItemOfTheFullList) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml("<a><b><pud id=\"1\"><pud id=\"2\"/></pud></b><pud id=\"3\"/></a>");
  // Handles are compared for being the same node, so a copy with equal content would not do.
  EXPECT_EQ(doc.FirstElementByTagName("pud"), doc.GetElementsByTagName("pud").Item(0));
  // The root element itself takes part in the search, not just what lies below it.
  EXPECT_EQ(doc.FirstElementByTagName("a"), doc.DocumentElement());
  const Dubrix::Xml::XmlNode none = doc.FirstElementByTagName("plf");
  EXPECT_TRUE(none.IsNull());
  try {
    (void)none.ChildNodes();
    FAIL() << "no exception";
  } catch (const Dubrix::Xml::XmlMissingNode& e) {
    // The null result remembers the name that was searched for, as items of an empty list do.
    EXPECT_NE(std::string(e.what()).find("element \"plf\""), std::string::npos) << e.what();
  }
}

}  // namespace

namespace {

TEST(XmlDocumentTest, EmptyAndMovedFromDocumentsAnswerAsEmpty) {
  XmlDocument loaded;
  loaded.LoadXml("<a/>");
  XmlDocument taker = std::move(loaded);
  const XmlDocument empty;
  // The cast gives both pointers one type, which a braced list needs in a range-for. It also sends
  // every call on the moved-from document through a const member.
  for (const XmlDocument* doc : {&empty, static_cast<const XmlDocument*>(&loaded)}) {
    EXPECT_EQ(doc->OuterXml(), "");
    EXPECT_FALSE(doc->HasChildNodes());
    EXPECT_TRUE(doc->DocumentElement().IsNull());
    EXPECT_TRUE(doc->FirstChild().IsNull());
    EXPECT_EQ(doc->ChildNodes().Count(), 0u);
    EXPECT_EQ(doc->GetElementsByTagName("a").Count(), 0u);
    EXPECT_TRUE(doc->FirstElementByTagName("a").IsNull());
  }
  // A moved-from document can be built again.
  loaded.AppendChild(loaded.CreateElement("b"));
  EXPECT_EQ(loaded.OuterXml(), "<b/>");
  // Building the moved-from document anew must not touch the tree that was moved out of it.
  EXPECT_EQ(taker.OuterXml(), "<a/>");
}

TEST(XmlDocumentTest, CreatedNodesAreUnreachableUntilAppended) {
  XmlDocument loaded;
  loaded.LoadXml("<a><b/></a>");
  XmlDocument built;
  // The same steps run on a parsed document and on one built by hand, whose root is created only
  // after the detached nodes.
  for (XmlDocument* doc : {&loaded, &built}) {
    const std::string appended = doc == &loaded ? "<a><b/><d/></a>" : "<a><d/></a>";
    const auto first = doc->CreateElement("c");
    const auto text = doc->CreateTextNode("x");
    const auto last = doc->CreateElement("d");
    // Imports a node of the same document that is itself detached. The copy must be just as
    // unreachable.
    const XmlNode imported = doc->ImportNode(first, true);
    // Created late on purpose, so that the root does not come before the detached nodes in the
    // order of creation.
    if (doc == &built) doc->AppendChild(doc->CreateElement("a"));
    // Neither the root nor any created node leads to another created node.
    EXPECT_TRUE(doc->DocumentElement().NextSibling().IsNull());
    for (const XmlNode& node : {XmlNode(first), XmlNode(text), XmlNode(last), imported}) {
      EXPECT_TRUE(node.NextSibling().IsNull());
    }
    // Only the root counts, although four more nodes have been created by now.
    EXPECT_EQ(doc->ChildNodes().Count(), 1u);
    EXPECT_EQ(doc->FirstChild(), doc->DocumentElement());
    EXPECT_EQ(doc->GetElementsByTagName("c").Count(), 0u);
    // The letter c occurs in none of the other names, so finding it anywhere would mean that a
    // detached node was written.
    EXPECT_EQ(doc->OuterXml().find('c'), std::string::npos) << doc->OuterXml();

    // Once appended, a node is written, and only it.
    doc->DocumentElement().AppendChild(last);
    // Only d was appended. The two c elements and the text stay out, although they were created in
    // between.
    EXPECT_EQ(doc->OuterXml(), appended);
    XmlDocument again;
    again.LoadXml(doc->OuterXml());
    EXPECT_EQ(again.OuterXml(), doc->OuterXml());
  }
}

// Whether a member that gives a handle can be called on a `Doc`.
template <class Doc>
concept GivesHandles = requires(Doc&& doc, const XmlNode& node) {
  // Forwarding restores the value category: Doc as XmlDocument& gives an lvalue, plain XmlDocument
  // a temporary. The concept holds only if every expression in it compiles.
  std::forward<Doc>(doc).DocumentElement();
  std::forward<Doc>(doc).FirstChild();
  std::forward<Doc>(doc).ChildNodes();
  std::forward<Doc>(doc).GetElementsByTagName("a");
  std::forward<Doc>(doc).FirstElementByTagName("a");
};
template <class Doc>
concept Creates = requires(Doc&& doc, const XmlNode& node) {
  // Created nodes are handles into the document as well, so these members follow the same rule.
  // They also change the document, so no const form is asserted below.
  std::forward<Doc>(doc).CreateElement("a");
  std::forward<Doc>(doc).CreateElement("", "a", "");
  std::forward<Doc>(doc).CreateTextNode("a");
  std::forward<Doc>(doc).ImportNode(node, true);
};
template <class Doc>
concept Writes = requires(Doc&& doc) {
  // Gives text and not a handle, so a temporary is allowed; the memory tests below rely on it with
  // calls such as real.toXml().OuterXml().
  std::forward<Doc>(doc).OuterXml();
};

// A handle into a temporary document would dangle at the end of the statement.
static_assert(GivesHandles<XmlDocument&> && GivesHandles<const XmlDocument&>);
// The const form is checked too, because a const temporary would otherwise bind to a member taking
// a const lvalue.
static_assert(!GivesHandles<XmlDocument> && !GivesHandles<const XmlDocument>);
static_assert(Creates<XmlDocument&> && !Creates<XmlDocument>);
static_assert(Writes<XmlDocument> && Writes<const XmlDocument&>);

}  // namespace

namespace {

// While it lives, pugixml's allocations succeed `allowed` times and then fail, as
// they do when memory runs out.
class FailingAllocations {
 public:
  explicit FailingAllocations(int allowed)
      : allocate_(pugi::get_memory_allocation_function()),
        deallocate_(pugi::get_memory_deallocation_function()) {
    // The counter and the real function are set before Allocate is installed, so the hook cannot
    // run with a null real_allocate_.
    left_ = allowed;
    real_allocate_ = allocate_;
    // Freeing stays with the original function, so memory obtained before or during the guard's
    // life can be released at any time.
    pugi::set_memory_management_functions(&Allocate, deallocate_);
  }
  ~FailingAllocations() { pugi::set_memory_management_functions(allocate_, deallocate_); }
  // A copy would put the old functions back when it died, while the first guard still counted on
  // the hook.
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

 private:
  // pugixml takes a plain function pointer, so the hook is static and its state is shared. With
  // two guards alive at once, the second would save this hook as the real function, and a call
  // would recurse without end.
  static void* Allocate(size_t size) {
    // Once the count is used up it stays at 0, so every later request fails as well and not just
    // one.
    if (left_ == 0) return nullptr;
    --left_;
    return real_allocate_(size);
  }
  static inline int left_ = 0;
  static inline pugi::allocation_function real_allocate_ = nullptr;
  pugi::allocation_function allocate_;
  pugi::deallocation_function deallocate_;
};

// `make` run with pugixml failing after 0, 1, 2, ... allocations: each run that
// meets the failure throws std::bad_alloc, and the first that does not gives what
// it gives with memory to spare.
void ExpectBadAllocUntilMemorySuffices(const std::function<std::string()>& make) {
  // Run before any guard exists, to get the result with memory to spare.
  const std::string want = make();
  // One allocation more on each round, so each is the first to fail in some run. The limit only
  // keeps a case that never completes from looping forever.
  for (int allowed = 0; allowed < 10'000; ++allowed) {
    SCOPED_TRACE("after " + std::to_string(allowed) + " allocations");
    try {
      std::string got;
      {
        // The inner block puts the real allocator back before the checks run; `got` is declared
        // outside so that it outlives the guard.
        FailingAllocations failing(allowed);
        got = make();
      }
      EXPECT_TRUE(got == want) << got.size() << " characters instead of " << want.size();
      // Success with 0 allocations allowed would mean that the case never reached the hook and so
      // tested nothing.
      EXPECT_GT(allowed, 0) << "pugixml never allocated";
      return;
    } catch (const std::bad_alloc&) {
      // as it should; try again with one allocation more
    } catch (const std::exception& e) {
      // std::bad_alloc is itself a std::exception, so its handler has to come first. What arrives
      // here is a wrong kind of error and ends the case.
      ADD_FAILURE() << "another error: " << e.what();
      return;
    }
  }
  ADD_FAILURE() << "never completed";
}

TEST(XmlDocumentTest, RunningOutOfMemoryIsBadAllocEverywhere) {
  // Long text is stored apart from the nodes, so that its copy can fail on its own.
  const std::string long_text(20'000, 'x');
  std::vector<Numeric_PUD::RealPUD::_PUD> pieces;
  std::vector<Numeric_PUD::IntegerPUD::_PUD> integer_pieces;
  PLFunction::CertainPLFunction certain;
  PLFunction::yUncertainPLFunction uncertain;
  for (int i = 0; i < 300; ++i) {
    // Pieces that do not overlap, [0, 0.5], [1, 1.5] and so on, each with probability 1/300. The
    // integer ones are [0, 1], [2, 3], [4, 5].
    pieces.push_back({Interval::RealInterval(i, i + 0.5, false), 1.0 / 300});
    integer_pieces.push_back({Interval::IntegerInterval(2 * i, 2 * i + 1, false), 1.0 / 300});
    certain.addPoint(i, 0.5 * i);
    uncertain.addPoint(i, Numeric_PUD::RealPUD(Interval::RealInterval(i, i + 1, false)));
  }
  const Numeric_PUD::RealPUD real(pieces, false);
  const Numeric_PUD::IntegerPUD integer(integer_pieces, false);
  // Written here, outside the cases, so that the allocations for making this input are not among
  // those that fail.
  const std::string real_text = real.toXml().OuterXml();

  // The cases capture by reference but create their documents inside, so each run starts from
  // nothing and meets the allocations in the same order.
  const std::pair<const char*, std::function<std::string()>> cases[] = {
      {"LoadXml",
       [&] {
         XmlDocument doc;
         doc.LoadXml(real_text);
         return doc.OuterXml();
       }},
      {"CreateElement, SetAttribute, CreateTextNode",
       [&] {
         XmlDocument doc;
         auto root = doc.CreateElement("r");
         doc.AppendChild(root);
         root.SetAttribute("a", long_text);
         root.AppendChild(doc.CreateTextNode(long_text));
         // Replaces a long value with a longer one, so the failure can also strike while an
         // attribute already holds text.
         root.SetAttribute("a", long_text + "y");
         return doc.OuterXml();
       }},
      {"ImportNode",
       [&] {
         XmlDocument source;
         source.LoadXml(real_text);
         XmlDocument doc;
         auto root = doc.CreateElement("r");
         doc.AppendChild(root);
         root.AppendChild(doc.ImportNode(source.DocumentElement(), false));
         root.AppendChild(doc.ImportNode(source.DocumentElement(), true));
         return doc.OuterXml();
       }},
      {"RealPUD::toXml", [&] { return real.toXml().OuterXml(); }},
      {"IntegerPUD::toXml", [&] { return integer.toXml().OuterXml(); }},
      {"RealInterval::toXml",
       [&] { return Interval::RealInterval(1, 2, false).toXml().OuterXml(); }},
      {"CertainPLFunction::toXml", [&] { return certain.toXml().OuterXml(); }},
      {"yUncertainPLFunction::toXml", [&] { return uncertain.toXml().OuterXml(); }},
      {"RealPUDW(text)", [&] { return Numeric_PUDW::RealPUDW(real_text).toXml().OuterXml(); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    ExpectBadAllocUntilMemorySuffices(make);
  }
}

TEST(XmlDocumentTest, RunningOutOfMemoryLeavesTheDocumentAsItWas) {
  // Longer than pugixml's pages, so that its copy is always a new allocation.
  const std::string long_text(100'000, 'y');
  XmlDocument doc;
  doc.LoadXml("<r a=\"1\"/>");
  auto root = doc.DocumentElement();
  // Replacing "a" must keep its old value, and a failed "b" must not stay behind as an empty
  // attribute. A failed load must also leave `root` usable, since the later changes go through it.
  const std::function<void()> changes[] = {
      [&] { doc.LoadXml("<s/>"); },
      [&] { root.SetAttribute("a", long_text); },
      [&] { root.SetAttribute("b", long_text); },
      [&] { root.AppendChild(doc.CreateTextNode(long_text)); },
  };
  for (const auto& change : changes) {
    // Not even one allocation succeeds. The guard lives to the end of the round, so OuterXml below
    // also has to manage without allocating through pugixml.
    FailingAllocations failing(0);
    EXPECT_THROW(change(), std::bad_alloc);
    const std::string now = doc.OuterXml();
    // Shows only the first 40 characters on failure, as the text could hold the 100,000 of
    // long_text.
    EXPECT_TRUE(now == "<r a=\"1\"/>") << now.substr(0, 40);
  }
}

}  // namespace
