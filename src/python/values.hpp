// What every bound value class shares: equality and hashing on the bits of its
// numbers, and its XML form as text.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "dubrix/xml/xml_document.hpp"

namespace Dubrix::python {

// SameBits: the two doubles have the same bit pattern (so 0.0 and -0.0 differ, and a
// NaN equals the same NaN). Values compare this way so that equality means that the
// pickle, the copy or the other computation gave exactly the same number.
inline bool SameBits(double a, double b) noexcept {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// BitHash folds the bits of values into one hash, in the order they are added.
class BitHash {
 public:
  BitHash& Add(std::uint64_t bits) noexcept {
    state_ = (state_ ^ bits) * 0x100000001b3ULL;
    state_ ^= state_ >> 29;
    return *this;
  }
  BitHash& Add(double value) noexcept { return Add(std::bit_cast<std::uint64_t>(value)); }
  std::int64_t Value() const noexcept { return static_cast<std::int64_t>(state_ >> 1); }

 private:
  std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

// ParseXml: the document of `text`; malformed text throws Dubrix::Xml::XmlException,
// so that a reader never sees it and never prints its diagnostic line instead.
inline Dubrix::Xml::XmlDocument ParseXml(const std::string& text) {
  Dubrix::Xml::XmlDocument doc;
  doc.LoadXml(text);
  return doc;
}

}  // namespace Dubrix::python
