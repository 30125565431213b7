// The XML document model every value of the library is written to and read from.
//
// A small DOM in the shape the library's readers and writers use: an owning
// `XmlDocument`, and light node handles (`XmlNode`, `XmlElement`, `XmlText`) that
// point into it. Handles are cheap to copy, may be null ("no node"), and stay valid
// while the tree they point into lives: moving a document moves its tree along
// with every handle into it; destroying the document, or calling `LoadXml` on it
// again, invalidates them. So that no handle outlives its document by mistake, the
// members that give handles cannot be called on a temporary document:
// `x.toXml().DocumentElement()` does not compile, `x.toXml().OuterXml()` does.
//
// A null handle is what `Item(i)` out of range, `FirstChild()` of a childless node
// and `GetNamedItem` of a missing attribute give. Asking a null handle for its
// contents (`Value()`, `Name()`, `ChildNodes()`, ...) throws `XmlMissingNode`,
// whose message names what was looked for; `HasChildNodes()` and `IsNull()` are
// the questions that are safe to ask of any handle.
//
//   Dubrix::Xml::XmlDocument doc;
//   doc.LoadXml("<interval><bound lower=\"0\" upper=\"1\"/></interval>");
//   auto bound = doc.GetElementsByTagName("bound").Item(0);
//   std::string lower = bound.Attributes().GetNamedItem("lower").Value();  // "0"
//
// Running out of memory anywhere in this layer throws std::bad_alloc, and the
// document is left as it was. Const members never change a document, so any number
// of threads may read one document at once; a document being changed must not be
// read or changed by another thread at the same time.
//
// Nothing here recurses over the tree: documents nested arbitrarily deep are parsed,
// searched, written and destroyed in constant stack space.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Dubrix::Xml {

// XmlException is raised for malformed document text. `Offset()` is the byte
// offset into the text at which the parser gave up; `what()` carries the parser's
// description and that offset.
class XmlException : public std::runtime_error {
 public:
  // XmlException(description, offset): what() is the description and the offset.
  XmlException(const std::string& description, std::ptrdiff_t offset);
  std::ptrdiff_t Offset() const noexcept { return offset_; }

 private:
  std::ptrdiff_t offset_;
};

// XmlMissingNode is raised when a null handle is used: a reader needed a node or
// attribute that the document does not have. It is deliberately not an
// `XmlException`, so it is never mistaken for malformed text.
class XmlMissingNode : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class XmlDocument;
class XmlNodeList;
class XmlAttributeCollection;

// XmlNode is a handle to an element, a text node or an attribute of a document.
class XmlNode {
 public:
  XmlNode() = default;  // null

  // IsNull: whether this is a null handle ("no node"); operator bool is its opposite.
  bool IsNull() const noexcept { return kind_ == Kind::kNull; }
  explicit operator bool() const noexcept { return !IsNull(); }

  // Name: the element's or attribute's name; "#text" for a text node.
  std::string Name() const;
  // Value: an attribute's text, a text node's text; empty for an element.
  std::string Value() const;
  // InnerText: the concatenated text of every text node below this node.
  std::string InnerText() const;

  bool HasChildNodes() const noexcept;        // false for a null handle
  XmlNode FirstChild() const;                 // null when there is no child
  XmlNode NextSibling() const;                // null after the last child
  XmlNodeList ChildNodes() const;             // direct children, in document order
  XmlAttributeCollection Attributes() const;  // an element's attributes, in order
  // AttributeValue: the text of the attribute `name`, as Attributes().GetNamedItem(name)
  // .Value() gives it and throws, without the copies; the view stays valid until the
  // attribute changes or the document goes.
  std::string_view AttributeValue(std::string_view name) const;
  // AttributeTexts: for each of `names`, the text of the first attribute of that name
  // as a NUL-terminated string (valid as AttributeValue's view is), or nullptr when
  // there is none, found in one walk over the attributes. `texts` must hold one entry
  // per name, else std::invalid_argument; a null handle throws as Attributes() does.
  void AttributeTexts(std::span<const std::string_view> names, std::span<const char*> texts) const;

  // AppendChild adds `child` (made by this node's document) as the last child. A null
  // handle throws XmlMissingNode; an attribute, a parent that cannot hold children, a
  // node of another document or one that contains this node throws
  // std::invalid_argument.
  void AppendChild(const XmlNode& child);

  // operator==: both handles point to the same node; two null handles are equal.
  bool operator==(const XmlNode& other) const noexcept;

 protected:
  enum class Kind { kNull, kNode, kAttribute };
  friend class XmlDocument;
  friend class XmlElement;
  friend class XmlNodeList;
  friend class XmlAttributeCollection;

  // The pugixml handles are stored as opaque pointers so that no pugixml header
  // reaches the library's users.
  XmlNode(Kind kind, void* handle) noexcept : kind_(kind), handle_(handle) {}
  static XmlNode Missing(std::string what);

  void RequirePresent(std::string_view operation) const;

  Kind kind_ = Kind::kNull;
  void* handle_ = nullptr;  // pugi::xml_node_struct* or pugi::xml_attribute_struct*
  std::shared_ptr<const std::string> missing_;  // what a null handle stands for
};

// XmlElement is an element node; it can carry attributes.
class XmlElement : public XmlNode {
 public:
  XmlElement() = default;
  // SetAttribute adds the attribute, or replaces its value; attributes keep the
  // order in which they were first set. A name that is not an XML name throws
  // XmlException.
  void SetAttribute(std::string_view name, std::string_view value);
  // GetElementsByTagName: every element named `name` below this one, in document order.
  XmlNodeList GetElementsByTagName(std::string_view name) const;

 private:
  friend class XmlDocument;
  explicit XmlElement(const XmlNode& node) : XmlNode(node) {}
};

