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

using DoubleArray = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

// ToVector: a one-dimensional array-like of numbers as a vector; anything of another
// shape raises ValueError naming the operation and the argument.
std::vector<double> ToVector(const DoubleArray& values, std::string_view operation,
                             std::string_view name);

// ToArray: a new one-dimensional float64 array holding `values`.
pybind11::array_t<double> ToArray(const std::vector<double>& values);

// IsScalar: a Python number or a NumPy scalar, answered with a float; every other
// argument (a list, an array of any shape, a 0-d array) is answered with an array.
bool IsScalar(pybind11::handle t);

// Elementwise answers f(t) for a number t and, for an array-like t, the array of the
// same shape with the answer for each element, computed without the GIL: by
// `many(span)`, which answers a whole array in one call, or, in the one-argument
// form, by f in a C++ loop. An exception (a NaN, a value out of range) reaches Python.
template <class F, class Many>
pybind11::object Elementwise(pybind11::handle t, F&& f, Many&& many) {
  if (IsScalar(t)) {
    const double value = t.cast<double>();
    double result;
    {
      pybind11::gil_scoped_release release;
      result = f(value);
    }
    return pybind11::float_(result);
  }
  const auto in = DoubleArray::ensure(t);
  if (!in) throw pybind11::error_already_set();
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
pybind11::object Elementwise(pybind11::handle t, F&& f) {
  return Elementwise(t, f, [&f](std::span<const double> args, double* dst) {
    for (double v : args) *dst++ = f(v);
  });
}

}  // namespace Dubrix::python
