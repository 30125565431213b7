#include "python/arrays.hpp"

#include <string>

#include "python/errors.hpp"

namespace py = pybind11;

namespace Dubrix::python {

std::vector<double> ToVector(const DoubleArray& values, std::string_view operation,
                             std::string_view name) {
  if (values.ndim() != 1) {
    ThrowValueError(operation, std::string(name) + " must be one-dimensional, not of " +
                                   std::to_string(values.ndim()) + " dimensions");
  }
  const double* data = values.data();
  return std::vector<double>(data, data + values.size());
}

py::array_t<double> ToArray(const std::vector<double>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

bool IsScalar(py::handle t) {
  if (py::isinstance<py::float_>(t) || py::isinstance<py::int_>(t)) return true;
  // NumPy scalars (np.float64(1), np.int32(3), ...) are numbers too.
  static const py::handle generic = py::object(py::module_::import("numpy").attr("generic")).release();
  return py::isinstance(t, generic);
}

}  // namespace Dubrix::python
