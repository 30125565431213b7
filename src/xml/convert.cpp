#include "dubrix/xml/convert.hpp"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Dubrix::Xml::Convert {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string Quoted(std::string_view text) {
  // Long or binary input is shortened so that a message stays readable.
  constexpr std::size_t kShown = 64;
  std::string shown;
  for (char c : text.substr(0, kShown)) {
    shown +=
        (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) ? '?' : c;
  }
  if (text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

[[noreturn]] void Reject(std::string_view operation, std::string_view text) {
  throw std::invalid_argument("Dubrix: " + std::string(operation) + ": " + Quoted(text) +
                              " is not a number");
}

[[noreturn]] void OutOfRange(std::string_view operation, std::string_view text) {
  throw std::out_of_range("Dubrix: " + std::string(operation) + ": " + Quoted(text) +
                          " is out of range");
}

// Splits off an optional sign; returns true for '-'.
bool TakeSign(std::string_view& body) {
  if (body.empty()) return false;
  if (body.front() == '+' || body.front() == '-') {
    bool negative = body.front() == '-';
    body.remove_prefix(1);
    return negative;
  }
  return false;
}

// Number text in the plain form the writers produce (an optional sign, digits with
// an optional point, an optional exponent, nothing around it) read in one pass, when
// it is a whole number below 2^53 times or divided by a power of ten up to 10^22:
// both are exact doubles, so one correctly rounded operation gives the correctly
// rounded value, as std::from_chars does. Everything else, malformed text included,
// gives nothing and takes the general path below. `at_end(p)` tells where the text
// stops, so that one pass serves both sized and NUL-terminated text.
template <class AtEnd>
std::optional<double> PlainDecimal(const char* p, AtEnd at_end) {
#if FLT_EVAL_METHOD == 0  // double arithmetic rounds to double, not to a wider type
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
  const bool negative = !at_end(p) && *p == '-';
  if (!at_end(p) && (*p == '-' || *p == '+')) ++p;
  std::uint64_t whole = 0;
  int digits = 0;  // mantissa digits, leading zeros included
  int scale = 0;   // the value is whole · 10^scale
  for (; !at_end(p) && IsDigit(*p); ++p, ++digits) {
    whole = whole * 10 + static_cast<unsigned>(*p - '0');
  }
  if (!at_end(p) && *p == '.') {
    for (++p; !at_end(p) && IsDigit(*p); ++p, ++digits, --scale) {
      whole = whole * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  // Up to 19 digits cannot overflow 64 bits; more are left to the general path.
  if (digits == 0 || digits > 19) return std::nullopt;
  if (!at_end(p) && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative_exponent = !at_end(p) && *p == '-';
    if (!at_end(p) && (*p == '-' || *p == '+')) ++p;
    if (at_end(p)) return std::nullopt;
    int exponent = 0;
    for (; !at_end(p) && IsDigit(*p) && exponent < 1000; ++p) {
      exponent = exponent * 10 + (*p - '0');
    }
    scale += negative_exponent ? -exponent : exponent;
  }
  if (!at_end(p)) return std::nullopt;
  double value = 0.0;
  if (whole != 0) {
    if (whole > kExactLimit || scale < -22 || scale > 22) return std::nullopt;
    const double w = static_cast<double>(whole);
    value = scale >= 0 ? w * kPowers[scale] : w / kPowers[-scale];
  }
  return negative ? -value : value;
#else
  (void)p;
  (void)at_end;
  return std::nullopt;
#endif
}

template <class Int>
Int ToInteger(std::string_view operation, std::string_view text) {
  std::string_view body = Trim(text);
  const bool negative = TakeSign(body);
  if (body.empty()) Reject(operation, text);
  for (char c : body) {
    if (!IsDigit(c)) Reject(operation, text);
  }
  // Accumulate the magnitude in 64 bits with an early stop, so that no digit string,
  // however long, overflows.
  std::uint64_t magnitude = 0;
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<Int>::max()) + 1;
  for (char c : body) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > kLimit) OutOfRange(operation, text);
  }
  if (!negative && magnitude == kLimit) OutOfRange(operation, text);
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<Int>(value);
}

}  // namespace