// XmlText is a text node.
class XmlText : public XmlNode {
 public:
  XmlText() = default;

 private:
  friend class XmlDocument;
  explicit XmlText(const XmlNode& node) : XmlNode(node) {}
};

// XmlNodeList is a snapshot of nodes in document order.
class XmlNodeList {
 public:
  XmlNodeList() = default;
  std::size_t Count() const noexcept { return nodes_.size(); }  // the number of nodes
  // Item: the node at `index`, or a null handle when `index` is outside 0 … Count − 1.
  XmlNode Item(std::ptrdiff_t index) const;

 private:
  friend class XmlNode;
  friend class XmlElement;
  friend class XmlDocument;
  // The list is named, in the error of a missing item, by `what` followed by `name` in
  // quotes when there is one ("child of element \"pud\"", "element \"piece\""); the
  // name is kept apart so that a list that is never missed never builds the text.
  XmlNodeList(std::vector<XmlNode> nodes, const char* what, std::string name = {},
              bool named = false)
      : nodes_(std::move(nodes)), what_(what), name_(std::move(name)), named_(named) {}
  std::vector<XmlNode> nodes_;
  const char* what_ = "";
  std::string name_;
  bool named_ = false;
};

// XmlAttributeCollection is an element's attributes, in the order they were set.
class XmlAttributeCollection {
 public:
  XmlAttributeCollection() = default;
  std::size_t Count() const noexcept;                 // the number of attributes
  XmlNode Item(std::ptrdiff_t index) const;           // null when out of range
  XmlNode GetNamedItem(std::string_view name) const;  // null when there is none

 private:
  friend class XmlNode;
  explicit XmlAttributeCollection(XmlNode element) : element_(std::move(element)) {}
  XmlNode element_;
};

// XmlDocument owns a document tree. It is default-constructible (empty) and
// movable; a moved-from document is empty. An empty document answers every question
// as a document without nodes: no root, no children, no elements, text "".
//
// The members that give handles (`DocumentElement`, `FirstChild`, `ChildNodes`,
// `GetElementsByTagName`, `FirstElementByTagName` and the factories) are deleted on
// an rvalue: a handle into a temporary document would dangle at the end of the
// statement. Keep the document in a variable first.
class XmlDocument {
 public:
  XmlDocument();   // an empty document
  ~XmlDocument();  // destroys the tree; every handle into it becomes invalid
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // LoadXml replaces the content with the parsed `text`. White-space-only text
  // between elements is dropped. Text that is not well-formed XML throws
  // XmlException and leaves the document as it was: besides what breaks the
  // structure, and text without exactly one root element, that is an attribute
  // repeated in one element, a control character other than tab, line feed and
  // carriage return (a NUL included), an entity other than the five predefined ones
  // (`&lt;` `&gt;` `&amp;` `&apos;` `&quot;`), a character reference to a character
  // XML does not allow (such as `&#0;`) and an `&` that starts no reference. The
  // exception's offset is that of the offending attribute name, character or `&`.
  // A document type declaration is skipped, its entities are not defined, and no
  // external resource is ever read. Out of memory: std::bad_alloc.
  void LoadXml(std::string_view text);

  // OuterXml: the document as compact text without a declaration; "" for an empty
  // document. Only the nodes appended to the tree are written.
  std::string OuterXml() const;

  // Factories: nodes that belong to this document but are not yet in its tree. No
  // node of the tree reaches them (they have no siblings, and the document's own
  // members do not see them) until they are appended. The prefix and namespace URI
  // must be empty (else std::invalid_argument); a name that is not an XML name
  // throws XmlException.
  XmlElement CreateElement(std::string_view prefix, std::string_view name,
                           std::string_view namespace_uri) &;
  XmlElement CreateElement(std::string_view prefix, std::string_view name,
                           std::string_view namespace_uri) && = delete;
  XmlElement CreateElement(std::string_view name) &;
  XmlElement CreateElement(std::string_view name) && = delete;
  XmlText CreateTextNode(std::string_view text) &;
  XmlText CreateTextNode(std::string_view text) && = delete;
  // ImportNode: a copy of `node` (with its whole subtree when `deep`) from any
  // document, owned by this one and not yet in its tree. An attribute or a whole
  // document throws std::invalid_argument, a null handle XmlMissingNode.
  XmlNode ImportNode(const XmlNode& node, bool deep) &;
  XmlNode ImportNode(const XmlNode& node, bool deep) && = delete;

  // AppendChild on the document sets its root element: `child` must be an element of
  // this document (else std::invalid_argument), and a document that already has a
  // root throws std::logic_error.
  void AppendChild(const XmlNode& child);

  XmlElement DocumentElement() const&;  // the root element, or null
  XmlElement DocumentElement() const&& = delete;
  XmlNode FirstChild() const&;  // the first top-level node, or null
  XmlNode FirstChild() const&& = delete;
  bool HasChildNodes() const noexcept;  // whether there is a top-level node
  XmlNodeList ChildNodes() const&;      // the top-level nodes, in document order
  XmlNodeList ChildNodes() const&& = delete;
  // GetElementsByTagName: every element named `name`, in document order.
  XmlNodeList GetElementsByTagName(std::string_view name) const&;
  XmlNodeList GetElementsByTagName(std::string_view name) const&& = delete;
  // FirstElementByTagName: GetElementsByTagName(name).Item(0), found without walking
  // past it; a null handle naming the element when there is none.
  XmlNode FirstElementByTagName(std::string_view name) const&;
  XmlNode FirstElementByTagName(std::string_view name) const&& = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;  // null while the document is empty
  Impl& Tree();                 // the tree, made on first use by a member that changes it
};

}  // namespace Dubrix::Xml
