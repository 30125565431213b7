#include "dubrix/xml/xml_document.hpp"

#include <pugixml.hpp>

#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

namespace Dubrix::Xml {
namespace {

std::string MessageWithOffset(const std::string& description, std::ptrdiff_t offset) {
  return "Dubrix: XML: " + description + " at offset " + std::to_string(offset);
}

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

// XML names: a letter, '_' or ':' (or any non-ASCII byte) first, then also digits,
// '-' and '.'. Checked so that a written document always parses again. Every writer
// checks every name, so the test is one table look-up per character.
constexpr unsigned char kNameStart = 1;
constexpr unsigned char kNameRest = 2;
constexpr std::array<unsigned char, 256> kNameChars = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool start =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    const bool rest = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    table[static_cast<std::size_t>(c)] =
        static_cast<unsigned char>((start ? kNameStart : 0) | (rest ? kNameRest : 0));
  }
  return table;
}();

bool IsName(std::string_view name) {
  if (name.empty()) return false;
  if (!(kNameChars[static_cast<unsigned char>(name.front())] & kNameStart)) return false;
  for (char c : name.substr(1)) {
    if (!(kNameChars[static_cast<unsigned char>(c)] & kNameRest)) return false;
  }
  return true;
}

// Whether the NUL-terminated `name` is exactly `wanted`, without measuring `name`
// first. A NUL inside `wanted` never matches, as with a comparison of whole strings.
bool NameIs(const char* name, std::string_view wanted) noexcept {
  for (char c : wanted) {
    if (*name == '\0' || *name != c) return false;
    ++name;
  }
  return *name == '\0';
}

// A NUL-terminated copy of a name for pugixml, on the stack when it is short.
class TerminatedName {
 public:
  explicit TerminatedName(std::string_view name) {
    if (name.size() < sizeof(small_)) {
      std::memcpy(small_, name.data(), name.size());
      small_[name.size()] = '\0';
      text_ = small_;
    } else {
      large_.assign(name);
      text_ = large_.c_str();
    }
  }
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
  const void* nul = std::memchr(text.data(), '\0', text.size());
  return nul == nullptr
             ? text
             : text.substr(0,
                           static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

pugi::xml_attribute FindAttribute(const pugi::xml_node& node, std::string_view name) noexcept {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (NameIs(a.name(), name)) return a;
  }
  return pugi::xml_attribute();
}

void RequireName(std::string_view operation, std::string_view name) {
  if (!IsName(name)) {
    throw XmlException(
        std::string(operation) + ": \"" + std::string(name) + "\" is not a valid XML name", 0);
  }
}

// Visits `root`'s descendants (not `root` itself) in document order, without
// recursion, skipping the subtree `skip`. A visitor that returns bool ends the walk
// by returning true.
template <class Visit>
void ForEachDescendant(const pugi::xml_node& root, const pugi::xml_node& skip, Visit visit) {
  pugi::xml_node node = root.first_child();
  while (node) {
    if (node == skip) {
      // fall through to the sibling walk below without entering the subtree
    } else {
      if constexpr (std::is_same_v<decltype(visit(node)), bool>) {
        if (visit(node)) return;
      } else {
        visit(node);
      }
      if (node.first_child()) {
        node = node.first_child();
        continue;
      }
    }
    while (node != root && !node.next_sibling()) node = node.parent();
    if (node == root) return;
    node = node.next_sibling();
  }
}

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
  node.missing_ = std::make_shared<const std::string>(std::move(what));
  return node;
}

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
  if (kind_ == Kind::kAttribute) return AsAttribute(handle_).name();
  pugi::xml_node node = AsNode(handle_);
  switch (node.type()) {
    case pugi::node_element:
      return node.name();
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
  return IsText(node) ? std::string(node.value()) : std::string();
}

std::string XmlNode::InnerText() const {
  RequirePresent("InnerText");
  if (kind_ == Kind::kAttribute) return AsAttribute(handle_).value();
  pugi::xml_node node = AsNode(handle_);
  if (IsText(node)) return node.value();
  std::string text;
  ForEachDescendant(node, pugi::xml_node(), [&](const pugi::xml_node& n) {
    if (IsText(n)) text += n.value();
  });
  return text;
}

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

XmlNode XmlNode::NextSibling() const {
  RequirePresent("NextSibling");
  if (kind_ == Kind::kAttribute) return Missing("next sibling of an attribute");
  pugi::xml_node node = AsNode(handle_);
  pugi::xml_node next = node.next_sibling();
  if (!next) return Missing("next sibling of " + Describe(node));
  return XmlNode(Kind::kNode, next.internal_object());
}

