/*
 * Wraps a pugixml tree behind light handles: an XmlNode holds a kind and an untyped pointer to a
 * node or an attribute, and AsNode and AsAttribute turn the pointer back when a member needs it.
 * The tree belongs to XmlDocument, so a handle is good only while that tree lives. LoadXml parses
 * and checks a fresh tree before swapping it in. New and imported nodes wait under a hidden
 * staging element until an AppendChild moves them into place. A lookup that finds nothing returns
 * a null handle describing what was sought, and RequirePresent turns that description into an
 * XmlMissingNode when the handle is used.
 */
#include "dubrix/xml/xml_document.hpp"

#include <pugixml.hpp>

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "xml/internal/descendants.hpp"
#include "xml/internal/well_formedness.hpp"

namespace Dubrix::Xml {
namespace {

// The offset goes at the end: "no root element" with offset 12 becomes "Dubrix: XML: no root
// element at offset 12".
std::string MessageWithOffset(const std::string& description, std::ptrdiff_t offset) {
  return "Dubrix: XML: " + description + " at offset " + std::to_string(offset);
}

// The pointer must have come from internal_object() of a node, since a void pointer carries no
// type to check. A null pointer gives an empty pugixml node, whose members can still be called.
pugi::xml_node AsNode(void* handle) {
  return pugi::xml_node(static_cast<pugi::xml_node_struct*>(handle));
}
pugi::xml_attribute AsAttribute(void* handle) {
  return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(handle));
}

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

std::string Describe(const pugi::xml_node& node) {
  switch (node.type()) {
    case pugi::node_element:
      return std::string("element \"") + node.name() + "\"";
    case pugi::node_document:
      return "the document";
    default:
      return "a text node";
  }
}

// Whether the NUL-terminated `name` is exactly `wanted`, without measuring `name`
// first. A NUL inside `wanted` never matches, as with a comparison of whole strings.
bool NameIs(const char* name, std::string_view wanted) noexcept {
  for (char c : wanted) {
    // The NUL test stops the loop inside a shorter name and also rejects a NUL in `wanted`, which
    // would otherwise equal the terminator and let the loop step past it.
    if (*name == '\0' || *name != c) return false;
    ++name;
  }
  // Rejects a longer name: for "low" against "lower" the loop matches three characters and leaves
  // `name` at 'e'.
  return *name == '\0';
}

// A NUL-terminated copy of a name for pugixml, on the stack when it is short.
class TerminatedName {
 public:
  explicit TerminatedName(std::string_view name) {
    // Strictly less, to keep a place for the terminator: 63 characters still fit on the stack, 64
    // go to the string.
    if (name.size() < sizeof(small_)) {
      std::memcpy(small_, name.data(), name.size());
      small_[name.size()] = '\0';
      text_ = small_;
    } else {
      large_.assign(name);
      text_ = large_.c_str();
    }
  }
  // text_ may point into this object's own small_, so a memberwise copy would point into the
  // object it was copied from.
  TerminatedName(const TerminatedName&) = delete;
  TerminatedName& operator=(const TerminatedName&) = delete;
  const char* c_str() const noexcept { return text_; }

