// The extension module dubrix._dubrix: the library's classes and functions as the
// package `dubrix` offers them. Every number is computed by the library; the bindings
// only convert arguments and results.
#include <pybind11/pybind11.h>

#include "python/bindings.hpp"
#include "python/errors.hpp"

PYBIND11_MODULE(_dubrix, m) {
  m.doc() =
      "The compiled core of the dubrix package: intervals, piecewise-uniform distributions "
      "and piecewise-linear functions, bound from the C++ library. Import `dubrix`, not "
      "this module.";
  m.attr("__version__") = DUBRIX_PYTHON_VERSION;
  Dubrix::python::RegisterErrors(m);
  Dubrix::python::BindIntervals(m);
  Dubrix::python::BindRealPud(m);
  Dubrix::python::BindQueries(m);
  Dubrix::python::BindMoments(m);
  Dubrix::python::BindFamilies(m);
  Dubrix::python::BindPrecision(m);
  Dubrix::python::BindIntegerPud(m);
  Dubrix::python::BindCertainPlFunction(m);
  Dubrix::python::BindYUncertainPlFunction(m);
  Dubrix::python::BindUncertainPlFunction(m);
  Dubrix::python::BindTiming(m);
  Dubrix::python::BindDependence(m);
}