XmlNodeList XmlNode::ChildNodes() const {
  RequirePresent("ChildNodes");
  if (kind_ != Kind::kNode) return XmlNodeList({}, "child");
  std::vector<XmlNode> children;
  pugi::xml_node node = AsNode(handle_);
  std::size_t count = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) ++count;
  children.reserve(count);
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    children.push_back(XmlNode(Kind::kNode, child.internal_object()));
  }
  // As Describe(node) words it.
  switch (node.type()) {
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
  RequirePresent("Attributes");
  if (kind_ == Kind::kNode) {
    if (pugi::xml_attribute a = FindAttribute(AsNode(handle_), name)) return a.value();
  }
  // The error GetNamedItem's null handle gives when its Value() is asked for.
  Attributes().GetNamedItem(name).RequirePresent("Value");
  return {};
}

void XmlNode::AttributeTexts(std::span<const std::string_view> names,
                             std::span<const char*> texts) const {
  RequirePresent("Attributes");
  if (names.size() != texts.size()) {
    throw std::invalid_argument("Dubrix: XmlNode::AttributeTexts: " + std::to_string(names.size()) +
                                " names but " + std::to_string(texts.size()) + " texts");
  }
  for (const char*& text : texts) text = nullptr;
  if (kind_ != Kind::kNode) return;
  std::size_t missing = names.size();
  for (pugi::xml_attribute a = AsNode(handle_).first_attribute(); missing > 0 && a;
       a = a.next_attribute()) {
    const char* name = a.name();
    for (std::size_t i = 0; i < names.size(); ++i) {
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
  return kind_ == other.kind_ && handle_ == other.handle_;
}

// ---------------------------------------------------------------------------
// XmlElement

void XmlElement::SetAttribute(std::string_view name, std::string_view value) {
  RequirePresent("SetAttribute");
  RequireName("Dubrix: XmlElement::SetAttribute", name);
  pugi::xml_node node = AsNode(handle_);
  pugi::xml_attribute attribute = FindAttribute(node, name);
  if (!attribute) attribute = node.append_attribute(TerminatedName(name).c_str());
  const std::string_view text = UpToNul(value);
  attribute.set_value(text.data(), text.size());
}

XmlNodeList XmlElement::GetElementsByTagName(std::string_view name) const {
  RequirePresent("GetElementsByTagName");
  std::vector<XmlNode> found;
  ForEachDescendant(AsNode(handle_), pugi::xml_node(), [&](const pugi::xml_node& n) {
    if (n.type() == pugi::node_element && NameIs(n.name(), name)) {
      found.push_back(XmlNode(Kind::kNode, n.internal_object()));
    }
  });
  return XmlNodeList(std::move(found), "element ", std::string(name), true);
}

// ---------------------------------------------------------------------------
// XmlNodeList

XmlNode XmlNodeList::Item(std::ptrdiff_t index) const {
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
    return XmlNode::Missing("attribute \"" + std::string(name) + "\" of " + Describe(node));
  }
  return XmlNode::Missing("attribute \"" + std::string(name) + "\"");
}

// ---------------------------------------------------------------------------
// XmlDocument

// Nodes that are created but not yet appended live under `staging`, a hidden child
// of the document, because pugixml keeps every node inside a tree. Every
// document-level operation skips it.
struct XmlDocument::Impl {
  pugi::xml_document doc;
  pugi::xml_node staging;

  pugi::xml_node Staging() {
    if (!staging) {
      staging = doc.append_child(pugi::node_element);
      staging.set_name("#staging");
    }
    return staging;
  }
};

// The tree is made on first use, so a document that is only loaded allocates it once.
XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument::Impl& XmlDocument::impl() const {
  // A moved-from document gets a fresh empty tree on its next use.
  if (!impl_) const_cast<XmlDocument*>(this)->impl_ = std::make_unique<Impl>();
  return *impl_;
}

void XmlDocument::LoadXml(std::string_view text) {
  auto fresh = std::make_unique<Impl>();
  // Fragment mode keeps top-level text, so that it can be refused below; the parser
  // alone would drop it silently and would accept several root elements.
  const pugi::xml_parse_result result = fresh->doc.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
  if (!result) throw XmlException(result.description(), result.offset);
  std::size_t roots = 0;
  for (pugi::xml_node child = fresh->doc.first_child(); child; child = child.next_sibling()) {
    if (IsText(child)) throw XmlException("text outside the root element", child.offset_debug());
    if (child.type() != pugi::node_element) continue;
    if (++roots > 1) throw XmlException("more than one root element", child.offset_debug());
  }
  if (roots == 0) {
    throw XmlException("no root element", static_cast<std::ptrdiff_t>(text.size()));
  }
  impl_ = std::move(fresh);
}

std::string XmlDocument::OuterXml() const {
  std::string out;
  StringWriter writer(out);
  Impl& self = impl();
  for (pugi::xml_node child = self.doc.first_child(); child; child = child.next_sibling()) {
    if (child == self.staging) continue;
    child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  }
  return out;
}

XmlElement XmlDocument::CreateElement(std::string_view prefix, std::string_view name,
                                      std::string_view namespace_uri) {
  if (!prefix.empty() || !namespace_uri.empty()) {
    throw std::invalid_argument(
        "Dubrix: XmlDocument::CreateElement: prefixes and namespaces are not supported (\"" +
        std::string(prefix) + "\", \"" + std::string(namespace_uri) + "\")");
  }
  return CreateElement(name);
}

XmlElement XmlDocument::CreateElement(std::string_view name) {
  RequireName("Dubrix: XmlDocument::CreateElement", name);
  pugi::xml_node node = impl().Staging().append_child(TerminatedName(name).c_str());
  return XmlElement(XmlNode(XmlNode::Kind::kNode, node.internal_object()));
}

XmlText XmlDocument::CreateTextNode(std::string_view text) {
  pugi::xml_node node = impl().Staging().append_child(pugi::node_pcdata);
  const std::string_view stored = UpToNul(text);
  node.set_value(stored.data(), stored.size());
  return XmlText(XmlNode(XmlNode::Kind::kNode, node.internal_object()));
}

XmlNode XmlDocument::ImportNode(const XmlNode& node, bool deep) {
  node.RequirePresent("ImportNode");
  if (node.kind_ != XmlNode::Kind::kNode) {
    throw std::invalid_argument("Dubrix: XmlDocument::ImportNode: attributes cannot be imported");
  }
  const pugi::xml_node source = AsNode(node.handle_);
  if (source.type() == pugi::node_document) {
    throw std::invalid_argument("Dubrix: XmlDocument::ImportNode: a document cannot be imported");
  }
  pugi::xml_node staging = impl().Staging();
  pugi::xml_node copy;
  if (deep) {
    copy = staging.append_copy(source);  // pugixml copies the subtree without recursion
  } else {
    copy = staging.append_child(source.type());
    copy.set_name(source.name());
    copy.set_value(source.value());
    for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute()) {
      copy.append_copy(a);
    }
  }
  return XmlNode(XmlNode::Kind::kNode, copy.internal_object());
}