 private:
  char small_[64];
  std::string large_;
  const char* text_;
};

// Text is stored up to its first NUL, as a C string of it would be.
std::string_view UpToNul(std::string_view text) noexcept {
  // The setters that take a size copy everything they are given, so without this cut the
  // characters behind a NUL would be stored too. Five characters with a NUL in third place come
  // back as the first two.
  const void* nul = std::memchr(text.data(), '\0', text.size());
  return nul == nullptr
             ? text
             : text.substr(0,
                           static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

// Walks the attributes in order and returns the first match. The empty attribute returned
// otherwise converts to false, which the callers test in their `if`.
pugi::xml_attribute FindAttribute(const pugi::xml_node& node, std::string_view name) noexcept {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (NameIs(a.name(), name)) return a;
  }
  return pugi::xml_attribute();
}

// Callers run this before they touch the tree, so a bad name changes nothing. There is no parsed
// text to point into, hence the offset 0.
void RequireName(std::string_view operation, std::string_view name) {
  if (!internal::IsName(name)) {
    throw XmlException(
        std::string(operation) + ": \"" + std::string(name) + "\" is not a valid XML name", 0);
  }
}

// pugixml reports running out of memory by returning a null node or false, and
// some of its calls (append_child(name), append_attribute(name), append_copy) drop
// a name or value they could not copy without saying so. Every node and string this
// layer makes goes through the checked calls below instead, which throw
// std::bad_alloc and leave the tree as it was.

pugi::xml_node AppendNode(pugi::xml_node parent, pugi::xml_node_type type) {
  // The parent is always an element here, which takes a child of any type the
  // library makes: a null result can only mean that memory ran out.
  pugi::xml_node node = parent.append_child(type);
  if (!node) throw std::bad_alloc();
  return node;
}

// The node is removed again when a later step fails.
class NodeUnderConstruction {
 public:
  explicit NodeUnderConstruction(pugi::xml_node node) : node_(node) {}
  NodeUnderConstruction(const NodeUnderConstruction&) = delete;
  NodeUnderConstruction& operator=(const NodeUnderConstruction&) = delete;
  // Acts when an exception unwinds the scope before Release. Removing the node also destroys its
  // attributes and everything below it, so guarding the top of a subtree is enough.
  ~NodeUnderConstruction() {
    if (node_) node_.parent().remove_child(node_);
  }
  pugi::xml_node Node() const noexcept { return node_; }
  // Leaves node_ empty, which turns the destructor into a no-op and lets the node stay in the
  // tree.
  pugi::xml_node Release() noexcept { return std::exchange(node_, pugi::xml_node()); }

 private:
  pugi::xml_node node_;
};

void SetName(pugi::xml_node node, const char* name) {
  if (!node.set_name(name)) throw std::bad_alloc();
}

void SetValue(pugi::xml_node node, std::string_view value) {
  if (!node.set_value(value.data(), value.size())) throw std::bad_alloc();
}

void SetValue(pugi::xml_attribute attribute, std::string_view value) {
  if (!attribute.set_value(value.data(), value.size())) throw std::bad_alloc();
}

pugi::xml_attribute AppendAttribute(pugi::xml_node node, const char* name, std::string_view value) {
  // Added with an empty name and named afterwards, because set_name reports a failed copy. If
  // either copy fails, the attribute is taken out again, so no nameless or half-filled one stays
  // behind.
  pugi::xml_attribute attribute = node.append_attribute("");
  if (!attribute) throw std::bad_alloc();
  if (!attribute.set_name(name) || !attribute.set_value(value.data(), value.size())) {
    node.remove_attribute(attribute);
    throw std::bad_alloc();
  }
  return attribute;
}

// HasName and HasValue list the node types on which pugixml accepts set_name and set_value. On
// other types those calls return false, which SetName and SetValue would report as running out of
// memory.
bool HasName(pugi::xml_node_type type) {
  return type == pugi::node_element || type == pugi::node_pi || type == pugi::node_declaration;
}
bool HasValue(pugi::xml_node_type type) {
  return type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_comment ||
         type == pugi::node_pi || type == pugi::node_doctype;
}

// Appends to `parent` a copy of `source` with its name, value and attributes but
// without its children.
pugi::xml_node AppendShallowCopy(pugi::xml_node parent, const pugi::xml_node& source) {
  // Guards the copy from here on: a throw while the name, value or attributes are copied removes
  // the unfinished node from `parent`.
  NodeUnderConstruction copy(AppendNode(parent, source.type()));
  const pugi::xml_node node = copy.Node();
  if (HasName(source.type())) SetName(node, source.name());
  if (HasValue(source.type())) SetValue(node, source.value());
  for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute()) {
    AppendAttribute(node, a.name(), a.value());
  }
  return copy.Release();
}

// Appends to `parent` a copy of `source` and its whole subtree, in document order
// and without recursion. The copy is all or nothing.
pugi::xml_node AppendDeepCopy(pugi::xml_node parent, const pugi::xml_node& source) {
  // Later copies all hang below this one, so this single guard undoes the whole subtree. The walk
  // cannot run into its own output, since ImportNode appends under staging, which lies outside the
  // source's subtree.
  NodeUnderConstruction copy(AppendShallowCopy(parent, source));
  pugi::xml_node from = source.first_child();
  pugi::xml_node into = copy.Node();  // the copy of from's parent
  while (from) {
    const pugi::xml_node made = AppendShallowCopy(into, from);
    // `from` and `into` go down together. Take a source a with children b and d, where b holds c:
    // b is copied into the new a, then `into` becomes the new b and `from` becomes c.
    if (from.first_child()) {
      into = made;
      from = from.first_child();
      continue;
    }
    // Climbs until a node with a next sibling turns up. In the same example c has none, so `from`
    // returns to b and `into` to the new a, and d is next. After d the climb reaches the source
    // itself and ends the walk; going on would copy the source's own siblings.
    while (from && !from.next_sibling()) {
      from = from.parent();
      if (from == source)
        from = pugi::xml_node();
      else
        into = into.parent();
    }
    if (from) from = from.next_sibling();
  }
  return copy.Release();
}

// Collects what pugixml prints, which may arrive in several pieces. It keeps a reference, so the
// string must outlive the writer.
class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, size_t size) override {
    out_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

}  // namespace

