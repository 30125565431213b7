// What the parser lets through although XML does not allow it, refused at the offset
// where it stands.
#include "xml/internal/well_formedness.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dubrix/xml/xml_document.hpp"
#include "xml/internal/descendants.hpp"

namespace Dubrix::Xml::internal {
namespace {

[[noreturn]] void RefuseAt(std::string description, std::size_t offset) {
  throw XmlException(description, static_cast<std::ptrdiff_t>(offset));
}

std::string Hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  while (out.size() < 4) out.insert(out.begin(), '0');
  return out;
}

// Tab, line feed and carriage return are the only characters below U+0020 that XML
// allows anywhere, a NUL included (the parser would take it for the end of the text).
bool IsControl(unsigned char c) noexcept { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

bool IsXmlChar(std::uint32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The reference that starts with the '&' at `at`, for a message: up to its ';', at
// most 32 characters.
std::string ReferenceText(std::string_view text, std::size_t at) {
  const std::size_t semicolon = text.find(';', at);
  const std::size_t end = std::min(
      {semicolon == std::string_view::npos ? text.size() : semicolon + 1, text.size(), at + 32});
  return std::string(text.substr(at, end - at));
}

// The '&' at `at` must start one of the five predefined entities or a character
// reference to a character XML allows.
void CheckReference(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) ++i;
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
      const char c = text[i];
      std::uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        break;
      }
      value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);  // no overflow
    }
    if (digits == 0 || i == text.size() || text[i] != ';') {
      RefuseAt("malformed character reference \"" + ReferenceText(text, at) + "\"", at);
    }
    if (!IsXmlChar(value)) {
      RefuseAt("character reference \"" + ReferenceText(text, at) +
                   "\" is to a character XML does not allow",
               at);
    }
    return;
  }
  const std::size_t semicolon = text.find(';', i);
  const std::string_view name =
      semicolon == std::string_view::npos ? std::string_view() : text.substr(i, semicolon - i);
  if (!IsName(name)) RefuseAt("\"&\" starts no entity or character reference", at);
  if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot") {
    RefuseAt("undefined entity \"&" + std::string(name) + ";\"", at);
  }
}

// Where `text` from `from` on first holds `end`, plus its length; the text's end if
// nowhere (the parser has accepted the structure, so that does not happen).
std::size_t Past(std::string_view text, std::string_view end, std::size_t from) {
  const std::size_t at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

// The end of the document type declaration whose "<!" ends before `i`: its internal
// subset in brackets, quoted literals and comments may hold '>'.
std::size_t PastDoctype(std::string_view text, std::size_t i) {
  int depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = Past(text, std::string_view(&c, 1), i + 1);
    } else if (text.substr(i, 4) == "<!--") {
      i = Past(text, "-->", i + 4);
    } else {
      ++i;
      if (c == '[') ++depth;
      if (c == ']') --depth;
      if (c == '>' && depth <= 0) return i;
    }
  }
  return i;
}

// The offset of `attribute` in the parsed text: the parser keeps names in its copy
// of the text, whose start is where the element's name lies less its offset.
std::size_t OffsetOf(const pugi::xml_node& element, const pugi::xml_attribute& attribute,
                     std::size_t size) {
  const std::ptrdiff_t element_offset = element.offset_debug();
  if (element_offset < 0) return 0;
  const auto name = reinterpret_cast<std::uintptr_t>(attribute.name());
  const auto start = reinterpret_cast<std::uintptr_t>(element.name()) -
                     static_cast<std::uintptr_t>(element_offset);
  if (name < start || name - start >= size) return static_cast<std::size_t>(element_offset);
  return static_cast<std::size_t>(name - start);
}

void RefuseRepeated(const pugi::xml_node& element, const pugi::xml_attribute& repeated,
                    std::size_t size) {
  RefuseAt("attribute \"" + std::string(repeated.name()) + "\" repeated in element \"" +
               element.name() + "\"",
           OffsetOf(element, repeated, size));
}

}  // namespace

void CheckNoControlCharacters(std::string_view text) {
  // A pass without branches first, which the compiler vectorises: most text has none.
  unsigned found = 0;
  for (char ch : text) found |= static_cast<unsigned>(IsControl(static_cast<unsigned char>(ch)));
  if (found == 0) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsControl(c)) RefuseAt("control character U+" + Hex(c) + " is not allowed", i);
  }
}

// Every '&' in content and in attribute values is checked; in comments, CDATA
// sections, processing instructions and the document type declaration it is text.
void CheckReferences(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return;
  std::size_t i = 0;
  while ((i = text.find_first_of("&<", i)) != std::string_view::npos) {
    if (text[i] == '&') {
      CheckReference(text, i);
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = Past(text, "-->", i + 4);
    } else if (rest.starts_with("<![CDATA[")) {
      i = Past(text, "]]>", i + 9);
    } else if (rest.starts_with("<?")) {
      i = Past(text, "?>", i + 2);
    } else if (rest.starts_with("<!")) {
      i = PastDoctype(text, i + 2);
    } else {
      // A tag: '>' ends it except inside a quoted attribute value.
      for (++i; i < text.size() && text[i] != '>'; ++i) {
        if (text[i] != '"' && text[i] != '\'') continue;
        const char quote = text[i];
        for (++i; i < text.size() && text[i] != quote; ++i) {
          if (text[i] == '&') CheckReference(text, i);
        }
        if (i == text.size()) return;
      }
    }
  }
}

// No element holds two attributes of one name. Elements with a few attributes
// compare each with those before it; more are sorted by name.
void CheckUniqueAttributes(const pugi::xml_node& root, std::size_t size) {
  constexpr std::size_t kCompareEach = 16;
  std::vector<std::pair<const char*, std::size_t>> names;
  ForEachDescendant(root, pugi::xml_node(), [&](const pugi::xml_node& element) {
    pugi::xml_attribute first = element.first_attribute();
    if (!first || !first.next_attribute()) return;
    std::size_t count = 0;
    for (pugi::xml_attribute a = first; a; a = a.next_attribute()) {
      ++count;
      if (count > kCompareEach) break;
      for (pugi::xml_attribute b = first; b != a; b = b.next_attribute()) {
        if (std::strcmp(a.name(), b.name()) == 0) RefuseRepeated(element, a, size);
      }
    }
    if (count <= kCompareEach) return;
    names.clear();
    for (pugi::xml_attribute a = first; a; a = a.next_attribute()) {
      names.emplace_back(a.name(), names.size());
    }
    std::stable_sort(names.begin(), names.end(), [](const auto& x, const auto& y) {
      return std::strcmp(x.first, y.first) < 0;
    });
    // The first repeat in document order is the second of its name.
    std::size_t repeat = names.size();
    for (std::size_t k = 1; k < names.size(); ++k) {
      if (std::strcmp(names[k - 1].first, names[k].first) == 0 &&
          (k == 1 || std::strcmp(names[k - 2].first, names[k].first) != 0)) {
        repeat = std::min(repeat, names[k].second);
      }
    }
    if (repeat == names.size()) return;
    pugi::xml_attribute a = first;
    for (std::size_t k = 0; k < repeat; ++k) a = a.next_attribute();
    RefuseRepeated(element, a, size);
  });
}

}  // namespace Dubrix::Xml::internal