void XmlDocument::AppendChild(const XmlNode& child) {
  child.RequirePresent("AppendChild");
  Impl& self = impl();
  pugi::xml_node node =
      child.kind_ == XmlNode::Kind::kNode ? AsNode(child.handle_) : pugi::xml_node();
  if (!node || node.type() != pugi::node_element) {
    throw std::invalid_argument(
        "Dubrix: XmlDocument::AppendChild: only an element can be the root");
  }
  if (DocumentElement()) {
    throw std::logic_error(
        "Dubrix: XmlDocument::AppendChild: the document already has a root element");
  }
  if (!self.doc.append_move(node)) {
    throw std::invalid_argument(
        "Dubrix: XmlDocument::AppendChild: the element belongs to another document");
  }
}

XmlElement XmlDocument::DocumentElement() const {
  Impl& self = impl();
  for (pugi::xml_node child = self.doc.first_child(); child; child = child.next_sibling()) {
    if (child != self.staging && child.type() == pugi::node_element) {
      return XmlElement(XmlNode(XmlNode::Kind::kNode, child.internal_object()));
    }
  }
  return XmlElement(XmlNode::Missing("root element of the document"));
}

XmlNode XmlDocument::FirstChild() const {
  Impl& self = impl();
  for (pugi::xml_node child = self.doc.first_child(); child; child = child.next_sibling()) {
    if (child != self.staging) return XmlNode(XmlNode::Kind::kNode, child.internal_object());
  }
  return XmlNode::Missing("first child of the document");
}

bool XmlDocument::HasChildNodes() const noexcept {
  if (!impl_) return false;
  for (pugi::xml_node child = impl_->doc.first_child(); child; child = child.next_sibling()) {
    if (child != impl_->staging) return true;
  }
  return false;
}

XmlNodeList XmlDocument::ChildNodes() const {
  Impl& self = impl();
  std::vector<XmlNode> children;
  for (pugi::xml_node child = self.doc.first_child(); child; child = child.next_sibling()) {
    if (child != self.staging)
      children.push_back(XmlNode(XmlNode::Kind::kNode, child.internal_object()));
  }
  return XmlNodeList(std::move(children), "child of the document");
}

XmlNodeList XmlDocument::GetElementsByTagName(std::string_view name) const {
  Impl& self = impl();
  std::vector<XmlNode> found;
  ForEachDescendant(self.doc, self.staging, [&](const pugi::xml_node& n) {
    if (n.type() == pugi::node_element && NameIs(n.name(), name)) {
      found.push_back(XmlNode(XmlNode::Kind::kNode, n.internal_object()));
    }
  });
  return XmlNodeList(std::move(found), "element ", std::string(name), true);
}

XmlNode XmlDocument::FirstElementByTagName(std::string_view name) const {
  Impl& self = impl();
  XmlNode first;
  ForEachDescendant(self.doc, self.staging, [&](const pugi::xml_node& n) {
    if (n.type() != pugi::node_element || !NameIs(n.name(), name)) return false;
    first = XmlNode(XmlNode::Kind::kNode, n.internal_object());
    return true;
  });
  if (first.IsNull()) return XmlNode::Missing("element \"" + std::string(name) + "\"");
  return first;
}

}  // namespace Dubrix::Xml