// ---------------------------------------------------------------------------
// XmlException

XmlException::XmlException(const std::string& description, std::ptrdiff_t offset)
    : std::runtime_error(MessageWithOffset(description, offset)), offset_(offset) {}

// ---------------------------------------------------------------------------
// XmlNode

XmlNode XmlNode::Missing(std::string what) {
  XmlNode node;
  // Shared and const, so copying the pointer does not duplicate the text.
  node.missing_ = std::make_shared<const std::string>(std::move(what));
  return node;
}

// Members call this first, before the handle is cast. Asking for Name() on a handle made by
// Missing("attribute at index 3") throws "Dubrix: XmlNode::Name: attribute at index 3 is missing".
// A null handle without a description is called "the node".
void XmlNode::RequirePresent(std::string_view operation) const {
  if (!IsNull()) return;
  std::string message = "Dubrix: XmlNode::";
  message.append(operation);
  message += ": ";
  message += missing_ ? *missing_ : std::string("the node");
  message += " is missing";
  throw XmlMissingNode(message);
}

std::string XmlNode::Name() const {
  RequirePresent("Name");
  // The kind tells which pugixml struct the pointer leads to, so it is tested before AsNode;
  // casting an attribute's pointer to a node would read the wrong layout.
  if (kind_ == Kind::kAttribute) return AsAttribute(handle_).name();
  pugi::xml_node node = AsNode(handle_);
  switch (node.type()) {
    case pugi::node_element:
      return node.name();
    // pugixml itself gives text, CDATA and document nodes an empty name, so these names are
    // supplied here.
    case pugi::node_pcdata:
      return "#text";
    case pugi::node_cdata:
      return "#cdata-section";
    case pugi::node_document:
      return "#document";
    default:
      return node.name();
  }
}

std::string XmlNode::Value() const {
  RequirePresent("Value");
  if (kind_ == Kind::kAttribute) return AsAttribute(handle_).value();
  pugi::xml_node node = AsNode(handle_);
  // An element's value is empty even when it holds text; InnerText is the member that gathers text
  // from below.
  return IsText(node) ? std::string(node.value()) : std::string();
}

std::string XmlNode::InnerText() const {
  RequirePresent("InnerText");
  if (kind_ == Kind::kAttribute) return AsAttribute(handle_).value();
  pugi::xml_node node = AsNode(handle_);
  if (IsText(node)) return node.value();
  // Text and CDATA from every depth are joined with nothing put between them. An element whose
  // only child element holds "x" gives "x" here, although its own Value is empty.
  std::string text;
  internal::ForEachDescendant(node, pugi::xml_node(), [&](const pugi::xml_node& n) {
    if (IsText(n)) text += n.value();
  });
  return text;
}

