// dubrix.RealInterval and dubrix.IntegerInterval.
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <string>

#include "detail/checks.hpp"
#include "dubrix/interval/integer_interval.hpp"
#include "dubrix/interval/real_interval.hpp"
#include "dubrix/xml/number_text.hpp"
#include "python/bindings.hpp"
#include "python/pickled_state.hpp"
#include "python/values.hpp"

namespace py = pybind11;
using Interval::IntegerInterval;
using Interval::RealInterval;

namespace Dubrix::python {
namespace {

// Equality behind RealInterval's __eq__. The bounds go through SameBits rather than ==, so a NaN
// bound equals an identical NaN and 0 differs from -0. The flag counts as well: RealInterval(0, 0)
// and the unknown interval RealInterval() hold the same bounds and are still unequal. The __hash__
// lambda must read the same three values, or equal intervals could hash differently.
bool Same(const RealInterval& a, const RealInterval& b) {
  return SameBits(a.getlowerBound(), b.getlowerBound()) &&
         SameBits(a.getupperBound(), b.getupperBound()) &&
         a.isIntervalUnknown() == b.isIntervalUnknown();
}

// Text for __repr__. Bounds are formatted by the XML number formatter, so whole numbers appear
// without a fraction, as in RealInterval(4, 6).
std::string Repr(const RealInterval& i) {
  // The flag is tested first and hides the stored bounds: RealInterval(1, 2, True) and
  // RealInterval() both print as unknown although they compare unequal. Equality therefore cannot
  // be judged from this text.
  if (i.isIntervalUnknown()) return "RealInterval(unknown)";
  return "RealInterval(" + Xml::FormatDouble(i.getlowerBound()) + ", " +
         Xml::FormatDouble(i.getupperBound()) + ")";
}

std::string Repr(const IntegerInterval& i) {
  // As for reals, an unknown interval prints without its bounds.
  if (i.isIntervalUnknown()) return "IntegerInterval(unknown)";
  return "IntegerInterval(" + Xml::FormatInteger(i.getlowerBound()) + ", " +
         Xml::FormatInteger(i.getupperBound()) + ")";
}

}  // namespace

// Narrows a Python integer to the library's 32-bit type. Callers take std::int64_t from pybind11
// so that a value such as 2147483648 arrives here and raises OverflowError with its name and
// value; an std::int32_t parameter would make pybind11 reject the call with a TypeError. It stands
// outside the unnamed namespace because the index arguments in pl_functions.cpp use it too.
std::int32_t CheckedInt32(std::string_view operation, std::string_view name, std::int64_t value) {
  // The comparison is done in 64 bits, before the cast, since the cast itself would silently
  // change a value that does not fit. Both limits are accepted: -2147483648 and 2147483647 pass.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    // ThrowOverflow must not return, otherwise control would fall through to the cast. For the
    // lower bound 2147483648 the detail reads "lower 2147483648 does not fit a 32-bit integer".
    Dubrix::detail::ThrowOverflow(operation, std::string(name) + " " + std::to_string(value) +
                                                 " does not fit a 32-bit integer");
  }
  return static_cast<std::int32_t>(value);
}

