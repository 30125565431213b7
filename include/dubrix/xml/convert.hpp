// The one set of text-to-number conversions, used by every reader of the library.
//
// Accepted: optional white space around the number, an optional sign, then digits
// with at most one "." (ToDouble only), and an optional exponent "e"/"E" with
// optional sign and digits (ToDouble only). The host program's locale never changes
// what is read.
//
// Rejected, with an exception whose message names the text:
//   - anything else (empty text, "1,5", "0x10", "inf", "nan", "1e", trailing
//     characters): std::invalid_argument;
//   - a value outside the target's range (ToDouble: beyond the largest finite double;
//     ToInt32/ToInt16: outside their integer range): std::out_of_range.
// A double too small to represent reads as zero of its sign.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dubrix/xml/xml_document.hpp"

namespace Dubrix::Xml::Convert {

// ToDouble: the double the text denotes, rounded to nearest.
double ToDouble(std::string_view text);
// ToInt32: a whole number in the 32-bit range; a point or an exponent is rejected.
std::int32_t ToInt32(std::string_view text);
// ToInt16: a whole number in the 16-bit range; a point or an exponent is rejected.
std::int16_t ToInt16(std::string_view text);

// The value of the attribute `name` of `element`, converted as above. A missing
// attribute throws XmlMissingNode naming it; text that does not convert throws as
// the conversion does.
double AttributeToDouble(const XmlNode& element, std::string_view name);
std::int32_t AttributeToInt32(const XmlNode& element, std::string_view name);
std::int16_t AttributeToInt16(const XmlNode& element, std::string_view name);
// AttributesToDoubles: out[i] = AttributeToDouble(element, names[i]) for every i in
// order, so the first attribute that is absent or does not convert is the one
// reported, with one walk over the attributes. `out` must hold one entry per name,
// else std::invalid_argument.
void AttributesToDoubles(const XmlNode& element, std::span<const std::string_view> names,
                         std::span<double> out);

}  // namespace Dubrix::Xml::Convert