// Does not throw for a null handle: an empty pugixml node has no first child, so the answer is
// false, as it is for an attribute.
bool XmlNode::HasChildNodes() const noexcept {
  return kind_ == Kind::kNode && AsNode(handle_).first_child();
}

XmlNode XmlNode::FirstChild() const {
  RequirePresent("FirstChild");
  if (kind_ == Kind::kAttribute) return Missing("first child of an attribute");
  pugi::xml_node node = AsNode(handle_);
  pugi::xml_node child = node.first_child();
  if (!child) return Missing("first child of " + Describe(node));
  return XmlNode(Kind::kNode, child.internal_object());
}

XmlNodeList XmlNode::ChildNodes() const {
  RequirePresent("ChildNodes");
  // An attribute has an empty list rather than an error; asking that list for item 0 gives a null
  // handle described as "child at index 0".
  if (kind_ != Kind::kNode) return XmlNodeList({}, "child");
  // The list is a snapshot of handles: nodes appended or moved later do not change it, but the
  // handles still refer to the live nodes.
  std::vector<XmlNode> children;
  pugi::xml_node node = AsNode(handle_);
  std::size_t count = 0;
  // Counting first lets the vector allocate once, at the price of a second walk over the siblings.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) ++count;
  children.reserve(count);
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    children.push_back(XmlNode(Kind::kNode, child.internal_object()));
  }
  // As Describe(node) words it.
  switch (node.type()) {
    // The name is passed apart from the wording, and XmlNodeList::Item puts the quotes round it
    // only when an index misses.
    case pugi::node_element:
      return XmlNodeList(std::move(children), "child of element ", node.name(), true);
    case pugi::node_document:
      return XmlNodeList(std::move(children), "child of the document");
    default:
      return XmlNodeList(std::move(children), "child of a text node");
  }
}

XmlAttributeCollection XmlNode::Attributes() const {
  RequirePresent("Attributes");
  return XmlAttributeCollection(*this);
}

std::string_view XmlNode::AttributeValue(std::string_view name) const {
  // Checks under the name "Attributes", so a null handle fails with the same message as a call of
  // Attributes() would.
  RequirePresent("Attributes");
  if (kind_ == Kind::kNode) {
    // The view points into the tree and is not a copy: setting this attribute again or dropping
    // the tree can leave it dangling.
    if (pugi::xml_attribute a = FindAttribute(AsNode(handle_), name)) return a.value();
  }
  // The error GetNamedItem's null handle gives when its Value() is asked for.
  Attributes().GetNamedItem(name).RequirePresent("Value");
  // Not reached: the lookup above has just failed, so the handle from GetNamedItem is null and
  // RequirePresent throws.
  return {};
}

void XmlNode::AttributeTexts(std::span<const std::string_view> names,
                             std::span<const char*> texts) const {
  RequirePresent("Attributes");
  if (names.size() != texts.size()) {
    throw std::invalid_argument("Dubrix: XmlNode::AttributeTexts: " + std::to_string(names.size()) +
                                " names but " + std::to_string(texts.size()) + " texts");
  }
  // Null marks a name as not found, both for the caller afterwards and for the loop below. An
  // attribute that is present but empty yields a pointer to an empty string, so the two cases stay
  // distinct.
  for (const char*& text : texts) text = nullptr;
  if (kind_ != Kind::kNode) return;
  // Counts the names still open, to end the walk early. For "low" and "high" on attributes prob,
  // low, high, note: low brings it to 1, high to 0, and note is never looked at.
  std::size_t missing = names.size();
  for (pugi::xml_attribute a = AsNode(handle_).first_attribute(); missing > 0 && a;
       a = a.next_attribute()) {
    const char* name = a.name();
    for (std::size_t i = 0; i < names.size(); ++i) {
      // There is no break after a match, so a name listed twice gets its text in both places. The
      // null test keeps a filled entry from being counted down again.
      if (texts[i] == nullptr && NameIs(name, names[i])) {
        texts[i] = a.value();
        --missing;
      }
    }
  }
}

