// The moments of a RealPUD as SciPy reads them: mean(), std() and var() of the
// normalised distribution, so that they agree with the queries (and with the command
// line) on a result that lost probability in a reduction.
#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "dubrix/distribution/queries.hpp"
#include "dubrix/distribution/real_pud.hpp"
#include "python/bindings.hpp"
#include "python/errors.hpp"

namespace py = pybind11;
using Numeric_PUD::RealPUD;

namespace Dubrix::python {
namespace {

// Kept: x normalised, its errors raised under `operation` (the caller asked for a
// moment, not for normalized()).
RealPUD Kept(const RealPUD& x, std::string_view operation) {
  try {
    return Numeric_PUD::Normalized(x);
  } catch (const std::exception& e) {
    std::string_view detail = e.what();
    constexpr std::string_view kPrefix = "Dubrix: Normalized: ";
    if (detail.starts_with(kPrefix)) detail.remove_prefix(kPrefix.size());
    ThrowValueError(operation, detail);
  }
}

}  // namespace

void BindMoments(py::module_& m) {
  auto cls = py::reinterpret_borrow<py::class_<RealPUD>>(m.attr("RealPUD"));
  cls.def(
         "mean", [](const RealPUD& x) { return RealPUD::Mean(Kept(x, "RealPUD.mean")); },
         py::call_guard<py::gil_scoped_release>(),
         R"doc(mean() -> float

The mean of the distribution read as the queries read it: its pieces divided by
total_probability(), so a result that lost probability in a reduction answers for
what it kept. Raises ValueError as the queries do (an unknown distribution, one
without positive probability or with a piece no query accepts).

>>> dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5]).mean()
1.25
>>> dubrix.RealPUD([0], [2], [0.5]).mean()     # half the probability, the mean of what is kept
1.0
)doc")
      .def(
          "std", [](const RealPUD& x) { return RealPUD::Std_Dev(Kept(x, "RealPUD.std")); },
          py::call_guard<py::gil_scoped_release>(),
          R"doc(std() -> float

The standard deviation (point pieces as point masses) of the distribution read as
mean() reads it. Raises ValueError as mean() does.

>>> dubrix.RealPUD([0, 10], [0, 10], [0.5, 0.5]).std()
5.0
)doc")
      .def(
          "var",
          [](const RealPUD& x) {
            const double sd = RealPUD::Std_Dev(Kept(x, "RealPUD.var"));
            return sd * sd;
          },
          py::call_guard<py::gil_scoped_release>(),
          R"doc(var() -> float

The variance, std() squared. Raises ValueError as mean() does.

>>> dubrix.RealPUD([0, 10], [0, 10], [0.5, 0.5]).var()
25.0
)doc");
}

}  // namespace Dubrix::python