double ToDouble(std::string_view text) {
  const char* const end = text.data() + text.size();
  if (const auto plain = PlainDecimal(text.data(), [end](const char* p) { return p == end; })) {
    return *plain;
  }
  constexpr std::string_view kOperation = "Convert::ToDouble";
  std::string_view body = Trim(text);
  const bool negative = TakeSign(body);
  // Grammar: digits [ '.' digits ] [ ('e'|'E') [sign] digits ], at least one
  // mantissa digit.
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < body.size() && IsDigit(body[i])) ++i, ++mantissa_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && IsDigit(body[i])) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) Reject(kOperation, text);
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < body.size() && IsDigit(body[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) Reject(kOperation, text);
  }
  if (i != body.size()) Reject(kOperation, text);

  double value = 0.0;
  const auto result =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large is an error; too small reads as zero. Tell them apart by whether any
    // mantissa digit is non-zero and the text's decimal exponent is positive.
    bool huge = false;
    {
      std::size_t e = body.find_first_of("eE");
      std::string_view mantissa = body.substr(0, e);
      long long exponent = 0;
      if (e != std::string_view::npos) {
        std::string_view exp_text = body.substr(e + 1);
        bool exp_negative = TakeSign(exp_text);
        for (char c : exp_text) {
          if (exponent < 100000) exponent = exponent * 10 + (c - '0');
        }
        if (exp_negative) exponent = -exponent;
      }
      // Decimal position of the first non-zero digit relative to the point.
      long long position = 0;
      std::size_t point = mantissa.find('.');
      std::size_t integer_digits = point == std::string_view::npos ? mantissa.size() : point;
      for (std::size_t k = 0; k < mantissa.size(); ++k) {
        if (mantissa[k] == '.' || mantissa[k] == '0') continue;
        position = k < integer_digits ? static_cast<long long>(integer_digits - k)
                                      : -static_cast<long long>(k - integer_digits) + 1;
        break;
      }
      huge = position + exponent > 0;
    }
    if (huge) OutOfRange(kOperation, text);
    value = 0.0;
  } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
    Reject(kOperation, text);
  }
  return negative ? -value : value;
}

std::int32_t ToInt32(std::string_view text) {
  return ToInteger<std::int32_t>("Convert::ToInt32", text);
}

std::int16_t ToInt16(std::string_view text) {
  return ToInteger<std::int16_t>("Convert::ToInt16", text);
}

namespace {

// ToDouble of a NUL-terminated text, without measuring it first where it is plain.
double TerminatedToDouble(const char* text) {
  if (const auto plain = PlainDecimal(text, [](const char* p) { return *p == '\0'; })) {
    return *plain;
  }
  return ToDouble(text);
}

}  // namespace

double AttributeToDouble(const XmlNode& element, std::string_view name) {
  return ToDouble(element.AttributeValue(name));
}

std::int32_t AttributeToInt32(const XmlNode& element, std::string_view name) {
  return ToInt32(element.AttributeValue(name));
}

void AttributesToDoubles(const XmlNode& element, std::span<const std::string_view> names,
                         std::span<double> out) {
  if (out.size() != names.size()) {
    throw std::invalid_argument(
        "Dubrix: Convert::AttributesToDoubles: " + std::to_string(names.size()) + " names but " +
        std::to_string(out.size()) + " values");
  }
  constexpr std::size_t kAtOnce = 4;  // enough for every element the library reads
  std::array<const char*, kAtOnce> texts{};
  const bool at_once = names.size() <= kAtOnce;
  if (at_once) element.AttributeTexts(names, std::span(texts.data(), names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    // An absent attribute is looked up once more, for the error that names it.
    out[i] = at_once && texts[i] != nullptr ? TerminatedToDouble(texts[i])
                                            : AttributeToDouble(element, names[i]);
  }
}

std::int16_t AttributeToInt16(const XmlNode& element, std::string_view name) {
  return ToInt16(element.AttributeValue(name));
}

}  // namespace Dubrix::Xml::Convert