void XmlNode::AppendChild(const XmlNode& child) {
  RequirePresent("AppendChild");
  child.RequirePresent("AppendChild");
  if (kind_ != Kind::kNode || child.kind_ != Kind::kNode) {
    throw std::invalid_argument("Dubrix: XmlNode::AppendChild: attributes cannot take part");
  }
  pugi::xml_node parent = AsNode(handle_);
  // Tested before the move so that the caller learns the real reason; append_move by itself would
  // just return an empty node.
  if (parent.type() != pugi::node_element) {
    throw std::invalid_argument("Dubrix: XmlNode::AppendChild: " + Describe(parent) +
                                " cannot have children");
  }
  // append_move refuses nodes of another document and a node placed inside itself.
  if (!parent.append_move(AsNode(child.handle_))) {
    throw std::invalid_argument("Dubrix: XmlNode::AppendChild: the node cannot be appended to " +
                                Describe(parent) +
                                " (it belongs to another document or contains it)");
  }
}

bool XmlNode::operator==(const XmlNode& other) const noexcept {
  // Compares identity, not content: two elements with the same name and attributes differ unless
  // they are the same node. The description in missing_ plays no part.
  return kind_ == other.kind_ && handle_ == other.handle_;
}

// ---------------------------------------------------------------------------
// XmlElement

void XmlElement::SetAttribute(std::string_view name, std::string_view value) {
  RequirePresent("SetAttribute");
  RequireName("Dubrix: XmlElement::SetAttribute", name);
  pugi::xml_node node = AsNode(handle_);
  const std::string_view text = UpToNul(value);
  // An existing attribute is overwritten in place, so it keeps its position and the element never
  // gets a second one of that name.
  if (pugi::xml_attribute attribute = FindAttribute(node, name)) {
    SetValue(attribute, text);  // a failed copy keeps the old value
  } else {
    // The temporary TerminatedName lives until the end of this statement, long enough for
    // AppendAttribute to copy the name.
    AppendAttribute(node, TerminatedName(name).c_str(), text);
  }
}

XmlNodeList XmlElement::GetElementsByTagName(std::string_view name) const {
  RequirePresent("GetElementsByTagName");
  std::vector<XmlNode> found;
  internal::ForEachDescendant(AsNode(handle_), pugi::xml_node(), [&](const pugi::xml_node& n) {
    if (n.type() == pugi::node_element && NameIs(n.name(), name)) {
      found.push_back(XmlNode(Kind::kNode, n.internal_object()));
    }
  });
  return XmlNodeList(std::move(found), "element ", std::string(name), true);
}

// ---------------------------------------------------------------------------
// XmlNodeList

XmlNode XmlNodeList::Item(std::ptrdiff_t index) const {
  // The sign is tested before the cast to an unsigned type. For a miss the index is reported as it
  // was given: item -1 of a search for "piece" is described as: element "piece" at index -1.
  if (index >= 0 && static_cast<std::size_t>(index) < nodes_.size()) {
    return nodes_[static_cast<std::size_t>(index)];
  }
  std::string description = what_;
  if (named_) description += "\"" + name_ + "\"";
  return XmlNode::Missing(description + " at index " + std::to_string(index));
}

// ---------------------------------------------------------------------------
// XmlAttributeCollection

std::size_t XmlAttributeCollection::Count() const noexcept {
  // The attributes are walked afresh at each call, so the count follows later changes. An
  // attribute handle has none and counts 0.
  if (element_.kind_ != XmlNode::Kind::kNode) return 0;
  std::size_t count = 0;
  for (pugi::xml_attribute a = AsNode(element_.handle_).first_attribute(); a;
       a = a.next_attribute()) {
    ++count;
  }
  return count;
}

