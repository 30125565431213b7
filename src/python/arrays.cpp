/*
 * Moves numbers between Python objects and C++ doubles and vectors. For an element-wise call
 * IsScalar picks the route: ScalarValue for a number, ArrayArgument for the rest. These functions
 * touch Python objects, so they need the GIL held.
 */
#include "python/arrays.hpp"

#include <cstdint>
#include <string>

#include "detail/checks.hpp"
#include "python/errors.hpp"

namespace py = pybind11;

namespace Dubrix::python {

std::vector<double> ToVector(const DoubleArray& values, std::string_view operation,
                             std::string_view name) {
  if (values.ndim() != 1) {
    ThrowValueError(operation, std::string(name) + " must be one-dimensional, not of " +
                                   std::to_string(values.ndim()) + " dimensions");
  }
  // DoubleArray asks for C order, so the elements lie side by side and one pointer range covers
  // them.
  const double* data = values.data();
  return std::vector<double>(data, data + values.size());
}

py::array_t<double> ToArray(const std::vector<double>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

bool IsScalar(py::handle t) {
  // Python's bool derives from int, so True counts as a number here.
  if (py::isinstance<py::float_>(t) || py::isinstance<py::int_>(t)) return true;
  // NumPy scalars (np.float64(1), np.int32(3), ...) are numbers too.
  static const py::handle generic =
      py::object(py::module_::import("numpy").attr("generic")).release();
  return py::isinstance(t, generic);
}

double ScalarValue(py::handle t, std::string_view operation, std::string_view name) {
  const double value = PyFloat_AsDouble(t.ptr());
  // -1.0 is both the error mark and a valid value; only a pending Python error tells them apart.
  if (value == -1.0 && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();
    // The pending error must go before bit_length is called, as Python code must not run with one
    // set. For example, 10**400 is reported as an integer of 1329 bits.
    PyErr_Clear();
    // Only an integer overflows here; its digits may be too many to write, so the
    // message gives its size.
    const auto bits = t.attr("bit_length")().cast<std::int64_t>();
    Dubrix::detail::ThrowOverflow(operation, std::string(name) + ", an integer of " +
                                                 std::to_string(bits) +
                                                 " bits, does not fit a double");
  }
  return value;
}

DoubleArray ArrayArgument(py::handle t, std::string_view operation, std::string_view name) {
  // ensure() converts what NumPy converts to float64 and clears NumPy's error otherwise.
  DoubleArray in = DoubleArray::ensure(t);
  if (!in) {
    const std::string type = py::str(py::type::of(t).attr("__name__"));
    throw py::type_error(Dubrix::detail::Message(
        operation, std::string(name) + " of type " + type +
                       " is neither a number nor an array-like of real numbers"));
  }
  return in;
}

}  // namespace Dubrix::python
