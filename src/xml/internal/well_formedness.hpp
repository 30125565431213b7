// Well-formedness beyond the parser: what pugixml lets through although XML does not
// allow it (control characters, undefined entities and bad character references,
// repeated attributes), and the XML name rule every writer checks. Each check throws
// XmlException at the offending offset.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <string_view>

namespace Dubrix::Xml::internal {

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

inline bool IsName(std::string_view name) {
  if (name.empty()) return false;
  if (!(kNameChars[static_cast<unsigned char>(name.front())] & kNameStart)) return false;
  for (char c : name.substr(1)) {
    if (!(kNameChars[static_cast<unsigned char>(c)] & kNameRest)) return false;
  }
  return true;
}

// CheckNoControlCharacters: no character below U+0020 other than tab, line feed and
// carriage return, a NUL included, anywhere in `text`.
void CheckNoControlCharacters(std::string_view text);

// CheckReferences: every '&' in content and in attribute values of the parsed `text`
// starts one of the five predefined entities or a character reference to a character
// XML allows.
void CheckReferences(std::string_view text);

// CheckUniqueAttributes: no element under `root`, parsed from a text of `size` bytes,
// holds two attributes of one name.
void CheckUniqueAttributes(const pugi::xml_node& root, std::size_t size);

}  // namespace Dubrix::Xml::internal
