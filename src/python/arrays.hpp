// Conversions between NumPy arrays and the library's sequences, and the one way an
// element-wise query runs over an array.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Dubrix::python {

using DoubleArray =
    pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

// ToVector: a one-dimensional array-like of numbers as a vector; anything of another
// shape raises ValueError naming the operation and the argument.
std::vector<double> ToVector(const DoubleArray& values, std::string_view operation,
                             std::string_view name);

// ToArray: a new one-dimensional float64 array holding `values`.
pybind11::array_t<double> ToArray(const std::vector<double>& values);

// IsScalar: a Python number or a NumPy scalar, answered with a float; every other
// argument (a list, an array of any shape, a 0-d array) is answered with an array.
bool IsScalar(pybind11::handle t);

// ScalarValue: a number (IsScalar) as a double; OverflowError naming the operation,
// the argument and its value for an integer beyond the range of a double.
double ScalarValue(pybind11::handle t, std::string_view operation, std::string_view name);

// ArrayArgument: an array-like of numbers as a C-contiguous float64 array; TypeError
// naming the operation, the argument and its type for anything else (a string, a
// ragged list, complex numbers).
DoubleArray ArrayArgument(pybind11::handle t, std::string_view operation, std::string_view name);

// Elementwise answers f(t) for a number t and, for an array-like t, the array of the
// same shape with the answer for each element, computed without the GIL: by
// `many(span)`, which answers a whole array in one call, or, in the one-argument
// form, by f in a C++ loop. An exception (a NaN, a value out of range) reaches Python;
// an argument that is neither raises TypeError naming `operation` and `name`.
template <class F, class Many>
pybind11::object Elementwise(pybind11::handle t, std::string_view operation, std::string_view name,
                             F&& f, Many&& many) {
  if (IsScalar(t)) {
    const double value = ScalarValue(t, operation, name);
    double result;
    {
      pybind11::gil_scoped_release release;
      result = f(value);
    }
    return pybind11::float_(result);
  }
  const DoubleArray in = ArrayArgument(t, operation, name);
  std::vector<pybind11::ssize_t> shape(in.shape(), in.shape() + in.ndim());
  pybind11::array_t<double> out(shape);
  const std::span<const double> args(in.data(), static_cast<std::size_t>(in.size()));
  double* dst = out.mutable_data();
  {
    pybind11::gil_scoped_release release;
    many(args, dst);
  }
  return out;
}

template <class F>
pybind11::object Elementwise(pybind11::handle t, std::string_view operation, std::string_view name,
                             F&& f) {
  return Elementwise(t, operation, name, f, [&f](std::span<const double> args, double* dst) {
    for (double v : args) *dst++ = f(v);
  });
}

}  // namespace Dubrix::python