XmlNode XmlAttributeCollection::Item(std::ptrdiff_t index) const {
  if (element_.kind_ == XmlNode::Kind::kNode && index >= 0) {
    pugi::xml_attribute a = AsNode(element_.handle_).first_attribute();
    // pugixml keeps attributes in a linked list, so the cost grows with the index. With two
    // attributes, index 2 steps to the second, then to the empty attribute, which ends the loop
    // and leads to the null handle below.
    for (std::ptrdiff_t i = 0; a && i < index; ++i) a = a.next_attribute();
    if (a) return XmlNode(XmlNode::Kind::kAttribute, a.internal_object());
  }
  return XmlNode::Missing("attribute at index " + std::to_string(index));
}

XmlNode XmlAttributeCollection::GetNamedItem(std::string_view name) const {
  if (element_.kind_ == XmlNode::Kind::kNode) {
    pugi::xml_node node = AsNode(element_.handle_);
    if (pugi::xml_attribute a = FindAttribute(node, name)) {
      return XmlNode(XmlNode::Kind::kAttribute, a.internal_object());
    }
    // Names the element as well, for example: attribute "prob" of element "piece". AttributeValue
    // calls this member on a miss just to get this wording.
    return XmlNode::Missing("attribute \"" + std::string(name) + "\" of " + Describe(node));
  }
  return XmlNode::Missing("attribute \"" + std::string(name) + "\"");
}

// ---------------------------------------------------------------------------
// XmlDocument

// Nodes that are created but not yet appended live under `staging`, because
// pugixml keeps every node inside a tree: an element without a name (which no
// parsed or created element has), placed first among the document's children. No
// handle reaches it: the document's own members skip it, handles only walk down and
// forward from where they are, and a staged node has no next sibling.
struct XmlDocument::Impl {
  pugi::xml_document doc;
  // Empty until a node is first created or imported. It belongs to doc like any other node, so
  // staged nodes that are never appended are freed with the tree.
  pugi::xml_node staging;

  pugi::xml_node Staging() {
    if (!staging) {
      staging = doc.prepend_child(pugi::node_element);
      if (!staging) throw std::bad_alloc();
    }
    return staging;
  }
};

namespace {

// Recognises staging by its shape alone, because a handle has no way back to the Impl that holds
// it. An empty node is not staging, so the result of parent() can be passed unchecked.
bool IsStaging(const pugi::xml_node& node) noexcept {
  return node.type() == pugi::node_element && *node.name() == '\0' &&
         node.parent().type() == pugi::node_document;
}

}  // namespace

XmlNode XmlNode::NextSibling() const {
  RequirePresent("NextSibling");
  if (kind_ == Kind::kAttribute) return Missing("next sibling of an attribute");
  pugi::xml_node node = AsNode(handle_);
  // Staged nodes are siblings in pugixml's eyes. After two CreateElement calls the second element
  // follows the first under staging, and without this test NextSibling would link two unrelated
  // nodes.
  pugi::xml_node next = IsStaging(node.parent()) ? pugi::xml_node() : node.next_sibling();
  if (!next) return Missing("next sibling of " + Describe(node));
  return XmlNode(Kind::kNode, next.internal_object());
}

// An empty document has no tree until a member that changes it makes one, so a
// document that is only loaded allocates its tree once, and const members never
// allocate.
XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;
// Moving hands over the pointer to the tree while the nodes stay where they are, so handles remain
// valid and now depend on the new owner. The document moved from is empty.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument::Impl& XmlDocument::Tree() {
  if (!impl_) impl_ = std::make_unique<Impl>();
  return *impl_;
}

