#include "dubrix/xml/number_text.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Dubrix::Xml {
namespace {

// Every number of every written document passes through FormatDouble, and the
// general conversion of std::to_chars with a precision costs several times what six
// digits need. So the six digits are found here in exact integer arithmetic, and
// std::to_chars is left every value this does not cover: an exact rounding tie (whose
// direction is the conversion's own rule), subnormals, zero, infinities, NaN,
// magnitudes outside about 1e-22 … 1e32, and compilers without a 128-bit integer.

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;

constexpr int kMaxPower = 27;  // 5^27 is the largest power of five below 2^64

constexpr std::array<std::uint64_t, kMaxPower + 1> kPowersOfFive = [] {
  std::array<std::uint64_t, kMaxPower + 1> powers{};
  std::uint64_t p = 1;
  for (std::size_t k = 0; k < powers.size(); ++k) {
    powers[k] = p;
    p *= 5;
  }
  return powers;
}();

int BitLength(Uint128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  const auto low = static_cast<std::uint64_t>(x);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(low);
}

// The positive normal `a` rounded to six significant digits, as `digits` in
// [100000, 999999] times 10^(exponent − 5); false when that is left to std::to_chars.
bool SixDigits(double a, std::uint32_t& digits, int& exponent) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = static_cast<int>(bits >> 52) - 1075;  // a = m · 2^e, 2^52 <= m < 2^53
  // a lies in [2^(e+52), 2^(e+53)), so floor(log10 a) is within one of this estimate
  // (78913 / 2^18 is log10 2 to six digits; >> of a negative value rounds down).
  int e10 = ((e + 52) * 78913) >> 18;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // n = floor(a · 10^k), and the fraction left over as a ratio of whole numbers.
    const int k = 5 - e10;
    Uint128 n = 0, rest = 0, half_unit = 0;  // the fraction is rest / (2 · half_unit)
    if (k >= 0) {
      if (k > kMaxPower) return false;
      const Uint128 scaled = static_cast<Uint128>(m) * kPowersOfFive[static_cast<std::size_t>(k)];
      const int shift = -(e + k);  // a · 10^k = scaled / 2^shift
      if (shift <= 0 || shift >= 127) return false;
      n = scaled >> shift;
      rest = scaled & ((static_cast<Uint128>(1) << shift) - 1);
      half_unit = static_cast<Uint128>(1) << (shift - 1);
    } else {
      const int j = -k;  // a · 10^k = m · 2^e / 10^j
      if (j > kMaxPower) return false;
      Uint128 numerator = m,
              divisor = static_cast<Uint128>(kPowersOfFive[static_cast<std::size_t>(j)]) << j;
      if (e >= 0) {
        if (e > 126 - 53) return false;
        numerator <<= e;
      } else {
        if (BitLength(divisor) - e > 126) return false;
        divisor <<= -e;
      }
      n = numerator / divisor;
      rest = numerator % divisor;
      half_unit = divisor >> 1;  // exact: the divisor holds 10^j with j >= 1
    }
    if (n < 100000) {
      --e10;
      continue;
    }
    if (n >= 1000000) {
      ++e10;
      continue;
    }
    if (rest == half_unit) return false;  // an exact tie
    if (rest > half_unit) ++n;
    if (n == 1000000) {  // 999999.5 and above carry into the next decade
      n = 100000;
      ++e10;
    }
    digits = static_cast<std::uint32_t>(n);
    exponent = e10;
    return true;
  }
  return false;
}
#else
bool SixDigits(double, std::uint32_t&, int&) { return false; }
#endif

// Appends the decimal exponent as %g writes it: a sign and at least two digits.
char* WriteExponent(char* out, int exponent) {
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  if (magnitude >= 100) {
    *out++ = static_cast<char>('0' + magnitude / 100);
    magnitude %= 100;
  }
  *out++ = static_cast<char>('0' + magnitude / 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// "%.6g" of ±digits·10^(exponent − 5): fixed notation for exponents −4 … 5, else
// exponent notation; trailing zeros and a trailing point dropped.
std::string Assemble(bool negative, std::uint32_t digits, int exponent) {
  char d[6];
  for (int i = 5; i >= 0; --i) {
    d[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  int significant = 6;
  while (d[significant - 1] == '0') --significant;  // d[0] is never '0'

  std::array<char, 24> buffer;
  char* out = buffer.data();
  if (negative) *out++ = '-';
  if (exponent >= -4 && exponent < 6) {
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i) *out++ = d[i];
      if (significant > exponent + 1) {
        *out++ = '.';
        for (int i = exponent + 1; i < significant; ++i) *out++ = d[i];
      }
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int i = exponent; i < -1; ++i) *out++ = '0';
      for (int i = 0; i < significant; ++i) *out++ = d[i];
    }
  } else {
    *out++ = d[0];
    if (significant > 1) {
      *out++ = '.';
      for (int i = 1; i < significant; ++i) *out++ = d[i];
    }
    out = WriteExponent(out, exponent);
  }
  return std::string(buffer.data(), out);
}

}  // namespace

std::string FormatDouble(double value) {
  if (std::isnormal(value)) {
    std::uint32_t digits = 0;
    int exponent = 0;
    if (SixDigits(std::fabs(value), digits, exponent)) {
      return Assemble(std::signbit(value), digits, exponent);
    }
  }
  // std::to_chars in general format with precision 6 is specified to give what
  // printf("%.6g") gives in the C locale, whatever the program's locale is.
  std::array<char, 64> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                              std::chars_format::general, 6);
  return std::string(buffer.data(), result.ptr);
}

std::string FormatInteger(std::int64_t value) {
  std::array<char, 24> buffer{};
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace Dubrix::Xml
