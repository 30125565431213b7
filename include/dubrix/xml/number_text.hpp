// The one writer of numbers as text, used for every number the library writes.
//
// Doubles are written as the C library's "%g" writes them in the C locale: six
// significant digits, the shorter of fixed and exponent notation (exponent form when
// the decimal exponent is below −4 or at least 6), trailing zeros and a trailing
// point dropped: 2, -1.5, 0.1, 0.333333, 1.23457e+06, 1e-05, -0. Infinities and NaN
// are written inf, -inf and nan. Integers are plain decimal with a leading minus.
//
// The text never depends on the host program's locale. Six digits is deliberate and
// is what the XML forms carry: a double written and read back keeps six significant
// digits only.
#pragma once

#include <cstdint>
#include <string>

namespace Dubrix::Xml {

// FormatDouble: `value` with six significant digits, in the form described above.
std::string FormatDouble(double value);
// FormatInteger: `value` in plain decimal, a minus sign when negative.
std::string FormatInteger(std::int64_t value);

}  // namespace Dubrix::Xml