void XmlDocument::LoadXml(std::string_view text) {
  internal::CheckNoControlCharacters(text);
  // All parsing and checking happens on this separate tree, so a throw at any step leaves the
  // current document and its handles as they were.
  auto fresh = std::make_unique<Impl>();
  // Fragment mode keeps top-level text, so that it can be refused below; the parser
  // alone would drop it silently and would accept several root elements.
  const pugi::xml_parse_result result = fresh->doc.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
  if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
  if (!result) throw XmlException(result.description(), result.offset);
  std::size_t roots = 0;
  for (pugi::xml_node child = fresh->doc.first_child(); child; child = child.next_sibling()) {
    // Whitespace between top-level nodes does not get here, because these parse options make no
    // node of text that is only whitespace.
    if (IsText(child)) throw XmlException("text outside the root element", child.offset_debug());
    if (child.type() != pugi::node_element) continue;
    if (++roots > 1) throw XmlException("more than one root element", child.offset_debug());
  }
  if (roots == 0) {
    // Reported at the end of the text: an empty string fails here with offset 0, as fragment mode
    // accepts it without an error.
    throw XmlException("no root element", static_cast<std::ptrdiff_t>(text.size()));
  }
  internal::CheckReferences(text);
  internal::CheckUniqueAttributes(fresh->doc, text.size());
  // The old tree is freed here, which invalidates every handle into it, including those to staged
  // nodes.
  impl_ = std::move(fresh);
}

std::string XmlDocument::OuterXml() const {
  std::string out;
  if (!impl_) return out;
  StringWriter writer(out);
  for (pugi::xml_node child = impl_->doc.first_child(); child; child = child.next_sibling()) {
    // Nodes created but not yet appended must not show up in the output.
    if (child == impl_->staging) continue;
    // Children are printed one by one, without indentation or line breaks. Saving the whole
    // document with these flags would put an XML declaration in front and print staging too.
    child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  }
  return out;
}

// The & qualifier refuses a call on a temporary document, whose tree would be gone by the end of
// the statement while the returned handle still pointed into it.
XmlElement XmlDocument::CreateElement(std::string_view prefix, std::string_view name,
                                      std::string_view namespace_uri) & {
  if (!prefix.empty() || !namespace_uri.empty()) {
    throw std::invalid_argument(
        "Dubrix: XmlDocument::CreateElement: prefixes and namespaces are not supported (\"" +
        std::string(prefix) + "\", \"" + std::string(namespace_uri) + "\")");
  }
  return CreateElement(name);
}

XmlElement XmlDocument::CreateElement(std::string_view name) & {
  RequireName("Dubrix: XmlDocument::CreateElement", name);
  // The new element hangs under staging at once; if copying the name fails, the guard takes it out
  // again.
  NodeUnderConstruction node(AppendNode(Tree().Staging(), pugi::node_element));
  SetName(node.Node(), TerminatedName(name).c_str());
  return XmlElement(XmlNode(XmlNode::Kind::kNode, node.Release().internal_object()));
}

XmlText XmlDocument::CreateTextNode(std::string_view text) & {
  NodeUnderConstruction node(AppendNode(Tree().Staging(), pugi::node_pcdata));
  // Stored as given, not as markup: an ampersand in the text is escaped when OuterXml prints the
  // node.
  SetValue(node.Node(), UpToNul(text));
  return XmlText(XmlNode(XmlNode::Kind::kNode, node.Release().internal_object()));
}

XmlNode XmlDocument::ImportNode(const XmlNode& node, bool deep) & {
  node.RequirePresent("ImportNode");
  if (node.kind_ != XmlNode::Kind::kNode) {
    throw std::invalid_argument("Dubrix: XmlDocument::ImportNode: attributes cannot be imported");
  }
  const pugi::xml_node source = AsNode(node.handle_);
  if (source.type() == pugi::node_document) {
    throw std::invalid_argument("Dubrix: XmlDocument::ImportNode: a document cannot be imported");
  }
  // The source may belong to another document, whose nodes append_move would refuse; a copy made
  // under this document's staging can be appended here. The source itself is left unchanged.
  const pugi::xml_node staging = Tree().Staging();
  const pugi::xml_node copy =
      deep ? AppendDeepCopy(staging, source) : AppendShallowCopy(staging, source);
  return XmlNode(XmlNode::Kind::kNode, copy.internal_object());
}

