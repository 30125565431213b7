// dubrix._dubrix._timing: C++ loops that the package's timing script measures the
// bindings against, compiled with the same flags as the bindings themselves.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <tuple>

#include "dubrix/distribution/certified.hpp"
#include "dubrix/distribution/queries.hpp"
#include "python/arrays.hpp"
#include "python/bindings.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {
namespace {

// Runs f once and returns the elapsed wall time in seconds as a double, so 250 ms gives 0.25.
// steady_clock never goes backwards, so a change of the system clock can't distort the result. An
// exception from f passes through and no time is returned.
template <class F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Each loop receives arguments that pybind11 has already converted and starts its clock
// afterwards, so the figures hold C++ work without the cost of crossing from Python.
void BindTiming(py::module_& m) {
  py::module_ t = m.def_submodule("_timing", "C++ reference loops for the timing script.");
  t.def(
      "sum_loop",
      [](const RealPUD& x, const RealPUD& y, std::int64_t n) {
        // Released before the clock starts, so giving up the GIL isn't part of the measured time.
        py::gil_scoped_release release;
        double sink = 0.0;
        const double seconds = Seconds([&] {
          // Adding up the piece counts uses every result, which keeps the compiler from treating
          // the sums as dead code. For n <= 0 the body never runs.
          for (std::int64_t i = 0; i < n; ++i) sink += static_cast<double>((x + y).pieces.size());
        });
        // The product adds zero to the time but makes the returned value depend on sink.
        return seconds + 0.0 * sink;
      },
      py::arg("x"), py::arg("y"), py::arg("n"), "Seconds taken by n sums x + y in C++.");
  t.def(
      "certified_sum_loop",
      [](const RealPUD& x, double x_error, const RealPUD& y, double y_error, std::int64_t n) {
        py::gil_scoped_release release;
        // The operands are wrapped outside the timed part, so only the additions and the
        // assignment of their results are measured.
        const Numeric_PUD::Certified cx(x, x_error), cy(y, y_error);
        const Numeric_PUD::Precision precision = Numeric_PUD::Precision::Target(1e-4);
        // Declared outside the lambda so that the last sum outlives the loop and can be returned
        // with its bound. For n <= 0 it is still the default value.
        Numeric_PUD::Certified sum;
        const double seconds = Seconds([&] {
          for (std::int64_t i = 0; i < n; ++i) sum = Add(cx, cy, precision);
        });
        return std::make_tuple(seconds, sum.value, sum.error);
      },
      py::arg("x"), py::arg("x_error"), py::arg("y"), py::arg("y_error"), py::arg("n"),
      "(seconds, value, bound) of n certified sums x + y at Target(1e-4), in C++.");
  t.def(
      "cdf_loop",
      [](const RealPUD& x, const DoubleArray& ts) {
        // The pointer and the length are read while the GIL is held; the loop then touches plain
        // memory only.
        const double* data = ts.data();
        const auto n = ts.size();
        py::gil_scoped_release release;
        double sink = 0.0;
        const double seconds = Seconds([&] {
          // The table is built inside the timed part on purpose: the figure covers preparing it
          // once plus all the lookups.
          const Numeric_PUD::CdfTable table(x);
          for (py::ssize_t i = 0; i < n; ++i) sink += table.Cdf(data[i]);
        });
        return seconds + 0.0 * sink;
      },
      py::arg("x"), py::arg("ts"),
      "Seconds taken to prepare x's CdfTable and ask it Cdf(t) for every t in ts, in C++.");
  t.def(
      "profit_loop",
      [](const RealPUD& units, double units_error, const RealPUD& price, double price_error,
         const RealPUD& cost, double cost_error, std::int64_t n) {
        py::gil_scoped_release release;
        const Numeric_PUD::Certified u(units, units_error), p(price, price_error),
            c(cost, cost_error);
        const Numeric_PUD::Precision precision = Numeric_PUD::Precision::Target(1e-4);
        Numeric_PUD::Certified profit;
        const double seconds = Seconds([&] {
          for (std::int64_t i = 0; i < n; ++i) {
            // The subtraction runs first, and its result enters the product with its own error
            // bound, so the final bound covers both steps.
            profit = Multiply(u, Subtract(p, c, precision), precision);
          }
        });
        return std::make_tuple(seconds, profit.value, profit.error);
      },
      py::arg("units"), py::arg("units_error"), py::arg("price"), py::arg("price_error"),
      py::arg("cost"), py::arg("cost_error"), py::arg("n"),
      "(seconds, value, bound) of n certified profit models units * (price - cost) at "
      "Target(1e-4), in C++.");
}

}  // namespace Dubrix::python