// Registers both interval classes in m. Neither binding offers a way to change an interval after
// construction, which is what allows both to have a __hash__.
void BindIntervals(py::module_& m) {
  // The py::self forms call the C++ operators of RealInterval. Addition and multiplication with a
  // number also need __radd__ and __rmul__, because Python turns to those for 2.0 + i and 2.0 * i;
  // both swap the operands into the order the library has. Subtracting a number has no binding.
  // py::is_operator makes an operand of the wrong type yield NotImplemented, so Python can try the
  // other operand instead of failing at once.
  py::class_<RealInterval>(m, "RealInterval", R"doc(
A closed range of reals [lower, upper] that may be marked unknown.

Nothing is checked: lower > upper makes an empty interval, which operations answer
with the standard empty interval [1, 0]; an unknown operand gives the unknown
interval. Arithmetic is the library's interval arithmetic; note that ``a - b`` is
[l1 - l2, u1 - u2] (bound minus like bound), not the widest difference.

>>> dubrix.RealInterval(1, 2) + dubrix.RealInterval(3, 4)
RealInterval(4, 6)
)doc")
      .def(py::init<>(), "The unknown interval (bounds 0 and 0, unknown set).")
      .def(py::init<double, double, bool>(), py::arg("lower"), py::arg("upper"),
           py::arg("unknown") = false, "The interval [lower, upper], stored as given.")
      .def_property_readonly("lower", &RealInterval::getlowerBound, "The lower bound as stored.")
      .def_property_readonly("upper", &RealInterval::getupperBound, "The upper bound as stored.")
      .def_property_readonly("unknown", &RealInterval::isIntervalUnknown,
                             "Whether the interval is marked unknown.")
      .def("is_empty", &RealInterval::isEmpty, "lower > upper (False when a bound is NaN).")
      .def(-py::self, "Negation: [-upper, -lower].")
      .def(py::self + py::self, "Sum: bound plus like bound.")
      .def(py::self - py::self, "Difference: bound minus like bound, [l1 - l2, u1 - u2].")
      .def(py::self * py::self, "Product: the least and greatest of the four bound products.")
      .def(py::self + double(), "Both bounds shifted by the number.")
      .def(
          "__radd__", [](const RealInterval& i, double c) { return i + c; }, py::is_operator(),
          "Both bounds shifted by the number.")
      .def(py::self * double(),
           "Both bounds scaled by the number; a negative factor gives [upper*c, lower*c].")
      .def(
          "__rmul__", [](const RealInterval& i, double c) { return i * c; }, py::is_operator(),
          "Both bounds scaled by the number; a negative factor gives [upper*c, lower*c].")
      .def_static("intersection", &RealInterval::interval_intersection, py::arg("a"), py::arg("b"),
                  "(max of the lower bounds, min of the upper bounds); disjoint operands give an "
                  "empty interval, an empty operand the standard empty interval [1, 0].")
      .def_static("union", &RealInterval::interval_union, py::arg("a"), py::arg("b"),
                  "The hull of two non-empty operands, gaps included; an empty operand yields the "
                  "other one.")
      .def(
          "to_xml", [](const RealInterval& i) { return i.toXml().OuterXml(); },
          "The 'interval' XML text; bounds carry six significant digits, the unknown flag is "
          "not written.")
      .def_static(
          "from_xml",
          [](const std::string& text) {
            // The interval is filled in a local object, so an exception from ParseXml or fromXml
            // reaches the caller without a half-read interval.
            RealInterval i;
            i.fromXml(ParseXml(text));
            return i;
          },
          py::arg("text"),
          "The interval of the first 'interval' element of `text`. Raises dubrix.XmlError for "
          "malformed text or a missing element or attribute, ValueError for a bound that is "
          "not a number.")
      .def(
          "__eq__", [](const RealInterval& a, const RealInterval& b) { return Same(a, b); },
          py::is_operator(), "Same bounds, bit for bit, and the same unknown flag.")
      .def("__hash__",
           [](const RealInterval& i) {
             // Takes the same fields as Same, in bit form like the comparison there. The flag is
             // widened to a 64-bit 0 or 1.
             return BitHash()
                 .Add(i.getlowerBound())
                 .Add(i.getupperBound())
                 .Add(std::uint64_t{i.isIntervalUnknown()})
                 .Value();
           })
      .def("__repr__", [](const RealInterval& i) { return Repr(i); })
      .def(py::pickle(
          [](const RealInterval& i) {
            // The order matches the three-argument constructor and the indexes read back below.
            // The bounds travel as Python floats, so they keep full precision, and the unknown
            // flag survives, neither of which holds for to_xml.
            return py::make_tuple(i.getlowerBound(), i.getupperBound(), i.isIntervalUnknown());
          },
          [](const py::tuple& state) {
            // The field count is checked here, before a field is read. PickledState keeps a
            // reference to state, so it must not outlive this call.
            const PickledState fields("RealInterval", state, 3);
            // The constructor stores bounds as given, so empty intervals such as (1, 0) and
            // unknown ones with nonzero bounds come back unchanged.
            return RealInterval(fields.Field<double>(0), fields.Field<double>(1),
                                fields.Field<bool>(2));
          }));

  // Of the arithmetic operators, just the product is bound for integers. In the example below the
  // four bound products are -3, -4, 6 and 8, whose least and greatest give (-4, 8).
  py::class_<IntegerInterval>(m, "IntegerInterval", R"doc(
A closed range of 32-bit integers [lower, upper] that may be marked unknown.

Bounds outside the 32-bit range raise OverflowError, and so does a product that
leaves it.

>>> dubrix.IntegerInterval(-1, 2) * dubrix.IntegerInterval(3, 4)
IntegerInterval(-4, 8)
)doc")
      .def(py::init<>(), "The unknown interval (bounds 0 and 0, unknown set).")
      .def(py::init([](std::int64_t lower, std::int64_t upper, bool unknown) {
             // Both bounds are checked before the interval exists. Nothing compares them with each
             // other, so lower > upper is accepted and makes an empty interval.
             return IntegerInterval(CheckedInt32("IntegerInterval", "lower", lower),
                                    CheckedInt32("IntegerInterval", "upper", upper), unknown);
           }),
           py::arg("lower"), py::arg("upper"), py::arg("unknown") = false,
           "The interval [lower, upper], stored as given. OverflowError for a bound outside "
           "the 32-bit range.")
      .def_property_readonly("lower", &IntegerInterval::getlowerBound, "The lower bound.")
      .def_property_readonly("upper", &IntegerInterval::getupperBound, "The upper bound.")
      .def_property_readonly("unknown", &IntegerInterval::isIntervalUnknown,
                             "Whether the interval is marked unknown.")
      .def("is_empty", &IntegerInterval::isEmpty, "lower > upper.")
      .def(py::self * py::self,
           "Product: the least and greatest of the four bound products; OverflowError when one "
           "leaves the 32-bit range.")
      .def_static(
          "intersection",
          [](const IntegerInterval& a, const IntegerInterval& b) {
            // The library function is called on an object yet takes both operands as arguments;
            // the lambda turns that into a static method with two parameters in Python.
            return a.interval_intersection(a, b);
          },
          py::arg("a"), py::arg("b"), "(max of the lower bounds, min of the upper bounds).")
      .def_static(
          "union",
          [](const IntegerInterval& a, const IntegerInterval& b) { return a.interval_union(a, b); },
          py::arg("a"), py::arg("b"), "The hull of two non-empty operands, gaps included.")
      .def(
          "to_xml", [](const IntegerInterval& i) { return i.toXml().OuterXml(); },
          "The 'interval' XML text, bounds in plain decimal.")
      .def_static(
          "from_xml",
          [](const std::string& text) {
            // A bound outside 32 bits is reported differently here than by the constructor:
            // ValueError as unreadable text, not OverflowError.
            IntegerInterval i;
            i.fromXml(ParseXml(text));
            return i;
          },
          py::arg("text"),
          "The interval of the first 'interval' element of `text`. dubrix.XmlError for "
          "malformed text or a missing node, ValueError for a bound that is not a 32-bit "
          "integer.")
      .def(
          "__eq__",
          [](const IntegerInterval& a, const IntegerInterval& b) {
            // Plain == is enough, because integers have neither NaN nor a negative zero.
            return a.getlowerBound() == b.getlowerBound() &&
                   a.getupperBound() == b.getupperBound() &&
                   a.isIntervalUnknown() == b.isIntervalUnknown();
          },
          py::is_operator(), "Same bounds and the same unknown flag.")
      .def("__hash__",
           [](const IntegerInterval& i) {
             // Converting a negative bound to unsigned wraps modulo 2^64, so -1 becomes
             // 18446744073709551615. Different bounds stay different, and equal ones give equal
             // input to the hash.
             return BitHash()
                 .Add(static_cast<std::uint64_t>(i.getlowerBound()))
                 .Add(static_cast<std::uint64_t>(i.getupperBound()))
                 .Add(std::uint64_t{i.isIntervalUnknown()})
                 .Value();
           })
      .def("__repr__", [](const IntegerInterval& i) { return Repr(i); })
      .def(py::pickle(
          [](const IntegerInterval& i) {
            // Same layout as the RealInterval state: lower, upper, flag.
            return py::make_tuple(i.getlowerBound(), i.getupperBound(), i.isIntervalUnknown());
          },
          [](const py::tuple& state) {
            // Reading as std::int32_t does the range check: a state holding 2147483648 fails to
            // convert and ends as a ValueError naming the field, without passing through
            // CheckedInt32.
            const PickledState fields("IntegerInterval", state, 3);
            return IntegerInterval(fields.Field<std::int32_t>(0), fields.Field<std::int32_t>(1),
                                   fields.Field<bool>(2));
          }));
}

}  // namespace Dubrix::python