void XmlDocument::AppendChild(const XmlNode& child) {
  child.RequirePresent("AppendChild");
  Impl& self = Tree();
  // An attribute becomes an empty node here, so it falls under the same error as text.
  pugi::xml_node node =
      child.kind_ == XmlNode::Kind::kNode ? AsNode(child.handle_) : pugi::xml_node();
  if (!node || node.type() != pugi::node_element) {
    throw std::invalid_argument(
        "Dubrix: XmlDocument::AppendChild: only an element can be the root");
  }
  // Keeps the document at one root at most. Appending the current root again is refused as well,
  // because DocumentElement finds it.
  if (DocumentElement()) {
    throw std::logic_error(
        "Dubrix: XmlDocument::AppendChild: the document already has a root element");
  }
  if (!self.doc.append_move(node)) {
    throw std::invalid_argument(
        "Dubrix: XmlDocument::AppendChild: the element belongs to another document");
  }
}

XmlElement XmlDocument::DocumentElement() const& {
  if (impl_) {
    for (pugi::xml_node child = impl_->doc.first_child(); child; child = child.next_sibling()) {
      // Staging is an element too and comes first, so without this test it would be returned as
      // the root. While staging is unused it is an empty node, which equals no child.
      if (child != impl_->staging && child.type() == pugi::node_element) {
        return XmlElement(XmlNode(XmlNode::Kind::kNode, child.internal_object()));
      }
    }
  }
  return XmlElement(XmlNode::Missing("root element of the document"));
}

XmlNode XmlDocument::FirstChild() const& {
  if (impl_) {
    for (pugi::xml_node child = impl_->doc.first_child(); child; child = child.next_sibling()) {
      if (child != impl_->staging) return XmlNode(XmlNode::Kind::kNode, child.internal_object());
    }
  }
  return XmlNode::Missing("first child of the document");
}

bool XmlDocument::HasChildNodes() const noexcept {
  if (!impl_) return false;
  for (pugi::xml_node child = impl_->doc.first_child(); child; child = child.next_sibling()) {
    // A document that holds nothing but staged nodes counts as having no children.
    if (child != impl_->staging) return true;
  }
  return false;
}

XmlNodeList XmlDocument::ChildNodes() const& {
  std::vector<XmlNode> children;
  if (impl_) {
    for (pugi::xml_node child = impl_->doc.first_child(); child; child = child.next_sibling()) {
      if (child != impl_->staging)
        children.push_back(XmlNode(XmlNode::Kind::kNode, child.internal_object()));
    }
  }
  return XmlNodeList(std::move(children), "child of the document");
}

XmlNodeList XmlDocument::GetElementsByTagName(std::string_view name) const& {
  std::vector<XmlNode> found;
  if (impl_) {
    // Staging is passed along to be left out, so elements that were created but never appended are
    // not found.
    internal::ForEachDescendant(impl_->doc, impl_->staging, [&](const pugi::xml_node& n) {
      if (n.type() == pugi::node_element && NameIs(n.name(), name)) {
        found.push_back(XmlNode(XmlNode::Kind::kNode, n.internal_object()));
      }
    });
  }
  return XmlNodeList(std::move(found), "element ", std::string(name), true);
}

XmlNode XmlDocument::FirstElementByTagName(std::string_view name) const& {
  XmlNode first;
  if (impl_) {
    internal::ForEachDescendant(impl_->doc, impl_->staging, [&](const pugi::xml_node& n) {
      // Returning true ends the walk at the first match; otherwise a later match would overwrite
      // `first`. This saves collecting the full list that GetElementsByTagName builds.
      if (n.type() != pugi::node_element || !NameIs(n.name(), name)) return false;
      first = XmlNode(XmlNode::Kind::kNode, n.internal_object());
      return true;
    });
  }
  if (first.IsNull()) return XmlNode::Missing("element \"" + std::string(name) + "\"");
  return first;
}

}  // namespace Dubrix::Xml
